#include "search/SpaceSwitcher.h"

#include "search/PopoverChrome.h"
#include "model/Uuid.h"
#include "model/space/SpaceIcons.h"
#include "model/space/SpaceTheme.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KeyNames.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/MenuRow.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/RowButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidgetAction>
#include <cmath>

namespace quillory {

namespace {
constexpr double pillLabelWidth = 96;
constexpr double pillLabelHeight = 28;
constexpr double pillPadding = 4;
constexpr double panelWidth = 260;
constexpr double panelPadding = 8;
constexpr double panelLift = 44;  // the panel's bottom sits this far above the pill's bottom
constexpr double rowHeight = 36;
constexpr double rowStep = 40;  // row height plus the stack spacing
constexpr double stackSpacing = 4;
constexpr double dividerHeight = 5;  // a hairline with 2 points above and below
constexpr double rowPadding = 12;
constexpr double rowSpacing = 14;
constexpr double iconColumn = 24;
constexpr double closeDelay = 0.35;
constexpr int shortcutRows = 9;

// The shortcut that opens the space in `row` (0-based).
QString rowShortcut(int row) { return shortcutText(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + row))); }

QFont nameFont() { return systemFont(14, QFont::Medium); }

// The theme's painted colours in a circle, sampled on a coarse grid: enough for a small swatch.
void paintThemeSwatch(QPainter& painter, const QRectF& circle, const SpaceTheme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip, Qt::IntersectClip);
    constexpr int steps = 14;
    const double cell = circle.width() / steps;
    for (int y = 0; y < steps; ++y) {
        for (int x = 0; x < steps; ++x) {
            const auto color = SpaceTheme::colorAt(theme.layers, (x + 0.5) / steps, (y + 0.5) / steps, 1);
            painter.fillRect(QRectF(circle.left() + x * cell, circle.top() + y * cell, cell + 0.3, cell + 0.3),
                             QColor::fromRgbF(float(color.red), float(color.green), float(color.blue)));
        }
    }
    if (theme.dots) {
        // The dots mark keeps its light-scheme colour whatever the window's appearance.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 66));
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x)
                painter.drawEllipse(QPointF(circle.center().x() + x * 4.5, circle.center().y() + y * 4.5), 1.2, 1.2);
    }
    painter.restore();
}

// One cell of the icon and colour pickers: pressable, marked when current, named by its value.
class PickerCell final : public PressableButton {
public:
    PickerCell(const QString& value, const QString& label, bool current, bool hoverHighlight,
               std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
        : PressableButton({0.94}, parent), hoverHighlight_(hoverHighlight), paint_(std::move(paint)) {
        setObjectName(value);
        // Checked marks the current value, also for accessibility; a pick closes the menu at once.
        setCheckable(true);
        setChecked(current);
        setAccessibleName(label);
        setToolTip(label);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return QSize(44, int(rowHeight)); }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked() && hoverHighlight_) painter.fillPath(continuousRoundedRect(rect, 12), withOpacity(AppAccent(), 0.25));
        else if (hoverHighlight_ && isHovered()) painter.fillPath(continuousRoundedRect(rect, 12), Appearance::current().primary(0.1));
        paint_(painter, rect);
    }
    void hoverChanged(bool) override { update(); }

private:
    bool hoverHighlight_;
    std::function<void(QPainter&, const QRectF&)> paint_;
};

// A five-column grid of picker cells shown as the whole content of a submenu.
QWidgetAction* pickerGrid(QMenu* menu, const QList<PickerCell*>& cells) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    for (int index = 0; index < cells.size(); ++index) {
        cells[index]->setParent(grid);
        layout->addWidget(cells[index], index / 5, index % 5);
    }
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(grid);
    menu->addAction(action);
    return action;
}

}  // namespace

