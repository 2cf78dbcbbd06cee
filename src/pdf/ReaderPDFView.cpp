#include "pdf/ReaderPDFView.h"

#include "ui/kit/Colors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>
#include <QPolygonF>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace quillory {

ReaderPDFView::ReaderPDFView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    // One wheel line or arrow press moves the pages by 20 points.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) bar->setSingleStep(20);
}

ReaderPDFView::~ReaderPDFView() = default;

void ReaderPDFView::setPlacingNote(bool placing) {
    if (placingNote_ == placing) return;
    placingNote_ = placing;
    if (placing) viewport()->setCursor(Qt::CrossCursor);
    else viewport()->unsetCursor();
}

void ReaderPDFView::setNeedsLayout() {
    if (layoutPosted_) return;
    layoutPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        layoutPosted_ = false;
        layoutPages();
    });
}

void ReaderPDFView::setDocument(QPdfDocument* document, std::vector<PdfPageGeometry> geometry) {
    document_ = document;
    geometry_ = std::move(geometry);
    rendered_.clear();
    textLines_.clear();
    annotations_.clear();
    selection_.clear();
    selectionAnchor_.reset();
    pendingClick_.reset();
    scrollX_ = scrollY_ = 0;
    currentPage_ = -1;
    widestPage_ = 0;
    for (int page = 0; page < pageCount(); ++page) widestPage_ = std::max(widestPage_, this->geometry(page).size().width());
    layoutPages();
    setCurrentPage(pageCount() > 0 ? 0 : -1);
}

int ReaderPDFView::pageCount() const { return document_ ? std::max(0, document_->pageCount()) : 0; }

PdfPageGeometry ReaderPDFView::geometry(int page) const {
    if (page >= 0 && size_t(page) < geometry_.size()) return geometry_[size_t(page)];
    PdfPageGeometry fallback;
    if (document_) {
        const QSizeF size = document_->pagePointSize(page);
        if (size.width() > 0 && size.height() > 0) fallback.cropBox = QRectF(QPointF(0, 0), size);
    }
    return fallback;
}

void ReaderPDFView::setAutoScales(bool on) {
    if (autoScales_ == on) return;
    autoScales_ = on;
    if (on) layoutPages();
}

void ReaderPDFView::setScaleFactor(double scale) {
    scale = std::clamp(scale, minimumScale, maximumScale);
    autoScales_ = false;
    if (scale == scale_) return;
    applyScale(scale);
}

void ReaderPDFView::applyScale(double scale) {
    // The point at the top-left corner stays where it is.
    const auto keep = didLayout_ ? currentDestination() : std::nullopt;
    scale_ = scale;
    rendered_.clear();
    layoutPages();
    if (keep) goToDestination(*keep);
    emit scaleChanged();
}

double ReaderPDFView::contentWidth() const { return widestPage_ * scale_ + 2 * pageGap; }

void ReaderPDFView::layoutPages() {
    const QSize area = viewport()->size();
    const int count = pageCount();
    // Fitted as if the vertical scroll bar were always there, so that its coming and going
    // cannot change the scale that made it come or go.
    const double fitWidth = width() - 2 * frameWidth() -
                            style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    if (autoScales_ && count > 0 && fitWidth > 2 * pageGap) {
        const double fitted =
            widestPage_ > 0 ? std::clamp((fitWidth - 2 * pageGap) / widestPage_, minimumScale, maximumScale) : 1.0;
        if (std::abs(fitted - scale_) > 1e-9) return applyScale(fitted);
    }
    pageTops_.assign(size_t(count), 0);
    double y = pageGap;
    for (int page = 0; page < count; ++page) {
        pageTops_[size_t(page)] = y;
        y += geometry(page).size().height() * scale_ + pageGap;
    }
    contentHeight_ = count > 0 ? y : 0;
    scrolling_ = true;
    verticalScrollBar()->setPageStep(area.height());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight_ - area.height()))));
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentWidth() - area.width()))));
    scrolling_ = false;
    applyScroll();
    viewport()->update();

    // The owner hears of the first layout with a document and a real size once the pass is over.
    if (!didLayout_ && width() > 1 && height() > 1 && document_) {
        didLayout_ = true;
        QTimer::singleShot(0, this, [view = QPointer<ReaderPDFView>(this)] {
            if (view && view->onFirstLayout) view->onFirstLayout();
        });
    }
}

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

