/*
 * Builds a card's context menu and keeps it in step with the canvas state. Free functions work out
 * the targets, rows, height and position; the panel turns them into widgets, either as the list of
 * rows or as the colour page. The host runs sync on every state or inputs change and compares a
 * key of what the menu shows with the one the panel was built for, then rebuilds the panel or just
 * updates the "Send to" list. Rows act by changing the view's state or calling its callbacks, and
 * a state change comes back to the host through the same signal.
 */
#include "canvas/cards/SpaceCardMenu.h"

#include "canvas/SpaceCanvasMenus.h"
#include "canvas/SpaceCardCommands.h"
#include "canvas/SpaceCreationMenu.h"
#include "canvas/SpaceSendToSpace.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCardActions.h"
#include "canvas/cards/SpaceCardMoves.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "model/space/FolderGradient.h"
#include "model/space/SpaceIcons.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/MenuRow.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Symbols.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace quillory {

namespace {

constexpr double menuMargin = 12;
constexpr double rowHeight = 40;
constexpr double sendToGap = 8;
constexpr double swatchSide = 34;

const QString sendToTitle = QStringLiteral("Send to");

// Looks at the clicked card's own content kind; the rest of a selection plays no part in the tests
// built on this.
bool isKind(const SpacePlacement& card, std::initializer_list<PlacedContent::Kind> kinds) {
    return std::find(kinds.begin(), kinds.end(), card.content.kind()) != kinds.end();
}

bool editsInPlace(const SpacePlacement& card) {
    using K = PlacedContent::Kind;
    return isKind(card, {K::text, K::sticky, K::shape});
}

bool takesColor(const SpacePlacement& card) {
    using K = PlacedContent::Kind;
    return isKind(card, {K::sticky, K::folder, K::shape});
}

// Closes every canvas menu, then acts.
std::function<void()> closingFirst(SpaceView& view, std::function<void()> action) {
    // The action is held by value, so it stays valid however long the row keeps it, while the view
    // is held by reference and must outlive the row. Actions built with this should capture ids
    // and cards by value too, because closing the menus changes the state they came from.
    return [&view, action = std::move(action)] {
        view.closeMenus();
        action();
    };
}

}  // namespace

QSet<QUuid> cardMenuTargets(const SpaceView& view, const SpacePlacement& card) {
    const QSet<QUuid>& selected = view.state().selectedIDs;
    // A click on a card outside the selection acts on that card alone: with A and B selected, a
    // menu on C targets {C}, and a menu on A targets {A, B}.
    return selected.contains(card.id) ? selected : QSet<QUuid>{card.id};
}

QSet<QUuid> markdownExportIDs(const SpaceView& view, const SpacePlacement& card) {
    const QSet<QUuid> targets = cardMenuTargets(view, card);
    QSet<QUuid> ids;
    // Walks the placements rather than the targets because the kind is stored there; a selected id
    // with no placement in this space drops out.
    for (const SpacePlacement& p : view.inputs().space.placements)
        if (targets.contains(p.id) && isKind(p, {PlacedContent::Kind::note, PlacedContent::Kind::sticky}))
            ids.insert(p.id);
    return ids;
}

std::optional<QString> cardColor(const SpacePlacement& card) {
    if (const auto* sticky = card.content.as<Sticky>()) return sticky->color;
    if (const auto* folder = card.content.as<Folder>()) return folder->color;
    if (const auto* shape = card.content.as<DiagramShape>()) return shape->color;
    return std::nullopt;
}

