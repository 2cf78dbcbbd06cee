/*
 * Draws the space switcher, a pill that opens a panel with a row per space, an action page and the
 * icon and colour pickers, and passes input on to SpaceSwitcherModel. Mouse, keyboard and rename
 * events call the model; its changed signal runs sync, which brings rows, mode page and geometry
 * into line with it. Rows are kept by space id, while the mode page is rebuilt whole when its key
 * changes. Widgets keep only passing state such as a press or a tween, so a change of what is
 * shown goes through the model. Sizes are computed separately from the laying out, from the
 * constants below, so panelSize and the placing code must change together.
 */
#include "search/SpaceSwitcher.h"

#include "model/Uuid.h"
#include "model/space/SpaceIcons.h"
#include "model/space/SpaceTheme.h"
#include "ui/kit/PopoverChrome.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/KeyNames.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/MenuRow.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/SpaceRightClickReader.h"
#include "ui/kit/SpaceThemeGradient.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <cmath>
#include <utility>

namespace quillory {

namespace {
constexpr double pillLabelWidth = 96;
constexpr double pillLabelHeight = 28;
constexpr double pillPadding = 4;
constexpr double panelWidth = 260;
constexpr double panelPadding = 8;
constexpr double panelLift = 44;  // the panel's bottom sits this far above the pill's bottom
constexpr double rowHeight = 36;
// The grid's height is counted in this step, while placeGrid moves by rowHeight + gridSpacing,
// which is 40. The two agree only while this step is 40 as well.
constexpr double rowStep = SpaceSwitcherModel::rowStep;
constexpr double stackSpacing = 4;
constexpr double dividerHeight = 5;  // a hairline with 2 points above and below
constexpr double rowPadding = 12;
constexpr double rowSpacing = 14;
constexpr double iconColumn = 24;
constexpr int gridColumns = 5;
constexpr double gridSpacing = 4;
constexpr double swatchDiameter = 28;
// A row's body is 260 - 2 * 8 = 244 wide and 36 high, so at full lift it grows by 9.76 and 1.44,
// or 4.88 and 0.72 on each side. The lift margins of 6 and 1 must stay above these, or the lifted
// row is cut off at its widget's edge.
constexpr double liftScale = 1.04;
// A row widget reaches this far past its 36-point body, so the dragged row can grow by 4 %.
constexpr int liftMarginX = 6;
constexpr int liftMarginY = 1;

QFont nameFont() { return systemFont(14, QFont::Medium); }

// Asked by the rows for their lift and displacement. While the model settles, those changes are
// made without motion.
bool animates(const SpaceSwitcherModel& model) { return !Appearance::current().reduceMotion() && !model.isSettling(); }

// Rounds up to whole rows: 10 cells give 14 / 5 = 2, 11 give 15 / 5 = 3, and none give 0.
int gridRows(int count) { return (count + gridColumns - 1) / gridColumns; }

}  // namespace

// The panel's surface: the rows lie on it and the dragged row's shadow is drawn on it.
class SpaceSwitcherPanel final : public QWidget {
public:
    SpaceSwitcherPanel(SpaceSwitcher* switcher) : QWidget(switcher), switcher_(switcher) {
        // The explicit parent makes the panel a child of the switcher, so it is placed in the
        // switcher's coordinates and stays inside its bounds.
        setObjectName(QStringLiteral("spaceSwitcherPanel"));
        // Its glass reads what lies behind it from its first paint on (before its shadow falls).
        new GlassBackdrop(*this);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent* event) override;

private:
    SpaceSwitcher* switcher_;
};

// The pill: the active space's symbol and a chevron that turns over while the panel is open.
class SpaceSwitcherPill final : public PressableButton {
public:
    SpaceSwitcherPill(SpaceSwitcher* switcher) : PressableButton({0.94}, switcher), switcher_(switcher) {
        setObjectName(QStringLiteral("spaceSwitcherPill"));
        setAccessibleName(SpaceSwitcher::tr("Spaces"));
        setToolTip(SpaceSwitcher::tr("Spaces (%1–%2)").arg(shortcutText(u"Ctrl+1"), shortcutText(u"Ctrl+9")));
        setCursor(Qt::PointingHandCursor);
    }
    double bounce = 1;   // the symbol's scale, for the arrival cue
    double chevron = 0;  // 0 closed, 1 turned over

