#pragma once

#include <QObject>

namespace quillory {

class Tween;

// The hover lift of round and back buttons: 1.08 about the centre while the pointer is over the
// content, 1 otherwise or under reduced motion; moves with appHoverSpring.
class BackButtonHover : public QObject {
    Q_OBJECT
public:
    static constexpr double liftedScale = 1.08;

    explicit BackButtonHover(QObject* parent = nullptr);
    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered);
    double scale() const;        // now
    double targetScale() const;  // where it is heading

signals:
    void scaleChanged();

private:
    Tween* scale_;
    bool hovered_ = false;
};

}  // namespace quillory
