/*
 * Turns right clicks, menu rows and the delete key into changes of the view's state and calls to
 * its callbacks, and keeps the menu widgets in step with that state. The free functions do not
 * touch the widgets: they change SpaceViewState, and SpaceCanvasMenus::sync, run on stateChanged
 * and inputsChanged, shows, places or removes the panels to match. Menu points are kept in
 * viewport points and become world points just before a callback receives them. A creating
 * function therefore reads its point first, closes the menus next and calls back last.
 */
#include "canvas/SpaceCanvasMenus.h"

#include "canvas/SpaceCreationMenu.h"
#include "canvas/SpaceDeleteKeyReader.h"
#include "canvas/SpaceLinkEntry.h"
#include "ui/kit/SpaceRightClickReader.h"
#include "canvas/SpaceView.h"
#include "model/WebUrl.h"
#include "ui/kit/MenuRow.h"

#include <QMouseEvent>
#include <algorithm>

namespace quillory {

namespace {

constexpr double menuOffset = 12;  // from the point, and kept inside the viewport

bool isReady(const SpaceView& view) { return view.inputs().isReady; }
bool noEditor(const SpaceView& view) { return !view.state().editingTitleID; }

// After a card was created: only it selected, then `also` (focus, editor).
void selectOnly(SpaceView& view, const QUuid& id, const std::function<void(SpaceViewState&)>& also) {
    view.clearSelection();
    view.changeState([&](SpaceViewState& s) {
        s.selectedIDs = {id};
        also(s);
    });
}

// Takes the menu point's world point, closes the menus, then creates.
template <typename Create>
void createAtMenuPoint(SpaceView& view, QSizeF viewportSize, Create create) {
    // Read before closing: without a right-click point creationMenuPoint falls back to the
    // viewport's centre, and the card would land there.
    const QPointF world = view.worldPoint(creationMenuPoint(view, viewportSize));
    view.closeMenus();
    create(world);
}

// A clear layer over the canvas while a menu is open: a tap on it only closes the menus.
class DismissLayer : public QWidget {
public:
    DismissLayer(SpaceView& view, QWidget* parent) : QWidget(parent), view_(view) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) view_.closeMenus();
        // Accepted for the other buttons too, so a press on the layer does not travel on to the
        // parent widget.
        event->accept();
    }

private:
    SpaceView& view_;
};

}  // namespace

// The card layer is asked in content points, hence the added origin. None is also returned when
// the card it names is not among the current placements.
std::optional<SpacePlacement> canvasCardAt(const SpaceView& view, QPointF point) {
    const std::optional<QUuid> id = view.cardLayer().cardAt(view.worldPoint(point) + spaceCanvasOrigin);
    if (!id) return std::nullopt;
    for (const SpacePlacement& placement : view.inputs().space.placements)
        if (placement.id == *id) return placement;
    return std::nullopt;
}

void handleRightClick(SpaceView& view, QPointF point) {
    const std::optional<SpacePlacement> card = canvasCardAt(view, point);
    // One state change sets one kind of menu and clears the other, so listeners do not see both
    // open.
    view.changeState([&](SpaceViewState& s) {
        s.isCreationMenuPresented = false;
        if (card) {
            s.rightClickPoint.reset();
            s.focusedPlacementID = card->id;
            // A right click on one of three selected cards keeps all three selected; on a card
            // outside the selection it selects that card alone.
            if (!s.selectedIDs.contains(card->id)) s.selectedIDs = {card->id};
            s.cardMenu = SpaceCardMenu{*card, point};
        } else {
            s.cardMenu.reset();
            s.rightClickPoint = point;
        }
    });
}

void toggleCreationMenu(SpaceView& view) {
    // Dropping the right-click point makes creationMenuPoint answer with the centre, (500, 300) in
    // a viewport of 1000 by 600, so cards made from this menu land there.
    view.changeState([](SpaceViewState& s) {
        s.rightClickPoint.reset();
        s.isCreationMenuPresented = !s.isCreationMenuPresented;
    });
}