    // With no active space, or an id the model has no entry for, a null entry reaches symbolFor
    // and the default icon is shown.
    QString shownSymbol() const {
        const auto& fields = switcher_->fields();
        return SpaceSwitcher::symbolFor(fields.activeID ? switcher_->model().entry(*fields.activeID) : nullptr);
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        const Appearance& appearance = Appearance::current();
        GlassLook look;
        look.interactive = true;
        paintGlass(painter, rect, rect.height() / 2, look);
        const double symbolBox = symbolSide(16);
        const double chevronBox = symbolSide(11);
        // Symbol, a gap of 8 and chevron are centred as one group, so neither of them sits on the
        // pill's middle.
        const double total = symbolBox + 8 + chevronBox;
        const double left = rect.center().x() - total / 2;
        const QRectF symbolRect(left, rect.center().y() - symbolBox / 2, symbolBox, symbolBox);
        painter.save();
        // The origin moves to the symbol's centre and the symbol is painted around it, so the
        // bounce scales it in place instead of pushing it away from the corner.
        painter.translate(symbolRect.center());
        painter.scale(bounce, bounce);
        paintSymbol(painter, QRectF(-symbolBox / 2, -symbolBox / 2, symbolBox, symbolBox), shownSymbol(), 16,
                    appearance.primary());
        painter.restore();
        const QRectF chevronRect(symbolRect.right() + 8, rect.center().y() - chevronBox / 2, chevronBox, chevronBox);
        painter.save();
        painter.translate(chevronRect.center());
        // Turned about its own centre in the same way: a value of 0.5 is a quarter turn, and 1
        // points the chevron down.
        painter.rotate(180 * chevron);
        paintSymbol(painter, QRectF(-chevronBox / 2, -chevronBox / 2, chevronBox, chevronBox),
                    QStringLiteral("chevron.up"), 11, appearance.secondary(), QFont::Medium);
        painter.restore();
    }
    // Only the visible capsule takes clicks: the widget is 104 by 36, and 4 off each side leaves
    // 96 by 28. The padding and the corners outside the round ends do not press the button.
    bool hitButton(const QPoint& position) const override {
        return capsule(QRectF(rect()).adjusted(pillPadding, pillPadding, -pillPadding, -pillPadding))
            .contains(QPointF(position));
    }

private:
    SpaceSwitcher* switcher_;
};

// One space in the list: its symbol, its name (or the rename field) and its shortcut. Clicks,
// double clicks, right clicks, hover and drags go to the model; the row draws what it says.
class SpaceSwitcherRow final : public QWidget, public MenuKeyboardPublisher {
public:
    SpaceSwitcherRow(SpaceSwitcher* switcher, QWidget* parent)
        : QWidget(parent), switcher_(switcher), model_(*switcher->model_) {
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
        // Each tween step places all rows again, since both values feed offset or the painted
        // scale, and placeRows also repaints the panel that holds the shadow.
        lift_ = new Tween(0, this);
        shift_ = new Tween(0, this);
        for (Tween* tween : {lift_, shift_})
            connect(tween, &Tween::valueChanged, this, [this] {
                switcher_->placeRows();
                update();
            });
        rightClicks_ = new SpaceRightClickReader(this);
        // The id is read when the click comes, so the reader follows the entry that setEntry gave
        // last.
        rightClicks_->onRightClick = [this](QPointF) { model_.rightClickRow(entry_.id); };
    }

    const SpaceEntry& entry() const { return entry_; }
    bool isActiveSpace() const { return model_.fields().activeID == entry_.id; }
    bool isDragged() const { return model_.draggingID() == entry_.id; }
    bool isRenaming() const { return model_.renamingID() == entry_.id; }
    // The field stays allocated after its first use, so being hidden is what marks it as not
    // editing. isHidden ignores hidden parents, so a rename still counts while the panel itself is
    // not on screen.
    QLineEdit* editor() const { return editor_ && !editor_->isHidden() ? editor_ : nullptr; }
    double lift() const { return lift_->value(); }
    // Where the row's body sits relative to its resting slot.
    double offset() const { return shift_->value() + (isDragged() ? model_.dragOffset() : 0); }
    // Undoes the margins that placeRows adds around the slot. Painting, the shadow and the rename
    // field all measure from this rectangle, not from the widget's own.
    QRectF body() const { return QRectF(rect()).adjusted(liftMarginX, liftMarginY, -liftMarginX, -liftMarginY); }
    void showActions() { model_.showActions(entry_.id); }

    void setEntry(const SpaceEntry& entry, int index) {
        // The keyboard item is keyed by the id alone, so a new name or position needs no new
        // announcement. A fresh row holds a null id and so announces its first real entry.
        const bool keyChanged = entry.id != entry_.id;
        entry_ = entry;
        index_ = index;
        setAccessibleName(entry.name);
        if (keyChanged) menuKeyboardItemsChanged(this);
    }

