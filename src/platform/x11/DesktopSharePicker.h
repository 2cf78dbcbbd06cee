#pragma once

#include "platform/SharePicker.h"

#include <QList>
#include <QMimeData>
#include <QUrl>
#include <memory>

class QMenu;

namespace quillory {

// The desktop's share choices in a small menu: open with the default application, show in
// the file manager, copy the file for pasting elsewhere. Each choice hands the file's URL to
// the system as data; nothing goes through a shell.
class DesktopSharePicker final : public SharePicker {
public:
    static DesktopSharePicker& shared();

    void show(const QList<QUrl>& items, QPoint globalAnchor) override;
    // The menu for `items`, not yet shown; the caller owns it.
    static QMenu* makeMenu(const QList<QUrl>& items);
    // What "Copy" puts on the clipboard: the files as URIs, with the file managers' own form.
    static std::unique_ptr<QMimeData> clipboardData(const QList<QUrl>& items);
};

// The installed picker, else the desktop's.
SharePicker& currentSharePicker();

}  // namespace quillory
