#pragma once

#include "pdf/MarkAnnotation.h"
#include "pdf/PdfObjectReader.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

class QPdfDocument;

namespace quillory {

// A place in the document: a page (0-based) and a point in its user space.
struct PDFDestination {
    int page = 0;
    QPointF point;
};

// The reader's view of a PDF: the pages one under another with breaks between them, fitted to
// the width until a zoom is set, with the marks drawn over them and text selection across
// pages. Pages are addressed 0-based; points on a page are in its user space (points, origin
// at the bottom left of the crop box's page, before /Rotate).
class ReaderPDFView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double pageGap = 8;      // the break between pages and around them
    static constexpr double clickSlop = 4;    // a press that moves this far is a drag
    static constexpr double minimumScale = 0.1;
    static constexpr double maximumScale = 8;

    // One page's part of the selection.
    struct PageSelection {
        int page = 0;
        QString text;
        QList<QRectF> rects;  // user space, one per line
    };

    explicit ReaderPDFView(QWidget* parent = nullptr);
    ~ReaderPDFView() override;

    std::function<void()> onFirstLayout;
    std::function<void(int page, QPointF point)> onPlaceNote;
    std::function<void(int page, QPointF point)> onClickPage;
    std::function<void()> onPointerDown;

    // While on, the crosshair covers the view and a press on a page places a note.
    bool placingNote() const { return placingNote_; }
    void setPlacingNote(bool placing);
    bool didLayout() const { return didLayout_; }
    void clearDidLayout() { didLayout_ = false; }
    // Lays the pages out on the next turn of the event loop.
    void setNeedsLayout();

    // The view does not own the document; `geometry` holds one entry per page (missing ones
    // fall back to the document's own page size).
    void setDocument(QPdfDocument* document, std::vector<PdfPageGeometry> geometry = {});
    QPdfDocument* document() const { return document_; }
    int pageCount() const;
    PdfPageGeometry geometry(int page) const;

    bool autoScales() const { return autoScales_; }
    void setAutoScales(bool on);
    double scaleFactor() const { return scale_; }
    void setScaleFactor(double scale);

    // The page shown at the top of the view, -1 without pages.
    int currentPage() const { return currentPage_; }
    // The page and point at the view's top-left corner.
    std::optional<PDFDestination> currentDestination() const;
    void goToPage(int page);
    void goToDestination(const PDFDestination& destination);

    void addAnnotation(int page, const QUuid& id, const MarkAnnotation& annotation);
    void removeAnnotation(int page, const QUuid& id);
    QList<MarkAnnotation> annotations(int page) const;

    const QList<PageSelection>& selection() const { return selection_; }
    QString selectedText() const;
    void clearSelection();
    // Selects the text between two points (page, user space), as a drag from one to the other would.
    void selectBetween(int fromPage, QPointF from, int toPage, QPointF to);

    // The text at [start, start + length) of the page's whole text (as QtPdf gives it), as a
    // selection; empty rects when it has none.
    PageSelection selectionAt(int page, int start, int length) const;
    // Makes `part` the selection, as if the user had dragged over it.
    void setCurrentSelection(const PageSelection& part);
    // Drawn over the pages in the find colour, apart from the selection.
    void setHighlightedSelections(QList<PageSelection> highlights);
    const QList<PageSelection>& highlightedSelections() const { return highlights_; }
    // Scrolls the least distance that shows the part's first line, when it is off screen.
    void scrollSelectionToVisible(const PageSelection& part);

    // The page under a point of the viewport, without snapping to the nearest page.
    std::optional<int> pageAt(QPointF viewPoint) const;
    QPointF convertToPage(QPointF viewPoint, int page) const;
    QPointF convertFromPage(QPointF pagePoint, int page) const;
    // The page's rectangle in viewport coordinates.
    QRectF pageRect(int page) const;

signals:
    void pageChanged();
    void scaleChanged();
    void selectionChanged();
    // The visible part moved or changed size.
    void boundsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct PendingClick {
        int page = 0;
        QPointF point;  // page space
        QPointF start;  // viewport
    };

    void layoutPages();
    void applyScale(double scale);
    void press(QMouseEvent* event, int clickCount);
    void finishClick(std::optional<QPointF> viewPoint);
    void updateCurrentPage();
    void setCurrentPage(int page);
    void applyScroll();
    double contentWidth() const;
    QImage pageImage(int page, QSize pixels);
    // QtPdf measures text from the top left of the unrotated page; these move to and from it.
    QPointF toDocumentText(int page, QPointF user) const;
    QPointF fromDocumentText(int page, QPointF text) const;
    const QList<QRectF>& textLines(int page);
    std::optional<QPointF> snapToText(int page, QPointF point);

    QPdfDocument* document_ = nullptr;
    std::vector<PdfPageGeometry> geometry_;
    std::vector<double> pageTops_;  // content coordinates at scale
    double contentHeight_ = 0;
    double widestPage_ = 0;  // points
    bool autoScales_ = true;
    double scale_ = 1;
    double scrollX_ = 0;
    double scrollY_ = 0;
    bool scrolling_ = false;  // the view itself moves the scroll bars
    int currentPage_ = -1;
    bool placingNote_ = false;
    bool didLayout_ = false;
    bool layoutPosted_ = false;
    std::optional<PendingClick> pendingClick_;
    std::optional<std::pair<int, QPointF>> selectionAnchor_;
    QList<PageSelection> selection_;
    QList<PageSelection> highlights_;
    QHash<int, QList<std::pair<QUuid, MarkAnnotation>>> annotations_;
    QHash<int, QImage> rendered_;
    QHash<int, QList<QRectF>> textLines_;  // QtPdf's text coordinates  // the visible pages at the current scale
};

}  // namespace quillory