    // Follows the model: rename field, right clicks, lift, displacement, pointer.
    void sync() {
        // Compared with the field's state, so editing starts or stops once per change, and later
        // passes leave the typed text and the selection alone.
        const bool renaming = isRenaming();
        if (renaming != bool(editor())) {
            if (renaming) startEditing();
            else stopEditing();
            menuKeyboardItemsChanged(this);
        }
        // A right click opens a space's actions only from the open list, and not while a name is
        // being edited.
        rightClicks_->isActive = model_.fields().isPresented
                                 && model_.mode().kind == SpaceSwitcherModel::Mode::Kind::list && !model_.renamingID();
        const bool animated = animates(model_);
        lift_->moveTo(isDragged() ? 1 : 0, appHoverSpring, animated);
        // The dragged row gives up its own displacement because dragOffset already places it in
        // offset(); the other rows move aside by what the model says for their index.
        shift_->moveTo(isDragged() ? 0 : model_.rowDisplacement(index_), appHoverSpring, animated);
        setCursor(renaming ? Qt::ArrowCursor : isDragged() ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        update();
    }

    // Does nothing until sync has shown the field, so the model's request for focus must come
    // after the pass that starts the rename.
    void focusEditor() {
        if (editor()) editor_->setFocus(Qt::OtherFocusReason);
    }

    QList<MenuKeyboardItem> menuKeyboardItems() const override {
        // While any space is being renamed no row offers an item, so the panel's navigation has no
        // row to run in the middle of typing.
        if (model_.renamingID()) return {};
        // The action may outlive the row, so it holds the id by value and a guarded pointer to the
        // model instead of the row itself.
        QPointer<SpaceSwitcherModel> model(&model_);
        const QUuid id = entry_.id;
        return {MenuKeyboardItem{uuid::text(id), [model, id] {
                                     if (model) model->selectFromKeyboard(id);
                                 }}};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF bounds = body();
        const double scale = 1 + (liftScale - 1) * lift();
        // Scales about the centre of the body: the lifted row grows evenly into the margins around
        // it.
        painter.translate(bounds.center());
        painter.scale(scale, scale);
        painter.translate(-bounds.center());

        const Appearance& appearance = Appearance::current();
        // The model weighs pointer and keyboard together, so that the row need not know which of
        // them highlights it; 0 leaves the background unpainted.
        const double level = model_.rowHighlight(entry_.id, menuKeyboardSelection(this));
        if (level > 0) painter.fillPath(continuousRoundedRect(bounds, 12), appearance.primary(level));

        const QColor ink = isActiveSpace() ? appearance.primary() : appearance.secondary();
        QRectF content = bounds.adjusted(rowPadding, 0, -rowPadding, 0);
        paintSymbol(painter, QRectF(content.left(), bounds.top(), iconColumn, bounds.height()),
                    SpaceSwitcher::symbolFor(&entry_), 16, ink);
        content.setLeft(content.left() + iconColumn + rowSpacing);
        // The shortcut is drawn first because its width decides how much room is left for the
        // name. placeEditor repeats this sum with the same font and gap, and the two must stay
        // alike.
        if (const auto shortcut = SpaceSwitcherModel::shortcutLabel(index_)) {
            const QFont font = systemFont(12);
            painter.setFont(font);
            painter.setPen(appearance.secondary());
            painter.drawText(content, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, *shortcut);
            content.setRight(content.right() - QFontMetricsF(font).horizontalAdvance(*shortcut) - 8);
        }
        // The rename field has a transparent background, so a name painted here would show through
        // the text being typed.
        if (editor()) return;
        painter.setFont(nameFont());
        painter.setPen(ink);
        // A long shortcut could leave less than no room, so the width is held at 0 or above before
        // the name is shortened.
        const QString name =
            QFontMetricsF(nameFont()).elidedText(entry_.name, Qt::ElideRight, std::max(0.0, content.width()));
        painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
    }

    void enterEvent(QEnterEvent* event) override {
        QWidget::enterEvent(event);
        // Hover is keyed by text: the id here, the same key as the row's keyboard item, and the
        // cell's value in the icon picker.
        model_.hoverEntered(uuid::text(entry_.id));
    }
    void leaveEvent(QEvent* event) override {
        QWidget::leaveEvent(event);
        model_.hoverLeft(uuid::text(entry_.id));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        // A press only notes where it began. Whether it was a click or a drag is decided by the
        // later moves and the release.
        pressedAt_ = event->globalPosition();
        dragging_ = false;
        event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
        // The second click of a double click: the first one already went through a click.
        pressedAt_ = event->globalPosition();
        // Qt sends a double click in place of the second press, so the press state is set up here
        // as well; without it the release that follows would be ignored.
        dragging_ = false;
        // Marks the coming release as already handled. Otherwise it would count as one more single
        // click after the model was told of the double click.
        secondClick_ = true;
        event->accept();
        model_.handleRowClick(entry_.id, 2);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        // Moves without a held left button only hover, and a row being renamed cannot be dragged.
        if (!pressedAt_ || isRenaming()) return QWidget::mouseMoveEvent(event);
        // Measured on the screen: the row itself moves with the pointer.
        const QPointF travel = event->globalPosition() - *pressedAt_;
        // The distance counts in both directions, so 3 across and 4 down is a travel of 5. It is
        // tested only until the drag begins; after that, coming back near the start still moves
        // the row.
        if (!dragging_ && std::hypot(travel.x(), travel.y()) < SpaceSwitcherModel::minimumDragDistance) return;
        dragging_ = true;
        // Only the vertical part is passed on, so a sideways pull can start a drag but does not
        // shift the row.
        model_.dragChanged(entry_.id, travel.y());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !pressedAt_) return QWidget::mouseReleaseEvent(event);
        // The press and both flags are cleared before the model is called, since its change signal
        // can come straight back into this row through sync.
        pressedAt_.reset();
        const bool dragged = std::exchange(dragging_, false);
        const bool second = std::exchange(secondClick_, false);
        event->accept();
        // A drag ends wherever the pointer is let go, while a click counts only if it is released
        // over the row. A double click that turned into a drag ends as a drag.
        if (dragged) model_.dragEnded(entry_.id);
        else if (!second && rect().contains(event->position().toPoint())) model_.handleRowClick(entry_.id, 1);
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeEditor();
    }

    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // Hiding and showing both announce the items again, because switching between the list and
        // a mode page changes which rows can be reached by keyboard.
        menuKeyboardItemsChanged(this);
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        menuKeyboardItemsChanged(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the rename field's events matter here; returning false lets them go on to the
        // field.
        if (watched != editor_) return false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Kept from the panel's keyboard host, which would run a row or close the panel.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Both keys end the rename in the model, and the field is hidden by the sync that
                // its change brings, not here.
                model_.commitRename(entry_.id);
                return true;
            }
            if (key == Qt::Key_Escape) {
                model_.cancelRename();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field commits, but only a rename still in progress.
            model_.commitRename(entry_.id);
        }
        // Every other key, and the loss of focus itself, still reaches the field.
        return false;
    }

private:
    void startEditing() {
        // The field is made at the first rename and used again for later ones, so its filter and
        // its connection are set up once.
        if (!editor_) {
            editor_ = new QLineEdit(this);
            editor_->setObjectName(QStringLiteral("spaceNameField"));
            editor_->setFrame(false);
            editor_->setFont(nameFont());
            editor_->setPlaceholderText(SpaceSwitcher::tr("Name"));
            QPalette palette = Appearance::current().palette();
            // The field lets the row's highlight show behind the text instead of covering it with
            // a box.
            palette.setColor(QPalette::Base, Qt::transparent);
            editor_->setPalette(palette);
            editor_->installEventFilter(this);
            // textEdited fires for the user's typing but not for setText, so filling the field
            // below does not write the draft back to the model.
            connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setDraftName(text); });
        }
        editor_->setText(model_.draftName());
        editor_->selectAll();
        // Placed before it is shown, because placeEditor does nothing while there is no field and
        // the row may not be resized again. The focus is given separately, by focusEditor.
        placeEditor();
        editor_->show();
    }

    void stopEditing() {
        if (!editor_ || editor_->isHidden()) return;
        // Read before hiding, since a hidden widget loses the focus and the answer would then be
        // no.
        const bool hadFocus = editor_->hasFocus();
        editor_->hide();
        // The keyboard goes back to the panel's navigation.
        if (hadFocus && parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
    }

    void placeEditor() {
        if (!editor_) return;
        const QRectF bounds = body();
        double right = bounds.right() - rowPadding;
        if (const auto shortcut = SpaceSwitcherModel::shortcutLabel(index_))
            right -= QFontMetricsF(systemFont(12)).horizontalAdvance(*shortcut) + 8;
        // The sum matches where paintEvent draws the name: 6 + 12 + 24 + 14 = 56 from the widget's
        // left. The field starts one point before that, at 55, and is at least 20 wide however
        // long the shortcut is.
        const double left = bounds.left() + rowPadding + iconColumn + rowSpacing;
        editor_->setGeometry(
            QRectF(left - 1, bounds.top() + 4, std::max(20.0, right - left + 1), bounds.height() - 8).toRect());
    }

    SpaceSwitcher* switcher_;
    SpaceSwitcherModel& model_;
    // Empty until syncRows calls setEntry, which it does right after making the row.
    SpaceEntry entry_;
    // The position in the list, which decides both the shortcut shown and the displacement during
    // a drag.
    int index_ = -1;
    QLineEdit* editor_ = nullptr;
    SpaceRightClickReader* rightClicks_ = nullptr;
    Tween* lift_ = nullptr;   // 0 at rest, 1 lifted for the drag
    Tween* shift_ = nullptr;  // the displacement while another row is dragged
    // The screen position of the left button's press; empty when no press is being followed.
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
    // True from a double click until its release.
    bool secondClick_ = false;
};

