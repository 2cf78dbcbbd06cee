/*
 * Draws the round button beside a paragraph, fades it in and out, and opens from it the menu that
 * changes the paragraph's kind. Activity runs through markActivity, which shows the handle and
 * restarts its one hide timer; hovering and an open menu keep that timer from being set. A click,
 * a present request and the accessibility press end in present, which tells the host and then
 * opens a popover around a new ParagraphMenu. Its rows call the host's callbacks and then onClose,
 * and a closing from any side comes back through setPresented, which keeps the popover, the flag
 * and onDismiss in step.
 */
#include "notes/editor/ParagraphHandle.h"

#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/ArrowPopover.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/NumberedMenuRow.h"
#include "ui/kit/PopoverChrome.h"
#include "ui/kit/Tween.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quillory {

namespace {

// The handle as assistive technology sees it: a button while it is shown; faded, it is hidden
// from it, as it is from the pointer.
class ParagraphHandleAccessible : public QAccessibleWidget {
public:
    explicit ParagraphHandleAccessible(ParagraphHandle* handle) : QAccessibleWidget(handle, QAccessible::Button) {}

    // The flags follow isShown, which changes when a fade starts, so a handle still fading out
    // already reads as invisible.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (!handle()->isShown()) {
            state.invisible = true;
            state.focusable = false;
        }
        return state;
    }
    QStringList actionNames() const override {
        return handle()->isShown() ? QStringList{pressAction()} : QStringList{};
    }
    // The state is asked again here, as a client may still hold an action name it read before the
    // handle faded.
    void doAction(const QString& name) override {
        if (name == pressAction() && handle()->isShown()) handle()->present();
    }

private:
    ParagraphHandle* handle() const { return static_cast<ParagraphHandle*>(widget()); }
};

// Qt calls a factory with the name of the object's class and then of its base classes, so a match
// means the cast is valid. Null leaves the object to the other factories.
QAccessibleInterface* accessibleHandle(const QString& className, QObject* object) {
    if (className != QLatin1String(ParagraphHandle::staticMetaObject.className())) return nullptr;
    return new ParagraphHandleAccessible(static_cast<ParagraphHandle*>(object));
}

}  // namespace

namespace {

// One row of the menu. isSelected is asked once, when the row is built; action runs at each press
// with the fields the menu has then.
struct MenuEntry {
    const char* number;
    const char* title;
    const char* notation;
    std::function<bool(const NoteParagraphInfo&)> isSelected;
    std::function<void(const ParagraphMenu::Fields&)> action;
};

bool isListOf(const NoteParagraphInfo& info, NoteListKind kind) { return info.list && info.list->kind == kind; }

// The choice is captured by value, because the list of entries is a temporary that is gone before
// a row can be pressed.
std::function<void(const ParagraphMenu::Fields&)> choose(NoteBlockChoice choice) {
    return [choice](const ParagraphMenu::Fields& fields) { fields.onChoose(choice); };
}

// The order counts: ParagraphMenu places its dividers by position, after Body and after Code, so a
// row added or moved here shifts the groups.
QList<MenuEntry> menuEntries() {
    const auto heading = [](int level) {
        return [level](const NoteParagraphInfo& info) { return info.heading == level; };
    };
    const auto list = [](NoteListKind kind) {
        return [kind](const NoteParagraphInfo& info) { return isListOf(info, kind); };
    };
    // The insertions add something new and are not a state of the paragraph, so they have no tick.
    const auto never = [](const NoteParagraphInfo&) { return false; };
    return {
        {"01", "Heading 1", "#", heading(1), choose({NoteBlockChoice::Heading{1}})},
        {"02", "Heading 2", "##", heading(2), choose({NoteBlockChoice::Heading{2}})},
        {"03", "Heading 3", "###", heading(3), choose({NoteBlockChoice::Heading{3}})},
        {"04", "Body", "",
         [](const NoteParagraphInfo& info) {
             // Body is what is left when no other kind holds. The other tests are independent, so
             // a paragraph with both a heading level and isQuote set ticks two rows.
             return !info.heading && !info.list && !info.isCode && !info.isQuote && !info.callout;
         },
         choose({NoteBlockChoice::Body{}})},
        {"05", "Bulleted list", "-", list(NoteListKind::bullet), choose({NoteBlockChoice::List{NoteListKind::bullet}})},
        {"06", "Numbered list", "1.", list(NoteListKind::numbered), choose({NoteBlockChoice::List{NoteListKind::numbered}})},
        {"07", "Checklist", "[]", list(NoteListKind::checklist), choose({NoteBlockChoice::List{NoteListKind::checklist}})},
        {"08", "Quote", ">", [](const NoteParagraphInfo& info) { return info.isQuote; }, choose({NoteBlockChoice::Quote{}})},
        {"09", "Callout", "", [](const NoteParagraphInfo& info) { return info.callout.has_value(); },
         choose({NoteBlockChoice::Callout{}})},
        {"10", "Code", "```", [](const NoteParagraphInfo& info) { return info.isCode; }, choose({NoteBlockChoice::Code{}})},
        {"11", "Image\u2026", "", never, [](const ParagraphMenu::Fields& fields) { fields.onInsertImage(); }},
        {"12", "Link card\u2026", "", never, [](const ParagraphMenu::Fields& fields) { fields.onInsertLink(); }},
        {"13", "Table", "|", never, [](const ParagraphMenu::Fields& fields) { fields.onInsertTable(); }},
        {"14", "Divider", "---", never, [](const ParagraphMenu::Fields& fields) { fields.onInsertDivider(); }},
    };
}

}  // namespace

