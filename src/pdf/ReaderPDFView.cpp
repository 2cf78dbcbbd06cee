/*
 * Shows a document's pages in one scrolling column and turns pointer, wheel and key input into
 * scrolling, zooming, selections and clicks. setDocument copies the page sizes, layoutPages stacks
 * them at scale_ into pageTops_, and pageRect combines those with the scroll offsets; drawing and
 * hit tests go through it, so a layout has to come before either. Painting draws the pictures held
 * in pictures_, then asks the renderer for what is lacking, and each picture that arrives repaints
 * its page. Selections and the line boxes of text ranges are asked of the document and answered
 * later; generation counters let an answer that has been overtaken be dropped.
 */
#include "pdf/ReaderPDFView.h"

#include "model/Continuation.h"
#include "pdf/ReaderDocument.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// Control is tested first, so a ZoomIn binding of the platform without Control does not count.
// Key_Equal lets the key zoom without Shift on layouts where plus is the shifted equals sign.
bool isZoomIn(const QKeyEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return false;
    return event->key() == Qt::Key_Equal || event->key() == Qt::Key_Plus || event->matches(QKeySequence::ZoomIn);
}
// Key_Underscore covers layouts where Shift is held with the minus key.
bool isZoomOut(const QKeyEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return false;
    return event->key() == Qt::Key_Minus || event->key() == Qt::Key_Underscore || event->matches(QKeySequence::ZoomOut);
}
bool isFitWidth(const QKeyEvent* event) {
    return (event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_0;
}

// Said on a page the engine could not draw, which would otherwise stay blank paper: in the middle
// of the part of it on screen, so that a page taller than the view says it where it is seen.
void paintRefusedPage(QPainter& painter, const QRectF& page, const QRectF& screen) {
    // Paper is white in either appearance: the light appearance's secondary grey reads on it.
    const QColor ink(0, 0, 0, 128);
    // Twelve units are kept free on every side of the visible part. A strip 20 high comes to 20 -
    // 24 = -4, so nothing is drawn on it.
    const QRectF inside = page.intersected(screen).adjusted(12, 12, -12, -12);
    if (inside.width() <= 0 || inside.height() <= 0) return;
    painter.save();
    // The clip is the page and not the inset area: symbol and text are centred as one block and
    // may be taller than a low strip.
    painter.setClipRect(page);
    const QFont font = appCaption();
    painter.setFont(font);
    painter.setPen(ink);
    const QFontMetricsF metrics(font);
    const double symbol = 20;
    const double gap = 8;
    const QString text = metrics.elidedText(ReaderPDFView::refusedPageText, Qt::ElideRight, inside.width());
    const double height = symbol + gap + metrics.height();
    const QPointF top(inside.center().x(), inside.center().y() - height / 2);
    const QRectF mark(top.x() - symbol / 2, top.y(), symbol, symbol);
    symbolIcon(QStringLiteral("doc.badge.exclamationmark"), ink, symbol).paint(&painter, mark.toAlignedRect());
    painter.drawText(QRectF(inside.left(), mark.bottom() + gap, inside.width(), metrics.height()), Qt::AlignCenter,
                     text);
    painter.restore();
}

}  // namespace

ReaderPDFView::ReaderPDFView(QWidget* parent)
    : QAbstractScrollArea(parent), renderer_(new ReaderPageRenderer(this)), zoom_(new Tween(1, this)) {
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // The pointer is followed for the keyboard's zoom, which centres on it.
    viewport()->setMouseTracking(true);
    // One wheel line or arrow press moves the pages by 20 points.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) bar->setSingleStep(20);
    // An arriving picture or a refusal repaints just its page, the latter so that the notice
    // replaces blank paper. The tween drives the zoom: stepZoom reads its value whenever it
    // changes.
    connect(renderer_, &ReaderPageRenderer::rendered, this, &ReaderPDFView::pictureRendered);
    connect(renderer_, &ReaderPageRenderer::finished, this, &ReaderPDFView::pagesRendered);
    connect(renderer_, &ReaderPageRenderer::refused, this,
            [this](int page) { viewport()->update(pageRect(page).toAlignedRect()); });
    connect(zoom_, &Tween::valueChanged, this, &ReaderPDFView::stepZoom);
}

// Deleted here and not left to QObject's clean-up of children, which runs after this class's
// members are gone, while the renderer's signals lead to slots that use those members.
ReaderPDFView::~ReaderPDFView() { delete renderer_; }

void ReaderPDFView::setPlacingNote(bool placing) {
    if (placingNote_ == placing) return;
    placingNote_ = placing;
    if (placing) viewport()->setCursor(Qt::CrossCursor);
    else viewport()->unsetCursor();
}

// Several calls within one turn of the event loop end in a single layout. The flag falls before
// layoutPages runs, so a request made during the layout posts another one.
void ReaderPDFView::setNeedsLayout() {
    if (layoutPosted_) return;
    layoutPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        layoutPosted_ = false;
        layoutPages();
    });
}

// Replaces the document and everything derived from it; null leaves a view without pages. Page
// count and sizes are copied, so layout and painting read them without going back to the document.
// The renderer is detached before the state is cleared and gets the new document once the sizes
// are in place.
void ReaderPDFView::setDocument(ReaderDocument* document) {
    renderer_->setDocument(nullptr);
    document_ = document;
    pageCount_ = document ? document->pageCount() : 0;
    geometry_.clear();
    for (int page = 0; page < pageCount_; ++page) geometry_.push_back(document->geometry(page));
    pictures_.clear();
    annotations_.clear();
    // Makes a selection answer still on its way for the former document count as overtaken.
    dropAskedSelection();
    selection_.clear();
    // Line answers still on their way carry the old number and return before they touch
    // linesAsked_. That is why the set has to be emptied here: a page left in it would not be
    // asked about again.
    ++linesGeneration_;
    rangeLines_.clear();
    linesAsked_.clear();
    scrollWhenLined_.reset();
    selectionAnchor_.reset();
    pendingClick_.reset();
    scrollX_ = scrollY_ = 0;
    // With no current page, a fit during the layout below finds no old place to return to, and the
    // first page is announced even if the former document stood on page 0 too.
    currentPage_ = -1;
    widestPage_ = 0;
    // Kept because contentWidth and fittedScale need it on every layout; it is in page units,
    // before scaling.
    for (int page = 0; page < pageCount(); ++page) widestPage_ = std::max(widestPage_, this->geometry(page).size().width());
    renderer_->setDocument(document_);
    layoutPages();
    setCurrentPage(pageCount() > 0 ? 0 : -1);
}