namespace {

// The row to assistive technology: named by its space, selected when it is the space on screen,
// with the action "Actions" that opens the space's action menu.
class SpaceSwitcherRowAccessible final : public QAccessibleWidget {
public:
    explicit SpaceSwitcherRowAccessible(SpaceSwitcherRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    static QString actionsName() { return SpaceSwitcher::tr("Actions"); }

    QString text(QAccessible::Text kind) const override {
        // Taken from the entry, so the name read out is the current one even where the painted
        // name is shortened.
        if (kind == QAccessible::Name) return row()->entry().name;
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State result = QAccessibleWidget::state();
        result.selectable = true;
        result.selected = row()->isActiveSpace();
        return result;
    }
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << actionsName(); }
    void doAction(const QString& name) override {
        // The added action is handled here and all others go to the base class, which keeps the
        // standard ones working.
        if (name == actionsName()) row()->showActions();
        else QAccessibleWidget::doAction(name);
    }

private:
    // The cast holds because the factory below makes this interface for rows alone.
    SpaceSwitcherRow* row() const { return static_cast<SpaceSwitcherRow*>(widget()); }
};

QAccessibleInterface* rowAccessibleFactory(const QString&, QObject* object) {
    // Rows declare no Q_OBJECT, so the class name passed in cannot tell them from other widgets
    // and the type itself is tested. A null result leaves the object to Qt's other factories.
    if (auto* row = dynamic_cast<SpaceSwitcherRow*>(object)) return new SpaceSwitcherRowAccessible(row);
    return nullptr;
}

// One cell of the icon and colour pickers: pressable, named by its value, checked when current.
class PickerCell final : public PressableButton {
public:
    PickerCell(SpaceSwitcherModel& model, const QString& value, const QString& label, bool current,
               std::function<void(QPainter&, const QRectF&, PickerCell&)> paint, QWidget* parent)
        : PressableButton({0.94}, parent), model_(model), value_(value), paint_(std::move(paint)) {
        setObjectName(value);
        setCheckable(true);
        setChecked(current);
        setAccessibleName(label);
        // A click on a cell leaves the keyboard focus where it is, so the panel's navigation goes
        // on working.
        setFocusPolicy(Qt::NoFocus);
        // The model's choice decides, not the button's own toggle.
        connect(this, &QAbstractButton::toggled, this, [this, current] { setChecked(current); });
    }
    // Serves as object name, as hover key and, for icons, as the symbol to paint.
    const QString& value() const { return value_; }
    bool isHoveredInModel() const { return model_.hovered() == value_; }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        painter.setRenderHint(QPainter::Antialiasing);
        paint_(painter, rect, *this);
    }

private:
    SpaceSwitcherModel& model_;
    QString value_;
    std::function<void(QPainter&, const QRectF&, PickerCell&)> paint_;
};