// The conditions here are mirrored in cardMenuHeight, which counts rows without building them. A
// row added, removed or made conditional here needs the same change there, or the panel is centred
// for the wrong height.
QList<SpaceCardMenuRow> cardMenuRows(SpaceView& view, const SpacePlacement& card) {
    using K = PlacedContent::Kind;
    const SpaceViewState& s = view.state();
    const SpaceViewInputs& in = view.inputs();
    const qsizetype n = s.selectedIDs.size();
    const QSet<QUuid> targets = cardMenuTargets(view, card);
    QList<SpaceCardMenuRow> rows;
    const auto row = [&](QString title, QString symbol, std::function<void()> action,
                         std::optional<QString> trailingSymbol = std::nullopt) {
        rows.append({std::move(title), std::move(symbol), std::move(trailingSymbol), std::move(action)});
    };
    // Opening or editing concerns one card, so the row goes away once two or more are selected. An
    // empty selection counts as one card, the clicked one.
    if (n < 2) {
        row(editsInPlace(card) ? QStringLiteral("Edit") : QStringLiteral("Open"),
            editsInPlace(card) ? QStringLiteral("pencil") : QStringLiteral("arrow.up.forward.square"),
            closingFirst(view, [&view, card] { activateCard(view, card); }));
    }
    if (card.pileID && isInClosedPile(card, s.spread)) {
        const QUuid pile = *card.pileID;
        row(QStringLiteral("Unstack"), QStringLiteral("arrow.up.left.and.arrow.down.right"),
            closingFirst(view, [&view, pile] { unstackPile(view, pile); }));
    }
    if (canStackIntoPile(view, card)) {
        row(QStringLiteral("Stack into Pile"), QStringLiteral("square.stack.3d.down.right"),
            closingFirst(view, [&view, card] { stackIntoPile(view, card); }));
    }
    row(QStringLiteral("Group into Folder"), QStringLiteral("folder"),
        closingFirst(view, [&view, card] { groupIntoFolder(view, card); }));
    row(QStringLiteral("Duplicate"), QStringLiteral("plus.square.on.square"),
        closingFirst(view, [&view, targets] { duplicateCards(view, targets); }));
    // The label counts the exportable cards and not the whole selection: two notes and a folder
    // give "Export 2 as Markdown", one note and a folder "Export as Markdown".
    if (const QSet<QUuid> exports = markdownExportIDs(view, card); !exports.isEmpty()) {
        row(exports.size() == 1 ? QStringLiteral("Export as Markdown")
                                : QStringLiteral("Export %1 as Markdown").arg(exports.size()),
            QStringLiteral("arrow.down.doc"), closingFirst(view, [&view, exports] {
                // The callback is looked up when the row is clicked, and an unset one makes the
                // click close the menus and do nothing more.
                if (view.callbacks().onExportMarkdown) view.callbacks().onExportMarkdown(exports);
            }));
    }
    if (takesColor(card)) {
        // Leaves the menu open: the changed flag is part of the host's key, so the host replaces
        // the rows with the colour page.
        row(QStringLiteral("Change Color"), QStringLiteral("paintpalette"),
            [&view] { view.changeState([](SpaceViewState& st) { st.isChoosingColor = true; }); });
    }
    // Inside a folder the slot holds the remove row instead, so the two never appear together;
    // with no folder and no other space it stays empty. Clicking "Send to" toggles the list, while
    // hovering the row opens it through followHoveredMenuRow.
    if (!in.folder && !in.otherSpaces.isEmpty()) {
        row(sendToTitle, QStringLiteral("arrow.left.arrow.right"),
            [&view] { view.changeState([](SpaceViewState& st) { st.isShowingSendTo = !st.isShowingSendTo; }); },
            QStringLiteral("arrow.right"));
    } else if (in.folder) {
        const bool board = in.folder->isBoard;
        // Copied out of the inputs, so the action does not depend on the folder entry still being
        // there after the menus close.
        const auto moveOut = in.folder->onMoveOut;
        row(board ? QStringLiteral("Remove from Board") : QStringLiteral("Remove from Folder"),
            board ? QStringLiteral("rectangle.badge.minus") : QStringLiteral("folder.badge.minus"),
            closingFirst(view, [moveOut, targets] {
                if (moveOut) moveOut(targets);
            }));
    }
    QString remove = QStringLiteral("Delete %1 Items").arg(n);
    // Folders and boards are named in the label just for a single card; a larger selection shows
    // its count.
    if (n < 2) {
        remove = card.content.kind() == K::folder  ? QStringLiteral("Delete Folder")
                 : card.content.kind() == K::board ? QStringLiteral("Delete Board")
                                                   : QStringLiteral("Delete");
    }
    row(remove, QStringLiteral("trash"), closingFirst(view, [&view, id = card.id] { view.cardLayer().deleteCard(id); }));
    return rows;
}

double cardMenuHeight(const SpaceView& view, const SpacePlacement& card) {
    const SpaceViewState& s = view.state();
    const SpaceViewInputs& in = view.inputs();
    // The rows with no condition of their own are "Group into Folder", "Duplicate" and the delete
    // row, plus "Open" or "Edit" below two selected cards. A lone sticky in a space with other
    // spaces adds "Send to", "Change Color" and the export row: 7 rows, so 7 × 40 + 12 = 292.
    int rows = s.selectedIDs.size() >= 2 ? 3 : 4;
    if (in.folder || !in.otherSpaces.isEmpty()) ++rows;
    if (takesColor(card)) ++rows;
    if (isInClosedPile(card, s.spread)) ++rows;
    if (canStackIntoPile(view, card)) ++rows;
    if (!markdownExportIDs(view, card).isEmpty()) ++rows;
    return rows * rowHeight + 12;
}

