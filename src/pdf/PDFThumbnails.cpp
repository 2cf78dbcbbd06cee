/*
 * Draws the strip of page pictures without a widget per page: a cell's place follows from its page
 * number and the scroll value, and painting and clicking share that sum. Painting also drives the
 * rendering. It draws a blank page where a picture is missing and asks the renderer for it; the
 * finished picture goes into images_ and its cell is repainted.
 */
#include "pdf/PDFThumbnails.h"

#include "pdf/ReaderPDFView.h"
#include "pdf/ReaderPageRenderer.h"
#include "ui/kit/Colors.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace quillory {

namespace {
constexpr int gap = 12;        // between cells and around them
constexpr int labelHeight = 16;  // the page number under each picture
constexpr int cellHeight = PDFThumbnails::thumbnailHeight + labelHeight;
}  // namespace

// Without a view the page count is 0, so the strip stays empty.
PDFThumbnails::PDFThumbnails(ReaderPDFView* view, QWidget* parent)
    : QAbstractScrollArea(parent), view_(view), renderer_(new ReaderPageRenderer(this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip scrolls with the wheel; a bar would take a fifth of its width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setFixedWidth(stripWidth);
    setAccessibleName(tr("Page thumbnails"));
    setCursor(Qt::PointingHandCursor);
    if (view_) {
        renderer_->setDocument(view_->document());
        // Repaints the whole strip, since the frame leaves one page and appears on another.
        connect(view_, &ReaderPDFView::pageChanged, viewport(), qOverload<>(&QWidget::update));
        connect(view_, &QObject::destroyed, this, [this] {
            renderer_->setDocument(nullptr);
            images_.clear();
            updateRange();
            viewport()->update();
        });
    }
    connect(renderer_, &ReaderPageRenderer::rendered, this,
            [this](const ReaderPageRenderer::Job& job, const QImage& image) {
                QImage picture = image;
                // The picture was rendered in device pixels; at a ratio of 2, 200 of them measure
                // 100 points.
                picture.setDevicePixelRatio(devicePixelRatioF());
                images_.insert(job.page, picture);
                viewport()->update(cellRect(job.page));
            });
    updateRange();
}

// The renderer is a child, but left to the base destructor it would go only after images_, which
// its signal handler writes to.
PDFThumbnails::~PDFThumbnails() { delete renderer_; }

bool PDFThumbnails::isRendering() const { return renderer_->isBusy(); }

int PDFThumbnails::pageCount() const { return view_ ? view_->pageCount() : 0; }

// The picture's area in viewport coordinates, for a 0-based page; callers add the label's height
// themselves. Unscrolled, page 0 starts at 12 and page 1 one cell and another 12 further down.
QRect PDFThumbnails::cellRect(int page) const {
    const int x = (viewport()->width() - thumbnailWidth) / 2;
    return QRect(x, gap + page * (cellHeight + gap) - verticalScrollBar()->value(), thumbnailWidth, thumbnailHeight);
}

void PDFThumbnails::updateRange() {
    const int content = gap + pageCount() * (cellHeight + gap);
    // Content shorter than the viewport would give a negative maximum; 0 means there is nothing to
    // scroll.
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(cellHeight / 4);
}

void PDFThumbnails::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

QSizeF PDFThumbnails::pictureSize(int page) const {
    // Fitted into the cell with the page's own proportions.
    const QSizeF size = view_ ? view_->geometry(page).size() : QSizeF(612, 792);
    // The smaller ratio wins, so neither side outgrows the cell. Sides count as at least 1, which
    // avoids a division by zero.
    const double fit = std::min(thumbnailWidth / std::max(size.width(), 1.0), thumbnailHeight / std::max(size.height(), 1.0));
    return size * fit;
}

QSize PDFThumbnails::picturePixels(int page) const {
    // A very narrow page could round to a width of 0, so each side gets at least one pixel.
    return (pictureSize(page) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
}

// Missing pictures are gathered before the check against the event's area, so repainting a single
// cell still requests every page in sight that lacks one.
void PDFThumbnails::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int current = view_ ? view_->currentPage() : -1;
    QList<ReaderPageRenderer::Job> wanted;
    for (int page = 0; page < pageCount(); ++page) {
        const QRect cell = cellRect(page).adjusted(0, 0, 0, labelHeight);
        if (!cell.intersects(viewport()->rect())) continue;
        const auto found = images_.constFind(page);
        if (found == images_.constEnd()) {
            const QSize pixels = picturePixels(page);
            wanted.append({page, pixels, QRect(QPoint(0, 0), pixels)});
        }
        if (!cell.intersects(event->rect())) continue;
        const QSizeF size = pictureSize(page);
        const QRectF placed(cellRect(page).center().x() - size.width() / 2.0, cellRect(page).center().y() - size.height() / 2.0,
                            size.width(), size.height());
        painter.fillRect(placed.adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 40));
        painter.fillRect(placed, Qt::white);
        if (found != images_.constEnd()) painter.drawImage(placed, *found);
        if (page == current) {
            painter.setPen(QPen(AppAccent(), 3));
            painter.setBrush(Qt::NoBrush);
            // The 3-point pen runs 3 points outside the page, so it covers 1.5 to 4.5 points from
            // the edge and stays within the 12-point gap.
            painter.drawRoundedRect(placed.adjusted(-3, -3, 3, 3), 4, 4);
        }
        painter.setPen(page == current ? AppAccent() : palette().color(QPalette::WindowText));
        // QRect::bottom() is the last row inside the rect, so the label starts one point below the
        // picture's area.
        painter.drawText(QRect(cell.left(), cell.bottom() - labelHeight + 2, cell.width(), labelHeight), Qt::AlignCenter,
                         QString::number(page + 1));
    }
    renderer_->request(wanted);
}

// The number below a picture counts as part of its cell; a press in a gap goes nowhere but is
// accepted too. The view needs no check in the loop, which has no pages without one.
void PDFThumbnails::mousePressEvent(QMouseEvent* event) {
    for (int page = 0; page < pageCount(); ++page) {
        if (!cellRect(page).adjusted(0, 0, 0, labelHeight).contains(event->position().toPoint())) continue;
        view_->goToPage(page);
        viewport()->update();
        break;
    }
    event->accept();
}

}  // namespace quillory
