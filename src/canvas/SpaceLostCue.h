#pragma once

#include <QObject>
#include <QPointF>
#include <optional>

namespace quillory {

// The direction back to the cards while none is in view: a unit vector in canvas axes (y down)
// from the centre of the visible area towards the nearest card. The canvas writes it after every
// scroll step; readers hear only of real changes.
class SpaceLostCue : public QObject {
    Q_OBJECT
public:
    explicit SpaceLostCue(QObject* parent = nullptr) : QObject(parent) {}

    std::optional<QPointF> direction() const { return direction_; }
    void setDirection(std::optional<QPointF> direction);

signals:
    void directionChanged();

private:
    std::optional<QPointF> direction_;
};

}  // namespace quillory