// Lays the cells out in five flexible columns, 36 high, 4 apart both ways.
void placeGrid(const QList<QAbstractButton*>& cells, const QRectF& area) {
    // Four gaps of 4 come off the width first: (244 - 16) / 5 = 45.6 for each cell.
    const double width = (area.width() - (gridColumns - 1) * gridSpacing) / gridColumns;
    for (int index = 0; index < cells.size(); ++index) {
        // Cell 7 falls in column 2 of row 1, so it begins 2 * 49.6 = 99.2 across and 40 down from
        // the area's corner.
        const int column = index % gridColumns, row = index / gridColumns;
        const QRectF cell(area.left() + column * (width + gridSpacing), area.top() + row * (rowHeight + gridSpacing),
                          width, rowHeight);
        cells[index]->setGeometry(cell.toRect());
    }
}

}  // namespace

void SpaceSwitcherPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The end of a fade out (the panel itself hidden, not a window going away): the switcher
    // gives back the panel's room on the next turn.
    if (!isHidden() || switcher_->destroying_) return;
    // The switcher is the timer's context, so the call is dropped if the switcher is gone by then.
    // The state is asked again because the panel may have been opened in the meantime.
    QTimer::singleShot(0, switcher_, [switcher = switcher_] {
        if (!switcher->fields().isPresented) switcher->sync();
    });
}

void SpaceSwitcherPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPopoverPanel(painter, rect());
    // The dragged row's shadow (black at 0.28, radius 12, 6 down), under the rows on the panel.
    for (SpaceSwitcherRow* row : std::as_const(switcher_->rows_)) {
        const double lift = row->lift();
        // Rows at rest cast nothing. The test is on the lift and not on the drag, so the shadow
        // also fades while a released row settles down.
        if (lift <= 0 || row->isHidden()) continue;
        // From the row's coordinates to the panel's. The shadow is drawn here because a row can
        // paint only inside its own widget, whose margins are too narrow for it.
        const QRectF body = row->body().translated(row->pos());
        const double scale = 1 + (liftScale - 1) * lift;
        // The same scale as in the row's paintEvent, so the shadow keeps to the lifted shape: at
        // full lift 253.76 by 37.44 around the same centre.
        const QRectF scaled(body.center().x() - body.width() * scale / 2, body.center().y() - body.height() * scale / 2,
                            body.width() * scale, body.height() * scale);
        // The shadow falls from what the row draws: mostly its faint 0.14 fill.
        paintSoftShadow(painter, scaled, 12, QColor::fromRgbF(0, 0, 0, float(0.28 * 0.14 * lift)), 12, QPointF(0, 6));
    }
}

SpaceSwitcher::SpaceSwitcher(Fields fields, QWidget* parent) : QWidget(parent) {
    // A static initialiser runs once per process, so further switchers do not install the factory
    // again.
    static const bool accessibleRows = (QAccessible::installFactory(rowAccessibleFactory), true);
    Q_UNUSED(accessibleRows);
    setAttribute(Qt::WA_TranslucentBackground);
    // Read before the fields are moved into the model, and kept so that the first setFields does
    // not take old arrivals for new ones.
    arrivals_ = fields.arrivals;
    model_ = new SpaceSwitcherModel(std::move(fields), this);

    auto* pill = new SpaceSwitcherPill(this);
    pill_ = pill;
    connect(pill_, &QAbstractButton::clicked, model_, &SpaceSwitcherModel::togglePresented);

    panel_ = new SpaceSwitcherPanel(this);
    // Hidden explicitly, so that showing the switcher does not show the panel with it.
    panel_->hide();
    // The panel's shadow falls around the switcher, onto the window beneath.
    shadow_ = new PopoverShadowEffect(panel_, this);
    setGraphicsEffect(shadow_);
    divider_ = new PopoverDivider(panel_);
    newRow_ = new MenuRow({.title = tr("New Space"), .symbol = QStringLiteral("plus"), .action = [this] {
                               model_->createSpace();
                           }},
                          panel_);
    menuKeyboardNavigation(panel_, [this] { model_->setPresented(false); });

    bounce_ = new Tween(1, this);
    // The tween drives a plain number on the pill, which has to be told to repaint at each step.
    connect(bounce_, &Tween::valueChanged, this, [this, pill] {
        pill->bounce = bounce_->value();
        pill->update();
    });
    chevron_ = new Tween(0, this);
    connect(chevron_, &Tween::valueChanged, this, [this, pill] {
        pill->chevron = chevron_->value();
        pill->update();
    });
    connect(&Appearance::current(), &Appearance::changed, this, [this] { repaintTree(this); });
    connect(model_, &SpaceSwitcherModel::changed, this, &SpaceSwitcher::sync);
    // The request may name a space that has no row, and is then ignored. The cast holds because
    // rowFor returns only members of rows_.
    connect(model_, &SpaceSwitcherModel::renameFocusRequested, this, [this](const QUuid& id) {
        if (auto* row = static_cast<SpaceSwitcherRow*>(rowFor(id))) row->focusEditor();
    });

    // The first look is shown as it is, without motion.
    constructing_ = true;
    sync();
    constructing_ = false;
    resize(sizeHint());
}

SpaceSwitcher::~SpaceSwitcher() {
    // The panel and its rows go first, while the model they read is still here.
    destroying_ = true;
    // From here on no change of the model may start a sync, which would reach for widgets that are
    // being deleted.
    disconnect(model_, nullptr, this, nullptr);
    // The panel owns the rows and deletes them, so the list is emptied first and no pointer in it
    // is left dangling.
    rows_.clear();
    delete panel_;
    // sizeHint tests for a null panel, so it can still answer after this.
    panel_ = nullptr;
}

