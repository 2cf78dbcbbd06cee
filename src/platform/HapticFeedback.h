#pragma once

#include <QList>

namespace quillory {

// The feedback patterns the canvas and the space switcher ask the trackpad for.
enum class HapticPattern {
    alignment,    // a card snapped into line; a dragged row reached another slot
    levelChange,  // the zoom crossed actual size
    generic,      // a row was picked up
};

// What plays a haptic pattern, at once. The platform's performer does nothing: Qt offers no
// trackpad feedback on any of our systems. Tests install a recorder in its place.
class HapticPerformer {
public:
    virtual ~HapticPerformer() = default;
    virtual void perform(HapticPattern pattern) = 0;

    // The performer in use: the one installed last, else the platform's.
    static HapticPerformer& current();
    // Installs `performer` (not owned); nullptr goes back to the platform's.
    static void setCurrent(HapticPerformer* performer);
};

// Keeps every pattern asked of it, in order.
class HapticRecorder final : public HapticPerformer {
public:
    void perform(HapticPattern pattern) override { performed.append(pattern); }
    QList<HapticPattern> performed;
};

}  // namespace quillory