QPointF creationMenuPoint(const SpaceView& view, QSizeF viewportSize) {
    if (const auto& point = view.state().rightClickPoint) return *point;
    return {viewportSize.width() / 2, viewportSize.height() / 2};
}

void createNote(SpaceView& view, QSizeF viewportSize, NoteCardStyle style) {
    if (!isReady(view) || !noEditor(view)) return;
    createAtMenuPoint(view, viewportSize, [&](QPointF world) {
        if (view.callbacks().onCreate) view.callbacks().onCreate(style, world);
    });
}

namespace {

// A sticky or a text card: made at the menu point, then only it selected with its editor open.
// The keys go to the new editor: a card focused before keeps no claim on them.
void createEditable(SpaceView& view, QSizeF viewportSize,
                    const std::function<std::optional<QUuid>(QPointF point)>& make) {
    createAtMenuPoint(view, viewportSize, [&](QPointF world) {
        // With no callback, or one that returns no id, the menus are closed but selection, focus
        // and editor stay as they were.
        if (const std::optional<QUuid> id = make ? make(world) : std::nullopt)
            selectOnly(view, *id, [&](SpaceViewState& s) {
                s.editingTitleID = *id;
                s.focusedPlacementID.reset();
            });
    });
}

// Kept `menuOffset` right of and below the point and `menuOffset` inside the viewport.
QPointF panelCenter(QPointF point, QSizeF viewportSize, double halfWidth, double halfHeight) {
    // With a half width of 100 in a viewport 800 wide, a point at x 300 gives a centre of 412, and
    // one at 750 gives 688 instead of 862. The far limit is applied last, so in a viewport too
    // small for the panel the right and bottom gaps are kept and the panel runs out at the left or
    // top.
    return {std::min(std::max(halfWidth + menuOffset, point.x() + menuOffset + halfWidth),
                     viewportSize.width() - halfWidth - menuOffset),
            std::min(std::max(halfHeight + menuOffset, point.y() + menuOffset + halfHeight),
                     viewportSize.height() - halfHeight - menuOffset)};
}

}  // namespace

void createSticky(SpaceView& view, QSizeF viewportSize) {
    if (!isReady(view) || !noEditor(view)) return;
    createEditable(view, viewportSize, view.callbacks().onCreateSticky);
}

void createText(SpaceView& view, QSizeF viewportSize) {
    if (!isReady(view)) return;
    createEditable(view, viewportSize, view.callbacks().onCreateText);
}

void startImport(SpaceView& view, QSizeF viewportSize) {
    if (!isReady(view)) return;
    createAtMenuPoint(view, viewportSize, [&](QPointF world) {
        if (view.callbacks().onImportFile) view.callbacks().onImportFile(world);
    });
}

void openLinkEntry(SpaceView& view, QSizeF viewportSize) {
    if (!isReady(view)) return;
    const QPointF point = creationMenuPoint(view, viewportSize);
    view.closeMenus();
    // Set after closeMenus, which ends an open link entry as well. The point stays in viewport
    // points until submitLink converts it.
    view.changeState([&](SpaceViewState& s) {
        s.focusedPlacementID.reset();
        s.linkEntryPoint = point;
    });
}

void createContainer(SpaceView& view, QSizeF viewportSize, SpaceContainerKind kind) {
    if (!isReady(view) || !noEditor(view)) return;
    createAtMenuPoint(view, viewportSize, [&](QPointF world) {
        const auto make = view.callbacks().onCreateContainer;
        // A new container takes the focus without opening an editor, whereas a new shape gets
        // both.
        if (const std::optional<QUuid> id = make ? make(kind, world) : std::nullopt)
            selectOnly(view, *id, [&](SpaceViewState& s) { s.focusedPlacementID = *id; });
    });
}

