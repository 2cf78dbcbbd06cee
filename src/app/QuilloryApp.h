#pragma once

#include "app/AppDelegate.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QSessionManager;

namespace quillory {

class InstanceChannel;
class MainWindow;
class SettingsWindow;

// The application: its delegate, made first, the main window with the menu bar and the settings
// window. Every way out — the Quit item, the last window closing, the end of the session — asks
// the delegate's `replyToTermination` once, and closing the main window runs the same save test.
class QuilloryApp : public QObject {
    Q_OBJECT
public:
    explicit QuilloryApp(AppDelegate::Environment environment = {}, QObject* parent = nullptr);
    ~QuilloryApp() override;

    // Shows the main window and, once the event loop runs, the delegate's launch.
    void start();

    // Serves second starts through `channel` from now on: their links and requests to show.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitData(QSessionManager& manager);
    void lastWindowClosed();

    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    bool quitting_ = false;
};

}  // namespace quillory
