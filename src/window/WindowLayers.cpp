/*
 * Moves and fades the stacked layers of the window, with a Tween behind each animated piece.
 * Starting a motion only sets its end points and callbacks; the tween's valueChanged handler then
 * places or repaints the widget on each step. The same handler ends the run once the tween has
 * stopped, by hiding the widget, dropping the canvas or calling the stored callback. Callbacks and
 * targets must therefore be in place before the tween starts.
 */
#include "window/WindowLayers.h"

#include "canvas/SpaceCanvasBackdrop.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Tween.h"
#include "window/ContentView.h"
#include "window/SpaceLevelCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace quillory {

namespace {

// Position and size are rounded separately. At t = 0.25, a left edge going from 100 to 0 gives 75
// and a width going from 200 to 800 gives 350.
QRect mix(const QRect& from, const QRect& to, double t) {
    const auto lerp = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QRect(QPoint(lerp(from.left(), to.left()), lerp(from.top(), to.top())),
                 QSize(lerp(from.width(), to.width()), lerp(from.height(), to.height())));
}

// The cover over a folder level's canvas: the backdrop's colour at the tween's opacity.
class LevelCover : public QWidget {
public:
    // Holds the tween by reference, so the tween must exist for as long as the cover can paint;
    // both are children of the same level.
    LevelCover(const Tween& opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_.value());
        painter.fillRect(rect(), FolderLevelView::levelFill(Appearance::current().isDark()));
    }

private:
    const Tween& opacity_;
};

}  // namespace

// MARK: Switch snapshot

SwitchSnapshot::SwitchSnapshot(QWidget* parent) : QWidget(parent), progress_(new Tween(1, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    connect(progress_, &Tween::valueChanged, this, [this] {
        if (step_) step_(progress_->value());
        update();
        if (!progress_->isRunning()) hide();
    });
}

void SwitchSnapshot::play(QPixmap picture, double removalOffset, double seconds, bool easeOut,
                          std::function<void(double)> step) {
    picture_ = std::move(picture);
    removalOffset_ = removalOffset;
    step_ = std::move(step);
    progress_->jumpTo(0);
    // Comes after jumpTo(), because the handler hides the widget whenever it is told a value while
    // the tween is not running.
    show();
    raise();
    progress_->animateTo(1, easeOut ? Animation::easeOut(seconds) : Animation::easeInOut(seconds));
}

bool SwitchSnapshot::isPlaying() const { return isVisible() && progress_->isRunning(); }

void SwitchSnapshot::paintEvent(QPaintEvent*) {
    // One value drives both the slide and the fade: with a removal offset of -200, t = 0.25 draws
    // the picture at x = -50 with opacity 0.75.
    const double t = progress_->value();
    QPainter painter(this);
    painter.setOpacity(1 - t);
    painter.drawPixmap(QPointF(removalOffset_ * t, 0), picture_);
}

// MARK: Click catcher

ClickCatcher::ClickCatcher(std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), onClick_(std::move(onClick)) {
    setAttribute(Qt::WA_NoSystemBackground);
}

void ClickCatcher::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from passing on to the parent widget.
    event->accept();
    if (onClick_) onClick_();
}

// MARK: Folder level

FolderLevelView::FolderLevelView(const QUuid& id, ContentView& view, QWidget* parent)
    : QWidget(parent), id_(id), view_(view), coverOpacity_(new Tween(1, this)), motion_(new Tween(1, this)) {
    setObjectName(QStringLiteral("folderLevel"));
    cover_ = new LevelCover(*coverOpacity_, this);
    cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(coverOpacity_, &Tween::valueChanged, this, [this] {
        cover_->setVisible(coverOpacity_->value() > 0);
        cover_->update();
        if (!revealed_ && !coverOpacity_->isRunning() && canvas_) {
            // The canvas is hidden now; a level that is not shown keeps no canvas.
            canvas_->deleteLater();
            // Cleared at once although the deletion waits for the event loop, so updateCanvas()
            // skips the dying canvas and a new reveal builds a fresh one.
            canvas_ = nullptr;
        }
    });
    connect(motion_, &Tween::valueChanged, this, [this] {
        setGeometry(mix(from_, to_, motion_->value()));
        // The callback is taken out of the member before it runs, so it runs once and may delete
        // this level; nothing here may touch the level afterwards.
        if (!motion_->isRunning() && done_) std::exchange(done_, nullptr)();
    });
}

FolderLevelView::~FolderLevelView() = default;

QColor FolderLevelView::levelFill(bool dark) {
    return dark ? darkCardFill() : QPalette().color(QPalette::Window);
}

