/*
 * Hands addresses to the desktop and shows files in the file manager, with process-wide hooks that
 * replace each default action. An address goes through openQuietly(), and open() adds the spoken
 * refusal. A reveal tries the session bus first and falls back to opening the parent folders
 * through open(), so a failure there is told too.
 */
#include "platform/Workspace.h"

#include "platform/TestRunner.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace quillory::workspace {

namespace {

Opener& installed() {
    // Built on first use and shared by the whole process; an empty function means the default
    // applies.
    static Opener opener;
    return opener;
}

Teller& installedTeller() {
    static Teller teller;
    return teller;
}

Revealer& installedRevealer() {
    static Revealer revealer;
    return revealer;
}

// The folders that hold the items: a revealed folder shows among its siblings, not opened.
QStringList foldersOf(const QList<QUrl>& urls) {
    QStringList folders;
    for (const QUrl& url : urls) {
        // Files /a/x and /a/y give /a once, and a folder /a/b also gives /a.
        const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
        if (!folders.contains(folder)) folders.append(folder);
    }
    return folders;
}

void openFolders(const QList<QUrl>& urls) {
    for (const QString& folder : foldersOf(urls)) open(QUrl::fromLocalFile(folder));
}

// The freedesktop file manager interface selects files across folders in one window. The call
// does not wait for the answer, so a slow bus never holds up the window.
bool showItemsOverBus(const QList<QUrl>& urls) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QStringList uris;
    for (const QUrl& url : urls) uris.append(url.toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Waits at most 5000 ms for an answer, after which the call counts as failed.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // The list is captured by value because reveal() has returned by the time the answer arrives.
    // An error, a timeout included, opens the folders instead.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, urls] {
        if (watcher->isError()) openFolders(urls);
        watcher->deleteLater();
    });
    // Means that the call was sent, not that a window appeared; later failures are handled in the
    // callback above.
    return true;
}

}  // namespace

bool openQuietly(const QUrl& url) {
    if (installed()) return installed()(url);
    if (isRunningUnderTests()) return false;
    return QDesktopServices::openUrl(url);
}

bool open(const QUrl& url) {
    // Checked here as well as in openQuietly(), whose plain false would otherwise make the teller
    // speak during tests.
    if (!installed() && isRunningUnderTests()) return false;
    const bool opened = openQuietly(url);
    if (!opened && installedTeller()) installedTeller()(refusalSentence(url));
    return opened;
}

void setOpener(Opener opener) { installed() = std::move(opener); }

QString refusalSentence(const QUrl& url) {
    return QStringLiteral("No application could open “%1”.").arg(url.toDisplayString(QUrl::PreferLocalFile));
}

void setTeller(Teller teller) { installedTeller() = std::move(teller); }

void reveal(const QList<QUrl>& urls) {
    // An installed revealer gets the whole list, before addresses that are not local files are
    // filtered out.
    if (installedRevealer()) return installedRevealer()(urls);
    QList<QUrl> local;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) local.append(url);
    if (local.isEmpty() || isRunningUnderTests()) return;
    if (!showItemsOverBus(local)) openFolders(local);
}

void setRevealer(Revealer revealer) { installedRevealer() = std::move(revealer); }

}  // namespace quillory::workspace