int ReaderPDFView::pageCount() const { return pageCount_; }

PdfPageGeometry ReaderPDFView::geometry(int page) const {
    if (page >= 0 && size_t(page) < geometry_.size()) return geometry_[size_t(page)];
    return {};
}

// Switching on fits the pages at once; switching off leaves the scale where it is.
void ReaderPDFView::setAutoScales(bool on) {
    if (autoScales_ == on) return;
    autoScales_ = on;
    if (on) layoutPages();
}

// Sets a scale without animation and ends both automatic fitting and a zoom under way. The anchor
// goes before the tween jumps, so that a value change signalled by the jump finds stepZoom with
// nothing to do.
void ReaderPDFView::setScaleFactor(double scale) {
    scale = std::clamp(scale, minimumScale, maximumScale);
    autoScales_ = false;
    zoomAnchor_.reset();
    zoom_->jumpTo(scale);
    if (scale == scale_) return;
    applyScale(scale);
}

// The place is read before scale_ changes, because converting it to page coordinates divides by
// the scale the page tops were laid out with. layoutPages calls this for a new fitted scale, and
// the nested layout then finds the scale already right and goes on.
void ReaderPDFView::applyScale(double scale) {
    // The point at the top-left corner stays where it is.
    const auto keep = didLayout_ ? currentDestination() : std::nullopt;
    scale_ = scale;
    layoutPages();
    if (keep) goToDestination(*keep);
    emit scaleChanged();
}

// The widest page at the present scale with one gap on either side; narrower pages are centred
// within it by pageRect.
double ReaderPDFView::contentWidth() const { return widestPage_ * scale_ + 2 * pageGap; }

double ReaderPDFView::fittedScale() const {
    // Fitted as if the vertical scroll bar were always there, so that its coming and going
    // cannot change the scale that made it come or go.
    const double fitWidth = width() - 2 * frameWidth() -
                            style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    // Without pages, or with no room beside the gaps, the present scale comes back, so callers see
    // nothing to change. Were pageGap 20, a width of 1240 and a widest page of 600 would give 1200
    // / 600 = 2.
    if (fitWidth <= 2 * pageGap || widestPage_ <= 0) return scale_;
    return std::clamp((fitWidth - 2 * pageGap) / widestPage_, minimumScale, maximumScale);
}

// MARK: Zoom

double ReaderPDFView::targetScale() const { return zoomAnchor_ ? zoom_->target() : scale_; }

// Both conditions matter: on the last step the anchor is still set but the tween has stopped.
// Painting asks for no pictures while this holds.
bool ReaderPDFView::isZooming() const { return zoomAnchor_.has_value() && zoom_->isRunning(); }

// Keyboard zooms centre on the pointer while it is over the pages, otherwise on the middle of the
// view.
QPointF ReaderPDFView::zoomAnchor() const {
    if (pointer_ && viewport()->rect().contains(pointer_->toPoint())) return *pointer_;
    return QRectF(viewport()->rect()).center();
}

ReaderPDFView::ZoomAnchor ReaderPDFView::anchorAt(QPointF viewPoint) const {
    // The page under the point, else the nearest one above it, so a point in a break holds too.
    int page = 0;
    // Page tops only grow, so the last page that passes is the nearest one. A point above them all
    // stays with page 0, and a point outside its page converts to coordinates beyond the page's
    // edge, which convert back just as well.
    for (int candidate = 0; candidate < pageCount(); ++candidate)
        if (pageRect(candidate).top() - pageGap <= viewPoint.y()) page = candidate;
    return {viewPoint, page, convertToPage(viewPoint, page)};
}

// Multiplies the scale being headed for, not the one shown, so quick presses add up: two steps of
// 1.25 from 1.0 head for 1.5625 even if the second comes mid-way.
void ReaderPDFView::zoomBy(double factor, QPointF anchor) {
    if (pageCount() == 0 || !std::isfinite(factor) || factor <= 0) return;
    startZoom(targetScale() * factor, anchor, false);
}

// Heads for the fitted scale and has stepZoom turn automatic fitting back on at the end, so later
// resizes keep the fit.
void ReaderPDFView::zoomToFit(QPointF anchor) {
    if (pageCount() == 0) return;
    startZoom(fittedScale(), anchor, true);
}

void ReaderPDFView::startZoom(double target, QPointF anchor, bool fitsAfter) {
    target = std::clamp(target, minimumScale, maximumScale);
    // An idle tween is first brought to the scale shown; a running one goes on from where it is,
    // without a jump.
    if (!zoom_->isRunning()) zoom_->jumpTo(scale_);
    autoScales_ = false;
    // Overwritten by every new zoom, so a plain zoom begun during a zoom to fit does not end in
    // automatic fitting.
    fitsAfterZoom_ = fitsAfter;
    // The page point under the anchor now, mid-zoom included, is the one that stays there.
    zoomAnchor_ = anchorAt(anchor);
    zoom_->moveTo(target, appFade, !Appearance::current().reduceMotion());
    // A zoom to where it stands already ends here.
    if (!zoom_->isRunning()) stepZoom();
}

// Runs for each value of the tween and once more by hand where a zoom ends at once. Without an
// anchor no zoom is under way, and a change of the tween's value is ignored.
void ReaderPDFView::stepZoom() {
    if (!zoomAnchor_) return;
    const ZoomAnchor anchor = *zoomAnchor_;
    if (zoom_->value() != scale_) {
        scale_ = zoom_->value();
        // The layout comes first: keepAnchor places the point by the new page tops and clamps the
        // scroll to the new content size.
        layoutPages();
        keepAnchor(anchor);
        emit scaleChanged();
    }
    if (zoom_->isRunning()) return;
    // Has to go before the layout below, since layoutPages does not fit while an anchor is set.
    zoomAnchor_.reset();
    if (std::exchange(fitsAfterZoom_, false)) {
        autoScales_ = true;
        layoutPages();
        emit scaleChanged();
    }
    // The pictures at the new size are asked for once the zoom has settled.
    viewport()->update();
}

