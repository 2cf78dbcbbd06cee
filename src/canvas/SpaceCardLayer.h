#pragma once

#include <QPointF>
#include <QUuid>
#include <memory>
#include <optional>

namespace quillory {

class SpaceView;

// What draws the cards of a canvas into its scene: the card layer fills this in with cards,
// their chrome, lines and gestures. The canvas tells it when to look again; it reads the
// canvas's inputs, callbacks and view state, and changes the state through
// SpaceView::changeState.
class SpaceCardLayer {
public:
    virtual ~SpaceCardLayer() = default;
    // Once, before any update, when the layer is handed to its canvas.
    virtual void attach(SpaceView& view) = 0;
    // The inputs, the callbacks or the view state changed.
    virtual void update() = 0;
    // A card gesture ended: its drag translation and snap guides go back to rest.
    virtual void resetCardDrag() {}
    // The canvas went away: a pending end of a hover is dropped.
    virtual void cancelHoverExit() {}
    // No card counts as hovered any more (cut cards leave without their hover).
    virtual void clearHover() {}
    // The card drawn topmost at a point of the scene (content points), as the user sees it.
    virtual std::optional<QUuid> cardAt(QPointF) const { return std::nullopt; }
    // The Delete key's path to deleting a card (or the selection holding it); false when the
    // layer cannot delete, so the key goes on.
    virtual bool deleteCard(const QUuid&) { return false; }
};

// Cards as plain frames with their titles, and the content the builder makes for them: what a
// canvas shows until the card layer gives it real cards.
class SpacePlainCardLayer : public SpaceCardLayer {
public:
    SpacePlainCardLayer();
    ~SpacePlainCardLayer() override;
    void attach(SpaceView& view) override;
    void update() override;

    int cardCount() const;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

}  // namespace quillory