void SpaceSwitcher::setFields(Fields fields) {
    // Compared before the fields are moved away. Any difference counts as one arrival, so several
    // at once still make a single hop.
    const bool arrived = fields.arrivals != arrivals_;
    arrivals_ = fields.arrivals;
    model_->setFields(std::move(fields));
    if (arrived && !Appearance::current().reduceMotion()) {
        // The symbol hops once: up by a quarter, then springs back.
        bounce_->jumpTo(1.25);
        // The model already holds the new fields at this point, so it is the newly active space's
        // symbol that hops.
        bounce_->animateTo(1, Animation::spring(0.3, 0.5));
    }
}

void SpaceSwitcher::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    repaintTree(this);
}

QString SpaceSwitcher::symbolFor(const SpaceEntry* entry) {
    // A null entry is allowed and stands for no space, which gets the default icon.
    return entry ? shownSpaceIcon(entry->icon) : defaultSpaceIcon();
}

void SpaceSwitcher::sync() {
    // Hiding a row under the pointer reports a hover change, which asks for another pass.
    if (syncing_) {
        resync_ = true;
        return;
    }
    syncing_ = true;
    // Requests made during a pass only set the flag, and however many come they cost one more
    // pass. A nested pass would replace rows_ and the mode page under the outer one.
    do {
        resync_ = false;
        syncOnce();
    } while (resync_);
    syncing_ = false;
}

void SpaceSwitcher::syncOnce() {
    const QSize before = sizeHint();
    pill_->setEnabled(fields().isEnabled);
    pill_->update();
    // Acts only when the panel opens or closes, not on each change while it stays open; the
    // remembered state is updated before the animation starts.
    if (fields().isPresented != wasPresented_) {
        wasPresented_ = fields().isPresented;
        presentedChanged(!constructing_);
    }
    // Rows come before the steps below, since visibility, stacking and placement all go through
    // rows_.
    syncRows();
    const bool list = model_->mode().kind == Mode::Kind::list;
    // The loop runs over a copy of the list, so it does not depend on rows_ while showing and
    // hiding send events.
    for (SpaceSwitcherRow* row : QList(rows_)) {
        row->setVisible(list);
        row->sync();
    }
    divider_->setVisible(list);
    newRow_->setVisible(list);
    rebuildModePage();
    // The dragged row draws over the others.
    if (const auto dragged = model_->draggingID())
        if (QWidget* row = rowFor(*dragged)) row->raise();
    if (sizeHint() != before) {
        updateGeometry();
        // A window of its own sizes itself; inside the window the owner lays it out at once.
        if (!parentWidget()) {
            resize(sizeHint());
        } else {
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(this, &request);
        }
    }
    // Needed even when the size is unchanged: rows may have been added in place of others,
    // reordered or renamed, and a new mode page has no position yet.
    placeChildren();
    panel_->update();
}

void SpaceSwitcher::syncRows() {
    // Rows are kept by space, so a rename in progress survives a refresh of the entries.
    QList<SpaceSwitcherRow*> kept;
    const auto& entries = fields().entries;
    for (int index = 0; index < entries.size(); ++index) {
        const SpaceEntry& entry = entries[index];
        auto* row = static_cast<SpaceSwitcherRow*>(rowFor(entry.id));
        // If two entries share an id, rowFor finds the same row for both. The second then gets a
        // row of its own, as one widget cannot stand in two slots.
        if (!row || kept.contains(row)) row = new SpaceSwitcherRow(this, panel_);
        row->setEntry(entry, index);
        kept.append(row);
    }
    for (SpaceSwitcherRow* row : std::as_const(rows_)) {
        if (kept.contains(row)) continue;
        // Hidden at once but deleted later, since the change may have come from one of this row's
        // own mouse or key handlers, which still has to return.
        row->hide();
        row->deleteLater();
    }
    rows_ = kept;
}