QRectF ReaderPDFView::pageRect(int page) const {
    if (page < 0 || page >= pageCount() || size_t(page) >= pageTops_.size()) return {};
    const QSizeF size = geometry(page).size() * scale_;
    const double available = std::max(contentWidth(), double(viewport()->width()));
    const double left = (available - size.width()) / 2;
    return QRectF(left - scrollX_, pageTops_[size_t(page)] - scrollY_, size.width(), size.height());
}

std::optional<int> ReaderPDFView::pageAt(QPointF viewPoint) const {
    for (int page = 0; page < pageCount(); ++page)
        if (pageRect(page).contains(viewPoint)) return page;
    return std::nullopt;
}

QPointF ReaderPDFView::convertToPage(QPointF viewPoint, int page) const {
    const QRectF rect = pageRect(page);
    return geometry(page).toUser((viewPoint - rect.topLeft()) / scale_);
}

QPointF ReaderPDFView::convertFromPage(QPointF pagePoint, int page) const {
    return pageRect(page).topLeft() + geometry(page).toShown(pagePoint) * scale_;
}

std::optional<PDFDestination> ReaderPDFView::currentDestination() const {
    if (currentPage_ < 0 || currentPage_ >= pageCount()) return std::nullopt;
    return PDFDestination{currentPage_, convertToPage(QPointF(0, 0), currentPage_)};
}

void ReaderPDFView::goToDestination(const PDFDestination& destination) {
    if (destination.page < 0 || destination.page >= pageCount() || size_t(destination.page) >= pageTops_.size()) return;
    const QPointF shown = geometry(destination.page).toShown(destination.point) * scale_;
    const QRectF rect = pageRect(destination.page);
    scrollY_ = pageTops_[size_t(destination.page)] + shown.y();
    // Sideways only when the pages are wider than the view.
    scrollX_ = rect.left() + scrollX_ + shown.x();
    applyScroll();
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
    const auto keep = didLayout_ ? currentDestination() : std::nullopt;
    layoutPages();
    if (keep) goToDestination(*keep);
    emit boundsChanged();
}

QImage ReaderPDFView::pageImage(int page, QSize pixels) {
    auto found = rendered_.find(page);
    if (found != rendered_.end() && found->size() == pixels) return *found;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    if (document_) {
        QPainter painter(&image);
        painter.drawImage(0, 0, document_->render(page, pixels));
    }
    rendered_.insert(page, image);
    return image;
}

void ReaderPDFView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRectF visible = event->rect();
    const double ratio = devicePixelRatioF();
    QSet<int> shown;
    for (int page = 0; page < pageCount(); ++page) {
        const QRectF rect = pageRect(page);
        if (!rect.intersects(visible)) continue;
        shown.insert(page);
        // A faint edge so white pages stand apart from a light backdrop.
        painter.fillRect(rect.adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 40));
        const QSize pixels = (rect.size() * ratio).toSize().expandedTo(QSize(1, 1));
        QImage image = pageImage(page, pixels);
        image.setDevicePixelRatio(ratio);
        painter.drawImage(rect.topLeft(), image);

        painter.save();
        painter.setClipRect(rect);
        const auto toView = [this, page](QPointF point) { return convertFromPage(point, page); };
        for (const auto& [id, annotation] : annotations_.value(page)) paintMarkAnnotation(painter, annotation, toView);
        QColor found(255, 204, 0);  // the system yellow, at half strength
        found.setAlphaF(0.5f);
        for (const PageSelection& part : highlights_) {
            if (part.page != page) continue;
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
    // Only the pages on screen keep their pictures.
    for (auto it = rendered_.begin(); it != rendered_.end();) it = shown.contains(it.key()) ? std::next(it) : rendered_.erase(it);
}