// The pill: the active space's symbol and a chevron that turns over while the list is open.
class SpaceSwitcherPill final : public PressableButton {
public:
    SpaceSwitcherPill(SpaceSwitcher* switcher) : PressableButton({0.94}, switcher), switcher_(switcher) {
        setAccessibleName(SpaceSwitcher::tr("Spaces"));
        setToolTip(SpaceSwitcher::tr("Spaces (%1–%2)").arg(shortcutText(u"Ctrl+1"), shortcutText(u"Ctrl+9")));
        setCursor(Qt::PointingHandCursor);
    }
    double bounce = 1;   // the symbol's scale, for the arrival cue
    double chevron = 0;  // 0 closed, 1 turned over

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        const Appearance& appearance = Appearance::current();
        GlassLook look;
        look.interactive = true;
        paintGlass(painter, rect, rect.height() / 2, look);
        const QString symbol = SpaceSwitcher::symbolFor(activeEntry());
        const double symbolBox = symbolSide(16);
        const double chevronBox = symbolSide(11);
        const double total = symbolBox + 8 + chevronBox;
        const double left = rect.center().x() - total / 2;
        const QRectF symbolRect(left, rect.center().y() - symbolBox / 2, symbolBox, symbolBox);
        painter.save();
        painter.translate(symbolRect.center());
        painter.scale(bounce, bounce);
        paintSymbol(painter, QRectF(-symbolBox / 2, -symbolBox / 2, symbolBox, symbolBox), symbol, 16,
                    appearance.primary());
        painter.restore();
        const QRectF chevronRect(symbolRect.right() + 8, rect.center().y() - chevronBox / 2, chevronBox, chevronBox);
        painter.save();
        painter.translate(chevronRect.center());
        painter.rotate(180 * chevron);
        paintSymbol(painter, QRectF(-chevronBox / 2, -chevronBox / 2, chevronBox, chevronBox),
                    QStringLiteral("chevron.up"), 11, appearance.secondary(), QFont::Medium);
        painter.restore();
    }
    bool hitButton(const QPoint& position) const override {
        return capsule(QRectF(rect()).adjusted(pillPadding, pillPadding, -pillPadding, -pillPadding))
            .contains(QPointF(position));
    }

private:
    const SpaceEntry* activeEntry() const {
        const auto& fields = switcher_->fields();
        if (!fields.activeID) return nullptr;
        for (const SpaceEntry& entry : fields.entries)
            if (entry.id == *fields.activeID) return &entry;
        return nullptr;
    }
    SpaceSwitcher* switcher_;
};

// One space in the list: its symbol, its name (or the rename field) and its shortcut.
class SpaceSwitcherRow final : public RowButton {
public:
    SpaceSwitcherRow(SpaceSwitcher* switcher, QWidget* parent) : RowButton(parent), switcher_(switcher) {}

    const SpaceEntry& entry() const { return entry_; }

    void setEntry(const SpaceEntry& entry, int index, bool active) {
        const bool idChanged = entry.id != entry_.id;
        if (entry == entry_ && index == index_ && active == active_) return;
        entry_ = entry;
        index_ = index;
        active_ = active;
        setAccessibleName(entry.name);
        if (idChanged) menuKeyboardItemsChanged(this);
        update();
    }

    void setActive(bool active) {
        if (active_ == active) return;
        active_ = active;
        update();
    }

    QLineEdit* editor() const { return editor_; }

    void startEditing() {
        if (!editor_) {
            editor_ = new QLineEdit(this);
            editor_->setFrame(false);
            editor_->setFont(nameFont());
            editor_->setPlaceholderText(SpaceSwitcher::tr("Name"));
            QPalette palette = Appearance::current().palette();
            palette.setColor(QPalette::Base, Qt::transparent);
            editor_->setPalette(palette);
            editor_->installEventFilter(this);
        }
        editor_->setText(entry_.name);
        editor_->selectAll();
        placeEditor();
        editor_->show();
        editor_->setFocus(Qt::OtherFocusReason);
        // The panel's keyboard host takes focus when it shows; hand it back on the next turn.
        QTimer::singleShot(0, editor_, [editor = editor_] {
            if (editor->isVisible()) editor->setFocus(Qt::OtherFocusReason);
        });
        menuKeyboardItemsChanged(this);
        update();
    }