void createShape(SpaceView& view, QSizeF viewportSize, DiagramShapeKind kind) {
    if (!isReady(view) || !noEditor(view)) return;
    createAtMenuPoint(view, viewportSize, [&](QPointF world) {
        const auto make = view.callbacks().onCreateShape;
        if (const std::optional<QUuid> id = make ? make(kind, world) : std::nullopt)
            selectOnly(view, *id, [&](SpaceViewState& s) {
                s.focusedPlacementID = *id;
                s.editingTitleID = *id;
            });
    });
}

void submitLink(SpaceView& view) {
    // A copy, so the point is still there after the menus have closed.
    const std::optional<QPointF> point = view.state().linkEntryPoint;
    if (!point) return;
    const std::optional<Url> url = webURLFromText(view.state().linkText, true);
    if (!url) {
        // The entry stays open with its text, so the user can correct it; nothing is created.
        view.changeState([](SpaceViewState& s) { s.linkEntryFailed = true; });
        return;
    }
    // Converted on submission, so the card lands where the point lies in the view at that moment.
    const QPointF world = view.worldPoint(*point);
    view.closeMenus();
    if (view.callbacks().onCreateLink) view.callbacks().onCreateLink(*url, world);
}

bool deleteActionTargets(SpaceView& view) {
    const SpaceViewState& state = view.state();
    QSet<QUuid> targets = state.selectedIDs;
    // The focused card counts only when nothing is selected.
    if (targets.isEmpty() && state.focusedPlacementID) targets = {*state.focusedPlacementID};
    for (const SpacePlacement& placement : view.inputs().space.placements)
        if (targets.contains(placement.id)) return view.cardLayer().deleteCard(placement.id);
    return false;
}

// Off while a title, a link or a connector is being edited, a connector is selected or a card is
// being resized, so the key is not taken as a command to delete cards.
bool isDeleteKeyReaderActive(const SpaceView& view) {
    const SpaceViewState& s = view.state();
    return view.inputs().isReady && view.inputs().isVisible && !s.editingTitleID && !s.linkEntryPoint &&
           !s.editingConnectorID && !s.selectedConnectorID && !s.isResizing && !s.resizeSession;
}

// Unlike the delete key, right clicks stay on while a connector is selected or edited.
bool isRightClickReaderActive(const SpaceView& view) {
    const SpaceViewState& s = view.state();
    return view.inputs().isReady && view.inputs().isVisible && !s.isResizing && !s.editingTitleID &&
           !s.linkEntryPoint;
}

// The last argument is half the panel's height, so a board's menu is placed as 332 points tall and
// another as 292: the shape row accounts for 40.
QPointF creationMenuCenter(QPointF point, QSizeF viewportSize, bool isBoard) {
    // A board's menu has the shape row too.
    return panelCenter(point, viewportSize, SpaceCreationMenu::panelWidth / 2.0, isBoard ? 166 : 146);
}

// Placed as 52 points tall: for a point at y 200, well inside the viewport, the centre is at 200 +
// 12 + 26 = 238.
QPointF linkEntryCenter(QPointF point, QSizeF viewportSize) {
    // Placed by the field row alone, also while the hint shows.
    return panelCenter(point, viewportSize, SpaceLinkEntry::panelWidth / 2.0, 26);
}

MenuRow* canvasMenuRow(SpaceView& view, const QString& title, const QString& symbol,
                       const std::optional<QString>& trailingSymbol, std::function<void()> action, QWidget* parent) {
    MenuRow::Fields fields;
    fields.title = title;
    fields.symbol = symbol;
    if (trailingSymbol) fields.trailing = MenuRow::Trailing::symbol(*trailingSymbol);
    // Read once, when the row is built; a later change of the state does not reach this row from
    // here.
    fields.isHighlighted = view.state().isShowingSendTo && title == QStringLiteral("Send to");
    // Holds the view by reference, so the view has to outlive the row; the title is copied.
    fields.onHover = [&view, title](bool hovering) {
        view.changeState([&](SpaceViewState& s) {
            if (hovering) s.hoveredCreationTitle = title;
            else s.hoveredCreationTitle.reset();
        });
    };
    fields.action = std::move(action);
    return new MenuRow(std::move(fields), parent);
}

