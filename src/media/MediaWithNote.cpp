/*
 * Lays out a piece of media with an editable note below it and a column of colour swatches beside
 * it, each wrapped in a piece that takes part in the page's opening motion. The note panel shows a
 * placeholder, a resting sticky or a live editor, and passes changed text to a queue that stores
 * one version at a time. The queue is shared with the callbacks of running saves, so it can
 * outlive the panel. The outer widget computes the geometry, draws the media's shadow itself and
 * fades that shadow with the opening's phases, holding the clock's frames while the fade runs.
 */
#include "media/MediaWithNote.h"

#include "canvas/cards/InlineStickyEditor.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "media/MediaOpeningPieces.h"
#include "media/PaletteSwatches.h"
#include "model/Continuation.h"
#include "model/space/Sticky.h"
#include "platform/AnalyticsEvent.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr double leastMediaHeight = 120;
constexpr double shadowOpacityAtRest = 0.16;

// A note of nothing but white space counts as blank and shows the placeholder, though its text is
// still saved as typed.
bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

Sticky displaySticky(const QString& text) {
    Sticky sticky;  // a fresh id each time
    sticky.text = text;
    sticky.usesMarkdown = true;
    return sticky;
}

// The note at rest, drawn by the canvas's own sticky view so that it reads like a sticky.
class RestingSticky : public QWidget {
public:
    explicit RestingSticky(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Sets the text only; it hides QWidget's own show(), and visibility is left to setVisible. The
    // card is made on first use, after resizes it could not receive, so its size is set here too.
    void show(const QString& text) {
        if (!card_) card_ = std::make_unique<SpaceStickyCard>(displaySticky(text), std::nullopt);
        else card_->setSticky(displaySticky(text));
        card_->resize(QSizeF(size()));
        update();
    }
    SpaceStickyCard* card() const { return card_.get(); }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (card_) card_->resize(QSizeF(size()));
    }
    void paintEvent(QPaintEvent*) override {
        if (!card_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QStyleOptionGraphicsItem option;
        // The card is painted straight into this widget instead of through a scene, so a default
        // style option stands in for the one a scene would supply.
        card_->paint(&painter, &option, this);
    }

private:
    std::unique_ptr<SpaceStickyCard> card_;
};

}  // namespace

// Shares the space between the media row, the gap and the note. The minimum heights win over the
// height offered, so in a low space the result can be taller than `height`.
MediaOpeningLayout mediaOpeningLayout(double width, double height, double aspectRatio) {
    const double w = std::isnan(width) || width < 0 ? 0 : width;
    // Without a usable ratio the media row takes its least height and the note the whole width;
    // this also keeps the division below away from zero.
    if (!std::isfinite(aspectRatio) || aspectRatio <= 0) return {leastMediaHeight, mediaNoteMinHeight, w};
    const double h = std::isnan(height) || height < 0 ? 0 : height;
    // The row is as tall as the full width needs, less if the note needs the room, but not under
    // the least height. With ample height, a width of 300 at ratio 2 gives 150; at ratio 4 it
    // gives 75, which is raised to 120.
    const double media = std::max(leastMediaHeight, std::min(h - mediaNoteMinHeight - mediaRowSpacing, w / aspectRatio));
    const double lower = std::min(std::max(h - media - mediaRowSpacing, mediaNoteMinHeight), mediaNoteMaxHeight);
    // The note is as wide as the media. The offered width is applied last, so it wins over the
    // minimum width when the space is narrower than that.
    const double noteWidth = std::min(std::max(std::min(aspectRatio * media, w), mediaNoteMinWidth), w);
    return {media, lower, noteWidth};
}

double mediaAspectRatio(qint64 pixelWidth, qint64 pixelHeight) {
    // A height of zero or less counts as 1, so 1920 by 0 gives 1920 instead of a division by zero.
    return double(pixelWidth) / double(std::max<qint64>(pixelHeight, 1));
}

// MARK: The note

