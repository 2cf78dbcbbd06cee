#include "app/QuilloryApp.h"

#include "app/AboutBox.h"
#include "app/InstanceChannel.h"
#include "app/MenuCommands.h"
#include "app/SettingsWindow.h"
#include "app/Updates.h"
#include "app/WindowHooks.h"
#include "media/QtPosterFrames.h"
#include "notes/tables/InstalledNoteTables.h"
#include "platform/LinkMetadataFetcher.h"
#include "quicksticky/QuickStickySetting.h"
#include "window/ContentViewUndo.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QMenuBar>
#include <QSessionManager>
#include <QSettings>
#include <QTimer>
#include <QWindow>

namespace quillory {

QuilloryApp::QuilloryApp(AppDelegate::Environment environment, QObject* parent) : QObject(parent) {
    // Notes measure and print their tables through the editor's table interface.
    InstalledNoteTables::install();
    if (!environment.requestQuit) environment.requestQuit = [this] { requestQuit(); };
    delegate_ = std::make_unique<AppDelegate>(std::move(environment));

    // Quitting is decided here, never by Qt on its own.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &QuilloryApp::windowClosed);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &QuilloryApp::commitData, Qt::DirectConnection);

    MainWindowEnvironment window;
    window.content.libraryDirectory = delegate_->libraryDirectory();
    window.content.account = &delegate_->account();
    window.content.feedback = &delegate_->feedback();
    // Link previews and movie frames come from our own network and media layers.
    window.content.linkFetcher = std::make_shared<LinkMetadataFetcher>();
    window.content.posterFrames = std::make_shared<QtPosterFrames>();
    window.content.signOutLocally = [session = &delegate_->accountSession()] {
        // The local session ends on this machine at once; it has no way to fail.
        if (session->signOutLocally) session->signOutLocally();
        return QtFuture::makeReadyFuture(true);
    };
    window.body.openSettings = [this] { showSettings(); };
    mainWindow_ = std::make_unique<MainWindow>(std::move(window));
    mainWindow_->setAppearHook([this] { installDelegateHooks(*delegate_, *mainWindow_); });
    linkQuickStickies(*delegate_, *mainWindow_);
    mainWindow_->installEventFilter(this);
    buildMenuBar(*mainWindow_->menuBar(), *delegate_,
                 {[this] { showSettings(); }, [this] { showAbout(); }, [this] { requestQuit(); },
                  [this] { showQuickSticky(); }, &mainWindow_->contentView().undo().registry()});
}

QuilloryApp::~QuilloryApp() {
    if (mainWindow_) mainWindow_->removeEventFilter(this);
}

void QuilloryApp::start() {
    // Before the window appears and takes the queue.
    delegate_->restorePendingQuickStickies();
    mainWindow_->show();
    QTimer::singleShot(0, delegate_.get(), [delegate = delegate_.get()] { delegate->launchServices(); });
}

void QuilloryApp::serve(InstanceChannel& channel) {
    channel_ = &channel;
    connect(&channel, &InstanceChannel::linkReceived, this, &QuilloryApp::openLink);
    connect(&channel, &InstanceChannel::showRequested, this, &QuilloryApp::showMainWindow);
    connect(&channel, &InstanceChannel::quickStickyRequested, this, &QuilloryApp::showQuickSticky);
}

void QuilloryApp::openLink(const QString& link) { delegate_->openLink(link); }

void QuilloryApp::showMainWindow() {
    // Shown again, the window's native window is made anew; placed by its frame, as it stood, it
    // does not come back lower by its title bar.
    if (!mainWindow_->isVisible() && hiddenAt_) mainWindow_->move(*hiddenAt_);
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void QuilloryApp::showQuickSticky() {
    // Queued behind the launch, which `start` also queues.
    QTimer::singleShot(0, delegate_.get(), [delegate = delegate_.get()] { delegate->quickSticky().showPanel(); });
}

SettingsWindow& QuilloryApp::settingsWindow() {
    if (!settingsWindow_) {
        AppDelegate& delegate = *delegate_;
        SettingsWindow::Environment environment;
        environment.signOut = [&delegate] {
            if (const auto& signOut = delegate.accountSession().signOutLocally) signOut();
        };
        settingsWindow_ = std::make_unique<SettingsWindow>(delegate.account(), delegate.updates(), environment);
        connect(settingsWindow_.get(), &SettingsWindow::quickStickyEnabledChanged, this,
                [&delegate](bool enabled) { delegate.quickSticky().setEnabled(enabled); });
    }
    return *settingsWindow_;
}

void QuilloryApp::showSettings() {
    SettingsWindow& window = settingsWindow();
    window.showOver(mainWindow_.get());
    window.raise();
    window.activateWindow();
}

void QuilloryApp::showAbout() {
    if (aboutBox_) {
        aboutBox_->raise();
        aboutBox_->activateWindow();
        return;
    }
    aboutBox_ = new AboutBox(mainWindow_.get());
    aboutBox_->setAttribute(Qt::WA_DeleteOnClose);
    aboutBox_->open();
}

bool QuilloryApp::requestQuit() {
    if (quitting_) return true;
    if (delegate_->replyToTermination() == AppDelegate::TerminateReply::cancel) {
        // Staying open must never leave the application without a window to come back to.
        if (!hasWindowOpen()) showMainWindow();
        return false;
    }
    quitting_ = true;
    // The event loop may still turn once or twice: a request read now would be answered as taken
    // and then dropped with the application.
    if (channel_) channel_->close();
    QCoreApplication::quit();
    return true;
}

void QuilloryApp::windowClosed() {
    // The quick sticky keeps the application, and the window can come back from a second start.
    if (quitting_ || isQuickStickyEnabled(QSettings())) return;
    if (!hasWindowOpen()) requestQuit();
}

bool QuilloryApp::hasWindowOpen() {
    // Windows that keep an application open, as Qt counts them: no popup, tool window or widget
    // that the canvas shows through its scene (a top-level widget too, visible while there).
    const auto windows = QApplication::topLevelWidgets();
    return std::ranges::any_of(windows, [](const QWidget* w) {
        return w->isVisible() && w->isWindow() && w->testAttribute(Qt::WA_QuitOnClose);
    });
}

void QuilloryApp::commitData(QSessionManager& manager) {
    // The session is ending: the same decision as quitting, and a cancel asks it to stay. The
    // session manager must be asked before an alert may show.
    (void)manager.allowsInteraction();
    if (delegate_->replyToTermination() == AppDelegate::TerminateReply::cancel) manager.cancel();
    manager.release();
}

bool QuilloryApp::eventFilter(QObject* watched, QEvent* event) {
    // Closing neither saves nor asks: the window hides with its state, and what it holds is saved
    // as ever (by its autosave, and at quit). Qt tells of the last window closing only inside its
    // event loop; the main window's own close is answered here, once it has gone.
    if (watched == mainWindow_.get() && event->type() == QEvent::Close && !quitting_)
        QMetaObject::invokeMethod(this, &QuilloryApp::windowClosed, Qt::QueuedConnection);
    // The native window's own account of its frame: the widget's may not know the frame yet.
    if (watched == mainWindow_.get() && event->type() == QEvent::Hide && !event->spontaneous())
        hiddenAt_ = mainWindow_->windowHandle() ? mainWindow_->windowHandle()->framePosition() : mainWindow_->pos();
    return QObject::eventFilter(watched, event);
}

}  // namespace quillory