SpaceCanvasMenus::SpaceCanvasMenus(SpaceView& view) : QObject(&view), view_(view) {
    QWidget* area = view.viewport();
    deleteKeys_ = new SpaceDeleteKeyReader(&view);
    deleteKeys_->onDelete = [this] { return deleteActionTargets(view_); };
    rightClicks_ = new SpaceRightClickReader(area);
    rightClicks_->onRightClick = [this](QPointF point) { handleRightClick(view_, point); };
    dismiss_ = new DismissLayer(view, area);
    dismiss_->hide();
    connect(&view, &SpaceView::stateChanged, this, &SpaceCanvasMenus::sync);
    connect(&view, &SpaceView::inputsChanged, this, &SpaceCanvasMenus::sync);
    // Sets the readers and the layer before the first signal arrives. It has to come after they
    // are created, since sync uses them without a null check.
    sync();
}

// The panels and the layer are children of the viewport, not of this object, so they would outlive
// it if they were not deleted here. A panel that is not open is null, which delete ignores.
SpaceCanvasMenus::~SpaceCanvasMenus() {
    delete linkEntry_;
    delete creationMenu_;
    delete dismiss_;
}

SpaceCreationMenu* SpaceCanvasMenus::creationMenu() const { return creationMenu_; }
SpaceLinkEntry* SpaceCanvasMenus::linkEntry() const { return linkEntry_; }

void SpaceCanvasMenus::sync() {
    const SpaceViewState& s = view_.state();
    deleteKeys_->isActive = isDeleteKeyReaderActive(view_);
    rightClicks_->isActive = isRightClickReaderActive(view_);
    QWidget* area = view_.viewport();
    const QSizeF size = s.viewportSize;

    // A card menu or the toggled creation menu gets no panel in this function, only the layer that
    // closes it.
    const bool anyMenu = s.isCreationMenuPresented || s.rightClickPoint || s.cardMenu || s.linkEntryPoint;
    dismiss_->setGeometry(area->rect());
    dismiss_->setVisible(anyMenu);
    // Raised before the panels below are, so they end up above the layer and receive their own
    // clicks.
    if (anyMenu) dismiss_->raise();

    // A panel may be closed from inside its own row's action, so it leaves later.
    const bool isBoard = view_.inputs().folder && view_.inputs().folder->isBoard;
    // The rows depend on the kind of level, so a menu still open when the level changes to or from
    // a board is replaced, not reused.
    if (creationMenu_ && (!s.rightClickPoint || creationMenuIsBoard_ != isBoard)) {
        creationMenu_->hide();
        creationMenu_->deleteLater();
        // Cleared at once, so the block below can build a new panel while the old one still waits
        // for its deletion.
        creationMenu_ = nullptr;
    }
    if (s.rightClickPoint) {
        if (!creationMenu_) {
            creationMenu_ = new SpaceCreationMenu(view_, isBoard, area);
            creationMenuIsBoard_ = isBoard;
        }
        // Repeated on each sync, so the panel follows a change of the viewport's size.
        creationMenu_->placeCenter(creationMenuCenter(*s.rightClickPoint, size, isBoard));
        creationMenu_->show();
        creationMenu_->raise();
    }

    if (linkEntry_ && !s.linkEntryPoint) {
        linkEntry_->hide();
        linkEntry_->deleteLater();
        linkEntry_ = nullptr;
    }
    if (s.linkEntryPoint) {
        // One entry serves for as long as the point is set; later syncs refresh and place it again
        // without building a new one.
        if (!linkEntry_) linkEntry_ = new SpaceLinkEntry(view_, area);
        linkEntry_->sync();
        linkEntry_->placeCenter(linkEntryCenter(*s.linkEntryPoint, size));
        linkEntry_->show();
        linkEntry_->raise();
    }
}

}  // namespace quillory
