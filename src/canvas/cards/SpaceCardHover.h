#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>

namespace quillory {

class KitClock;
class SpaceCardHoverReader;

// One card's hover, on exactly while that card is the hovered card. Each card listens to its own
// flag, so a hover change touches the two cards whose flags change and no other.
class SpaceCardHoverFlag : public QObject {
    Q_OBJECT
public:
    explicit SpaceCardHoverFlag(QObject* parent = nullptr) : QObject(parent) {}
    bool isOn() const { return isOn_; }
    void setOn(bool on);

signals:
    void isOnChanged();

private:
    bool isOn_ = false;
};

// Which card of a canvas the pointer rests on. Leaving a card ends its hover only 0.18 s later
// (re-entering meanwhile keeps it), while entering another card hands the hover over at once.
class SpaceCardHover : public QObject {
    Q_OBJECT
public:
    using Flag = SpaceCardHoverFlag;
    static constexpr double exitDelay = 0.18;

    // The clock runs the delayed exit; the kit's current clock unless a test hands in its own.
    explicit SpaceCardHover(QObject* parent = nullptr);
    explicit SpaceCardHover(KitClock& clock, QObject* parent = nullptr);
    ~SpaceCardHover() override;

    std::optional<QUuid> cardID() const { return cardID_; }
    void setCardID(std::optional<QUuid> id);

    // The card's flag, made (off) on first use and kept for the life of the canvas.
    Flag& flag(const QUuid& id);
    const QHash<QUuid, Flag*>& flags() const { return flags_; }

    // Makes `id` (or no card) the hovered card, switching only the old and the new flag.
    void setHoveredCard(std::optional<QUuid> id);

    // The pointer entered or left a card (a card's view, or its connection dot on a board).
    void cardHoverChanged(const QUuid& id, bool entered);
    bool hasPendingExit() const { return exitTask_.has_value(); }
    // Drops a pending exit; the canvas calls it when it goes away.
    void cancelExit();

signals:
    void cardIDChanged();

private:
    friend class SpaceCardHoverReader;
    KitClock& clock_;
    QHash<QUuid, Flag*> flags_;
    QMultiHash<QUuid, SpaceCardHoverReader*> readers_;
    std::optional<QUuid> cardID_;
    std::optional<int> exitTask_;
};

// Hands one card's hover flag to a piece of that card: calls `content` at once and then on each
// change of that one flag. The flag itself is made only once the card is first hovered, so the
// cards of a large space that are never hovered hold none.
class SpaceCardHoverReader : public QObject {
    Q_OBJECT
public:
    SpaceCardHoverReader(SpaceCardHover& hover, const QUuid& id, std::function<void(bool)> content,
                         QObject* parent = nullptr);
    ~SpaceCardHoverReader() override;
    bool isHovered() const;

private:
    friend class SpaceCardHover;
    QPointer<SpaceCardHover> hover_;
    QUuid id_;
    std::function<void(bool)> content_;
};

}  // namespace quillory
