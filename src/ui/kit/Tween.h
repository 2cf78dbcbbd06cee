#pragma once

#include "ui/kit/AnimationCurves.h"

#include <QObject>

namespace quillory {

class KitClock;

// One animated number (a scale, an opacity, a progress) driven by the kit's clock. A new
// target starts from wherever the value is now.
class Tween : public QObject {
    Q_OBJECT
public:
    explicit Tween(double value, QObject* parent = nullptr);
    ~Tween() override;

    double value() const { return value_; }
    double target() const { return to_; }
    bool isRunning() const { return running_; }

    void animateTo(double target, const Animation& animation);
    // Sets the value at once, stopping any motion.
    void jumpTo(double target);
    // animateTo when `animated`, else jumpTo (the reduced-motion case).
    void moveTo(double target, const Animation& animation, bool animated);

signals:
    void valueChanged();

private:
    void step();
    void stop();

    KitClock& clock_;
    double value_;
    double from_ = 0;
    double to_;
    double start_ = 0;
    Animation animation_;
    double total_ = 0;
    bool running_ = false;
};

}  // namespace quillory
