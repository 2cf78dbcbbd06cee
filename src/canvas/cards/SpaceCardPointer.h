#pragma once

#include <QObject>
#include <QUuid>
#include <optional>

namespace quillory {

// Which card the pointer is over and where along its width, for cards that follow the pointer
// (a PDF card shows the page under it). File cards write it while hovered; each card asks only
// for its own fraction. One instance is shared by the whole window.
class SpaceCardPointer : public QObject {
    Q_OBJECT
public:
    explicit SpaceCardPointer(QObject* parent = nullptr) : QObject(parent) {}

    // The window's instance, made on first use.
    static SpaceCardPointer& shared();

    std::optional<QUuid> cardID() const { return cardID_; }
    double fraction() const { return fraction_; }  // 0 at the left edge, 1 at the right

    // The pointer moved over the card; the fraction is clamped to 0 ... 1 (not a number: 0).
    void update(const QUuid& cardID, double fraction);
    // The pointer at `x` from the left edge of a card `width` wide, divided by at least 1.
    void updateAt(const QUuid& cardID, double x, double width);
    // The pointer left the card; a clear for a card the pointer already left does nothing. The
    // fraction keeps its value.
    void clear(const QUuid& cardID);

    // The fraction while the pointer is over the card, else none.
    std::optional<double> fractionForCard(const QUuid& cardID) const;

signals:
    void cardIDChanged();
    void fractionChanged();

private:
    std::optional<QUuid> cardID_;
    double fraction_ = 0;
};

}  // namespace quillory
