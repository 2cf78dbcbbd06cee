#pragma once

#include "pdf/MarkAnnotation.h"
#include "pdf/ReaderDocument.h"
#include "pdf/ReaderPageRenderer.h"
#include "storage/PdfPageGeometry.h"
#include "storage/PdfWorkerProtocol.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QHashFunctions>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace quillory {

class Tween;

// A place in the document: a page (0-based) and a point in its user space.
struct PDFDestination {
    int page = 0;
    QPointF point;
};

// The reader's view of a PDF: the pages one under another with breaks between them, fitted to
// the width until a zoom is set, with the marks drawn over them and text selection across
// pages. Ctrl+wheel, a pinch and Ctrl+= / Ctrl+− zoom about the pointer, Ctrl+0 fits the width;
// Ctrl+C copies the selection, a double click selects a word and a triple click its line. Pages
// are drawn by the document's worker at the size shown, in tiles when a page would need a large
// picture; a page shows its last picture, scaled, until the new one lands. Selections are asked
// of the worker too and show when its answer comes (the newest wish only): the view never waits
// on the engine. A page the engine cannot draw within its limits says so on its paper. Pages are
// addressed 0-based; points on a page are in its user space (points,
// origin at the bottom left of the crop box's page, before /Rotate).
class ReaderPDFView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double pageGap = 8;      // the break between pages and around them
    static constexpr double clickSlop = 4;    // a press that moves this far is a drag
    static constexpr double minimumScale = 0.1;
    static constexpr double maximumScale = 8;
    static constexpr double zoomStep = 1.25;       // Ctrl+= and Ctrl+−
    static constexpr double wheelZoomStep = 1.1;   // one notch of Ctrl+wheel
    static constexpr int tileLength = 1024;        // pixels, each way
    static constexpr qint64 tiledPageBytes = qint64(32) << 20;  // a larger page picture is tiled
    static inline const QString refusedPageText = QStringLiteral("This page could not be drawn.");

    // One page's part of the selection: its text and, in user space, one rectangle per line.
    using PageSelection = PdfTextSelection;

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

    // The view does not own the document, which must be open.
    void setDocument(ReaderDocument* document);
    ReaderDocument* document() const { return document_; }
    int pageCount() const;
    PdfPageGeometry geometry(int page) const;

    bool autoScales() const { return autoScales_; }
    void setAutoScales(bool on);
    double scaleFactor() const { return scale_; }
    // At once, keeping the point at the top-left corner.
    void setScaleFactor(double scale);

    // Zooms by `factor` from where a zoom under way is heading, keeping the page point under
    // `anchor` (viewport coordinates) where it is; animated unless Reduce Motion is on.
    void zoomBy(double factor, QPointF anchor);
    // Fits the pages' width again, about `anchor`.
    void zoomToFit(QPointF anchor);
    // Where the zoom is heading (the scale now when none runs).
    double targetScale() const;
    bool isZooming() const;
    // Where keyboard zooms centre: the pointer over the view, else the view's middle.
    QPointF zoomAnchor() const;

    // Pictures are waiting or being rendered; `pagesRendered` follows the last of them.
    bool isRendering() const;
    // The pictures kept for a page now (the newest size first), for what tests want to see.
    QList<ReaderPageRenderer::Job> renderedPictures(int page) const;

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
    // Puts the selected text on the clipboard; nothing without a selection.
    void copySelection();
    // Where text the user selects with the pointer goes besides the view: the primary selection
    // of the desktop (middle-click pastes it) where there is one. Tests hand in their own.
    using SelectionSink = std::function<void(const QString& text)>;
    void setPrimarySelectionSink(SelectionSink sink) { primarySelection_ = std::move(sink); }
    // Selects the word, or the line of text, at a page point.
    void selectWordAt(int page, QPointF point);
    void selectLineAt(int page, QPointF point);
    // The menu of a right click while it is open.
    QMenu* contextMenu() const;
    // Selects the text between two points (page, user space), as a drag from one to the other would.
    void selectBetween(int fromPage, QPointF from, int toPage, QPointF to);
    // A selection asked of the engine, or its lines, has not come back yet.
    bool isSelecting() const;

    // Parts that come with their place in the page's text but without their lines (a find's
    // matches) get them from the engine: a highlight once its page shows, the selection and a
    // part to scroll to at once; until then they draw nothing.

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
    void pagesRendered();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct PendingClick {
        int page = 0;
        QPointF point;  // page space
        QPointF start;  // viewport
    };

    struct Picture {
        ReaderPageRenderer::Job job;
        QImage image;
    };
    struct ZoomAnchor {
        QPointF view;
        int page = 0;
        QPointF point;  // page space
    };

    void layoutPages();
    double fittedScale() const;
    void applyScale(double scale);
    void startZoom(double target, QPointF anchor, bool fitsAfter);
    void stepZoom();
    void keepAnchor(const ZoomAnchor& anchor);
    ZoomAnchor anchorAt(QPointF viewPoint) const;
    // The pictures that show a page at `pixels`, tiled where it is large, in the page's pixels:
    // the job and the rectangle of the page it covers.
    QList<std::pair<ReaderPageRenderer::Job, QRectF>> picturesFor(int page, QSize pixels) const;
    QSize pagePixels(int page) const;
    void pictureRendered(const ReaderPageRenderer::Job& job, const QImage& image);
    QList<ReaderPageRenderer::Job> jobsOnScreen(int page, const QRectF& visible) const;
    bool hasPicture(const ReaderPageRenderer::Job& job) const;
    void requestPictures(const QList<int>& shown, const QRectF& visible);
    void prunePictures(const QList<int>& shown, const QRectF& visible);
    void press(QMouseEvent* event, int clickCount);
    void publishSelection();
    void finishClick(std::optional<QPointF> viewPoint);
    void updateCurrentPage();
    void setCurrentPage(int page);
    void applyScroll();
    double contentWidth() const;
    // Asks the engine for a selection; its answer replaces the selection unless a newer wish or
    // a change of the selection came meanwhile.
    void askSelection(const PdfWorkerRequest& request);
    void sendSelection();
    void applySelection(QList<PageSelection> selection);
    // Forgets a selection asked for and not yet come back.
    void dropAskedSelection();

    struct TextRangeKey {
        int page = 0;
        int start = 0;
        int length = 0;

        bool operator==(const TextRangeKey&) const = default;
        friend size_t qHash(const TextRangeKey& key, size_t seed = 0) { return qHashMulti(seed, key.page, key.start, key.length); }
    };
    static TextRangeKey rangeKey(const PageSelection& part) { return {part.page, part.start, part.length}; }
    bool lacksLines(const PageSelection& part) const;
    // Gives the parts the lines the engine sent for them; whether any lacks them still.
    bool fillLines(QList<PageSelection>& parts) const;
    // Asks the engine for the lines of the parts on `page` that lack them.
    void askLines(int page);
    void linesArrived();

    QPointer<ReaderDocument> document_;
    int pageCount_ = 0;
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
    SelectionSink primarySelection_;
    bool publishAnswer_ = false;  // the selection asked for is the user's finished one
    QList<PageSelection> highlights_;
    QHash<int, QList<std::pair<QUuid, MarkAnnotation>>> annotations_;
    QHash<int, QList<Picture>> pictures_;
    ReaderPageRenderer* renderer_;
    Tween* zoom_;
    std::optional<ZoomAnchor> zoomAnchor_;
    bool fitsAfterZoom_ = false;
    std::optional<QPointF> pointer_;  // over the viewport
    ulong lastDoubleClick_ = 0;       // event time of the last double click
    QPointF lastDoubleClickAt_;
    QPointer<QMenu> contextMenu_;
    std::optional<std::pair<PdfWorkerRequest, quint64>> wantedSelection_;
    bool selectionInFlight_ = false;
    quint64 selectionGeneration_ = 0;  // raised by every change of the selection and every wish
    QHash<TextRangeKey, QList<QRectF>> rangeLines_;  // as the engine gave them, none included
    QSet<int> linesAsked_;                           // pages whose lines are on their way
    quint64 linesGeneration_ = 0;                    // raised by every new document
    std::optional<PageSelection> scrollWhenLined_;
};

}  // namespace quillory
