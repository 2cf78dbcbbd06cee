/*
 * Builds the formatting toolbar and installs the keyboard shortcuts that trigger the same edits.
 * buttonFields describes the buttons from the controller's current style, and the bar turns each
 * description into a button plus, where it lists key sequences, a shortcut on the key scope. When
 * the active or copied style changes, refresh asks for new descriptions and matches them to the
 * existing buttons by index, so their order must stay fixed. NoteListShortcuts adds list keys that
 * have no button. Actions hold the controller through a QPointer and do nothing once it is gone,
 * and because shortcuts and tooltips are parented outside the bar and its buttons, they are
 * cleaned up explicitly.
 */
#include "notes/editor/NoteFormattingBar.h"

#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteTextView.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KeyNames.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>

namespace quillory {

namespace {

constexpr double barPadding = 10;
constexpr int barSpacing = 8;
constexpr double dividerHeight = 22;
constexpr double highlightRadius = 12;
constexpr double symbolPointSize = 16;
constexpr double tooltipFontSize = 11;
constexpr double tooltipSpacing = 8;
constexpr double tooltipPaddingX = 12;
constexpr double tooltipPaddingY = 8;

// Reports an active button as selected, the way assistive tools read a toggled style.
class FormattingButtonAccessible : public QAccessibleWidget {
public:
    explicit FormattingButtonAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    // The name comes from the button's title; other kinds of text are left to Qt's default.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return button()->fields().title;
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isActive();
        return state;
    }

private:
    // The cast relies on the factory below, which creates this interface only for the
    // TextFormattingButton class name.
    TextFormattingButton* button() const { return static_cast<TextFormattingButton*>(widget()); }
};

// Qt offers class names to installed factories, and returning null lets it try the others. The
// comparison needs the namespace because the meta-object's class name includes it.
QAccessibleInterface* formattingButtonAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("quillory::TextFormattingButton") && object && object->isWidgetType())
        return new FormattingButtonAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// The glass capsule above a hovered button: its title and, when it has one, its key.
class FormattingTooltip : public QWidget {
public:
    FormattingTooltip(QString title, QString keys, QWidget* parent)
        : QWidget(parent), title_(std::move(title)), keys_(std::move(keys)) {
        // Mouse events pass through the tooltip, so it can't take the hover away from the button
        // that showed it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("formattingTooltip"));
        resize(sizeHint());
    }

    const QString& title() const { return title_; }
    const QString& keys() const { return keys_; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(systemFont(tooltipFontSize, QFont::Medium));
        double width = metrics.horizontalAdvance(title_);
        if (!keys_.isEmpty()) width += tooltipSpacing + metrics.horizontalAdvance(keys_);
        // toSize rounds to the nearest integer and can lose up to half a pixel, so one is added to
        // each dimension. A width of 84.4 becomes 84, then 85.
        return QSizeF(width + 2 * tooltipPaddingX, metrics.height() + 2 * tooltipPaddingY).toSize() + QSize(1, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlass(painter, rect(), height() / 2.0, GlassLook{.tint = {}, .tintOpacity = 0, .shadow = false});
        const QFont font = systemFont(tooltipFontSize, QFont::Medium);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QRectF line(tooltipPaddingX, 0, width() - 2 * tooltipPaddingX, height());
        painter.setPen(Appearance::current().primary());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title_);
        if (keys_.isEmpty()) return;
        painter.setPen(Appearance::current().secondary());
        // The keys start after the title's measured width and the gap, using the same font and
        // spacing as sizeHint. Change both places together.
        painter.drawText(line.adjusted(metrics.horizontalAdvance(title_) + tooltipSpacing, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, keys_);
    }

private:
    QString title_;
    QString keys_;
};

QList<QKeySequence> keys(std::initializer_list<const char*> portable) {
    QList<QKeySequence> list;
    // Portable text is parsed the same way whatever the user's language, unlike native key names.
    for (const char* key : portable) list.append(QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText));
    return list;
}

// Keys made on the scope, so that they act while the note's text (a child of it) has the focus.
QShortcut* makeShortcut(const QList<QKeySequence>& sequences, QWidget* scope, std::function<void()> action) {
    // The scope owns the shortcut, so it would outlive the object that asked for it. The pointer
    // is returned so that the caller can delete it sooner.
    auto* shortcut = new QShortcut(scope);
    shortcut->setKeys(sequences);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // Holding the keys down acts once instead of switching a style on and off repeatedly.
    shortcut->setAutoRepeat(false);
    QObject::connect(shortcut, &QShortcut::activated, scope, std::move(action));
    return shortcut;
}

}  // namespace

