#pragma once

#include <QList>
#include <QPoint>
#include <QUrl>

namespace quillory {

// Offers files to the user's other applications from a point on screen. The desktop has no
// share sheet of its own; ours lists what it can do with a file (open it, show it in its folder,
// copy it). Tests install a recording one.
class SharePicker {
public:
    virtual ~SharePicker() = default;
    // Shows the choices for `items` at `globalAnchor`, preferring the space below it.
    virtual void show(const QList<QUrl>& items, QPoint globalAnchor) = 0;

    // The picker installed for the process, null for the desktop's own.
    static SharePicker* installed();
    // Not owned; nullptr restores the desktop's.
    static void install(SharePicker* picker);
};

}  // namespace quillory