// MARK: Annotations

void ReaderPDFView::addAnnotation(int page, const QUuid& id, const MarkAnnotation& annotation) {
    auto& list = annotations_[page];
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

QPointF ReaderPDFView::toDocumentText(int page, QPointF user) const {
    return {user.x(), document_->pagePointSize(page).height() - user.y()};
}

QPointF ReaderPDFView::fromDocumentText(int page, QPointF text) const {
    return {text.x(), document_->pagePointSize(page).height() - text.y()};
}

const QList<QRectF>& ReaderPDFView::textLines(int page) {
    auto found = textLines_.find(page);
    if (found != textLines_.end()) return *found;
    QList<QRectF> lines;
    for (const QPolygonF& line : document_->getAllText(page).bounds()) lines.append(line.boundingRect());
    return *textLines_.insert(page, lines);
}

std::optional<QPointF> ReaderPDFView::snapToText(int page, QPointF point) {
    // QtPdf selects only between points that hit characters: a point off the text moves onto
    // the nearest line, clamped into it, as a drag past a line's end selects to its end.
    const QList<QRectF>& lines = textLines(page);
    if (lines.isEmpty()) return std::nullopt;
    const QRectF* best = nullptr;
    double distance = 0;
    for (const QRectF& line : lines) {
        const double d = point.y() < line.top() ? line.top() - point.y() : point.y() > line.bottom() ? point.y() - line.bottom() : 0;
        if (!best || d < distance) best = &line, distance = d;
    }
    double x = std::clamp(point.x(), best->left() + 0.5, std::max(best->left() + 0.5, best->right() - 0.5));
    // Above the whole text a drag starts at its beginning; below it, at its end.
    if (point.y() < lines.first().top() && best == &lines.first()) x = std::min(x, best->left() + 0.5);
    if (point.y() > lines.last().bottom() && best == &lines.last()) x = std::max(best->left() + 0.5, best->right() - 0.5);
    return QPointF(x, best->center().y());
}

QString ReaderPDFView::selectedText() const {
    QStringList parts;
    for (const PageSelection& part : selection_) parts << part.text;
    return parts.join(QLatin1Char('\n'));
}

void ReaderPDFView::clearSelection() {
    if (selection_.isEmpty()) return;
    selection_.clear();
    viewport()->update();
    emit selectionChanged();
}

void ReaderPDFView::selectBetween(int fromPage, QPointF from, int toPage, QPointF to) {
    if (!document_) return;
    if (toPage < fromPage || (toPage == fromPage && (to.y() > from.y() || (to.y() == from.y() && to.x() < from.x())))) {
        std::swap(fromPage, toPage);
        std::swap(from, to);
    }
    QList<PageSelection> selection;
    for (int page = fromPage; page <= toPage; ++page) {
        const QRectF box = geometry(page).cropBox;
        // A page in the middle is selected whole; the ends from or up to the pointer.
        const auto start = snapToText(page, toDocumentText(page, page == fromPage ? from : QPointF(box.left(), box.bottom())));
        const auto end = snapToText(page, toDocumentText(page, page == toPage ? to : QPointF(box.right(), box.top())));
        if (!start || !end) continue;
        const QPdfSelection found = document_->getSelection(page, *start, *end);
        if (!found.isValid() || found.text().isEmpty()) continue;
        PageSelection part{page, found.text(), {}};
        for (const QPolygonF& polygon : found.bounds()) {
            const QRectF r = polygon.boundingRect();
            part.rects.append(QRectF(fromDocumentText(page, r.topLeft()), fromDocumentText(page, r.bottomRight())).normalized());
        }
        selection.append(part);
    }
    const bool changed = selection.size() != selection_.size() || selectedText() != [&] {
        QStringList parts;
        for (const PageSelection& part : selection) parts << part.text;
        return parts.join(QLatin1Char('\n'));
    }();
    selection_ = selection;
    viewport()->update();
    if (changed) emit selectionChanged();
}

ReaderPDFView::PageSelection ReaderPDFView::selectionAt(int page, int start, int length) const {
    PageSelection part{page, {}, {}};
    if (!document_ || page < 0 || page >= pageCount() || length <= 0) return part;
    const QPdfSelection found = document_->getSelectionAtIndex(page, start, length);
    if (!found.isValid()) return part;
    part.text = found.text();
    for (const QPolygonF& polygon : found.bounds()) {
        const QRectF r = polygon.boundingRect();
        part.rects.append(QRectF(fromDocumentText(page, r.topLeft()), fromDocumentText(page, r.bottomRight())).normalized());
    }
    return part;
}

void ReaderPDFView::setCurrentSelection(const PageSelection& part) {
    const bool changed = selection_.size() != 1 || selection_.first().page != part.page ||
                         selection_.first().text != part.text || selection_.first().rects != part.rects;
    selection_ = {part};
    viewport()->update();
    if (changed) emit selectionChanged();
}

void ReaderPDFView::setHighlightedSelections(QList<PageSelection> highlights) {
    highlights_ = std::move(highlights);
    viewport()->update();
}

void ReaderPDFView::scrollSelectionToVisible(const PageSelection& part) {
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

void ReaderPDFView::mousePressEvent(QMouseEvent* event) { press(event, 1); }

void ReaderPDFView::mouseDoubleClickEvent(QMouseEvent* event) { press(event, 2); }

void ReaderPDFView::press(QMouseEvent* event, int clickCount) {
    if (onPointerDown) onPointerDown();
    const QPointF point = event->position();
    const std::optional<int> page = pageAt(point);
    if (placingNote_ && page) {
        event->accept();
        if (onPlaceNote) onPlaceNote(*page, convertToPage(point, *page));
        return;
    }
    pendingClick_.reset();
    if (page && clickCount == 1 && event->button() == Qt::LeftButton)
        pendingClick_ = PendingClick{*page, convertToPage(point, *page), point};

    // The view's own handling: a press starts a text selection.
    if (event->button() == Qt::LeftButton) {
        clearSelection();
        selectionAnchor_.reset();
        if (page) selectionAnchor_ = std::pair(*page, convertToPage(point, *page));
    }
    event->accept();

    // A press whose release was already taken by the handling above ends the click here.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) return;
    const bool onScreen = window() && window()->windowHandle();
    finishClick(onScreen ? std::optional(viewport()->mapFromGlobal(QCursor::pos()).toPointF()) : std::nullopt);
}

void ReaderPDFView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !selectionAnchor_ || pageCount() == 0) return;
    // The nearest page in the vertical direction takes the pointer when it is over a break.
    const QPointF point = event->position();
    int page = 0;
    for (int candidate = 0; candidate < pageCount(); ++candidate)
        if (pageRect(candidate).top() - pageGap <= point.y()) page = candidate;
    selectBetween(selectionAnchor_->first, selectionAnchor_->second, page, convertToPage(point, page));
}

void ReaderPDFView::mouseReleaseEvent(QMouseEvent* event) {
    selectionAnchor_.reset();
    finishClick(event->position());
}

void ReaderPDFView::finishClick(std::optional<QPointF> viewPoint) {
    if (!pendingClick_) return;
    const PendingClick click = *std::exchange(pendingClick_, std::nullopt);
    if (!viewPoint) return;
    if (QLineF(*viewPoint, click.start).length() < clickSlop && onClickPage) onClickPage(click.page, click.point);
}

}  // namespace quillory