// Scrolls by as much as the point has drifted: one that belongs at y 300 and now lies at 360 adds
// 60 to scrollY_. Near the ends of the content applyScroll clamps this, and the point moves a
// little.
void ReaderPDFView::keepAnchor(const ZoomAnchor& anchor) {
    const QPointF now = convertFromPage(anchor.point, anchor.page);
    scrollX_ += now.x() - anchor.view.x();
    scrollY_ += now.y() - anchor.view.y();
    applyScroll();
    updateCurrentPage();
    emit boundsChanged();
}

// Rebuilds the page tops, the content height and the scroll bar ranges from the page sizes and
// scale_. It has to run after any change to scale_, the pages or the view's size, as pageRect
// relies on its results.
void ReaderPDFView::layoutPages() {
    const QSize area = viewport()->size();
    const int count = pageCount();
    if (autoScales_ && count > 0 && !zoomAnchor_) {
        const double fitted = fittedScale();
        // The tolerance keeps rounding noise from setting off another change of scale. The tween
        // is moved along, so that the next zoom starts from the fitted scale.
        if (std::abs(fitted - scale_) > 1e-9) {
            zoom_->jumpTo(fitted);
            return applyScale(fitted);
        }
    }
    // Tops are in content coordinates, before scrolling. Two pages 800 high at scale 0.5 get tops
    // of one gap and of 400 plus two gaps; the height ends with a gap below the last page.
    pageTops_.assign(size_t(count), 0);
    double y = pageGap;
    for (int page = 0; page < count; ++page) {
        pageTops_[size_t(page)] = y;
        y += geometry(page).size().height() * scale_ + pageGap;
    }
    contentHeight_ = count > 0 ? y : 0;
    // A new range may clamp a bar's value and so call scrollContentsBy, which would overwrite the
    // exact offsets with whole numbers. The flag makes it return at once.
    scrolling_ = true;
    verticalScrollBar()->setPageStep(area.height());
    // Rounding leaves a fitted width a hair past the view; that is no reason for a scroll bar.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight_ - area.height() - 0.01))));
    horizontalScrollBar()->setPageStep(area.width());
    // For content 800.005 wide in a view of 800, ceil(-0.005) is 0 and no bar is needed; at 800.4
    // it is 1.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentWidth() - area.width() - 0.01))));
    scrolling_ = false;
    applyScroll();
    viewport()->update();

    // The owner hears of the first layout with a document and a real size once the pass is over.
    if (!didLayout_ && width() > 1 && height() > 1 && document_) {
        // Set before the call is posted, so a further layout does not post a second one. From here
        // on, resizes and changes of scale also keep the reader's place.
        didLayout_ = true;
        QTimer::singleShot(0, this, [view = QPointer<ReaderPDFView>(this)] {
            if (view && view->onFirstLayout) view->onFirstLayout();
        });
    }
}

// scrollX_ and scrollY_ hold the exact position and the bars a rounded copy: at 120.4 the bar
// shows 120 and the offset stays 120.4. Content smaller than the view is held at 0.
void ReaderPDFView::applyScroll() {
    const double maxY = std::max(0.0, contentHeight_ - viewport()->height());
    const double maxX = std::max(0.0, contentWidth() - viewport()->width());
    scrollY_ = std::clamp(scrollY_, 0.0, maxY);
    scrollX_ = std::clamp(scrollX_, 0.0, maxX);
    scrolling_ = true;
    verticalScrollBar()->setValue(int(std::lround(scrollY_)));
    horizontalScrollBar()->setValue(int(std::lround(scrollX_)));
    scrolling_ = false;
    viewport()->update();
}

// Where a page lies in viewport coordinates, or an empty rectangle for a page that is out of range
// or not laid out yet.
QRectF ReaderPDFView::pageRect(int page) const {
    if (page < 0 || page >= pageCount() || size_t(page) >= pageTops_.size()) return {};
    const QSizeF size = geometry(page).size() * scale_;
    // Pages are centred in the wider of content and view: a page 600 wide in a view of 1000 starts
    // at 200.
    const double available = std::max(contentWidth(), double(viewport()->width()));
    const double left = (available - size.width()) / 2;
    return QRectF(left - scrollX_, pageTops_[size_t(page)] - scrollY_, size.width(), size.height());
}

// Gives nothing for a point in a break or beside a page; callers that need a page there choose the
// nearest one themselves.
std::optional<int> ReaderPDFView::pageAt(QPointF viewPoint) const {
    for (int page = 0; page < pageCount(); ++page)
        if (pageRect(page).contains(viewPoint)) return page;
    return std::nullopt;
}

// Goes from the viewport to the page as shown at scale 1, then to the page's own coordinates.
// convertFromPage takes the same steps backwards, so the two have to change together.
QPointF ReaderPDFView::convertToPage(QPointF viewPoint, int page) const {
    const QRectF rect = pageRect(page);
    return geometry(page).toUser((viewPoint - rect.topLeft()) / scale_);
}

QPointF ReaderPDFView::convertFromPage(QPointF pagePoint, int page) const {
    return pageRect(page).topLeft() + geometry(page).toShown(pagePoint) * scale_;
}

// The point of the current page at the view's top-left corner. It may lie outside the page, in a
// gap or margin, and goToDestination still leads back to the same place.
std::optional<PDFDestination> ReaderPDFView::currentDestination() const {
    if (currentPage_ < 0 || currentPage_ >= pageCount()) return std::nullopt;
    return PDFDestination{currentPage_, convertToPage(QPointF(0, 0), currentPage_)};
}

