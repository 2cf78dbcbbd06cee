/*
 * Offers a list of URLs in a popup menu that can open them, reveal them or copy them to the
 * clipboard. currentSharePicker prefers an installed picker and falls back to the shared one here,
 * whose show builds a fresh menu for each call. The actions capture the list by value, so the
 * caller's list may go away while the menu is open.
 */
#include "platform/x11/DesktopSharePicker.h"

#include "platform/Workspace.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QObject>
#include <QStringList>

namespace quillory {

DesktopSharePicker& DesktopSharePicker::shared() {
    static DesktopSharePicker picker;
    return picker;
}

SharePicker& currentSharePicker() {
    if (SharePicker* picker = SharePicker::installed()) return *picker;
    return DesktopSharePicker::shared();
}

std::unique_ptr<QMimeData> DesktopSharePicker::clipboardData(const QList<QUrl>& items) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(items);
    // GNOME's and KDE's file managers paste a file only from this form.
    QStringList lines{QStringLiteral("copy")};
    for (const QUrl& url : items) lines << QString::fromUtf8(url.toEncoded());
    data->setData(QStringLiteral("x-special/gnome-copied-files"), lines.join(QLatin1Char('\n')).toUtf8());
    return data;
}

QMenu* DesktopSharePicker::makeMenu(const QList<QUrl>& items) {
    auto* menu = new QMenu();
    // show keeps no pointer to the menu, so closing has to free it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu->addAction(QObject::tr("Open with Default Application")), &QAction::triggered, menu, [items] {
        for (const QUrl& url : items) workspace::open(url);
    });
    QObject::connect(menu->addAction(QObject::tr("Show in Folder")), &QAction::triggered, menu,
                     [items] { workspace::reveal(items); });
    // The clipboard takes ownership of the data, hence the release.
    QObject::connect(menu->addAction(QObject::tr("Copy File")), &QAction::triggered, menu,
                     [items] { QApplication::clipboard()->setMimeData(clipboardData(items).release()); });
    return menu;
}

void DesktopSharePicker::show(const QList<QUrl>& items, QPoint globalAnchor) {
    if (items.isEmpty()) return;
    makeMenu(items)->popup(globalAnchor);
}

}  // namespace quillory