    void stopEditing() {
        if (!editor_ || editor_->isHidden()) return;
        editor_->hide();
        menuKeyboardItemsChanged(this);
        update();
    }

    bool isEditing() const { return editor_ && !editor_->isHidden(); }

    double highlightLevel() const override {
        if (isHovered()) return 0.1;
        const auto selection = menuKeyboardSelection(this);
        return selection && *selection == uuid::text(entry_.id) ? 0.1 : 0;
    }

    QList<MenuKeyboardItem> menuKeyboardItems() const override {
        if (switcher_->renamingID()) return {};
        QPointer<SpaceSwitcher> switcher(switcher_);
        const SpaceEntry entry = entry_;
        const bool active = active_;
        return {MenuKeyboardItem{uuid::text(entry.id), [switcher, entry, active] {
                                     if (!switcher) return;
                                     if (!active && switcher->fields().onSelect) switcher->fields().onSelect(entry.id);
                                     if (switcher) switcher->setPresented(false);
                                 }}};
    }

protected:
    void paintRow(QPainter& painter, const QRectF& bounds) override {
        const Appearance& appearance = Appearance::current();
        const QColor ink = active_ ? appearance.primary() : appearance.secondary();
        QRectF content = bounds.adjusted(rowPadding, 0, -rowPadding, 0);
        paintSymbol(painter, QRectF(content.left(), bounds.top(), iconColumn, bounds.height()),
                    SpaceSwitcher::symbolFor(&entry_), 16, ink);
        content.setLeft(content.left() + iconColumn + rowSpacing);
        if (index_ < shortcutRows) {
            const QString shortcut = rowShortcut(index_);
            const QFont font = systemFont(12);
            const double width = QFontMetricsF(font).horizontalAdvance(shortcut);
            painter.setFont(font);
            painter.setPen(appearance.secondary());
            painter.drawText(QRectF(content.right() - width, bounds.top(), width, bounds.height()),
                             Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, shortcut);
            content.setRight(content.right() - width - 8);
        }
        if (isEditing()) return;
        painter.setFont(nameFont());
        painter.setPen(ink);
        const QString name =
            QFontMetricsF(nameFont()).elidedText(entry_.name, Qt::ElideRight, std::max(0.0, content.width()));
        painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
    }

    void activated() override { switcher_->rowClicked(entry_); }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // The first click has selected the space; the second keeps the list open and renames it.
        if (event->button() == Qt::LeftButton) switcher_->rowDoubleClicked(entry_);
        event->accept();
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        switcher_->rowMenuRequested(entry_, event->globalPos());
        event->accept();
    }

    void resizeEvent(QResizeEvent* event) override {
        RowButton::resizeEvent(event);
        placeEditor();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != editor_) return false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Kept from the panel's keyboard host, which would run or close the menu.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                switcher_->commitRename(entry_.id, editor_->text());
                return true;
            }
            if (key == Qt::Key_Escape) {
                switcher_->cancelRename();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && !editor_->isHidden()) {
            // Leaving the field commits, but only a rename still in progress.
            const QUuid id = entry_.id;
            const QString text = editor_->text();
            QTimer::singleShot(0, switcher_, [switcher = QPointer<SpaceSwitcher>(switcher_), id, text] {
                if (switcher && switcher->renamingID() == id) switcher->commitRename(id, text);
            });
        }
        return false;
    }

private:
    void placeEditor() {
        if (!editor_) return;
        double right = width() - rowPadding;
        if (index_ < shortcutRows)
            right -= QFontMetricsF(systemFont(12)).horizontalAdvance(rowShortcut(index_)) + 8;
        const double left = rowPadding + iconColumn + rowSpacing;
        editor_->setGeometry(QRectF(left - 1, 4, std::max(20.0, right - left + 1), height() - 8).toRect());
    }

    SpaceSwitcher* switcher_;
    SpaceEntry entry_;
    int index_ = -1;
    bool active_ = false;
    QLineEdit* editor_ = nullptr;
};