// Brings the point to the view's top-left corner as far as the scroll range allows. It needs the
// page tops at the present scale, so after a change of scale the layout comes first.
void ReaderPDFView::goToDestination(const PDFDestination& destination) {
    if (destination.page < 0 || destination.page >= pageCount() || size_t(destination.page) >= pageTops_.size()) return;
    const QPointF shown = geometry(destination.page).toShown(destination.point) * scale_;
    const QRectF rect = pageRect(destination.page);
    scrollY_ = pageTops_[size_t(destination.page)] + shown.y();
    // Sideways only when the pages are wider than the view.
    scrollX_ = rect.left() + scrollX_ + shown.x();
    applyScroll();
    // The page asked for becomes current even when it is too near the end to reach the top, where
    // updateCurrentPage would name the last one.
    setCurrentPage(destination.page);
    emit boundsChanged();
}

void ReaderPDFView::goToPage(int page) {
    if (page < 0 || page >= pageCount()) return;
    const PdfPageGeometry shape = geometry(page);
    goToDestination({page, shape.toUser(QPointF(0, 0))});
}

void ReaderPDFView::setCurrentPage(int page) {
    if (page == currentPage_) return;
    currentPage_ = page;
    emit pageChanged();
}

// The half unit takes up the rounding of the scroll bars. With a gap of 10, a second page at 420
// and a scroll of 409.6, 410 is within 410.1 and the second page is current.
void ReaderPDFView::updateCurrentPage() {
    const int count = pageCount();
    if (count == 0 || pageTops_.size() != size_t(count)) return setCurrentPage(-1);
    // The page at the top edge, counting the break above a page as its own.
    int page = 0;
    while (page + 1 < count && pageTops_[size_t(page + 1)] - pageGap <= scrollY_ + 0.5) ++page;
    // At the very end the last page is the one being read, even when it cannot reach the top.
    if (scrollY_ >= contentHeight_ - viewport()->height() - 0.5 && scrollY_ > 0) page = count - 1;
    setCurrentPage(page);
}

// Reached when a bar moves. Moves made by applyScroll and layoutPages are skipped, as the offsets
// are already exact then; for the rest the bar's whole number becomes the offset.
void ReaderPDFView::scrollContentsBy(int, int) {
    if (scrolling_) return;
    scrollX_ = horizontalScrollBar()->value();
    scrollY_ = verticalScrollBar()->value();
    updateCurrentPage();
    viewport()->update();
    emit boundsChanged();
}

void ReaderPDFView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Read while scale_ and the page tops are still those of the old size; the layout below may
    // fit the pages to a new scale.
    const auto keep = didLayout_ ? currentDestination() : std::nullopt;
    layoutPages();
    if (keep) goToDestination(*keep);
    emit boundsChanged();
}

// MARK: Pictures

QSize ReaderPDFView::pagePixels(int page) const {
    // In device pixels: a page of 612 x 792 at scale 1.5 on a screen of ratio 2 is 1836 x 2376. At
    // least one pixel each way remains however small the page. A picture counts as current only if
    // it was made for exactly this size.
    const double ratio = devicePixelRatioF();
    return (geometry(page).size() * scale_ * ratio).toSize().expandedTo(QSize(1, 1));
}

// Lists the pictures that make up a page at this size, each with the area it covers in page
// pixels: one for the whole page while it fits into tiledPageBytes, a grid of tiles beyond that.
QList<std::pair<ReaderPageRenderer::Job, QRectF>> ReaderPDFView::picturesFor(int page, QSize pixels) const {
    using Job = ReaderPageRenderer::Job;
    QList<std::pair<Job, QRectF>> pictures;
    // Counted at four bytes a pixel in 64 bits: 30000 x 30000 pixels make 3.6 billion bytes, more
    // than an int holds.
    if (qint64(pixels.width()) * pixels.height() * 4 <= tiledPageBytes) {
        const Job job{page, pixels, QRect(QPoint(0, 0), pixels)};
        pictures.append({job, job.covers()});
        return pictures;
    }
    // Tiles all of one size: each stands for a stretch of the page clipStretch() times its own
    // length, and those stretches meet end to end.
    const double across = tileLength * ReaderPageRenderer::clipStretch(tileLength);
    // Rounded up, so a last tile may reach past the page's edge: with stretches of 1000, a page
    // 2500 wide takes three columns. Painting clips it to the page.
    const int columns = int(std::ceil(pixels.width() / across));
    const int rows = int(std::ceil(pixels.height() / across));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Job job{page, pixels, QRect(column * tileLength, row * tileLength, tileLength, tileLength)};
            pictures.append({job, job.covers()});
        }
    }
    return pictures;
}

QList<ReaderPageRenderer::Job> ReaderPDFView::renderedPictures(int page) const {
    QList<ReaderPageRenderer::Job> jobs;
    for (const Picture& picture : pictures_.value(page)) jobs.append(picture.job);
    return jobs;
}

bool ReaderPDFView::isRendering() const { return renderer_->isBusy(); }

// A picture for the same job is replaced, while those of other sizes stay beneath until
// prunePictures finds the new size complete.
void ReaderPDFView::pictureRendered(const ReaderPageRenderer::Job& job, const QImage& image) {
    if (job.page < 0 || job.page >= pageCount()) return;
    QList<Picture>& list = pictures_[job.page];
    list.removeIf([&](const Picture& picture) { return picture.job == job; });
    // Marked with the screen's density (already so unless the screen changed meanwhile), so that
    // drawing it never copies it.
    QImage picture = image;
    picture.setDevicePixelRatio(devicePixelRatioF());
    list.prepend({job, picture});
    viewport()->update(pageRect(job.page).toAlignedRect());
}

// Which of the page's pictures at the present size touch the given part of the view. The areas
// covered are in device pixels, so on a screen of ratio 2 toView comes to about 0.5.
QList<ReaderPageRenderer::Job> ReaderPDFView::jobsOnScreen(int page, const QRectF& visible) const {
    const QSize pixels = pagePixels(page);
    const QRectF rect = pageRect(page);
    const double toView = rect.width() / std::max(1, pixels.width());
    QList<ReaderPageRenderer::Job> jobs;
    for (const auto& [job, covers] : picturesFor(page, pixels)) {
        const QRectF placed(rect.topLeft() + covers.topLeft() * toView, covers.size() * toView);
        if (placed.intersects(visible)) jobs.append(job);
    }
    return jobs;
}