void SpaceSwitcher::rebuildModePage() {
    const Mode mode = model_->mode();
    // Everything the page is built from is in this key: the mode, the entry and whether deleting
    // is allowed. Anything new that the page shows must join it, or the page will go stale.
    PageKey key{mode, std::nullopt, model_->canDelete()};
    if (const SpaceEntry* entry = model_->modeEntry()) key.entry = *entry;
    // An equal key keeps the page, so changes such as hover do not replace the cells under the
    // pointer.
    if (pageKey_ == key) return;
    pageKey_ = key;
    // The old page may hold the row whose click brought us here: it goes on the next turn.
    if (modePage_) {
        modePage_->hide();
        modePage_->deleteLater();
        modePage_ = nullptr;
    }
    // No page in list mode, nor when the entry is gone; the key is stored already, so later passes
    // return early.
    if (mode.kind == Mode::Kind::list || !key.entry) return;

    modePage_ = new QWidget(panel_);
    modePage_->setObjectName(QStringLiteral("spaceSwitcherModePage"));
    const double width = panelWidth - 2 * panelPadding;
    double y = 0;
    // Rows and dividers are stacked by a running y in the page's own coordinates. One row and one
    // divider take 36 + 4 + 5 + 4 = 49, the header height that panelSize counts on.
    const auto addRow = [&](const SpaceSwitcherModel::MenuItem& item) {
        auto* row = new MenuRow({.title = item.title, .symbol = item.symbol, .isDimmed = item.isDimmed,
                                 .action = item.action},
                                modePage_);
        row->setGeometry(0, int(y), int(width), int(rowHeight));
        y += rowHeight + stackSpacing;
    };
    const auto addDivider = [&] {
        auto* divider = new PopoverDivider(modePage_);
        divider->setGeometry(0, int(y), int(width), int(dividerHeight));
        y += dividerHeight + stackSpacing;
    };

    const SpaceEntry entry = *key.entry;
    if (mode.kind == Mode::Kind::actions) {
        const auto items = model_->actionItems();
        for (int index = 0; index < items.size(); ++index) {
            addRow(items[index]);
            // The divider follows the first item alone, which gives the action page the same
            // header as the pickers.
            if (index == 0) addDivider();
        }
    } else {
        // Relies on the model having a back item in both picker modes, as the optional is not
        // tested.
        addRow(*model_->pickerBackItem());
        addDivider();
        QList<QAbstractButton*> cells;
        // The cells' actions hold the model guarded, and ids and values as copies, so they depend
        // on neither this call's locals nor the page.
        QPointer<SpaceSwitcherModel> model(model_);
        const QUuid id = entry.id;
        if (mode.kind == Mode::Kind::icons) {
            // Compared by the symbol as shown rather than the stored one, so the checked cell is
            // the one that the row draws.
            const QString current = symbolFor(&entry);
            for (const QString& symbol : spaceIcons()) {
                auto* cell = new PickerCell(
                    *model_, symbol, symbol, symbol == current,
                    [](QPainter& painter, const QRectF& rect, PickerCell& self) {
                        const Appearance& appearance = Appearance::current();
                        // The current choice keeps its accent fill under the pointer; hover shows
                        // only on the other cells.
                        if (self.isChecked())
                            painter.fillPath(continuousRoundedRect(rect, 12), withOpacity(AppAccent(), 0.25));
                        else if (self.isHoveredInModel())
                            painter.fillPath(continuousRoundedRect(rect, 12), appearance.primary(0.1));
                        paintSymbol(painter, rect, self.value(), 16, appearance.primary());
                    },
                    modePage_);
                cell->setAttribute(Qt::WA_Hover);
                // The switcher's eventFilter turns this cell's enter and leave into the model's
                // hover. Colour cells have no hover fill and are not watched.
                cell->installEventFilter(this);
                cell->setAction([model, id, symbol] {
                    if (model) model->chooseIcon(id, symbol);
                });
                cells.append(cell);
            }
        } else {
            const QString current = entry.theme().id;
            for (const SpaceTheme& theme : SpaceTheme::presets()) {
                // Fixed when the cell is made. Choosing another colour changes the entry and with
                // it the page key, so new cells are made.
                const bool isCurrent = theme.id == current;
                auto* cell = new PickerCell(
                    *model_, theme.id, theme.name, isCurrent,
                    [theme, isCurrent](QPainter& painter, const QRectF& rect, PickerCell&) {
                        const QRectF circle(rect.center().x() - swatchDiameter / 2,
                                            rect.center().y() - swatchDiameter / 2, swatchDiameter, swatchDiameter);
                        const Appearance& appearance = Appearance::current();
                        // The current theme has a ring 2 wide at 0.9 opacity, the others one of 1
                        // at 0.15.
                        paintThemeSwatch(painter, circle, theme, appearance.primary(isCurrent ? 0.9 : 0.15),
                                         isCurrent ? 2 : 1);
                        if (theme.dots) {
                            // The mark keeps its light-scheme colour whatever the window's appearance.
                            QColor mark;
                            {
                                // The light drawing scope must end with this inner block, so that
                                // only the mark's colour is taken from it; the colour is read
                                // through current() again for that reason.
                                const Appearance::Drawing light(false);
                                mark = Appearance::current().tertiary();
                            }
                            paintSymbol(painter, circle, QStringLiteral("circle.grid.3x3.fill"), 11, mark,
                                        QFont::Medium);
                        }
                    },
                    modePage_);
                cell->setToolTip(theme.name);
                cell->setProperty("dotsMark", theme.dots.has_value());
                cell->setAction([model, id, themeID = theme.id] {
                    if (model) model->chooseColor(id, themeID);
                });
                cells.append(cell);
            }
        }
        // placeGrid reads only the area's left, top and width. The height is the rows' steps less
        // the gap after the last row.
        placeGrid(cells, QRectF(0, y, width, gridRows(int(cells.size())) * rowStep - gridSpacing));
    }
    // A child added to a parent that is already visible stays hidden until it is shown.
    modePage_->show();
}

bool SpaceSwitcher::eventFilter(QObject* watched, QEvent* event) {
    // Icon cells report hover to the model, which decides what is highlighted.
    if (auto* cell = dynamic_cast<PickerCell*>(watched)) {
        if (event->type() == QEvent::Enter) model_->hoverEntered(cell->value());
        else if (event->type() == QEvent::Leave) model_->hoverLeft(cell->value());
    }
    return QWidget::eventFilter(watched, event);
}

QSize SpaceSwitcher::panelSize() const {
    double content = 0;
    const Mode mode = model_->mode();
    // The first row and the divider with their gaps: 36 + 4 + 5 + 4 = 49.
    const double header = rowHeight + stackSpacing + dividerHeight + stackSpacing;
    switch (mode.kind) {
    case Mode::Kind::list:
        // For each space one step, then 5 + 4 + 36 = 45 for the divider and the New Space row. The
        // gap after the last space is part of its step.
        content = rows_.size() * rowStep + dividerHeight + stackSpacing + rowHeight;
        break;
    case Mode::Kind::actions:
        // Room for the header and five more rows, six items in all. A change in the number of
        // action items must be matched here.
        if (model_->modeEntry()) content = header + 5 * rowStep - stackSpacing;
        break;
    case Mode::Kind::icons:
    case Mode::Kind::colors:
        if (model_->modeEntry()) {
            // Counted from the same lists that rebuildModePage makes its cells from. If the entry
            // is gone there is no page, and the content height stays 0.
            const int count = mode.kind == Mode::Kind::icons ? int(spaceIcons().size())
                                                             : int(SpaceTheme::presets().size());
            content = header + gridRows(count) * rowStep - gridSpacing;
        }
        break;
    }
    return QSize(int(panelWidth), int(2 * panelPadding + content));
}