SpaceSwitcher::SpaceSwitcher(Fields fields, QWidget* parent) : QWidget(parent), clock_(KitClock::current()) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* pill = new SpaceSwitcherPill(this);
    pill_ = pill;
    connect(pill_, &QAbstractButton::clicked, this, [this] {
        if (fields_.isEnabled) setPresented(!fields_.isPresented);
    });

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("spaceSwitcherPanel"));
    panel_->hide();
    divider_ = new PopoverDivider(panel_);
    newRow_ = new MenuRow({.title = tr("New Space"), .symbol = QStringLiteral("plus"), .action = [this] {
                               setPresented(false);
                               if (fields_.onCreate) fields_.onCreate();
                           }},
                          panel_);
    menuKeyboardNavigation(panel_, [this] { setPresented(false); });

    bounce_ = new Tween(1, this);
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

    fields_ = std::move(fields);
    pill_->setEnabled(fields_.isEnabled);
    syncRows();
    presentedChanged();
    chevron_->jumpTo(fields_.isPresented ? 1 : 0);
    resize(sizeHint());
}

SpaceSwitcher::~SpaceSwitcher() { cancelClose(); }

void SpaceSwitcher::setFields(Fields fields) {
    const QSize before = sizeHint();
    const bool rowsChanged = fields.entries != fields_.entries || fields.activeID != fields_.activeID;
    const bool presentedChanged = fields.isPresented != fields_.isPresented;
    const bool arrived = fields.arrivals != fields_.arrivals;
    fields_ = std::move(fields);
    pill_->setEnabled(fields_.isEnabled);
    if (rowsChanged) {
        syncRows();
        pill_->update();
    }
    if (presentedChanged) this->presentedChanged();
    if (arrived) {
        // The symbol hops once: up by a quarter, then springs back.
        const bool animated = !Appearance::current().reduceMotion();
        if (animated) {
            bounce_->jumpTo(1.25);
            bounce_->animateTo(1, Animation::spring(0.3, 0.5));
        }
    }
    if (sizeHint() != before) updateGeometry();
    placeChildren();
}

void SpaceSwitcher::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    repaintTree(this);
}

QString SpaceSwitcher::symbolFor(const SpaceEntry* entry) {
    return entry ? shownSpaceIcon(entry->icon) : defaultSpaceIcon();
}

QSize SpaceSwitcher::panelSize() const {
    const double height = 2 * panelPadding + rows_.size() * rowStep + dividerHeight + stackSpacing + rowHeight;
    return QSize(int(panelWidth), int(height));
}

QSize SpaceSwitcher::sizeHint() const {
    const QSize pill(int(pillLabelWidth + 2 * pillPadding), int(pillLabelHeight + 2 * pillPadding));
    if (!fields_.isPresented) return pill;
    const QSize panel = panelSize();
    return QSize(std::max(pill.width(), panel.width()), panel.height() + int(panelLift));
}

QRect SpaceSwitcher::pillRect() const { return pill_->geometry(); }

QAbstractButton* SpaceSwitcher::rowFor(const QUuid& id) const {
    for (SpaceSwitcherRow* row : rows_)
        if (row->entry().id == id) return row;
    return nullptr;
}

QLineEdit* SpaceSwitcher::renameEditor() const {
    if (!renamingID_) return nullptr;
    auto* row = static_cast<SpaceSwitcherRow*>(rowFor(*renamingID_));
    return row && row->isEditing() ? row->editor() : nullptr;
}

void SpaceSwitcher::syncRows() {
    // Rows are kept by space, so a rename in progress survives a refresh of the entries.
    QList<SpaceSwitcherRow*> kept;
    for (int index = 0; index < fields_.entries.size(); ++index) {
        const SpaceEntry& entry = fields_.entries[index];
        SpaceSwitcherRow* row = static_cast<SpaceSwitcherRow*>(rowFor(entry.id));
        if (!row || kept.contains(row)) {
            row = new SpaceSwitcherRow(this, panel_);
            row->show();
        }
        row->setEntry(entry, index, fields_.activeID == entry.id);
        kept.append(row);
    }
    for (SpaceSwitcherRow* row : std::as_const(rows_)) {
        if (kept.contains(row)) continue;
        if (renamingID_ == row->entry().id) renamingID_.reset();
        row->deleteLater();
        row->hide();
    }
    rows_ = kept;
    placeChildren();
}

