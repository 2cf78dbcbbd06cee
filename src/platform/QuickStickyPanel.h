#pragma once

#include "model/space/SpaceEntry.h"
#include "storage/SpaceStorage.h"

#include <QList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

namespace quillory {

// What the application delegate needs of the quick sticky's notch panel: its two hand-over
// callbacks, its start, the "quickStickyEnabled" setting and a way to open it on request.
class QuickStickyPanel {
public:
    // A sticky saved in the panel; true when it was accepted.
    using Submit = std::function<bool(const QuickStickyDraft&)>;
    // Files dropped on the panel for a space (none: the active one); true when they were taken.
    using SubmitFiles = std::function<bool(const QList<QUrl>&, const std::optional<QUuid>&)>;

    virtual ~QuickStickyPanel() = default;
    virtual void setSubmit(Submit submit) = 0;
    virtual void setSubmitFiles(SubmitFiles submitFiles) = 0;
    // Places the panel at the notch and starts watching for the pointer and dragged files.
    virtual void start() = 0;
    // "quickStickyEnabled" changed: show the panel or take it away at once.
    virtual void setEnabled(bool enabled) = 0;
    // The "Quick Sticky" command or a second start with "--quick-sticky": the sticky opens for
    // writing, also where the desktop lets the panel neither rest at the notch nor see the pointer.
    virtual void showPanel() = 0;
    // The library's spaces and the one the window shows, for the panel's picker and target.
    virtual void updateSpaces(const QList<SpaceEntry>& spaces, const std::optional<QUuid>& activeID) {
        (void)spaces;
        (void)activeID;
    }
};

}  // namespace quillory
