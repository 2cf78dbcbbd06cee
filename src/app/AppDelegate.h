#pragma once

#include "model/Url.h"
#include "platform/ApplicationsFolder.h"
#include "platform/QuickStickyPanel.h"
#include "storage/SpaceStorage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class Account;
class FeedbackBoard;
class ServiceStandIn;
class Updates;

// The fourteen menu commands. The delegate starts with thirteen that do nothing and the focus-mode
// toggle of the open note editor; the main window replaces the whole value each time it is shown.
struct AppCommandHandlers {
    std::function<void()> newNote;
    std::function<void()> newSpace;
    std::function<void()> replayWelcome;
    std::function<void()> showBasics;
    std::function<void()> nextSpace;
    std::function<void()> previousSpace;
    std::function<void()> zoomIn;
    std::function<void()> zoomOut;
    std::function<void()> fitAll;
    std::function<void()> actualSize;
    std::function<void()> zoomToSelection;
    std::function<void()> printNote;
    std::function<void()> exportNoteAsPDF;
    std::function<void()> toggleFocusMode;

    static AppCommandHandlers defaults();
};

// A question that stops the user: a warning with fixed texts and buttons, the first of which
// keeps the application as it is.
struct AppAlert {
    QString message;
    QString informativeText;
    QStringList buttons;
    bool operator==(const AppAlert&) const = default;
};
// Runs the alert modally and answers the index of the button chosen.
using AlertPresenter = std::function<int(const AppAlert&)>;
int runWarningAlert(const AppAlert& alert);

// The hosted sign-in as the delegate and the settings window reach it; the delegate fills it in
// from its account.
struct AccountSession {
    // A sign-in callback link, as received: it finishes the sign-in this process started, and
    // any other one is refused with a word for the user.
    std::function<void(const Url&)> openSignInLink;
    // Ends this machine's session (the local scope); failures are dropped.
    std::function<void()> signOutLocally;
};

// What the application delegate is made with; every empty member takes the application's own.
struct AppDelegateEnvironment {
    std::optional<bool> underTests;                 // none: the test-runner key decides
    AlertPresenter alerts;                          // none: modal warning message boxes
    std::unique_ptr<QuickStickyPanel> quickSticky;  // none: the notch panel of the desktop
    std::function<AppLocation()> appLocation;       // none: the platform's answer
    std::optional<QString> libraryDirectory;        // where queued stickies go; none: the library
    std::function<void()> setUpAnalytics;           // none: the usage-analytics set-up
    std::function<void()> recordInstallOrUpdate;    // none: the usage-analytics install check
    std::function<void()> requestQuit;              // none: ask the delegate, then quit Qt
    Updates* updates = nullptr;                     // none: the application's own, owned here
    std::optional<bool> accountListens;             // none: when a service is configured, outside tests
};

// The application delegate: lives for the whole process, owns the long-lived models, runs the
// launch, takes sign-in links, queues quick stickies until the main window takes them and decides
// whether the application may quit. It never holds the main window: the window installs the
// closures below each time it is shown, and an unset closure means there is no window.
// Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    enum class TerminateReply { now, cancel };

    using Environment = AppDelegateEnvironment;

    explicit AppDelegate(Environment environment = {}, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Installed by the main window.
    std::function<bool()> saveBeforeQuitting;
    std::function<bool()> isBusy;
    std::function<void()> showRecentlyDeleted;
    std::function<void()> showSearch;
    AppCommandHandlers commands;
    std::function<bool(const QuickStickyDraft&)> addQuickSticky;
    std::function<bool(const QList<QUrl>&, const std::optional<QUuid>&)> addQuickFiles;

    QuickStickyPanel& quickSticky() { return *quickSticky_; }
    Account& account() { return *account_; }
    AccountSession& accountSession() { return accountSession_; }
    // The loopback service the account signs in with when none is configured; none otherwise.
    ServiceStandIn* serviceStandIn() const { return serviceStandIn_; }
    Updates& updates() { return *updates_; }
    // Made on the first read, with the delegate's account.
    FeedbackBoard& feedback();
    bool underTests() const { return underTests_; }
    // The library folder the windows open; none: the default one.
    const std::optional<QString>& libraryDirectory() const { return libraryDirectory_; }

    // Oldest first.
    const QList<QuickStickyDraft>& pendingQuickStickies() const { return pendingQuickStickies_; }

    // After the application has started: the move prompt, analytics, the install check, the
    // app-opened event and the notch panel; nothing under the test runner.
    void launchServices();
    // Hands the panel's stickies to the queue and its files to the window; part of the launch.
    void installQuickStickyHandOff();

    // A "quillory:" link from the system, its text as received: handed to the account, which
    // takes only the answer to a sign-in started here.
    void openLink(const QString& link);

    // Reads the quick stickies kept on disk by an earlier run into the queue, ahead of any
    // queued since. Done once at launch, before the window takes the queue.
    void restorePendingQuickStickies();
    // The panel saved a sticky: queued and offered to the window; with no window it goes
    // straight into its space file. True once the sticky is on disk: in its space file, or
    // kept with the queue in the pending file; only then is it counted as saved.
    bool enqueueQuickSticky(const QuickStickyDraft& draft);
    // Files dropped on the panel go to the window; without one they are refused.
    bool forwardQuickFiles(const QList<QUrl>& files, const std::optional<QUuid>& spaceID);
    // Offers the queue to the window, oldest first; keeps what it refuses, on disk too.
    void deliverPendingQuickStickies();
    // The window's content went: drafts and files only queue until it is back.
    void clearQuickStickyHooks();

    // Every way out of the application asks this first.
    TerminateReply replyToTermination();
    // The warning after a refused or failed save; true only for "Quit Anyway".
    bool presentSaveProblemAlert(bool busy);
    // True when the user chose to quit from the prompt.
    bool promptMoveToApplicationsIfNeeded();

    // The menu bar's Search Everything… and Find….
    void searchEverything();
    void find();
    // The default of `toggleFocusMode`: the open note editor's focus mode, if one is open.
    static void toggleActiveEditorFocusMode();

private:
    // Writes the queue into the space files; false with the error printed when that failed.
    // Drafts with no space to go to stay queued in the pending file.
    bool writeQueueToSpaceFiles();
    // Writes the queue to the pending file; false with the error printed when that failed.
    bool keepQueueOnDisk();
    // Drops from the queue the drafts that a write put into their space files.
    void removeWritten(const QuickStickiesWrite& write);

    bool underTests_;
    AlertPresenter alerts_;
    std::function<AppLocation()> appLocation_;
    std::optional<QString> libraryDirectory_;
    std::function<void()> setUpAnalytics_;
    std::function<void()> recordInstallOrUpdate_;
    std::function<void()> requestQuit_;
    std::unique_ptr<QuickStickyPanel> quickSticky_;
    void makeAccount(bool listens);

    Account* account_ = nullptr;
    ServiceStandIn* serviceStandIn_ = nullptr;
    AccountSession accountSession_;
    FeedbackBoard* feedback_ = nullptr;
    Updates* updates_ = nullptr;
    QList<QuickStickyDraft> pendingQuickStickies_;
    // The pending file holds the queue as it is now.
    bool queueOnDisk_ = true;
};

}  // namespace quillory