bool FolderLevelView::isMoving() const { return motion_->isRunning(); }

double FolderLevelView::canvasOpacity() const { return canvas_ ? 1 - coverOpacity_->value() : 0; }

void FolderLevelView::moveTo(const QRect& from, const QRect& to, bool animated, std::function<void()> done) {
    from_ = from;
    to_ = to;
    // Drops the callback of an interrupted move without running it. The new one is stored only
    // after jumpTo(0), since a value reported by the stopped tween would otherwise run it before
    // the move began.
    done_ = nullptr;
    motion_->jumpTo(0);
    done_ = std::move(done);
    motion_->moveTo(1, Animation::easeInOut(ContentView::cardTransitionDuration), animated);
}

void FolderLevelView::grow(const QRect& from, const QRect& to, bool animated) {
    leaving_ = false;
    moveTo(from, to, animated, nullptr);
}

void FolderLevelView::shrink(const QRect& to, bool animated, std::function<void()> done) {
    leaving_ = true;
    // A closed level is no longer there for the pointer: clicks reach the level below it at once.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Covers the canvas without a fade, so that only the plain fill shrinks. The move then starts
    // from the current geometry, which lets a level turn back halfway through growing.
    setRevealed(false, false);
    moveTo(geometry(), to, animated, std::move(done));
}

void FolderLevelView::setRevealed(bool revealed, bool animated) {
    if (revealed == revealed_) return;
    revealed_ = revealed;
    // A reveal during a fade-out finds the canvas still there and reuses it.
    if (revealed && !canvas_) {
        canvas_ = new SpaceView(this);
        canvas_->setCardLayer(makeSpaceCardLayer());
        canvas_->setGeometry(rect());
        updateCanvas();
        canvas_->show();
        // A new child lies above its siblings; without this the canvas would show in full before
        // the cover had faded.
        cover_->raise();
    }
    const Animation fade = Animation::easeOut(ContentView::folderRevealDuration);
    coverOpacity_->moveTo(revealed ? 0 : 1, fade, animated);
}

void FolderLevelView::updateCanvas() {
    if (!canvas_) return;
    SpaceLevelCanvas::install(view_, id_, *canvas_)->update();
}

void FolderLevelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), levelFill(Appearance::current().isDark()));
}

void FolderLevelView::resizeEvent(QResizeEvent*) {
    // The canvas keeps the full size while the backdrop grows, so it never relays out mid-way.
    if (canvas_ && !motion_->isRunning()) canvas_->setGeometry(rect());
    cover_->setGeometry(rect());
}

// MARK: Edge slide

EdgeSlide::EdgeSlide(QWidget* widget, std::function<void()> onStep)
    : QObject(widget), widget_(widget), onStep_(std::move(onStep)), progress_(new Tween(0, this)) {
    widget_->hide();
    connect(progress_, &Tween::valueChanged, this, &EdgeSlide::step);
}

void EdgeSlide::setShown(bool shown, bool animated) {
    if (shown == shown_) return;
    shown_ = shown;
    // A widget still on its way out is not hidden yet, so it turns back from its current progress
    // instead of jumping to 0.
    if (shown && widget_->isHidden()) {
        progress_->jumpTo(0);
        widget_->setGraphicsEffect(new ScaleFadeEffect(QPointF(0.5, 0.5)));
        widget_->show();
    }
    progress_->moveTo(shown ? 1 : 0, Animation::easeOut(seconds), animated);
    // Applies the look and the placement now, without waiting for the tween's next value.
    step();
}

bool EdgeSlide::isLeaving() const { return !shown_; }

double EdgeSlide::progress() const { return progress_->value(); }

// With a travel of 80 and a progress of 0.25, 60 remain.
int EdgeSlide::offset(int travel) const { return int(std::lround((1 - progress_->value()) * travel)); }

void EdgeSlide::step() {
    const double p = progress_->value();
    const bool resting = !progress_->isRunning();
    if (resting && !shown_) {
        widget_->setGraphicsEffect(nullptr);
        widget_->hide();
    } else if (resting && p >= 1) {
        widget_->setGraphicsEffect(nullptr);  // at rest it draws itself, sharp
    } else if (auto* look = ScaleFadeEffect::of(widget_)) {
        look->setLook(1, p);
    } else {
        // The effect was removed at rest, so leaving from there needs a new one; the widget takes
        // ownership of it.
        auto* effect = new ScaleFadeEffect(QPointF(0.5, 0.5));
        effect->setLook(1, p);
        widget_->setGraphicsEffect(effect);
    }
    if (onStep_) onStep_();
}

}  // namespace quillory
