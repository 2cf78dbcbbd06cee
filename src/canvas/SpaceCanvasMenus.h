#pragma once

#include "model/space/DiagramShape.h"
#include "model/space/PlacedContent.h"
#include "model/space/SpacePlacement.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace quillory {

class MenuRow;
class SpaceCreationMenu;
class SpaceDeleteKeyReader;
class SpaceLinkEntry;
class SpaceRightClickReader;
class SpaceView;

// The canvas menus' actions, over the canvas's view state. Points are viewport points unless said.

// The card drawn topmost under a viewport point.
std::optional<SpacePlacement> canvasCardAt(const SpaceView& view, QPointF point);
// A right click: the card menu on a card (its selection kept when it is part of it), else the
// creation menu at the point. Always closes the + menu.
void handleRightClick(SpaceView& view, QPointF point);
// The + button: closes the right-click menu and opens or closes the + menu.
void toggleCreationMenu(SpaceView& view);
// Where a creation action puts its card: the right click, else the viewport's centre.
QPointF creationMenuPoint(const SpaceView& view, QSizeF viewportSize);

void createNote(SpaceView& view, QSizeF viewportSize, NoteCardStyle style);
void createSticky(SpaceView& view, QSizeF viewportSize);
void createText(SpaceView& view, QSizeF viewportSize);
void startImport(SpaceView& view, QSizeF viewportSize);
void openLinkEntry(SpaceView& view, QSizeF viewportSize);
void createContainer(SpaceView& view, QSizeF viewportSize, SpaceContainerKind kind);
void createShape(SpaceView& view, QSizeF viewportSize, DiagramShapeKind kind);
// Return in the link entry: a web address creates a link card, anything else shows the hint.
void submitLink(SpaceView& view);
// Delete or Backspace: deletes the first card in space order among the selection (else the
// focused card); false when there is none.
bool deleteActionTargets(SpaceView& view);

// The readers' switches, from the view state.
bool isDeleteKeyReaderActive(const SpaceView& view);
bool isRightClickReaderActive(const SpaceView& view);

// Centres of the panels for a point and a viewport, kept 12 points inside it (the right and
// bottom limits win in a viewport too small for both).
QPointF creationMenuCenter(QPointF point, QSizeF viewportSize, bool isBoard);
QPointF linkEntryCenter(QPointF point, QSizeF viewportSize);

// The row of the canvas menus: hover names the row in `hoveredCreationTitle`.
MenuRow* canvasMenuRow(SpaceView& view, const QString& title, const QString& symbol,
                       const std::optional<QString>& trailingSymbol, std::function<void()> action,
                       QWidget* parent = nullptr);

// The readers and the menu layers over one canvas, kept in step with its view state: the
// right-click and delete-key readers, the dismiss layer, the right-click creation menu and the
// link entry, bottom to top.
class SpaceCanvasMenus : public QObject {
    Q_OBJECT
public:
    explicit SpaceCanvasMenus(SpaceView& view);
    ~SpaceCanvasMenus() override;

    SpaceDeleteKeyReader& deleteKeyReader() const { return *deleteKeys_; }
    SpaceRightClickReader& rightClickReader() const { return *rightClicks_; }
    QWidget* dismissLayer() const { return dismiss_; }
    SpaceCreationMenu* creationMenu() const;
    SpaceLinkEntry* linkEntry() const;

    // Follows the view state: switches, visibility and placement of the layers.
    void sync();

private:
    SpaceView& view_;
    SpaceDeleteKeyReader* deleteKeys_;
    SpaceRightClickReader* rightClicks_;
    QWidget* dismiss_;
    QPointer<SpaceCreationMenu> creationMenu_;
    QPointer<SpaceLinkEntry> linkEntry_;
    bool creationMenuIsBoard_ = false;
};

}  // namespace quillory