// The ticks show the paragraph as it was at this moment. A later change needs a new menu, which
// ParagraphHandle makes at each opening.
ParagraphMenu::ParagraphMenu(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
    setObjectName(QStringLiteral("paragraphMenu"));
    setAccessibleName(QStringLiteral("Block menu"));
    setFixedWidth(int(menuWidth));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(padding), int(padding), int(padding), int(padding));
    layout->setSpacing(int(spacing));
    for (const MenuEntry& entry : menuEntries()) {
        auto* row = new NumberedMenuRow(
            NumberedMenuRow::Fields{QString::fromUtf8(entry.number), QString::fromUtf8(entry.title),
                                    QString::fromUtf8(entry.notation), entry.isSelected(fields_.current), false,
                                    [this, action = entry.action] {
                                        // The callback first: the host sees the choice before the dismissal.
                                        const Fields fields = fields_;
                                        // Both calls go through the local copy, so onClose can
                                        // still run if the action takes the menu down with it.
                                        action(fields);
                                        fields.onClose();
                                    }},
            this);
        layout->addWidget(row);
        rows_.append(row);
        // Counted after the append, so the dividers follow rows 04 and 10.
        if (rows_.size() == 4 || rows_.size() == 10) {
            auto* divider = new PopoverDivider(this);
            divider->setFixedHeight(1 + 2 * 4);  // 4 points of room above and below the line
            layout->addWidget(divider);
        }
    }
    keyboard_ = menuKeyboardNavigation(this, [this] { fields_.onClose(); });
}

// The handle starts transparent, not shown and deaf to the pointer; its first showEvent brings it
// up.
ParagraphHandle::ParagraphHandle(Callbacks callbacks, QWidget* parent)
    : QAbstractButton(parent),
      callbacks_(std::move(callbacks)),
      clock_(KitClock::current()),
      scale_(new Tween(1, this)),
      opacity_(new Tween(0, this)) {
    // The static installs the factory once per process, however many handles are made; the comma
    // expression gives it the value true.
    static const bool accessible = (QAccessible::installFactory(accessibleHandle), true);
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("paragraphHandle"));
    setAccessibleName(QStringLiteral("Paragraph options"));
    setToolTip(QStringLiteral("Change paragraph style"));
    // A click on the handle must not take the keyboard from the text.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    // Agrees with the opacity of 0 and with isVisible_ being false. setShown acts only on a
    // change, so the three have to match from the start.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    connect(scale_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(opacity_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, &ParagraphHandle::present);
}

// The popover goes while the handle is still whole, before QWidget deletes its children. If it is
// already gone, the QPointer holds null and the delete does nothing.
ParagraphHandle::~ParagraphHandle() {
    if (hideTask_) clock_.cancel(hideTask_);
    delete popover_.data();
}

QSize ParagraphHandle::sizeHint() const { return QSize(int(side), int(side)); }

double ParagraphHandle::scale() const { return scale_->value(); }
double ParagraphHandle::opacity() const { return opacity_->value(); }

void ParagraphHandle::setCurrent(const NoteParagraphInfo& current) { current_ = current; }

// Any difference counts, up or down. The starting value is 0, so a first call with 0 is no
// activity.
void ParagraphHandle::setActivityID(int activityID) {
    if (std::exchange(activityID_, activityID) != activityID) markActivity();
}

// The new number is stored before present runs, so a host that passes it again from onPresent does
// not open the menu twice.
void ParagraphHandle::setPresentRequest(int presentRequest) {
    if (std::exchange(presentRequest_, presentRequest) == presentRequest) return;
    present();
}

// onPresent comes before the popover is built, so a setCurrent made in that callback still decides
// the ticks. It runs on each call, even when the menu is open and setPresented finds nothing to
// change.
void ParagraphHandle::present() {
    callbacks_.onPresent();
    setPresented(true);
}

void ParagraphHandle::close() { setPresented(false); }

// The first showing counts as activity; later hiding and showing of the widget leaves the fade
// alone.
void ParagraphHandle::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    if (std::exchange(addedToWindow_, true)) return;
    markActivity();
}

void ParagraphHandle::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void ParagraphHandle::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

// Clicks count inside the circle, not the square. With a side of 32 the limit is 32 * 32 / 4 =
// 256: a point 16 from the centre hits, a corner at 16 * 16 + 16 * 16 = 512 does not.
bool ParagraphHandle::hitButton(const QPoint& pos) const {
    const QPointF offset = QPointF(pos) - QRectF(rect()).center();
    return offset.x() * offset.x() + offset.y() * offset.y() <= side * side / 4;
}