QSize SpaceSwitcher::sizeHint() const {
    const QSize pill(int(pillLabelWidth + 2 * pillPadding), int(pillLabelHeight + 2 * pillPadding));
    // A closed panel that is still fading out is not hidden yet, so its room is kept until the
    // fade ends. The pill alone is 104 by 36.
    if (!fields().isPresented && (!panel_ || panel_->isHidden())) return pill;
    const QSize panel = panelSize();
    // The panel ends 44 above the bottom and the pill is 36 high, which leaves 8 between the two
    // widgets.
    return QSize(std::max(pill.width(), panel.width()), panel.height() + int(panelLift));
}

QRect SpaceSwitcher::pillRect() const { return pill_->geometry(); }

QWidget* SpaceSwitcher::panel() const { return panel_; }

QString SpaceSwitcher::pillSymbol() const { return static_cast<SpaceSwitcherPill*>(pill_)->shownSymbol(); }

double SpaceSwitcher::chevronTurn() const { return chevron_->value(); }

// Null when no row holds the id. With duplicate ids the first row in list order is returned.
QWidget* SpaceSwitcher::rowFor(const QUuid& id) const {
    for (SpaceSwitcherRow* row : rows_)
        if (row->entry().id == id) return row;
    return nullptr;
}

QList<MenuRow*> SpaceSwitcher::menuRows() const {
    if (!modePage_) return {};
    // An old page waiting to be deleted is not searched, because rebuildModePage clears modePage_
    // right away.
    return modePage_->findChildren<MenuRow*>(QString(), Qt::FindDirectChildrenOnly);
}

QList<QAbstractButton*> SpaceSwitcher::pickerCells() const {
    QList<QAbstractButton*> cells;
    if (!modePage_) return cells;
    for (QAbstractButton* button : modePage_->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (dynamic_cast<PickerCell*>(button)) cells.append(button);
    return cells;
}

QLineEdit* SpaceSwitcher::renameEditor() const {
    // Null outside a rename, and also until sync has shown the field in the space's row.
    if (!renamingID()) return nullptr;
    auto* row = static_cast<SpaceSwitcherRow*>(rowFor(*renamingID()));
    return row ? row->editor() : nullptr;
}

void SpaceSwitcher::placeChildren() {
    const QSize pill = QSize(int(pillLabelWidth + 2 * pillPadding), int(pillLabelHeight + 2 * pillPadding));
    // Pill and panel are both placed from the bottom edge, so the pill stays put there while the
    // panel's height changes above it.
    pill_->setGeometry(0, height() - pill.height(), pill.width(), pill.height());
    const QSize panel = panelSize();
    panel_->setGeometry(0, height() - int(panelLift) - panel.height(), panel.width(), panel.height());
    const int innerWidth = int(panelWidth - 2 * panelPadding);
    placeRows();
    // The end of the resting slots. Drag offsets are left out, so the divider and the New Space
    // row keep still while rows move.
    const double below = panelPadding + rows_.size() * rowStep;
    divider_->setGeometry(int(panelPadding), int(below), innerWidth, int(dividerHeight));
    newRow_->setGeometry(int(panelPadding), int(below + dividerHeight + stackSpacing), innerWidth, int(rowHeight));
    if (modePage_)
        modePage_->setGeometry(int(panelPadding), int(panelPadding), innerWidth, panel.height() - int(2 * panelPadding));
    update();
}

void SpaceSwitcher::placeRows() {
    const int innerWidth = int(panelWidth - 2 * panelPadding);
    for (int index = 0; index < rows_.size(); ++index) {
        SpaceSwitcherRow* row = rows_[index];
        // The resting slot plus the row's current offset, rounded to whole points below. The
        // margins then make the widget 256 by 38 around a body of 244 by 36.
        const double top = panelPadding + index * rowStep + row->offset();
        row->setGeometry(QRect(int(panelPadding), int(std::lround(top)), innerWidth, int(rowHeight))
                             .adjusted(-liftMarginX, -liftMarginY, liftMarginX, liftMarginY));
    }
    // The dragged row's shadow is painted by the panel, so it has to be drawn again whenever rows
    // move.
    panel_->update();
}

void SpaceSwitcher::resizeEvent(QResizeEvent*) { placeChildren(); }

void SpaceSwitcher::presentedChanged(bool animated) {
    const bool open = fields().isPresented;
    animated = animated && !Appearance::current().reduceMotion();
    // The chevron turns in both cases and, like the panel, changes without motion when motion is
    // reduced or the switcher is being constructed.
    chevron_->moveTo(open ? 1 : 0, appFade, animated);
    if (!animated) {
        panel_->setVisible(open);
    } else if (open) {
        // Grows out of the pill's side of the panel while it fades in.
        panel_->show();
        // Grows from 0.96 about the panel's bottom left corner. The callback refreshes the shadow
        // effect, which sits on the switcher rather than the panel, and its guarded pointer allows
        // for the effect being gone.
        scale_fade::enter(panel_, 0.96, QPointF(0, 1), appFade, [shadow = QPointer(shadow_)] {
            if (shadow) shadow->update();
        });
    } else if (panel_->isVisible()) {
        // Keeps its place while it fades out; the switcher shrinks once it is hidden.
        scale_fade::leave(panel_, appQuick, scale_fade::AfterLeaving::hide, [shadow = QPointer(shadow_)] {
            if (shadow) shadow->update();
        });
    }
    update();
}

}  // namespace quillory
