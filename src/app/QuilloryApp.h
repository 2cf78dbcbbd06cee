#pragma once

#include "app/AppDelegate.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <optional>
#include <memory>

class QSessionManager;

namespace quillory {

class AboutBox;
class InstanceChannel;
class MainWindow;
class SettingsWindow;

// The application: its delegate, made first, the main window with the menu bar and the settings
// window. Closing the main window only hides it: the application lives on with the quick sticky,
// and starting Quillory again brings the window back. Every way out — the Quit item, the end of
// the session, and the last window closing while the quick sticky is turned off (no dock brings a
// window back here) — asks the delegate's `replyToTermination` once.
class QuilloryApp : public QObject {
    Q_OBJECT
public:
    explicit QuilloryApp(AppDelegate::Environment environment = {}, QObject* parent = nullptr);
    ~QuilloryApp() override;

    // Shows the main window and, once the event loop runs, the delegate's launch.
    void start();

    // Serves second starts through `channel` from now on: their links and requests to show. The
    // channel stops listening once this application decides to quit.
    void serve(InstanceChannel& channel);

    // A link from the command line or a second start.
    void openLink(const QString& link);
    // A second start without a link: brings the main window back.
    void showMainWindow();
    // The "Quick Sticky" command, "--quick-sticky" on the command line or from a second start:
    // opens the sticky once the delegate's launch has started the panel.
    void showQuickSticky();

    AppDelegate& delegate() { return *delegate_; }
    MainWindow& mainWindow() { return *mainWindow_; }
    // Made on first use.
    SettingsWindow& settingsWindow();
    void showSettings();
    void showAbout();

    // Quits when the delegate allows it; true when the application is on its way out.
    bool requestQuit();
    bool isQuitting() const { return quitting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitData(QSessionManager& manager);
    // A window closed: with the quick sticky off and no window left, the application quits.
    void windowClosed();
    // Whether a window the user can come back to is open.
    static bool hasWindowOpen();

    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    QPointer<AboutBox> aboutBox_;
    QPointer<InstanceChannel> channel_;
    // Where the main window's frame stood when it was last hidden.
    std::optional<QPoint> hiddenAt_;
    bool quitting_ = false;
};

}  // namespace quillory