void SpaceSwitcher::placeChildren() {
    const QSize pill = QSize(int(pillLabelWidth + 2 * pillPadding), int(pillLabelHeight + 2 * pillPadding));
    pill_->setGeometry(0, height() - pill.height(), pill.width(), pill.height());
    const QSize panel = panelSize();
    panel_->setGeometry(0, height() - int(panelLift) - panel.height(), panel.width(), panel.height());
    const int rowWidth = int(panelWidth - 2 * panelPadding);
    double y = panelPadding;
    for (SpaceSwitcherRow* row : std::as_const(rows_)) {
        row->setGeometry(int(panelPadding), int(y), rowWidth, int(rowHeight));
        y += rowStep;
    }
    divider_->setGeometry(int(panelPadding), int(y), rowWidth, int(dividerHeight));
    y += dividerHeight + stackSpacing;
    newRow_->setGeometry(int(panelPadding), int(y), rowWidth, int(rowHeight));
    update();
}

void SpaceSwitcher::resizeEvent(QResizeEvent*) { placeChildren(); }

void SpaceSwitcher::paintEvent(QPaintEvent*) {
    if (panel_->isHidden()) return;
    QPainter painter(this);
    paintPopoverPanel(painter, panel_->geometry());
}

void SpaceSwitcher::presentedChanged() {
    cancelClose();
    if (!fields_.isPresented && renamingID_) {
        // Closing drops a rename in progress without reporting it.
        const QUuid id = *renamingID_;
        renamingID_.reset();
        if (auto* row = static_cast<SpaceSwitcherRow*>(rowFor(id))) row->stopEditing();
    }
    panel_->setVisible(fields_.isPresented);
    chevron_->moveTo(fields_.isPresented ? 1 : 0, Animation::easeOut(0.2), !Appearance::current().reduceMotion());
    update();
}

void SpaceSwitcher::setPresented(bool presented) {
    if (fields_.setPresented) fields_.setPresented(presented);
}

void SpaceSwitcher::rowClicked(const SpaceEntry& entry) {
    if (renamingID_ == entry.id) return;
    if (fields_.activeID != entry.id && fields_.onSelect) fields_.onSelect(entry.id);
    scheduleClose();
}

void SpaceSwitcher::rowDoubleClicked(const SpaceEntry& entry) {
    if (renamingID_ == entry.id) return;
    cancelClose();
    beginRename(entry.id);
}

