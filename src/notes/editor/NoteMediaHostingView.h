#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTextCursor>
#include <limits>
#include <QWidget>
#include <functional>
#include <optional>

class QDrag;
class QDropEvent;
class QMimeData;
class QPainter;

namespace quillory {

class NoteAttachment;
class NoteTextView;
class Tween;

// The drag of a block move carries this type with the plain string "move" and nothing else;
// the block itself travels as the context's `movingAttachment`.
inline constexpr char noteMediaMoveType[] = "com.quillory.note-media-move";

// The source of one block move: the block's attachment and the hosting view it left from.
class NoteMediaDragSource {
public:
    QPointer<NoteAttachment> attachment;
    QPointer<QWidget> origin;
    QPointF hotSpot;  // the press within the drag image

    // Runs a drag session of the note's text to its end: a block move, or (with the actions
    // given) dragged text. The platform's session by default; tests install their own, which
    // delivers the drag events itself. An empty runner restores the platform's.
    using Runner = std::function<Qt::DropAction(QDrag&)>;
    static void setRunner(Runner runner);
    static Qt::DropAction run(QDrag& drag, Qt::DropActions actions = Qt::MoveAction,
                              Qt::DropAction preferred = Qt::MoveAction);
    // The session running now, none between sessions.
    static const NoteMediaDragSource* active();
    // A drop that comes from a session of this application (never one of another program).
    static bool isOwnDrop(const QDropEvent& event);

    // However the session ended: no moving attachment, the block shown at full opacity.
    void ended();

private:
    friend class NoteMediaHostingView;
    const QMimeData* data_ = nullptr;
};

// The view that shows one media block in the text: a child of the text view's viewport, kept at
// its character's place by NoteMediaHosting, with the block's view filling it. It turns a press
// and drag on the block into a move of the block and hands table clicks to the table.
class NoteMediaHostingView : public QWidget {
    Q_OBJECT
public:
    static constexpr double moveThreshold = 4;
    static constexpr double fadedAlpha = 0.3;
    static constexpr double fadeDuration = 0.12;
    static constexpr double tableGrip = 24;
    static constexpr double imageHandleStrip = 28;

    NoteMediaHostingView(NoteAttachment* attachment, QWidget* parent);
    ~NoteMediaHostingView() override;

    NoteAttachment* attachment() const { return attachment_; }
    QWidget* block() const { return block_; }
    const NoteMediaDragSource& dragSource() const { return dragSource_; }
    bool isPressed() const { return mouseDown_.has_value(); }

    // Whether a press at `point` (in this view) may start a move of the block.
    bool allowsMove(const QPointF& point) const;

    // The block's picture grown by 3 % about its centre, with a shadow in a 24-point margin, and
    // its frame in this view.
    struct DragImage {
        QPixmap image;
        QRectF frame;
    };
    DragImage dragImage() const;

    // The view's opacity (a drag dims it); 1 draws without any effect.
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Press {
        QPointF window;
        QPointF local;
        bool allowsMove = true;
    };
    bool handleMouse(QObject* watched, QEvent* event);
    void applyAlpha(double alpha);
    // Takes the press by value: the remembered one is forgotten as the move starts.
    void startMove(Press press);

    QPointer<NoteAttachment> attachment_;
    QWidget* block_ = nullptr;
    std::optional<Press> mouseDown_;
    NoteMediaDragSource dragSource_;
    double alpha_ = 1;
    Tween* fade_ = nullptr;
};

// Keeps one hosting view per attachment character of a text view over its character: after every
// layout change, scroll and resize, each view is moved to its character's rectangle (a table's to
// the place its attachment measured, which may be wider than the line). Frames are set only when
// they change; views far outside the visible part are hidden, and a view whose character left
// the text goes (an undo that brings the character back makes a new one).
class NoteMediaHosting : public QObject {
    Q_OBJECT
public:
    explicit NoteMediaHosting(NoteTextView* view);
    ~NoteMediaHosting() override;

