/*
 * Carries out a block move and covers the jump with pictures of the old state. run measures and
 * grabs everything it needs, calls the move, then lays the pictures in an overlay and hides the
 * text view beneath. Clock frames call step, which sets each motion from the time elapsed; a
 * delayed task, user input or the next run calls finish, which restores the view and disposes of
 * the overlay. Geometry stays in document coordinates until the visible area's top-left is
 * subtracted to place a piece in the overlay.
 */
#include "notes/editor/NoteMoveSettle.h"

#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteTextView.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVariantAnimation>

namespace quillory {

namespace {

// A guarded pointer, so it reads as null if the object is destroyed without finish.
QPointer<NoteMoveSettle>& running() {
    static QPointer<NoteMoveSettle> settle;
    return settle;
}

QEasingCurve bezier(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

// Full opacity removes the effect altogether, so a settled widget paints directly again. Below
// that, an existing opacity effect is reused, so a fade does not create one per frame. The widget
// owns the effect.
void setOpacity(QWidget* widget, double opacity) {
    if (!widget) return;
    if (opacity >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// A piece of a snapshot, drawn scaled to fill the view; with a shadow for the flying block,
// which then keeps a margin around the picture.
class SnapshotView final : public QWidget {
public:
    static constexpr double shadowMargin = 16;

    // The shadow pointer is borrowed and read at each paint, so the number it points to must
    // outlive the painting. Null means no shadow and no margin.
    SnapshotView(QPixmap picture, QWidget* parent, const double* shadow = nullptr)
        : QWidget(parent), picture_(std::move(picture)), shadow_(shadow) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The picture's own rectangle, whatever the margin.
    void setPictureGeometry(const QRectF& frame) {
        const double margin = shadow_ ? shadowMargin : 0;
        // paintEvent takes the same margin off again. A shadowed picture at (100, 50) sized 200 by
        // 80 gets a widget at (84, 34) sized 232 by 112.
        setGeometry(frame.adjusted(-margin, -margin, margin, margin).toRect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double margin = shadow_ ? shadowMargin : 0;
        const QRectF area = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
        if (shadow_ && *shadow_ > 0)
            paintSoftShadow(painter, area, 0, QColor::fromRgbF(0, 0, 0, float(*shadow_)), 8, QPointF(0, 4));
        painter.drawPixmap(area, picture_, QRectF(picture_.rect()));
    }

private:
    QPixmap picture_;
    const double* shadow_;
};

// The part of `r` inside `s`, cut from `bitmap` (a snapshot of `s`), as a view at that part's
// place less s's origin; none when the part is empty or there is no picture.
SnapshotView* snapshotSlice(const QRectF& r, const QRectF& s, const QPixmap& bitmap, QWidget* parent) {
    const QRectF part = r.intersected(s);
    if (part.isEmpty() || bitmap.isNull() || s.width() <= 0) return nullptr;
    // Pixels per unit of s, which covers high density screens: a bitmap 800 wide for an area 400
    // wide gives 2, so a part 100 down and 50 high is cut from pixel row 200, 100 rows high. The
    // cut is rounded outwards to keep partly covered pixels.
    const double scale = bitmap.width() / s.width();
    const QRect cut = QRectF((part.topLeft() - s.topLeft()) * scale, part.size() * scale).toAlignedRect();
    auto* view = new SnapshotView(bitmap.copy(cut), parent);
    view->setPictureGeometry(part.translated(-s.topLeft()));
    view->show();
    return view;
}

}  // namespace

NoteMoveSettle* NoteMoveSettle::current() { return running(); }

std::optional<QRectF> NoteMoveSettle::fragmentFrame(int offset, const NoteTextView& textView) {
    const QTextDocument* text = textView.document();
    // characterCount includes the final paragraph separator, so an offset just past the last
    // paragraph has no frame.
    if (offset < 0 || offset >= text->characterCount()) return std::nullopt;
    const QTextBlock block = text->findBlock(offset);
    if (!block.isValid() || !block.layout()) return std::nullopt;
    const QRectF frame = text->documentLayout()->blockBoundingRect(block);
    if (frame.isNull()) return std::nullopt;
    return frame;
}

NoteMoveSettle::NoteMoveSettle(QWidget* overlay, NoteTextView* textView)
    : overlay_(overlay), textView_(textView), clock_(KitClock::current()) {}

// Covers deletion without finish. After finish both conditions are false, so frames are not
// released twice.
NoteMoveSettle::~NoteMoveSettle() {
    if (holdingFrames_) clock_.releaseFrames();
    if (endTask_) clock_.cancel(endTask_);
}

void NoteMoveSettle::run(const Inputs& in) {
    // Ending the earlier animation first brings its text view back and removes its overlay before
    // anything is measured.
    if (NoteMoveSettle* earlier = running()) earlier->finish();
    const auto move = [&] {
        if (in.move) in.move();
    };
    NoteTextView* text = in.textView;
    auto* hosting = in.attachment ? qobject_cast<NoteMediaHostingView*>(in.attachment->hostingView.data()) : nullptr;
    // Done before the early returns, so the block is opaque again however the move goes, and is
    // opaque when its picture is grabbed.
    if (hosting) hosting->setAlpha(1);
    if (!text) return move();
    QWidget* host = text->parentWidget();
    QWidget* viewport = text->viewport();
    const QRectF visible(text->horizontalScrollBar()->value(), text->verticalScrollBar()->value(), viewport->width(),
                         viewport->height());
    // This frame and both pictures must be taken before the move, which changes the layout they
    // describe. Each failed check on the way still performs the move.
    const std::optional<QRectF> old = fragmentFrame(in.source, *text);
    if (!host || !hosting || !old || visible.isEmpty()) return move();

    const QPixmap before = viewport->grab();
    const QPixmap picture = hosting->grab();
    if (before.isNull() || picture.isNull() || hosting->rect().isEmpty()) return move();
    const QRectF b = QRectF(hosting->geometry()).translated(visible.topLeft());

    move();

    auto* overlay = new QWidget(host);
    overlay->setObjectName(QStringLiteral("noteMoveSettleOverlay"));
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The overlay is a child of the host, not of the text view, so making the text view
    // transparent leaves it visible.
    overlay->setGeometry(QRect(viewport->mapTo(host, QPoint(0, 0)), viewport->size()));
    overlay->show();
    overlay->raise();
    auto* settle = new NoteMoveSettle(overlay, text);
    running() = settle;
    // Installed on the application so that input to any of its widgets is seen, not just input to
    // the text view.
    qApp->installEventFilter(settle);
    KitClock& clock = settle->clock_;
    settle->start_ = clock.seconds();

    if (Appearance::current().reduceMotion()) {
        settle->reduced_ = true;
        // One picture of the whole old state is enough here. The text view is not hidden on this
        // path, so the new state appears through the overlay as it fades.
        snapshotSlice(visible, visible, before, overlay);
        settle->holdingFrames_ = true;
        clock.holdFrames();
        connect(&clock, &KitClock::frame, settle, &NoteMoveSettle::step);
        settle->endTask_ = clock.after(reducedDuration, settle, [settle] { settle->finish(); });
        return;
    }

    // Only the band between the old place and the drop line moves, by the paragraph's height; what
    // lies above a and below bottom stays still. For a paragraph from 300 to 400 dropped at 100,
    // the band from 100 to 300 slides down 100 and the block lands at 100. For one from 100 to 200
    // dropped at 400, the band from 200 to 400 slides up 100 and the block lands at 300.
    const double h = old->height();
    const bool up = in.target < in.source;
    const double shift = up ? h : -h;
    const double a = up ? in.dropLineY : old->top();
    const double bottom = up ? old->bottom() : in.dropLineY;
    const QRectF bandRect = up ? QRectF(visible.left(), in.dropLineY, visible.width(), std::max(0.0, old->top() - in.dropLineY))
                               : QRectF(visible.left(), old->bottom(), visible.width(), std::max(0.0, in.dropLineY - old->bottom()));
    const double newTop = up ? in.dropLineY : in.dropLineY - h;

    if (visible.top() < a) snapshotSlice(QRectF(visible.left(), visible.top(), visible.width(), a - visible.top()), visible, before, overlay);
    if (bottom < visible.bottom())
        snapshotSlice(QRectF(visible.left(), bottom, visible.width(), visible.bottom() - bottom), visible, before, overlay);
    if (SnapshotView* band = snapshotSlice(bandRect, visible, before, overlay)) {
        settle->band_ = band;
        const QRectF from = QRectF(band->geometry());
        settle->bandMotion_ = new QVariantAnimation(settle);
        settle->bandMotion_->setStartValue(from);
        settle->bandMotion_->setEndValue(from.translated(0, shift));
        settle->bandMotion_->setDuration(int(bandDuration * 1000));
        settle->bandMotion_->setEasingCurve(bezier(0.22, 1, 0.36, 1));
        connect(settle->bandMotion_, &QVariantAnimation::valueChanged, band,
                [band](const QVariant& value) { band->setGeometry(value.toRectF().toRect()); });
    }

    // The fallback start keeps the block's own column and size and centres it vertically on the
    // drop point.
    QRectF start = b.translated(0, in.dropPoint.y() - b.center().y());
    if (in.dragImageOrigin) {
        // The drag image is taken as the block enlarged by 1.03 with 24 on each side. A block of
        // 200 by 100 gives 254 by 151, and 206 by 103 once the sides are cut off. That start is
        // used only if the drop point lies within 16 of it.
        const QRectF dragged(*in.dragImageOrigin, QSizeF(b.width() * 1.03 + 48, b.height() * 1.03 + 48));
        const QRectF enlarged = dragged.adjusted(24, 24, -24, -24);
        if (enlarged.adjusted(-16, -16, 16, 16).contains(in.dropPoint)) start = enlarged;
    }
    // The block keeps its offset inside its paragraph: if it sat 4 below the paragraph's top, it
    // lands 4 below newTop.
    const QRectF end(b.left(), newTop + (b.top() - old->top()), b.width(), b.height());
    // Created after the slices, so it is stacked above them and flies over the band.
    auto* block = new SnapshotView(picture, overlay, &settle->shadowOpacity_);
    block->setPictureGeometry(start.translated(-visible.topLeft()));
    block->show();
    settle->block_ = block;
    settle->shadowOpacity_ = 0.25;
    settle->blockMotion_ = new QVariantAnimation(settle);
    settle->blockMotion_->setStartValue(start.translated(-visible.topLeft()));
    settle->blockMotion_->setEndValue(end.translated(-visible.topLeft()));
    settle->blockMotion_->setDuration(int(blockDuration * 1000));
    // The first control value above 1 carries the block slightly past its place before it settles
    // back.
    settle->blockMotion_->setEasingCurve(bezier(0.3, 1.15, 0.5, 1));
    connect(settle->blockMotion_, &QVariantAnimation::valueChanged, block,
            [block](const QVariant& value) { block->setPictureGeometry(value.toRectF()); });

    setOpacity(text, 0);
    settle->holdingFrames_ = true;
    clock.holdFrames();
    connect(&clock, &KitClock::frame, settle, &NoteMoveSettle::step);
    // The band's motion is the longest of the three, so its duration ends the whole animation.
    settle->endTask_ = clock.after(bandDuration, settle, [settle] { settle->finish(); });
}

void NoteMoveSettle::step() {
    if (finished_) return;
    const double elapsed = std::max(0.0, clock_.seconds() - start_);
    if (reduced_) {
        setOpacity(overlay_, 1 - std::min(elapsed / reducedDuration, 1.0));
        return;
    }
    const auto drive = [elapsed](QVariantAnimation* motion) {
        // The animations are never started; setting their current time makes them emit their
        // values, which keeps all motion on the one clock.
        if (motion) motion->setCurrentTime(std::min(int(elapsed * 1000), motion->duration()));
    };
    drive(bandMotion_);
    drive(blockMotion_);
    // At 0.15 seconds, half of shadowDuration, this gives 0.125. The block reads the value only
    // when painting, hence the update below.
    shadowOpacity_ = 0.25 * (1 - std::min(elapsed / shadowDuration, 1.0));
    if (block_) block_->update();
}

void NoteMoveSettle::finish() {
    if (finished_) return;
    // Set first, so a repeated call or a late frame does nothing while the rest is being taken
    // down.
    finished_ = true;
    qApp->removeEventFilter(this);
    if (holdingFrames_) {
        holdingFrames_ = false;
        clock_.releaseFrames();
    }
    if (endTask_) clock_.cancel(std::exchange(endTask_, 0));
    if (overlay_) {
        overlay_->hide();
        overlay_->deleteLater();
    }
    if (textView_) setOpacity(textView_, 1);
    if (running() == this) running() = nullptr;
    // Deferred because finish can run inside this object's own eventFilter, which still uses it
    // afterwards. The overlay was queued earlier, so the block's borrowed shadow value outlives
    // the block.
    deleteLater();
}

bool NoteMoveSettle::eventFilter(QObject* watched, QEvent* event) {
    // The left button, a key or the wheel end it; other buttons pass it by.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) finish();
        break;
    case QEvent::KeyPress:
    case QEvent::Wheel: finish(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quillory