QPointF cardMenuCenter(QPointF point, QSizeF viewportSize, double halfHeight) {
    const double halfWidth = cardMenuWidth / 2;
    // The panel's top left corner goes 12 points right of and below the click. In a viewport 1000
    // wide a click at x = 100 gives the centre 100 + 12 + 130 = 242, and one at 950 is held back
    // from 1092 to 858. The far edge is applied last, so in a viewport too small for the panel the
    // right and bottom margins hold and the left or top side runs over.
    return {std::min(std::max(halfWidth + menuMargin, point.x() + menuMargin + halfWidth),
                     viewportSize.width() - halfWidth - menuMargin),
            std::min(std::max(halfHeight + menuMargin, point.y() + menuMargin + halfHeight),
                     viewportSize.height() - halfHeight - menuMargin)};
}

bool sendToOpensLeft(double centerX, double viewportWidth) {
    // For a viewport 1000 wide the test is 988 < centerX + 338, so the list opens to the left once
    // the panel's centre passes 650.
    return viewportWidth - menuMargin < centerX + cardMenuWidth / 2 + sendToGap + sendToWidth;
}

void followHoveredMenuRow(SpaceView& view, const std::optional<QString>& title) {
    // No title means the pointer is on no row, for instance while it crosses the gap between the
    // panel and the list, so the list stays as it is.
    if (!title) return;
    if (*title == sendToTitle) {
        view.changeState([](SpaceViewState& s) { s.isShowingSendTo = true; });
        return;
    }
    const auto& others = view.inputs().otherSpaces;
    // Rows of the list itself carry the names of the other spaces; hovering them must not close
    // the list they belong to. Any other title is a different menu row and closes it.
    if (std::any_of(others.begin(), others.end(), [&](const SpaceEntry& e) { return e.name == *title; })) return;
    view.changeState([](SpaceViewState& s) { s.isShowingSendTo = false; });
}

// ---- the panel

namespace {

// One colour of the colour page: "Default" or a preset's gradient in a 34-point circle.
class Swatch final : public PressableButton {
public:
    Swatch(std::optional<FolderGradient> gradient, bool selected, std::function<void()> action, QWidget* parent)
        : PressableButton({0.94}, parent), gradient_(std::move(gradient)), selected_(selected) {
        const QString name = gradient_ ? gradient_->name : QStringLiteral("Default");
        setAccessibleName(name);
        setToolTip(name);
        setCheckable(true);
        setChecked(selected);
        // A small minimum with an expanding policy lets the four columns share the panel's width;
        // the circle keeps its 34 points whatever width the cell gets.
        setMinimumWidth(10);
        setFixedHeight(int(swatchSide));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAction(std::move(action));
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        const Appearance& look = Appearance::current();
        const QRectF circle(rect.center() - QPointF(swatchSide / 2, swatchSide / 2), QSizeF(swatchSide, swatchSide));
        QPainterPath path;
        path.addEllipse(circle);
        if (gradient_) {
            QLinearGradient fill(circle.topLeft(), circle.bottomRight());
            fill.setColorAt(0, QColor::fromRgb(gradient_->start));
            fill.setColorAt(1, QColor::fromRgb(gradient_->end));
            painter.fillPath(path, fill);
            if (selected_)
                paintSymbol(painter, circle, QStringLiteral("checkmark"), 12, Qt::white, QFont::Bold);
        } else {
            painter.fillPath(path, look.primary(0.12));
            paintSymbol(painter, circle, QStringLiteral("slash.circle"), 14, look.secondary());
        }
        // The ring is drawn inward: a pen is centred on its path, so the circle shrinks by half
        // the line width on each side, 1 point for the selected ring of 2, and the stroke stays
        // inside the filled area.
        const double line = selected_ ? 2 : 1;
        painter.setPen(QPen(look.primary(selected_ ? 0.9 : 0.12), line));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    }

private:
    std::optional<FolderGradient> gradient_;
    bool selected_;
};

}  // namespace