bool ReaderPDFView::hasPicture(const ReaderPageRenderer::Job& job) const {
    return std::ranges::any_of(pictures_.value(job.page), [&](const Picture& picture) { return picture.job == job; });
}

// Asks for what is lacking in order of need: the pictures on screen, then the page below, then the
// page above. Neighbours that need tiles are left until they come on screen.
void ReaderPDFView::requestPictures(const QList<int>& shown, const QRectF& visible) {
    QList<ReaderPageRenderer::Job> wanted;
    for (const int page : shown)
        for (const auto& job : jobsOnScreen(page, visible))
            if (!hasPicture(job)) wanted.append(job);
    // The next pages either way, when they come whole, so that scrolling finds them ready.
    if (!shown.isEmpty()) {
        for (const int page : {shown.last() + 1, shown.first() - 1}) {
            if (page < 0 || page >= pageCount()) continue;
            const auto pictures = picturesFor(page, pagePixels(page));
            if (pictures.size() == 1 && !hasPicture(pictures.first().first)) wanted.append(pictures.first().first);
        }
    }
    // Set before the request, so that the pictures asked for are meant for the screen the view is
    // on now.
    renderer_->setPictureRatio(devicePixelRatioF());
    renderer_->request(wanted);
}

// Bounds the memory held: pages more than one away from the screen lose all their pictures.
void ReaderPDFView::prunePictures(const QList<int>& shown, const QRectF& visible) {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        const int page = it.key();
        // A page next to the screen keeps its pictures for a scroll back.
        if (!shown.contains(page) && !shown.contains(page - 1) && !shown.contains(page + 1)) {
            it = pictures_.erase(it);
            continue;
        }
        // Once the size shown now is complete on screen, older sizes and tiles gone by go.
        const QList<ReaderPageRenderer::Job> onScreen = jobsOnScreen(page, visible);
        // Until then the older pictures stay, as they are what shows through the holes. A
        // neighbour off screen has no jobs here, and all_of holds for an empty list, so such a
        // page keeps just its whole picture of the present size.
        const bool complete = std::ranges::all_of(onScreen, [&](const auto& job) { return hasPicture(job); });
        if (complete) {
            const QSize pixels = pagePixels(page);
            it->removeIf([&](const Picture& picture) {
                return picture.job.pageSize != pixels || (!picture.job.wholePage() && !onScreen.contains(picture.job));
            });
        }
        ++it;
    }
}

void ReaderPDFView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF visible = event->rect();
    const QRectF screen = QRectF(viewport()->rect());
    QList<int> shown;
    for (int page = 0; page < pageCount(); ++page) {
        const QRectF rect = pageRect(page);
        // Gathered over the whole view, even if only a part is being repainted. Otherwise the
        // repaint for one arriving picture would make the other pages count as off screen, and
        // prunePictures would drop theirs.
        if (rect.intersects(screen)) shown.append(page);
        if (!rect.intersects(visible)) continue;
        // A faint edge so white pages stand apart from a light backdrop, then paper.
        painter.fillRect(rect.adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 40));
        painter.fillRect(rect, Qt::white);
        // Older pictures first, stretched to the page as it is now, under the ones of this size.
        const QSize pixels = pagePixels(page);
        const QList<Picture>& pictures = pictures_.value(page);
        for (const bool newest : {false, true}) {
            for (const Picture& picture : pictures) {
                if ((picture.job.pageSize == pixels) != newest) continue;
                // Scaled from the picture's own page size, so one made at half the present size is
                // stretched to twice its width and still lands on the right part of the page.
                const double toView = rect.width() / std::max(1, picture.job.pageSize.width());
                const QRectF covers = picture.job.covers();
                const QRectF placed(rect.topLeft() + covers.topLeft() * toView, covers.size() * toView);
                if (!placed.intersects(visible)) continue;
                painter.save();
                painter.setClipRect(rect);
                if (newest && picture.job.wholePage()) {
                    // A picture of the size shown is copied pixel for pixel, the cheapest way.
                    painter.drawImage(placed.topLeft(), picture.image);
                } else {
                    painter.drawImage(placed, picture.image);
                }
                painter.restore();
            }
        }
        if (pictures.isEmpty() && renderer_->isRefused(page)) paintRefusedPage(painter, rect, screen);

        painter.save();
        painter.setClipRect(rect);
        // Annotations, found text and selection are kept in page coordinates and converted on each
        // paint, so a zoom or scroll leaves them untouched. They are drawn in that order, the
        // selection on top.
        const auto toView = [this, page](QPointF point) { return convertFromPage(point, page); };
        for (const auto& [id, annotation] : annotations_.value(page)) paintMarkAnnotation(painter, annotation, toView);
        QColor found(255, 204, 0);  // the system yellow, at half strength
        found.setAlphaF(0.5f);
        for (const PageSelection& part : highlights_) {
            if (part.page != page) continue;
            // The corners may swap places in the conversion, where the page's axes run against the
            // view's; normalized() puts them right before filling.
            for (const QRectF& line : part.rects)
                painter.fillRect(QRectF(toView(line.topLeft()), toView(line.bottomRight())).normalized(), found);
        }
        for (const PageSelection& part : selection_) {
            if (part.page != page) continue;
            QColor tint = AppAccent();
            tint.setAlphaF(0.3f);
            for (const QRectF& line : part.rects)
                painter.fillRect(QRectF(toView(line.topLeft()), toView(line.bottomRight())).normalized(), tint);
        }
        painter.restore();
    }
    // Lines are asked for page by page as pages are painted, so many matches in a long document
    // cost requests only where they are seen.
    for (const int page : std::as_const(shown)) askLines(page);
    // Mid-zoom the pages show their last pictures; new ones are asked for once it settles.
    if (isZooming()) return;
    requestPictures(shown, screen);
    prunePictures(shown, screen);
}