// MARK: TextFormattingButton

TextFormattingButton::TextFormattingButton(Fields fields, QWidget* parent)
    : PressableButton(PressableButtonStyle{0.94}, parent), fields_(std::move(fields)), highlight_(new Tween(0, this)) {
    // The static initializer runs once per process, so the factory is installed a single time
    // however many buttons are made.
    static const bool installed = [] {
        QAccessible::installFactory(formattingButtonAccessible);
        return true;
    }();
    (void)installed;
    setFixedSize(sizeHint());
    // Clicking a button leaves focus in the note's text, which also keeps the shortcuts scoped
    // around that text active.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(fields_.title);
    setAction([this] {
        if (fields_.action) fields_.action();
    });
    // The starting highlight is set without animation, before repaints are connected to the tween.
    highlight_->jumpTo(fields_.isActive ? 1 : 0);
    connect(highlight_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
}

// The tooltip is a child of the window, so it wouldn't be destroyed along with the button.
TextFormattingButton::~TextFormattingButton() { delete tooltip_.data(); }

// An empty label gives an empty string, which makes the tooltip leave out both the keys and the
// gap before them.
QString TextFormattingButton::tooltipKeyText(const QString& shortcutLabel) {
    return shortcutLabel.isEmpty() ? QString() : shortcutText(QAnyStringView(shortcutLabel));
}

void TextFormattingButton::setActive(bool active) {
    // refresh calls this on the buttons at every style change, so the early return avoids needless
    // repaints and accessibility events.
    if (fields_.isActive == active) return;
    fields_.isActive = active;
    // A hovered button stays lit when its style is switched off, so the highlight remains at 1 and
    // only its tint weakens, from 0.14 to 0.10.
    highlight_->jumpTo(active || isHovered() ? 1 : 0);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // This marks which state changed, not its new value; assistive tools read the value from
        // the accessible's state().
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    // The tween may already be at its target and report no change, as when an active button is
    // turned off under the pointer, so the repaint is requested here too.
    update();
}

double TextFormattingButton::highlightOpacity() const { return highlight_->value(); }

void TextFormattingButton::paintLabel(QPainter& painter, const QRectF& rect) {
    const Appearance& look = Appearance::current();
    const double highlight = highlight_->value();
    if (highlight > 0) {
        painter.save();
        // The highlight multiplies the painter's existing opacity, and the restore below keeps it
        // from dimming the symbol. Halfway through a hover fade, a tint of 0.10 has an effective
        // strength of 0.05.
        painter.setOpacity(painter.opacity() * highlight);
        painter.fillPath(continuousRoundedRect(rect, highlightRadius), look.primary(fields_.isActive ? 0.14 : 0.10));
        painter.restore();
    }
    paintSymbol(painter, rect, fields_.systemImage, symbolPointSize, look.primary(), QFont::Medium);
}

void TextFormattingButton::hoverChanged(bool hovered) {
    // An active button stays lit after the pointer leaves.
    const bool lit = hovered || fields_.isActive;
    highlight_->moveTo(lit ? 1 : 0, appQuick, !Appearance::current().reduceMotion());
    if (hovered) {
        // The tooltip is created on the first hover, then hidden and reused. Parenting it to the
        // window lets it extend beyond the bar, which would clip a child of its own.
        if (!tooltip_ && window()) {
            tooltip_ = new FormattingTooltip(fields_.title, tooltipKeyText(fields_.shortcutLabel), window());
            tooltip_->setAccessibleName(QString());
        }
        // The position is worked out again on each hover, since the button may have moved within
        // the window.
        placeTooltip();
        if (tooltip_) {
            tooltip_->show();
            tooltip_->raise();
        }
    } else if (tooltip_) {
        tooltip_->hide();
    }
}

void TextFormattingButton::placeTooltip() {
    if (!tooltip_) return;
    const QSize size = tooltip_->sizeHint();
    // The button's top centre is converted to window coordinates and the tooltip is centred on it.
    // With the centre at x = 200 and a tooltip 85 wide, integer division gives 200 - 42 = 158.
    const QPoint top = mapTo(window(), QPoint(width() / 2, 0));
    tooltip_->setGeometry(top.x() - size.width() / 2, top.y() - int(tooltipLift), size.width(), size.height());
}

// MARK: NoteFormattingBar

QList<TextFormattingButton::Fields> NoteFormattingBar::buttonFields(NoteEditorController& controller) {
    const QPointer<NoteEditorController> owner(&controller);
    // This is a snapshot for the isActive values below. The actions don't use it; they look up the
    // controller's text view when they run.
    const NoteInlineStyle active = controller.activeStyle();
    // Returns a separate closure for the given style, which does nothing if the controller or its
    // text view is gone.
    const auto toggle = [owner](NoteInlineStyle style) {
        return [owner, style] {
            if (owner && owner->textView()) owner->textView()->toggleInlineStyle(style);
        };
    };
    const auto has = [active](NoteInlineStyle style) { return active.contains(style); };
    // Order matters: refresh pairs these entries with buttons by index, and the constructor puts
    // the divider before index 7, Clear Formatting. Entries with a fixed false are commands rather
    // than styles, so refresh doesn't light them.
    return {
        {QStringLiteral("bold"), QStringLiteral("Bold"), keys({"Ctrl+B"}), QStringLiteral("Ctrl+B"),
         has(NoteInlineStyle::bold), toggle(NoteInlineStyle::bold)},
        {QStringLiteral("italic"), QStringLiteral("Italic"), keys({"Ctrl+I"}), QStringLiteral("Ctrl+I"),
         has(NoteInlineStyle::italic), toggle(NoteInlineStyle::italic)},
        {QStringLiteral("underline"), QStringLiteral("Underline"), keys({"Ctrl+U"}), QStringLiteral("Ctrl+U"),
         has(NoteInlineStyle::underline), toggle(NoteInlineStyle::underline)},
        {QStringLiteral("strikethrough"), QStringLiteral("Strikethrough"), keys({"Ctrl+Shift+X"}),
         QStringLiteral("Ctrl+Shift+X"), has(NoteInlineStyle::strikethrough), toggle(NoteInlineStyle::strikethrough)},
        {QStringLiteral("highlighter"), QStringLiteral("Highlight"), keys({"Ctrl+Shift+H"}),
         QStringLiteral("Ctrl+Shift+H"), has(NoteInlineStyle::highlight), toggle(NoteInlineStyle::highlight)},
        // Ctrl+K belongs to the application's menu command, which starts the same edit.
        {QStringLiteral("link"), QStringLiteral("Add Link"), {}, QStringLiteral("Ctrl+K"), false,
         [owner] {
             if (owner) owner->beginLinkEdit(false);
         }},
        {QStringLiteral("chevron.left.chevron.right"), QStringLiteral("Inline Code"), keys({"Ctrl+Shift+K"}),
         QStringLiteral("Ctrl+Shift+K"), has(NoteInlineStyle::code), toggle(NoteInlineStyle::code)},
        {QStringLiteral("eraser"), QStringLiteral("Clear Formatting"), keys({"Ctrl+Alt+X"}),
         QStringLiteral("Ctrl+Alt+X"), false,
         [owner] {
             if (owner) NoteEditorView::clearFormatting(*owner);
         }},
        {QStringLiteral("doc.on.doc"), QStringLiteral("Copy Formatting"), keys({"Ctrl+Alt+C"}),
         QStringLiteral("Ctrl+Alt+C"), false,
         [owner] {
             if (owner) owner->copyStyle();
         }},
        {QStringLiteral("paintbrush"), QStringLiteral("Paste Formatting"), keys({"Ctrl+Alt+V"}),
         QStringLiteral("Ctrl+Alt+V"), false,
         [owner] {
             if (owner) NoteEditorView::pasteFormatting(*owner);
         }},
    };
}

NoteFormattingBar::NoteFormattingBar(NoteEditorController& controller, QWidget* keyScope, QWidget* parent)
    : QWidget(parent), controller_(&controller) {
    setObjectName(QStringLiteral("formattingBar"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QStringLiteral("Formatting"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(barPadding), int(barPadding), int(barPadding), int(barPadding));
    row->setSpacing(barSpacing);
    const QList<TextFormattingButton::Fields> fields = buttonFields(controller);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // Separates the first seven buttons from the clear, copy and paste group. Inserting an
        // entry earlier in buttonFields means changing this index.
        if (i == 7) {
            auto* divider = new QWidget(this);
            divider->setObjectName(QStringLiteral("formattingDivider"));
            divider->setFixedSize(1, int(dividerHeight));
            // A plain QWidget draws nothing by itself; filling its background with the Window
            // colour set below makes it a one-pixel line.
            divider->setAutoFillBackground(true);
            QPalette palette = divider->palette();
            palette.setColor(QPalette::Window, Appearance::current().separator());
            divider->setPalette(palette);
            row->addWidget(divider, 0, Qt::AlignVCenter);
        }
        auto* button = new TextFormattingButton(fields[i], this);
        row->addWidget(button, 0, Qt::AlignVCenter);
        // The divider isn't added to buttons_, so indexes here still match those of buttonFields.
        buttons_.append(button);
        // Add Link has no sequences of its own, so it gets no shortcut, though its tooltip still
        // shows the label.
        if (fields[i].shortcut.isEmpty()) continue;
        // The shortcut lives on keyScope rather than on the button, so its action checks that the
        // button still exists.
        const QPointer<TextFormattingButton> target(button);
        shortcuts_.append(makeShortcut(fields[i].shortcut, keyScope, [target] {
            // A disabled button's key is inert too (Paste Formatting before a copy).
            if (target && target->isEnabled() && target->fields().action) target->fields().action();
        }));
    }
    connect(&controller, &NoteEditorController::activeStyleChanged, this, &NoteFormattingBar::refresh);
    connect(&controller, &NoteEditorController::copiedStyleChanged, this, &NoteFormattingBar::refresh);
    // The first call sets whether Paste Formatting is enabled, which the fields don't carry.
    refresh();
    resize(sizeHint());
}

NoteFormattingBar::~NoteFormattingBar() { retire(); }

// Titles act as lookup keys, and an unknown one gives null. Renaming Paste Formatting in
// buttonFields requires the same change in refresh.
TextFormattingButton* NoteFormattingBar::button(const QString& title) const {
    for (TextFormattingButton* button : buttons_)
        if (button->fields().title == title) return button;
    return nullptr;
}

void NoteFormattingBar::retire() {
    // The list is emptied before its shortcuts are deleted, so calling retire and then destroying
    // the bar doesn't delete them twice.
    qDeleteAll(std::exchange(shortcuts_, {}));
    // Tooltips are children of the window, so hiding the bar would not hide one that is showing.
    for (TextFormattingButton* button : buttons_)
        if (button->tooltip()) button->tooltip()->hide();
}

void NoteFormattingBar::refresh() {
    if (!controller_) return;
    const QList<TextFormattingButton::Fields> fresh = buttonFields(*controller_);
    // Buttons are updated in place rather than rebuilt, which preserves their hover state,
    // tooltips and shortcuts.
    for (qsizetype i = 0; i < buttons_.size() && i < fresh.size(); ++i) buttons_[i]->setActive(fresh[i].isActive);
    if (TextFormattingButton* paste = button(QStringLiteral("Paste Formatting")))
        paste->setEnabled(controller_->copiedStyle().has_value());
}

void NoteFormattingBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glass is inset half a pixel on each side, so a 400 by 56 bar paints an area of 399 by
    // 55, while the radius comes from the full height.
    paintGlass(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0,
               GlassLook{.tint = {}, .tintOpacity = 0, .shadow = false});
}

// MARK: NoteListShortcuts

NoteListShortcuts::NoteListShortcuts(NoteEditorController& controller, QWidget* keyScope, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("listShortcuts"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The shortcuts keep working while this widget is hidden, because their context is keyScope,
    // not this widget.
    hide();  // only the keys act
    const QPointer<NoteEditorController> owner(&controller);
    // A US layout may deliver Shift+7 as "&": both forms reach the list.
    const struct {
        const char* title;
        QList<QKeySequence> keys;
        NoteListKind kind;
    } lists[] = {
        {"Numbered List", keys({"Ctrl+Shift+7", "Ctrl+Shift+&", "Ctrl+&"}), NoteListKind::numbered},
        {"Bulleted List", keys({"Ctrl+Shift+8", "Ctrl+Shift+*", "Ctrl+*"}), NoteListKind::bullet},
        {"Checklist", keys({"Ctrl+Shift+9", "Ctrl+Shift+(", "Ctrl+("}), NoteListKind::checklist},
    };
    for (const auto& list : lists) {
        // The kind is copied into the action because the local array is gone once the constructor
        // returns.
        QShortcut* shortcut = makeShortcut(list.keys, keyScope, [owner, kind = list.kind] {
            if (owner) NoteEditorView::applyListShortcut(*owner, kind);
        });
        // The title isn't displayed here; it becomes the object name by which a shortcut can be
        // found.
        shortcut->setObjectName(QString::fromLatin1(list.title));
        shortcuts_.append(shortcut);
    }
}

// The shortcuts are children of keyScope, so without this their keys would go on acting after this
// object is destroyed.
NoteListShortcuts::~NoteListShortcuts() { qDeleteAll(shortcuts_); }

}  // namespace quillory