void ParagraphHandle::setHovering(bool hovering) {
    if (isHovering_ == hovering) return;
    isHovering_ = hovering;
    const bool reduceMotion = Appearance::current().reduceMotion();
    // With reduced motion the target stays 1.0, and the colour of the dots still shows the hover.
    scale_->moveTo(hovering && !reduceMotion ? hoverScale : 1.0, appQuick, !reduceMotion);
    // Leaving counts as activity too: it starts the countdown that restartHideTimer refused while
    // the pointer was here.
    markActivity();
}

// The version goes up before the timer is set, so the new task captures the new number and an
// older one would find a mismatch.
void ParagraphHandle::markActivity() {
    setShown(true);
    ++activityVersion_;
    restartHideTimer();
}

// At most one task is pending, and 0 stands for none. While the handle is hovered or its menu open
// no task is set; leaving or closing comes back here through markActivity.
void ParagraphHandle::restartHideTimer() {
    if (hideTask_) clock_.cancel(std::exchange(hideTask_, 0));
    if (isHovering_ || isPresented_) return;
    const int version = activityVersion_;
    hideTask_ = clock_.after(hideDelay, this, [this, version] {
        // This task is used up, so its id must not be cancelled later.
        hideTask_ = 0;
        if (version != activityVersion_ || isHovering_ || isPresented_) return;
        setShown(false);
    });
}

void ParagraphHandle::setShown(bool shown) {
    if (isVisible_ == shown) return;
    isVisible_ = shown;
    // The pointer passes through from the start of the fade-out, not from its end.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    const bool reduceMotion = Appearance::current().reduceMotion();
    opacity_->moveTo(shown ? 1.0 : 0.0, appFade, !reduceMotion);
    // The event names the flag that changed, not its new value. isVisible_ is already set, so a
    // client that now asks for the state gets the new one.
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.invisible = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// The flag changes before anything else, so a second report of the same closing stops at the first
// line.
void ParagraphHandle::setPresented(bool presented) {
    if (isPresented_ == presented) return;
    isPresented_ = presented;
    // Runs with the new flag: opening sets no hide timer, closing may start one.
    markActivity();
    if (presented) {
        openPopover();
        return;
    }
    // popover_ is cleared and onDismiss emptied before dismiss, so the closing does not report
    // back here. deleteLater is needed because the call may come from a row inside this very
    // popover.
    if (ArrowPopover* popover = popover_) {
        popover_ = nullptr;
        popover->onDismiss = [] {};
        popover->dismiss();
        popover->deleteLater();
    }
    callbacks_.onDismiss();
}

// The closures hold the handle weakly, as the popover or the menu may report after it is gone.
void ParagraphHandle::openPopover() {
    const QPointer<ParagraphHandle> self(this);
    auto* menu = new ParagraphMenu(ParagraphMenu::Fields{current_, callbacks_.onChoose, callbacks_.onInsertImage,
                                                         callbacks_.onInsertLink, callbacks_.onInsertTable,
                                                         callbacks_.onInsertDivider,
                                                         [self] {
                                                             if (self) self->setPresented(false);
                                                         }});
    // A popup inside the editor: the editor's own keys (list and format keys) still reach it.
    auto* popover = new ArrowPopover(menu, ArrowPopover::ArrowEdge::leading, this);
    popover->onDismiss = [self] {
        // Closed from outside (a click elsewhere, Escape): the popover writes false back.
        if (self) self->setPresented(false);
    };
    // Both pointers are set before present, so a dismissal during it already finds the popover to
    // close.
    popover_ = popover;
    menu_ = menu;
    popover->present(QRect(mapToGlobal(QPoint(0, 0)), size()));
}

void ParagraphHandle::paintEvent(QPaintEvent*) {
    const double alpha = opacity_->value();
    if (alpha <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(alpha);
    const QPointF centre = QRectF(rect()).center();
    const double factor = scale_->value();
    // Moving to the centre, scaling and moving back makes the handle grow about its middle instead
    // of its top left corner.
    painter.translate(centre);
    painter.scale(factor, factor);
    painter.translate(-centre);
    // Drawn a little inside the frame so the hover enlargement stays within it.
    const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // The circle is 32 - 3 = 29 wide, so at the hover scale of 1.08 it reaches 31.32 and stays
    // within the side.
    paintGlass(painter, circle, circle.width() / 2, GlassLook{.tint = {}, .tintOpacity = 0, .interactive = true});
    const Appearance& look = Appearance::current();
    painter.setPen(Qt::NoPen);
    painter.setBrush(isHovering_ ? look.primary() : look.secondary());
    for (int dot = -1; dot <= 1; ++dot)
        painter.drawEllipse(QPointF(centre.x(), centre.y() + dot * 6.0), 1.0, 1.0);
}

}  // namespace quillory