// The card menu's widget. It reads the state once, in its constructor, and does not follow later
// changes; the host makes a new panel when the page or the rows differ.
class SpaceCardMenuPanel : public SpaceMenuPanel {
public:
    SpaceCardMenuPanel(SpaceView& view, const SpacePlacement& card, QWidget* parent)
        : SpaceMenuPanel(int(cardMenuWidth), parent) {
        setAccessibleName(QStringLiteral("Card menu"));
        if (view.state().isChoosingColor) {
            buildColorPage(view, card);
        } else {
            for (SpaceCardMenuRow& row : cardMenuRows(view, card))
                stack()->addWidget(canvasMenuRow(view, row.title, row.symbol, row.trailingSymbol, row.action, this));
        }
        menuKeyboardNavigation(this, [&view] { view.closeMenus(); });
        // Sizes the panel to its finished contents, so this has to come after the rows or the
        // colour page are added.
        adjustSize();
    }

private:
    void buildColorPage(SpaceView& view, const SpacePlacement& card) {
        stack()->addWidget(canvasMenuRow(view, QStringLiteral("Color"), QStringLiteral("chevron.left"), std::nullopt,
                                         [&view] { view.changeState([](SpaceViewState& s) { s.isChoosingColor = false; }); },
                                         this));
        auto* divider = new QWidget(this);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette line = divider->palette();
        line.setColor(QPalette::Window, Appearance::current().primary(0.12));
        divider->setPalette(line);
        stack()->addWidget(divider);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(6);
        grid->setContentsMargins(0, 4, 0, 4);
        // The mark shows the clicked card's colour alone, while a click on a swatch hands the
        // callback every target, whatever colours they have now.
        const std::optional<QString> current = cardColor(card);
        const QList<QUuid> targets = cardMenuTargets(view, card).values();
        // The first cell has no gradient and stands for "Default"; choosing it passes an empty id
        // to the callback.
        QList<std::optional<FolderGradient>> cells{std::nullopt};
        for (const FolderGradient& preset : FolderGradient::presets()) cells.append(preset);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const auto& cell = cells[i];
            const std::optional<QString> id = cell ? std::optional(cell->id) : std::nullopt;
            // Two empty optionals are equal, so a card without a colour marks "Default". A colour
            // id that matches no preset marks no swatch.
            const bool selected = id == current;
            auto* swatch = new Swatch(cell, selected, closingFirst(view, [&view, targets, id] {
                                          if (view.callbacks().onChangeFolderColor)
                                              view.callbacks().onChangeFolderColor(targets, id);
                                      }),
                                      this);
            // Four swatches to a row: cell 5 lands in row 1, column 1, both counted from 0.
            grid->addWidget(swatch, int(i / 4), int(i % 4));
        }
        stack()->addLayout(grid);
    }
};

// The list of the other spaces beside the menu.
class SendToPanel : public SpaceMenuPanel {
public:
    // The targets are fixed when the list is built and copied into each row's action, so they
    // survive the closing of the menus that comes before the send.
    SendToPanel(SpaceView& view, const QSet<QUuid>& targets, QWidget* parent)
        : SpaceMenuPanel(int(sendToWidth), parent) {
        setAccessibleName(sendToTitle);
        for (const SpaceEntry& entry : view.inputs().otherSpaces) {
            const QUuid target = entry.id;
            stack()->addWidget(canvasMenuRow(view, entry.name, shownSpaceIcon(entry.icon), std::nullopt,
                                             closingFirst(view, [&view, targets, target] {
                                                 sendToSpace(view, targets, target);
                                             }),
                                             this));
        }
        adjustSize();
    }
};

// The host is a child of the view and lives no longer than it. Both signals are needed because the
// rows depend on the selection and flags in the state as well as on the placements, folder and
// other spaces in the inputs.
SpaceCardMenuHost::SpaceCardMenuHost(SpaceView& view) : QObject(&view), view_(view) {
    connect(&view, &SpaceView::stateChanged, this, &SpaceCardMenuHost::sync);
    connect(&view, &SpaceView::inputsChanged, this, &SpaceCardMenuHost::sync);
}

// Deletes the panel at once. An open "Send to" list follows through the destroyed connection made
// in syncSendTo. The pointer is null if the panel's parent has already deleted it, and deleting
// null does nothing.
SpaceCardMenuHost::~SpaceCardMenuHost() { delete panel_; }

QWidget* SpaceCardMenuHost::panel() const { return panel_.data(); }

QWidget* SpaceCardMenuHost::sendToList() const { return sendTo_.data(); }