MediaNotePanel::MediaNotePanel(const QString& initialText, MediaNoteSave onSave, QWidget* parent)
    : QWidget(parent), clock_(KitClock::current()), queue_(std::make_shared<SaveQueue>()), text_(initialText) {
    queue_->onSave = std::move(onSave);
    // The text given at the start counts as stored, so closing an untouched note saves nothing.
    queue_->savedText = initialText;
    queue_->panel = this;
    setAccessibleName(tr("Note"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::IBeamCursor);

    resting_ = new RestingSticky(this);
    placeholder_ = new QLabel(placeholderText(), this);
    placeholder_->setObjectName(QStringLiteral("notePlaceholder"));
    placeholder_->setFont(systemFont(16));
    placeholder_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette secondary = placeholder_->palette();
    secondary.setColor(QPalette::WindowText, Appearance::current().secondary());
    placeholder_->setPalette(secondary);

    failure_ = new QLabel(this);
    failure_->setObjectName(QStringLiteral("noteFailure"));
    failure_->setFont(appCaption());
    failure_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette red = failure_->palette();
    red.setColor(QPalette::WindowText, Appearance::current().destructiveRed());
    failure_->setPalette(red);
    failure_->hide();
    showState();
}

MediaNotePanel::~MediaNotePanel() {
    // Going with a change still waiting: it is stored all the same.
    if (saveTask_) saveNow();
    // Deleted here, while the members its callbacks use still exist, and not later with the other
    // children. The pointer is cleared first, so a finish reported during the deletion returns at
    // once.
    delete std::exchange(editor_, nullptr);
}

// Asks for the label's own hidden flag, so a failure is reported even while the page around the
// panel is not showing.
QString MediaNotePanel::failure() const { return failure_->isHidden() ? QString() : failure_->text(); }

SpaceStickyCard* MediaNotePanel::restingSticky() const {
    return resting_->isHidden() ? nullptr : static_cast<RestingSticky*>(resting_)->card();
}

void MediaNotePanel::beginEditing() {
    if (editor_) return;
    editor_ = new InlineStickyEditor(
        displaySticky(text_), [this](const QString& text) { changed(text); }, [this] { finished(); }, this);
    editor_->setAccessibleName(tr("Note"));
    // Run once the editor exists, so that the resting views are hidden and the editor has its
    // geometry before it is shown.
    showState();
    editor_->show();
    editor_->textView()->setFocus(Qt::MouseFocusReason);
    update();
}

// Each real change starts the delay afresh, so a run of typing is saved once, after a pause of
// `saveDelay`.
void MediaNotePanel::changed(const QString& text) {
    if (text == text_) return;
    text_ = text;
    wroteWhileEditing_ = true;
    cancelDelayedSave();
    saveTask_ = clock_.after(saveDelay, this, [this] {
        // Cleared first, since this task has already run and saveNow() would otherwise try to
        // cancel it.
        saveTask_ = 0;
        saveNow();
    });
}

void MediaNotePanel::finished() {
    if (!editor_) return;
    // The editor is in the middle of its own call: it goes once that returns, out of sight now.
    InlineStickyEditor* editor = std::exchange(editor_, nullptr);
    // Hiding the editor may take its focus away; with its callbacks emptied, that cannot lead back
    // into this panel.
    editor->setCallbacks({}, {});
    editor->hide();
    editor->deleteLater();
    cancelDelayedSave();
    saveNow();
    // Sent once for an editing session in which the text changed, even if it was changed back
    // before the end.
    if (std::exchange(wroteWhileEditing_, false)) AnalyticsEvent::send(AnalyticsEvent::MediaNoteWritten{});
    showState();
    update();
}

void MediaNotePanel::cancelDelayedSave() { clock_.cancel(std::exchange(saveTask_, 0)); }

void MediaNotePanel::saveNow() {
    cancelDelayedSave();
    // Compared with what will be stored once the waiting saves are through.
    const QString& stored = queue_->waiting.isEmpty() ? queue_->savedText : queue_->waiting.last();
    // With "a" stored and "b" on its way, going back to "a" must still be queued. Compared with
    // the stored "a" it would be skipped, and "b" would remain.
    if (text_ == stored) return;
    // `stored` may refer into this list, so it must not be read after the append.
    queue_->waiting.append(text_);
    queue_->run(queue_);
}

// Starts the oldest waiting save unless one is running, so versions reach the store in the order
// they were written.
void MediaNotePanel::SaveQueue::run(const std::shared_ptr<SaveQueue>& self) {
    if (running || waiting.isEmpty()) return;
    if (!onSave) {
        waiting.clear();
        return;
    }
    running = true;
    // The text stays at the head of the list until its save ends, which lets saveNow() count it as
    // what will be stored.
    const QString text = waiting.first();
    // The context is the application and the callback holds the queue, so a save begun in the
    // panel's destructor can still end and start the next one.
    thenOn(onSave(text), QCoreApplication::instance(), [self, text](const std::expected<void, QString>& saved) {
        self->running = false;
        self->waiting.removeFirst();
        if (saved) self->savedText = text;
        if (self->panel) self->panel->setFailure(saved ? QString() : MediaNotePanel::saveFailureText());
        // A failure with nothing newer waiting lets the next change or finish try again.
        self->run(self);
    });
}

void MediaNotePanel::setFailure(const QString& failure) {
    failure_->setText(failure);
    failure_->setVisible(!failure.isEmpty());
    failure_->adjustSize();
    resizeEvent(nullptr);
}

void MediaNotePanel::showState() {
    const bool blank = isBlank(text_);
    placeholder_->setVisible(!editor_ && blank);
    resting_->setVisible(!editor_ && !blank);
    if (!editor_ && !blank) static_cast<RestingSticky*>(resting_)->show(text_);
    // Lays the children out again for the new state; the handler does not read its event, so null
    // will do.
    resizeEvent(nullptr);
    // A newly made editor lies on top of its older siblings and would cover the failure text.
    failure_->raise();
}

void MediaNotePanel::resizeEvent(QResizeEvent*) {
    const QRect area = rect();
    if (editor_) editor_->setGeometry(area.adjusted(4, 4, -4, -4));
    placeholder_->setGeometry(area.adjusted(18, 18, -18, -18));
    resting_->setGeometry(area);
    failure_->adjustSize();
    failure_->move(10, height() - 10 - failure_->height());
}

void MediaNotePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance& look = Appearance::current();
    const QRectF box = QRectF(rect());
    painter.fillPath(continuousRoundedRect(box, cornerRadius), look.primary(0.05));
    painter.setPen(QPen(look.primary(editor_ ? 0.3 : 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width so that the whole line falls inside the widget, with the
    // radius reduced equally to keep the curves parallel.
    painter.drawPath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
}

void MediaNotePanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && continuousRoundedRect(QRectF(rect()), cornerRadius).contains(event->position())) {
        beginEditing();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MediaNotePanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when minimising; the delayed save then
    // simply keeps its time.
    if (event->spontaneous()) return;
    cancelDelayedSave();
    saveNow();
}

// MARK: Media with its note

MediaWithNote::MediaWithNote(Fields fields, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), clock_(KitClock::current()) {
    note_ = new MediaNotePanel(fields_.noteText, fields_.onSaveNote);
    noteEmerges_ = new MediaEmerges(fields_.opening, noteStagger, note_, this);
    hero_ = new MediaHero(fields_.opening, fields_.cornerRadius, fields_.media, this);
    swatches_ = new PaletteSwatches({}, Qt::Vertical);
    // The column hangs outside the media's own room, so it lives in the page around it.
    swatchColumn_ = new MediaEmerges(fields_.opening, 0, swatches_, parent ? parent : this);
    swatchColumn_->hide();
    // The media row lies in front of the note where they overlap.
    hero_->raise();
    swatchColumn_->raise();
    // Both ends start at the target, so the first paint shows the settled shadow without a motion.
    shadowFrom_ = shadowTo_ = shadowTarget();
    if (fields_.opening)
        connect(fields_.opening, &MediaOpeningModel::phaseChanged, this, &MediaWithNote::phaseChanged);
    connect(&clock_, &KitClock::frame, this, [this] {
        if (!shadowMotion_) return;
        if (clock_.seconds() - shadowStart_ >= shadowMotion_->end()) {
            shadowMotion_.reset();
            if (std::exchange(holdsFrames_, false)) clock_.releaseFrames();
        }
        update();
    });
}

MediaWithNote::~MediaWithNote() {
    if (holdsFrames_) clock_.releaseFrames();
    // A column hung in the page is not this widget's child and would stay behind there.
    if (swatchColumn_->parentWidget() != this) delete swatchColumn_;
}

void MediaWithNote::showEvent(QShowEvent*) {
    swatchColumn_->setVisible(!swatches_->colors().isEmpty());
    place();
}

void MediaWithNote::hideEvent(QHideEvent*) {
    if (swatchColumn_->parentWidget() != this) swatchColumn_->hide();
}

double MediaWithNote::shadowTarget() const {
    const MediaOpeningModel* opening = fields_.opening;
    const bool hidden = opening && opening->animated() && opening->phase() != MediaOpeningModel::Phase::open;
    return hidden ? 0 : shadowOpacityAtRest;
}

void MediaWithNote::phaseChanged() {
    // Must be read before the other fields change, as it is computed from them. A fade from 0 to
    // 0.16 turned back at half progress thus starts from 0.08 without a jump.
    shadowFrom_ = shadowOpacity();
    shadowTo_ = shadowTarget();
    shadowStart_ = clock_.seconds();
    shadowMotion_ = fields_.opening->animation(MediaOpeningModel::Role::chrome, 0);
    // A phase change during a running fade keeps the hold already taken, so one release is enough.
    if (shadowMotion_ && !std::exchange(holdsFrames_, true)) clock_.holdFrames();
    update();
}

double MediaWithNote::shadowOpacity() const {
    if (!shadowMotion_) return shadowTo_;
    const double progress = shadowMotion_->progress(clock_.seconds() - shadowStart_);
    return shadowFrom_ + (shadowTo_ - shadowFrom_) * progress;
}

void MediaWithNote::setSideSwatches(const QList<RGBColor>& colors) {
    swatches_->setColors(colors);
    // Being visible relative to the parent also holds before the window itself is shown, when
    // isVisible() would still be false.
    swatchColumn_->setVisible(!colors.isEmpty() && isVisibleTo(parentWidget()));
    swatchColumn_->raise();
    place();
}

QRectF MediaWithNote::mediaFrame() const { return QRectF(hero_->geometry()); }

void MediaWithNote::resizeEvent(QResizeEvent*) { place(); }

// A column in the page is placed in the parent's coordinates, so it has to follow when this widget
// moves.
void MediaWithNote::moveEvent(QMoveEvent*) { place(); }

void MediaWithNote::place() {
    const MediaOpeningLayout layout = mediaOpeningLayout(width(), height(), fields_.aspectRatio);
    // The media fitted into the row (never filled), centred across, at the row's top.
    double mediaWidth = std::min(double(width()), layout.mediaHeight * fields_.aspectRatio);
    if (!std::isfinite(mediaWidth) || mediaWidth <= 0) mediaWidth = width();
    // The row can be taller than the fitted media: a width of 200 at ratio 4 has a row of 120 but
    // media 50 high. The note below is placed from the row's height, not the media's.
    const double mediaHeight = std::isfinite(fields_.aspectRatio) && fields_.aspectRatio > 0
                                   ? std::min(layout.mediaHeight, mediaWidth / fields_.aspectRatio)
                                   : layout.mediaHeight;
    const QRectF media((width() - mediaWidth) / 2, 0, mediaWidth, mediaHeight);
    const QRect mediaRect = media.toRect();
    if (hero_->geometry() != mediaRect) {
        hero_->setGeometry(mediaRect);
        // Sent after the geometry is set, so that receivers read the new frame from mediaFrame().
        emit mediaFrameChanged();
    }
    const QSize column = swatches_->sizeHint();
    const QPoint columnAt(qRound(media.left() - swatchOffset), mediaRect.top());
    swatchColumn_->setGeometry(QRect(swatchColumn_->parentWidget() == this ? columnAt : mapToParent(columnAt), column));
    noteEmerges_->setGeometry(QRectF((width() - layout.width) / 2, layout.mediaHeight + mediaRowSpacing, layout.width,
                                     layout.lowerHeight)
                                  .toRect());
    update();
}

void MediaWithNote::paintEvent(QPaintEvent*) {
    const double opacity = shadowOpacity();
    if (opacity <= 0 || hero_->geometry().isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor shadow(0, 0, 0);
    shadow.setAlphaF(float(opacity));
    // Drawn at the media's place in the layout, not where the flying picture is, which is why it
    // stays faded out until the page is open.
    paintSoftShadow(painter, mediaFrame(), fields_.cornerRadius, shadow, 18, QPointF(0, 8));
}

}  // namespace quillory