    // Places every view now (a pass is also queued after each change).
    void place();
    QList<NoteMediaHostingView*> views() const;
    NoteMediaHostingView* viewFor(const NoteAttachment* attachment) const;
    // The rectangle the attachment's character takes, in document coordinates.
    std::optional<QRectF> characterRect(const NoteAttachment* attachment) const;
    // How many hosting views were moved or resized, in all passes so far.
    int framesSet() const { return framesSet_; }

    // A table's hosting view spans the vertical middle of `rect` (document coordinates).
    bool tableCovers(const QRectF& rect) const;
    // The selection as painted: a rectangle per selected stretch of a line, in document
    // coordinates, without those a table covers.
    QList<QRectF> selectionRects(const QRectF& visible) const;
    void paintSelection(QPainter& painter, const QPointF& offset, const QRectF& visible) const;

    // Block moves: the drop line shown while a move hovers over the text.
    QWidget* dropLine() const { return dropLine_; }
    std::optional<int> dropOffset() const { return dropOffset_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class NoteTextView;
    // Where a character sits across its line, kept while the line is laid out alike: finding it
    // again shapes the whole line anew, which in a note of many tables would be every table's
    // line at every pass.
    struct InLine {
        struct Key {
            int at = 0;  // in the paragraph
            int revision = 0;
            int lineStart = 0;
            int lineLength = 0;
            qreal lineX = 0;
            qreal lineWidth = 0;
            qreal natural = 0;
            int alignment = 0;
            int direction = 0;
            bool operator==(const Key&) const = default;
        } key;
        qreal x = 0;
        std::optional<qreal> advance;  // asked only where the attachment has no size of its own
    };
    struct Hosted {
        QPointer<NoteMediaHostingView> view;
        // Where the character is, moved by the text's reported changes. Not a QTextCursor: Qt
        // moves every cursor of the text on every insertion and removal, which in a long paste or
        // its undo would be every hosted view's at each of millions of steps.
        int at = 0;
        QRectF character;   // document coordinates
        std::optional<InLine> inLine;
    };
    void schedule(bool relayout);
    void contentsChanged(int position, int removed, int added);
    // Moves the known places over a reported change; a place inside what it replaced goes to its
    // start (the measure then finds whether the character is still there).
    static void shift(int& at, int position, int removed, int added);
    // Finds every attachment character: after an edit Qt did not report that changed the
    // paragraph count.
    void scan();
    // Hosts the attachment characters found in reported edits, where they now are.
    void scanFound();
    Hosted hostedAt(int position, NoteAttachment* attachment);
    // The characters' rectangles from their known places; a character that left the text drops
    // its view.
    void measure();
    std::optional<QRectF> rectOf(NoteAttachment* attachment, int position, std::optional<InLine>& inLine) const;
    QRectF frameFor(const Hosted& hosted) const;

    NoteTextView* view_;
    QList<Hosted> hosted_;
    bool needsScan_ = true;
    QList<int> found_;               // attachment characters reported added since the last pass
    bool blockCountMoved_ = false;
    int reportedBlockCount_ = -1;    // the paragraph count after the last reported edit
    int reportedLength_ = -1;        // the text's length after the last reported edit or scan
    bool needsMeasure_ = true;
    // Where the text may have moved since the last pass: Qt's relayout from this height down,
    // reported edits from this character on.
    double measureFromY_ = -std::numeric_limits<double>::infinity();
    int measureFromPosition_ = 0;
    bool queued_ = false;
    int framesSet_ = 0;
    QPointer<QWidget> dropLine_;
    std::optional<int> dropOffset_;
};

// The tint of the note's text selection, which the hosting paints under the text.
QColor noteSelectionColor(bool dark);

// The drop marker of a block move: a 6-point dot at the text's left edge and a 2-point bar to
// the same distance from the right edge, in the accent colour.
class NoteDropIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr double slideDuration = 0.12;

    explicit NoteDropIndicator(QWidget* parent);
    QRectF dotRect() const { return QRectF(0, 0, 6, 6); }
    QRectF barRect() const { return QRectF(3, 2, std::max(width() - 3.0, 0.0), 2); }
    // Moves to `frame`, sliding unless reduce motion is on.
    void moveTo(const QRect& frame, bool animated);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tween* slide_;
    QRect from_;
    QRect to_;
};

}  // namespace quillory