// MARK: Annotations

void ReaderPDFView::addAnnotation(int page, const QUuid& id, const MarkAnnotation& annotation) {
    auto& list = annotations_[page];
    // An annotation added again under its id replaces the earlier one and moves to the end, so it
    // is drawn last.
    list.removeIf([&](const auto& entry) { return entry.first == id; });
    list.append({id, annotation});
    viewport()->update();
}

void ReaderPDFView::removeAnnotation(int page, const QUuid& id) {
    annotations_[page].removeIf([&](const auto& entry) { return entry.first == id; });
    viewport()->update();
}

QList<MarkAnnotation> ReaderPDFView::annotations(int page) const {
    QList<MarkAnnotation> list;
    for (const auto& [id, annotation] : annotations_.value(page)) list.append(annotation);
    return list;
}

// MARK: Selection

QString ReaderPDFView::selectedText() const {
    QStringList parts;
    for (const PageSelection& part : selection_) parts << part.text;
    return parts.join(QLatin1Char('\n'));
}

// Wishes are dropped first, so that an answer still on its way cannot bring a selection back.
void ReaderPDFView::clearSelection() {
    dropAskedSelection();
    applySelection({});
}

// Raising the number makes the answer in flight count as overtaken. selectionInFlight_ stays set,
// since that answer still has to arrive before another request goes out.
void ReaderPDFView::dropAskedSelection() {
    ++selectionGeneration_;
    wantedSelection_.reset();
}

// Every change to what is selected that listeners hear of passes here; an equal selection is not
// announced again, which matters as linesArrived calls this for each answer.
void ReaderPDFView::applySelection(QList<PageSelection> selection) {
    if (selection == selection_) return;
    selection_ = std::move(selection);
    viewport()->update();
    emit selectionChanged();
}

// Keeps at most one request in flight and one waiting. If five moves of a drag come before the
// first answer, the first is in flight, the next three are overwritten and the fifth is sent once
// that answer is in; the first answer itself is ignored.
void ReaderPDFView::askSelection(const PdfWorkerRequest& request) {
    ++selectionGeneration_;
    wantedSelection_ = std::pair(request, selectionGeneration_);
    sendSelection();
}

void ReaderPDFView::sendSelection() {
    if (selectionInFlight_ || !wantedSelection_ || !document_) return;
    // The wish is taken out before sending, so whatever stands there when the answer comes was
    // asked for later.
    const auto [request, generation] = *std::exchange(wantedSelection_, std::nullopt);
    selectionInFlight_ = true;
    whenDoneOn(document_->ask(request), this, [this, generation](const QFuture<PdfWorker::Result>& answer) {
        selectionInFlight_ = false;
        // Only the newest wish counts, and nothing that changed the selection since.
        if (generation == selectionGeneration_) {
            // A cancelled or empty future has no result to read, hence the order of the tests. A
            // failed answer clears the selection.
            const bool answered = !answer.isCanceled() && answer.resultCount() > 0 && answer.result();
            applySelection(answered ? answer.result()->selections : QList<PageSelection>());
            // A selection the user has finished making is offered once it has come.
            if (publishAnswer_ && !wantedSelection_) {
                publishAnswer_ = false;
                publishSelection();
            }
        }
        // Runs for overtaken answers too; without it the waiting wish would stay unsent.
        sendSelection();
    });
}

void ReaderPDFView::selectBetween(int fromPage, QPointF from, int toPage, QPointF to) {
    if (!document_) return;
    askSelection(PdfWorkerRequest::selectBetween(fromPage, from, toPage, to));
}