void SpaceSwitcher::rowMenuRequested(const SpaceEntry& entry, const QPoint& globalPosition) {
    if (!fields_.isPresented || renamingID_) return;
    cancelClose();
    QMenu* menu = makeMenu(entry, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

QMenu* SpaceSwitcher::makeMenu(const SpaceEntry& entry, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setPalette(Appearance::current().palette());
    const QColor ink = Appearance::current().primary();
    const QPointer<SpaceSwitcher> self(this);
    const QUuid id = entry.id;

    menu->addAction(symbolIcon(QStringLiteral("pencil"), ink), tr("Rename"),
                    this, [self, id] {
                        if (self) self->beginRename(id);
                    });

    QMenu* icons = menu->addMenu(symbolIcon(QStringLiteral("face.smiling"), ink), tr("Change Icon"));
    icons->setPalette(menu->palette());  // popups do not inherit their parent menu's palette
    // A pick closes the whole menu chain; the list stays open behind it.
    const QPointer<QMenu> top(menu);
    const auto closeMenus = [top] {
        if (top) top->close();
    };
    const QString current = symbolFor(&entry);
    QList<PickerCell*> iconCells;
    for (const QString& symbol : spaceIcons()) {
        auto* cell = new PickerCell(symbol, symbol, symbol == current, true,
                                    [symbol](QPainter& painter, const QRectF& rect) {
                                        paintSymbol(painter, rect, symbol, 16, Appearance::current().primary());
                                    },
                                    nullptr);
        cell->setAction([self, id, symbol, closeMenus] {
            closeMenus();
            if (self && self->fields_.onChangeIcon) self->fields_.onChangeIcon(id, symbol);
        });
        iconCells.append(cell);
    }
    pickerGrid(icons, iconCells);

    QMenu* colors = menu->addMenu(symbolIcon(QStringLiteral("paintpalette"), ink), tr("Change Color"));
    colors->setPalette(menu->palette());
    const QString currentTheme = entry.theme().id;
    QList<PickerCell*> colorCells;
    for (const SpaceTheme& theme : SpaceTheme::presets()) {
        const bool isCurrent = theme.id == currentTheme;
        auto* cell = new PickerCell(theme.id, theme.name, isCurrent, false,
                                    [theme, isCurrent](QPainter& painter, const QRectF& rect) {
                                        const QRectF circle(rect.center().x() - 14, rect.center().y() - 14, 28, 28);
                                        paintThemeSwatch(painter, circle, theme);
                                        const double line = isCurrent ? 2 : 1;
                                        painter.setPen(QPen(Appearance::current().primary(isCurrent ? 0.9 : 0.15), line));
                                        painter.setBrush(Qt::NoBrush);
                                        painter.drawEllipse(circle.adjusted(line / 2, line / 2, -line / 2, -line / 2));
                                    },
                                    nullptr);
        cell->setAction([self, id, themeID = theme.id, closeMenus] {
            closeMenus();
            if (self && self->fields_.onChangeColor) self->fields_.onChangeColor(id, themeID);
        });
        colorCells.append(cell);
    }
    pickerGrid(colors, colorCells);

    menu->addSeparator();
    menu->addAction(symbolIcon(QStringLiteral("square.and.arrow.up"), ink), tr("Export to Downloads"), this,
                    [self, entry] {
                        if (!self) return;
                        self->setPresented(false);
                        if (self && self->fields_.onExport) self->fields_.onExport(entry);
                    });
    QAction* remove = menu->addAction(symbolIcon(QStringLiteral("trash"), Appearance::current().destructiveRed()),
                                      tr("Delete…"), this, [self, entry] {
                                          // The last space is never deleted.
                                          if (!self || self->fields_.entries.size() < 2) return;
                                          self->setPresented(false);
                                          if (self && self->fields_.onDelete) self->fields_.onDelete(entry);
                                      });
    remove->setEnabled(fields_.entries.size() >= 2);
    return menu;
}

void SpaceSwitcher::beginRename(const QUuid& id) {
    auto* row = static_cast<SpaceSwitcherRow*>(rowFor(id));
    if (!row) return;
    if (renamingID_ && *renamingID_ != id) {
        if (auto* other = static_cast<SpaceSwitcherRow*>(rowFor(*renamingID_))) other->stopEditing();
    }
    cancelClose();
    renamingID_ = id;
    row->startEditing();
}

void SpaceSwitcher::commitRename(const QUuid& id, const QString& text) {
    if (renamingID_ != id) return;
    renamingID_.reset();
    if (auto* row = static_cast<SpaceSwitcherRow*>(rowFor(id))) row->stopEditing();
    panel_->setFocus(Qt::OtherFocusReason);
    if (fields_.onRename) fields_.onRename(id, text);
}

void SpaceSwitcher::cancelRename() {
    if (!renamingID_) return;
    const QUuid id = *renamingID_;
    renamingID_.reset();
    if (auto* row = static_cast<SpaceSwitcherRow*>(rowFor(id))) row->stopEditing();
    panel_->setFocus(Qt::OtherFocusReason);
}

void SpaceSwitcher::scheduleClose() {
    cancelClose();
    closeTask_ = clock_.after(closeDelay, this, [this] {
        closeTask_.reset();
        if (!renamingID_) setPresented(false);
    });
}

void SpaceSwitcher::cancelClose() {
    if (closeTask_) clock_.cancel(*closeTask_);
    closeTask_.reset();
}

}  // namespace quillory
