#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace quillory {

class KitClock;
class NoteAttachment;
class NoteTextView;

// The short animation after a block move: the paragraphs the block passed slide by its height
// while a picture of the block flies from where the drag image was released to its new place,
// its shadow fading. Everything is drawn with two snapshots taken before the move, in an overlay
// over the text view, which stays hidden meanwhile and shows again in its final state at the
// end. A mouse press, a key press or a wheel ends it at once (the event goes on); with reduce
// motion the old state only fades out. A missing piece gives up the animation, never the move.
class NoteMoveSettle : public QObject {
    Q_OBJECT
public:
    static constexpr double bandDuration = 0.38;
    static constexpr double blockDuration = 0.3;
    static constexpr double shadowDuration = 0.3;
    static constexpr double reducedDuration = 0.15;

    struct Inputs {
        NoteTextView* textView = nullptr;
        NoteAttachment* attachment = nullptr;
        int source = 0;          // where the block's paragraph starts before the move
        int target = 0;          // the paragraph boundary it goes to
        double dropLineY = 0;    // document coordinates, as the drop line showed it
        std::optional<QPointF> dragImageOrigin;  // the released drag image's corner, document coordinates
        QPointF dropPoint;       // document coordinates
        std::function<void()> move;
    };

    // Performs the move exactly once, with or without animation.
    static void run(const Inputs& inputs);
    // The animation running now; none when nothing runs.
    static NoteMoveSettle* current();

    // Ends the animation; safe to call more than once.
    void finish();

    QWidget* overlay() const { return overlay_; }
    // The pieces in the overlay, for a look mid-flight.
    QWidget* band() const { return band_; }
    QWidget* block() const { return block_; }
    double shadowOpacity() const { return shadowOpacity_; }

    // The frame of the paragraph holding `offset`, in document coordinates.
    static std::optional<QRectF> fragmentFrame(int offset, const NoteTextView& textView);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NoteMoveSettle(QWidget* overlay, NoteTextView* textView);
    ~NoteMoveSettle() override;
    void step();

    QPointer<QWidget> overlay_;
    QPointer<NoteTextView> textView_;
    KitClock& clock_;
    double start_ = 0;
    bool reduced_ = false;
    bool finished_ = false;
    bool holdingFrames_ = false;
    int endTask_ = 0;
    QPointer<QWidget> band_;
    QPointer<QWidget> block_;
    QVariantAnimation* bandMotion_ = nullptr;
    QVariantAnimation* blockMotion_ = nullptr;
    double shadowOpacity_ = 0;
};

}  // namespace quillory