// With nothing selected the clipboard keeps what it holds.
void ReaderPDFView::copySelection() {
    const QString text = selectedText();
    if (text.isEmpty()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

// Offers the text as the primary selection, as X11 knows it: through primarySelection_ where one
// is set, otherwise through the clipboard if the platform has such a selection.
void ReaderPDFView::publishSelection() {
    const QString text = selectedText();
    if (text.isEmpty()) return;
    if (primarySelection_) return primarySelection_(text);
    if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard && clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}

void ReaderPDFView::selectWordAt(int page, QPointF point) {
    if (!document_ || page < 0 || page >= pageCount()) return clearSelection();
    askSelection(PdfWorkerRequest::selectWord(page, point));
}

void ReaderPDFView::selectLineAt(int page, QPointF point) {
    if (!document_ || page < 0 || page >= pageCount()) return clearSelection();
    askSelection(PdfWorkerRequest::selectLine(page, point));
}

void ReaderPDFView::setCurrentSelection(const PageSelection& part) {
    dropAskedSelection();
    QList<PageSelection> selection{part};
    const bool lacking = !fillLines(selection);
    // Applied before the lines are asked for, because askLines looks through selection_ for what
    // is lacking.
    applySelection(std::move(selection));
    if (lacking) askLines(part.page);
}

// Takes over lines already known; askLines fetches the others when their pages are painted. Lines
// no longer used by highlights, selection or a waiting scroll are forgotten.
void ReaderPDFView::setHighlightedSelections(QList<PageSelection> highlights) {
    fillLines(highlights);
    highlights_ = std::move(highlights);
    // Lines are kept for what is drawn now only.
    QSet<TextRangeKey> used;
    for (const QList<PageSelection>* parts : {&highlights_, &selection_})
        for (const PageSelection& part : *parts)
            if (part.hasRange()) used.insert(rangeKey(part));
    if (scrollWhenLined_) used.insert(rangeKey(*scrollWhenLined_));
    rangeLines_.removeIf([&used](const auto& entry) { return !used.contains(entry.key()); });
    viewport()->update();
}

// True while a selection or its lines are still to come, or a scroll waits for them. Highlights
// without lines do not count.
bool ReaderPDFView::isSelecting() const {
    return selectionInFlight_ || wantedSelection_.has_value() || scrollWhenLined_.has_value() ||
           std::ranges::any_of(selection_, [this](const PageSelection& part) { return lacksLines(part); });
}

bool ReaderPDFView::lacksLines(const PageSelection& part) const { return part.rects.isEmpty() && part.hasRange(); }

// Fills in lines from rangeLines_, where a missing entry means not answered yet, an empty one that
// the engine had none, and any other the lines themselves. Returns false only if some part is
// still unanswered.
bool ReaderPDFView::fillLines(QList<PageSelection>& parts) const {
    bool complete = true;
    for (PageSelection& part : parts) {
        if (!lacksLines(part)) continue;
        const auto found = rangeLines_.constFind(rangeKey(part));
        if (found == rangeLines_.constEnd()) complete = false;
        // The engine found no lines for it: it stays without, as nothing to draw.
        else if (found->isEmpty()) part.start = -1;
        else part.rects = *found;
    }
    return complete;
}

// Sends one request for all the ranges on the page that lack lines. While it is out the page stays
// in linesAsked_, so repeated paints do not ask again; ranges added meanwhile are picked up by a
// later paint.
void ReaderPDFView::askLines(int page) {
    if (!document_ || linesAsked_.contains(page)) return;
    QList<PdfTextRange> ranges;
    const auto want = [&](const PageSelection& part) {
        if (part.page != page || !lacksLines(part) || rangeLines_.contains(rangeKey(part))) return;
        const PdfTextRange range{part.start, part.length};
        if (!ranges.contains(range)) ranges.append(range);
    };
    // The selection goes first and the highlights last, with a range wanted by several of them
    // sent once.
    for (const PageSelection& part : std::as_const(selection_)) want(part);
    if (scrollWhenLined_) want(*scrollWhenLined_);
    for (const PageSelection& part : std::as_const(highlights_)) want(part);
    if (ranges.isEmpty()) return;
    linesAsked_.insert(page);
    const quint64 generation = linesGeneration_;
    whenDoneOn(document_->ask(PdfWorkerRequest::selectRanges(page, ranges)), this,
               [this, page, ranges, generation](const QFuture<PdfWorker::Result>& answer) {
                   // The set was emptied when the document changed, and the page may since have
                   // been asked about for the new one, so it must not be removed here.
                   if (generation != linesGeneration_) return;
                   linesAsked_.remove(page);
                   // A range the engine gives no lines for (or none at all, past its limits) is
                   // not asked for again.
                   for (const PdfTextRange& range : ranges) rangeLines_.insert({page, range.start, range.length}, {});
                   if (!answer.isCanceled() && answer.resultCount() > 0) {
                       const PdfWorker::Result lined = answer.result();
                       for (const PageSelection& part : lined ? lined->selections : QList<PageSelection>())
                           if (part.page == page && part.hasRange()) rangeLines_.insert(rangeKey(part), part.rects);
                   }
                   linesArrived();
               });
}

// Spreads new lines to whatever waits for them. The selection is filled in as a copy, so that
// applySelection can compare it with the old one and announce the change.
void ReaderPDFView::linesArrived() {
    fillLines(highlights_);
    QList<PageSelection> selection = selection_;
    fillLines(selection);
    applySelection(std::move(selection));
    if (scrollWhenLined_) {
        QList<PageSelection> waiting{*scrollWhenLined_};
        if (fillLines(waiting)) {
            scrollWhenLined_.reset();
            scrollSelectionToVisible(waiting.first());
        } else {
            // Needed when the scroll was asked for while a request for the same page was already
            // out: askLines returned early then, and the range was not part of that request.
            askLines(waiting.first().page);
        }
    }
    viewport()->update();
}

// Scrolls only if the first line of the part is not fully in view. If its lines are unknown, the
// part is remembered and linesArrived calls again; a later call replaces the one waiting.
void ReaderPDFView::scrollSelectionToVisible(const PageSelection& part) {
    scrollWhenLined_.reset();
    if (lacksLines(part)) {
        QList<PageSelection> lined{part};
        if (!fillLines(lined)) {
            scrollWhenLined_ = part;
            return askLines(part.page);
        }
        // Goes one level deep: the part now either has lines or is marked as having none, and then
        // the test below returns.
        return scrollSelectionToVisible(lined.first());
    }
    if (part.rects.isEmpty() || part.page < 0 || part.page >= pageCount()) return;
    const QRectF& line = part.rects.first();
    const QRectF shown = QRectF(convertFromPage(line.topLeft(), part.page), convertFromPage(line.bottomRight(), part.page)).normalized();
    const QRectF area(QPointF(0, 0), QSizeF(viewport()->size()));
    if (area.contains(shown)) return;
    // A match off screen comes to a third of the way down, with its line's start in view.
    const double third = viewport()->height() / 3.0 / std::max(scale_, minimumScale);
    const QRectF box = geometry(part.page).cropBox;
    PDFDestination destination{part.page, QPointF(box.left(), std::max(line.top(), line.bottom()) + third)};
    goToDestination(destination);
}

// MARK: Pointer

void ReaderPDFView::mousePressEvent(QMouseEvent* event) {
    // A press soon after a double click, near it, is the third click: the line.
    const bool third = lastDoubleClick_ && event->button() == Qt::LeftButton &&
                       event->timestamp() - lastDoubleClick_ <= ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                       QLineF(event->position(), lastDoubleClickAt_).length() < 2 * clickSlop;
    // Used up by this press, so that one double click makes at most one triple click.
    lastDoubleClick_ = 0;
    press(event, third ? 3 : 1);
}

void ReaderPDFView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Zero stands for no double click, so a timestamp of 0 is stored as 1.
        lastDoubleClick_ = std::max<ulong>(1, event->timestamp());
        lastDoubleClickAt_ = event->position();
    }
    press(event, 2);
}