void SpaceCardMenuHost::sync() {
    const SpaceViewState& s = view_.state();
    if (s.hoveredCreationTitle != hovered_) {
        // Stored before the title is followed, because following it may change the state and so
        // lead back into sync; that inner run then finds the title unchanged and does not follow
        // it again.
        hovered_ = s.hoveredCreationTitle;
        if (s.cardMenu) followHoveredMenuRow(view_, hovered_);
    }
    const auto& menu = view_.state().cardMenu;
    if (!menu) {
        // A panel may be closed from inside its own row's action, so it leaves later.
        if (panel_) panel_->deleteLater();
        if (sendTo_) sendTo_->deleteLater();
        panel_ = nullptr;
        sendTo_ = nullptr;
        shown_.clear();
        return;
    }
    // The menu carries its own copy of the placement, which is the card the rows and targets below
    // are worked out for.
    const SpacePlacement& card = menu->placement;
    // The Send-to list comes and goes beside the panel without rebuilding it, so the keyboard
    // selection in the panel stays.
    QStringList key{card.id.toString(), QString::number(s.isChoosingColor), QString::number(s.selectedIDs.size())};
    for (const SpaceCardMenuRow& row : cardMenuRows(view_, card)) key.append(row.title);
    if (panel_ && key == shown_) {
        syncSendTo(card);
        return;
    }
    // The old list goes with the old panel, since its position and its targets were worked out for
    // that one. syncSendTo below makes a new list if it is still wanted.
    if (panel_) panel_->deleteLater();
    if (sendTo_) sendTo_->deleteLater();
    sendTo_ = nullptr;
    shown_ = key;
    // The panel is placed beside the viewport, in its parent, rather than inside it; the view
    // itself serves when the viewport has no parent.
    QWidget* area = view_.viewport()->parentWidget() ? view_.viewport()->parentWidget() : &view_;
    panel_ = new SpaceCardMenuPanel(view_, card, area);
    const QSizeF size = s.viewportSize;
    // The colour page has a fixed half height, while the row page uses the estimate, so the
    // position is known without measuring the new widget.
    const double half = s.isChoosingColor ? colorPageHalfHeight : cardMenuHeight(view_, card) / 2;
    const QPointF centre = cardMenuCenter(menu->point, size, half);
    panel_->placeCenter(centre);
    panel_->show();
    panel_->raise();
    // Comes after the panel is placed and shown, because the list takes its side and position from
    // the panel's geometry.
    syncSendTo(card);
    panel_->setFocus();
}

// Brings the list and the highlight of the "Send to" row in line with the state. Needs a live
// panel_, which both calls in sync ensure. The colour page has no such row, so the list is not
// wanted there.
void SpaceCardMenuHost::syncSendTo(const SpacePlacement& card) {
    const SpaceViewState& s = view_.state();
    const bool wanted = s.isShowingSendTo && !s.isChoosingColor;
    const bool animated = !Appearance::current().reduceMotion();
    for (MenuRow* row : panel_->findChildren<MenuRow*>()) {
        // Rows that already have the right highlight are skipped, so repeated syncs do not set
        // their fields again.
        if (row->fields().title != sendToTitle || row->fields().isHighlighted == wanted) continue;
        MenuRow::Fields fields = row->fields();
        fields.isHighlighted = wanted;
        row->setFields(std::move(fields));
    }
    if (!wanted && sendTo_) {
        if (animated)
            scale_fade::leave(sendTo_, appQuick);
        else
            sendTo_->deleteLater();
        // Cleared at once even though the old list may still be fading, so a quick return to "Send
        // to" builds a fresh list instead of taking the leaving one for open.
        sendTo_ = nullptr;
    }
    if (!wanted || sendTo_) return;
    QWidget* area = panel_->parentWidget();
    auto* list = new SendToPanel(view_, cardMenuTargets(view_, card), area);
    // Its first row level with the "Send to" row, beside the menu.
    const double x = sendToOpensLeft(panel_->geometry().center().x(), s.viewportSize.width())
                         ? -(sendToWidth + sendToGap)
                         : cardMenuWidth + sendToGap;
    // A panel built in this same pass may not have been laid out yet; activating the layout gives
    // row->y() its final value.
    panel_->layout()->activate();
    double rowY = 0;
    for (MenuRow* row : panel_->findChildren<MenuRow*>())
        if (row->fields().title == sendToTitle) rowY = row->y() - SpaceMenuPanel::shadowMargin;
    list->move((panel_->pos() + QPointF(x, rowY - 8).toPoint()));
    list->show();
    list->raise();
    connect(panel_, &QObject::destroyed, list, &QObject::deleteLater);
    // Must be set before the state change below: the sync that change leads to then finds the list
    // present and stops, where otherwise it would build a second one.
    sendTo_ = list;
    if (animated) scale_fade::enter(list, 1, QPointF(0.5, 0.5), appQuick);
    view_.changeState([rowY](SpaceViewState& st) { st.sendToRowY = rowY; });
}

}  // namespace quillory