void ReaderPDFView::press(QMouseEvent* event, int clickCount) {
    if (onPointerDown) onPointerDown();
    const QPointF point = event->position();
    pointer_ = point;
    const std::optional<int> page = pageAt(point);
    // While a note is being placed, a press on a page goes to the note alone and touches neither
    // selection nor pending click. A press beside the pages is handled as usual.
    if (placingNote_ && page) {
        event->accept();
        if (onPlaceNote) onPlaceNote(*page, convertToPage(point, *page));
        return;
    }
    pendingClick_.reset();
    if (page && clickCount == 1 && event->button() == Qt::LeftButton)
        pendingClick_ = PendingClick{*page, convertToPage(point, *page), point};

    // The view's own handling: a press starts a text selection, a second one takes the word
    // and a third the line.
    if (event->button() == Qt::LeftButton) {
        selectionAnchor_.reset();
        // A new press withdraws the offer of a selection that has not come yet; the word and line
        // cases ask for it again once their request is made.
        publishAnswer_ = false;
        if (clickCount == 2 && page) {
            selectWordAt(*page, convertToPage(point, *page));
            publishAnswer_ = true;
        } else if (clickCount == 3 && page) {
            selectLineAt(*page, convertToPage(point, *page));
            publishAnswer_ = true;
        } else {
            clearSelection();
            // A drag selects from here. A press beside the pages sets no anchor, so dragging from
            // there selects nothing.
            if (page) selectionAnchor_ = std::pair(*page, convertToPage(point, *page));
        }
    }
    event->accept();

    // A press whose release was already taken by the handling above ends the click here.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) return;
    const bool onScreen = window() && window()->windowHandle();
    // Without a window on screen the pointer's place cannot be mapped, and the click is dropped.
    finishClick(onScreen ? std::optional(viewport()->mapFromGlobal(QCursor::pos()).toPointF()) : std::nullopt);
}

void ReaderPDFView::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position();
    if (!(event->buttons() & Qt::LeftButton) || !selectionAnchor_ || pageCount() == 0) return;
    // The nearest page in the vertical direction takes the pointer when it is over a break.
    const QPointF point = event->position();
    int page = 0;
    for (int candidate = 0; candidate < pageCount(); ++candidate)
        if (pageRect(candidate).top() - pageGap <= point.y()) page = candidate;
    // Called for each move; askSelection overwrites wishes not yet sent, so a fast drag does not
    // pile up requests.
    selectBetween(selectionAnchor_->first, selectionAnchor_->second, page, convertToPage(point, page));
}

void ReaderPDFView::mouseReleaseEvent(QMouseEvent* event) {
    // A drag that selected text offers it as the primary selection once the button is up, or once
    // the engine has answered for where it ended.
    if (std::exchange(selectionAnchor_, std::nullopt) && event->button() == Qt::LeftButton) {
        // The text held now may not reach the point where the drag ended, so the offer waits for
        // the answer. A press without a drag has cleared the selection, and publishSelection then
        // does nothing.
        if (selectionInFlight_ || wantedSelection_) publishAnswer_ = true;
        else publishSelection();
    }
    finishClick(event->position());
}

void ReaderPDFView::wheelEvent(QWheelEvent* event) {
    pointer_ = event->position();
    if (!(event->modifiers() & Qt::ControlModifier)) return QAbstractScrollArea::wheelEvent(event);
    // Ctrl+wheel zooms about the pointer: a notch of a wheel is one step, a trackpad's smaller
    // deltas a share of one.
    const double notches = event->angleDelta().y() / 120.0;
    // As a power the shares multiply up to whole steps: four deltas of 30 zoom as far as one of
    // 120, and negative deltas zoom out by the same factor.
    if (notches != 0) zoomBy(std::pow(wheelZoomStep, notches), event->position());
    event->accept();
}

bool ReaderPDFView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    // Keyboard zooms centre on the view again once the pointer has left.
    case QEvent::Leave: pointer_.reset(); break;
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() != Qt::ZoomNativeGesture) break;
        // A pinch follows the fingers at once; each step is a share of the scale now.
        pointer_ = gesture->position();
        const double target = std::clamp(targetScale() * (1 + gesture->value()), minimumScale, maximumScale);
        autoScales_ = false;
        // Taken anew at every step, so the pages follow the fingers if they move while pinching.
        zoomAnchor_ = anchorAt(gesture->position());
        zoom_->jumpTo(target);
        // If the jump already signalled a change, stepZoom has run and cleared the anchor. If not,
        // it runs here, so the anchor is not left set and layoutPages can fit again.
        if (zoomAnchor_) stepZoom();
        return true;
    }
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool ReaderPDFView::event(QEvent* event) {
    // The reader's own keys win over the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key as a normal press instead of triggering
        // a shortcut. The keys have to match those handled in keyPressEvent.
        if (key->matches(QKeySequence::Copy) || isZoomIn(key) || isZoomOut(key) || isFitWidth(key)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ReaderPDFView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
    } else if (isZoomIn(event)) {
        zoomBy(zoomStep, zoomAnchor());
    } else if (isZoomOut(event)) {
        // The inverse factor, so zooming in and out again ends at the same scale unless a limit
        // was met.
        zoomBy(1 / zoomStep, zoomAnchor());
    } else if (isFitWidth(event)) {
        zoomToFit(zoomAnchor());
    } else {
        // Other keys go to the base class, whose scrolling comes back through scrollContentsBy.
        return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

QMenu* ReaderPDFView::contextMenu() const { return contextMenu_.data(); }

void ReaderPDFView::contextMenuEvent(QContextMenuEvent* event) {
    // A menu still open from an earlier request is closed by this; deleting null does nothing.
    delete contextMenu_.data();
    contextMenu_ = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this call and deletes itself when it
    // closes.
    contextMenu_->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = contextMenu_->addAction(tr("Copy"), this, &ReaderPDFView::copySelection);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!selection_.isEmpty());
    contextMenu_->popup(event->globalPos());
    event->accept();
}

// Ends a click begun in press, from there or from the release, whichever comes first; taking the
// pending click out keeps it from being reported twice. Without a point, or with the pointer
// clickSlop or more away from the press, no click is reported. The owner gets the place of the
// press, not of the release.
void ReaderPDFView::finishClick(std::optional<QPointF> viewPoint) {
    if (!pendingClick_) return;
    const PendingClick click = *std::exchange(pendingClick_, std::nullopt);
    if (!viewPoint) return;
    if (QLineF(*viewPoint, click.start).length() < clickSlop && onClickPage) onClickPage(click.page, click.point);
}

}  // namespace quillory
