/*
 * Ties together the application's start, its sign-in account, its links, its menu searches and its
 * quitting around one queue of quick stickies. A sticky enters the queue, is offered to the window
 * through a replaceable hook, and otherwise goes to its space file or to a pending file read at a
 * later start. A sticky leaves the queue once it is taken or written, or when the panel is told it
 * was refused. Quitting saves the window first, then empties the queue, and asks the user only if
 * something can't be stored.
 */
#include "app/AppDelegate.h"

#include "account/Account.h"
#include "app/Updates.h"
#include "feedback/FeedbackBoard.h"
#include "model/Log.h"
#include "platform/AnalyticsEvent.h"
#include "platform/EditorHooks.h"
#include "platform/HostedService.h"
#include "platform/SecretStore.h"
#include "platform/ServiceAddress.h"
#include "platform/TestRunner.h"
#include "platform/UsageAnalytics.h"
#include "platform/Workspace.h"
#include "platform/standin/ServiceStandIn.h"
#include "quicksticky/QuickStickyController.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace quillory {

namespace {

// Alerts answer with the index of the chosen button. The quit alerts list this title first and the
// next one second, so 0 means stay and 1 means quit; swapping them would turn the answers round.
const QString keepOpen = QStringLiteral("Keep Quillory Open");
const QString quitAnyway = QStringLiteral("Quit Anyway");

}  // namespace

// The values are matched to the handlers by position, so a handler added or moved in the struct
// needs the same change here. Filling the slots with a function that does nothing lets a command
// be called before a window has installed its own.
AppCommandHandlers AppCommandHandlers::defaults() {
    const auto nothing = [] {};
    return {nothing, nothing, nothing, nothing, nothing, nothing, nothing,
            nothing, nothing, nothing, nothing, nothing, nothing, &AppDelegate::toggleActiveEditorFocusMode};
}

// Returns the index of the chosen title in the alert's list. Escape counts as the first button,
// and so does anything not in the list, such as the button Qt supplies itself when the list is
// empty.
int runWarningAlert(const AppAlert& alert) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QList<QPushButton*> buttons;
    for (const QString& title : alert.buttons) buttons.append(box.addButton(title, QMessageBox::ActionRole));
    if (!buttons.isEmpty()) {
        box.setDefaultButton(buttons.front());
        box.setEscapeButton(buttons.front());
    }
    box.exec();
    const qsizetype chosen = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return chosen < 0 ? 0 : int(chosen);
}

// Empty closures in the environment are replaced by the real ones, so the members can be called
// without a check. The quit request is the exception: it may stay empty, and its caller tests it.
AppDelegate::AppDelegate(Environment environment, QObject* parent)
    : QObject(parent),
      underTests_(environment.underTests.value_or(isRunningUnderTests())),
      alerts_(environment.alerts ? std::move(environment.alerts) : AlertPresenter(runWarningAlert)),
      appLocation_(environment.appLocation ? std::move(environment.appLocation) : currentAppLocation),
      libraryDirectory_(std::move(environment.libraryDirectory)),
      setUpAnalytics_(environment.setUpAnalytics ? std::move(environment.setUpAnalytics)
                                                 : std::function<void()>([] { quillory::setUpAnalytics(); })),
      recordInstallOrUpdate_(environment.recordInstallOrUpdate ? std::move(environment.recordInstallOrUpdate)
                                                               : std::function<void()>(quillory::recordInstallOrUpdate)),
      requestQuit_(std::move(environment.requestQuit)) {
    commands = AppCommandHandlers::defaults();
    quickSticky_ = environment.quickSticky ? std::move(environment.quickSticky)
                                           : std::make_unique<QuickStickyController>();
    // A signed-out account covers the window with the sign-in screen. Without a configured service
    // nobody could sign in there, so the account is signed out for good, covers nothing and
    // offers no entry that would wait on a service.
    makeAccount(environment.accountListens.value_or(!underTests_ && configuredHostedService().has_value()));
    updates_ = environment.updates ? environment.updates : new Updates(this);
    // An address no application took (no browser, no mail program) is said, not dropped. On the
    // next turn: the alert waits modally, and the click or key that asked is still being handled.
    workspace::setTeller([this](const QString& sentence) {
        QMetaObject::invokeMethod(
            this, [this, sentence] { alerts_({sentence, {}, {QStringLiteral("OK")}}); }, Qt::QueuedConnection);
    });
}

// The teller captures this object, so it must be taken away before the object is gone.
AppDelegate::~AppDelegate() { workspace::setTeller({}); }

void AppDelegate::makeAccount(bool listens) {
    AuthClientConfiguration configuration;
    std::unique_ptr<SecretStore> store;
    if (const auto service = configuredHostedService()) {
        configuration.backendURL = service->backendURL;
        configuration.publishableKey = service->publishableKey;
        store = std::make_unique<KeyringSecretStore>(QString::fromLatin1(AuthClient::secretService));
    } else if (listens) {
        // No service of our own: one on this machine that forgets every account at quit. Its
        // sessions stay out of the keyring, where they would outlive it.
        serviceStandIn_ = new ServiceStandIn({}, this);
        if (serviceStandIn_->start()) {
            configuration.backendURL = serviceStandIn_->baseURL();
            configuration.publishableKey = serviceStandIn_->publishableKey();
            logLine(QStringLiteral("No sign-in service is configured: using the stand-in at %1, which forgets every "
                                   "account at quit. Its mail is at %2.")
                        .arg(serviceStandIn_->baseURL().toString(),
                             appendingPath(serviceStandIn_->baseURL(), QStringLiteral("outbox")).toString()));
        } else {
            logLine(QStringLiteral("Could not start the stand-in sign-in service: ") +
                    serviceStandIn_->errorString());
        }
    }
    if (!store) store = std::make_unique<MemorySecretStore>();
    AccountEnvironment environment;
    // Read before the next statement moves the configuration away.
    environment.hasService = !configuration.backendURL.isEmpty();
    environment.auth = std::make_unique<AuthClient>(std::move(configuration), std::move(store));
    environment.listens = listens;
    // The stand-in serves the site's account routes too.
    if (serviceStandIn_ && serviceStandIn_->isRunning()) environment.site = serviceStandIn_->baseURL();
    account_ = new Account(std::move(environment), this);
    // The closures hold the account weakly, so a copy that outlives it does nothing when called.
    accountSession_.openSignInLink = [account = QPointer<Account>(account_)](const Url& link) {
        if (account) account->openSignInLink(link);
    };
    accountSession_.signOutLocally = [account = QPointer<Account>(account_)] {
        // The session ends here whatever the service answers; its answer changes nothing.
        if (account) account->auth().signOut();
    };
}

// Made on first use and then kept, so every caller shares one board.
FeedbackBoard& AppDelegate::feedback() {
    if (!feedback_) {
        FeedbackBoardEnvironment environment;
        environment.appVersion = Updates::runningVersion();
        feedback_ = new FeedbackBoard(account_, std::move(environment), this);
    }
    return *feedback_;
}

// The order matters: a user who agrees to move the application is already quitting, so nothing may
// start after that prompt. The hand-off is installed before the panel starts, so that a sticky has
// somewhere to go from the beginning.
void AppDelegate::launchServices() {
    if (underTests_) return;
    if (promptMoveToApplicationsIfNeeded()) return;
    setUpAnalytics_();
    recordInstallOrUpdate_();
    AnalyticsEvent::send(AnalyticsEvent::AppOpened{});
    installQuickStickyHandOff();
    quickSticky_->start();
    updates_->checkInBackground();
}

// The closures answer false once this object is gone, which tells the panel that its draft or
// files were not taken.
void AppDelegate::installQuickStickyHandOff() {
    QPointer<AppDelegate> self(this);
    quickSticky_->setSubmit([self](const QuickStickyDraft& draft) { return self && self->enqueueQuickSticky(draft); });
    quickSticky_->setSubmitFiles([self](const QList<QUrl>& files, const std::optional<QUuid>& spaceID) {
        return self && self->forwardQuickFiles(files, spaceID);
    });
}

void AppDelegate::openLink(const QString& text) {
    const auto link = Url::parse(text);
    if (!link || link->scheme() != u"quillory") return;
    // The account signs in only with the answer to a sign-in this process began (a link from
    // anywhere else could sign the user into someone else's account) and says why it refuses
    // any other.
    if (accountSession_.openSignInLink) accountSession_.openSignInLink(*link);
}

void AppDelegate::restorePendingQuickStickies() {
    auto kept = SpaceStorage{libraryDirectory_}.loadPendingQuickStickies();
    if (!kept) {
        logLine(QStringLiteral("Could not read the pending quick stickies: ") + kept.error().text());
        return;
    }
    // Stored stickies go in front of those queued since the start, so the oldest are offered
    // first: A and B on disk with C in memory become A, B, C. When reading fails, the queue is
    // left as it was.
    pendingQuickStickies_ = *kept + pendingQuickStickies_;
}

// Answers true once the draft has been taken by the window, written to its space file or kept in
// the pending file. The whole queue is offered, not just the new draft, so earlier refused
// stickies get another try as well.
bool AppDelegate::enqueueQuickSticky(const QuickStickyDraft& draft) {
    // Counted as saved only once it is known to be kept somewhere.
    const auto saved = [] {
        AnalyticsEvent::send(AnalyticsEvent::QuickStickySaved{});
        return true;
    };
    pendingQuickStickies_.append(draft);
    deliverPendingQuickStickies();
    // Refused drafts keep their order, so a refused new one is still the last.
    const auto stillQueued = [this, &draft] {
        return !pendingQuickStickies_.isEmpty() && pendingQuickStickies_.last() == draft;
    };
    if (!stillQueued()) return saved();

    if (!addQuickSticky) {
        // No window to take it: its space file keeps it best if the process ends before quitting.
        const QuickStickiesWrite write = SpaceStorage{libraryDirectory_}.saveQuickStickies(pendingQuickStickies_);
        // Done before looking at the error, because a write can fail for some stickies and succeed
        // for others.
        removeWritten(write);
        if (write.error) logLine(QStringLiteral("Could not save quick stickies: ") + write.error->text());
    }
    const bool addedWritten = !stillQueued();
    // The queue is written first, even if the new draft already lies in its space file, so that
    // the pending file matches what is left in memory.
    if (keepQueueOnDisk() || addedWritten) return saved();
    // Refused, so the panel keeps what was written; the earlier stickies stay queued.
    pendingQuickStickies_.removeLast();
    return false;
}

bool AppDelegate::forwardQuickFiles(const QList<QUrl>& files, const std::optional<QUuid>& spaceID) {
    return addQuickFiles && addQuickFiles(files, spaceID);
}

void AppDelegate::deliverPendingQuickStickies() {
    if (!addQuickSticky || pendingQuickStickies_.isEmpty()) return;
    // The queue is emptied before any hook runs. A hook that queues another sticky then adds to a
    // fresh list and can't disturb this loop. If A, B and C are offered, B is refused and D
    // arrives meanwhile, the queue ends as B, D.
    const QList<QuickStickyDraft> offered = std::exchange(pendingQuickStickies_, {});
    QList<QuickStickyDraft> refused;
    // The window may install new closures while taking one; read the slot for every sticky.
    for (const QuickStickyDraft& draft : offered)
        if (!addQuickSticky || !addQuickSticky(draft)) refused.append(draft);
    // Stickies queued meanwhile come after the refused ones.
    pendingQuickStickies_ = refused + pendingQuickStickies_;
    // Those taken now lie in their space files and leave the pending file.
    if (refused.size() < offered.size()) keepQueueOnDisk();
}

void AppDelegate::clearQuickStickyHooks() {
    addQuickSticky = nullptr;
    addQuickFiles = nullptr;
}

void AppDelegate::removeWritten(const QuickStickiesWrite& write) {
    // Goes from the back so that a removal doesn't shift the indexes still to be visited. With
    // flags true, false, true for A, B, C it removes C, then A, and leaves B.
    for (qsizetype i = std::min(write.written.size(), pendingQuickStickies_.size()) - 1; i >= 0; --i)
        if (write.written[i]) pendingQuickStickies_.removeAt(i);
}

// Also called with an empty queue, so that delivered stickies don't come back from the file. The
// result is remembered because the quit alert words its warning by it.
bool AppDelegate::keepQueueOnDisk() {
    const auto kept = SpaceStorage{libraryDirectory_}.savePendingQuickStickies(pendingQuickStickies_);
    queueOnDisk_ = kept.has_value();
    if (!kept) logLine(QStringLiteral("Could not keep the quick stickies for later: ") + kept.error().text());
    return queueOnDisk_;
}

// True means that quitting loses no sticky and needs no question. A write error gives false even
// if the rest reached the pending file, so the user hears of it; stickies that merely have no
// space yet pass quietly once they are kept.
bool AppDelegate::writeQueueToSpaceFiles() {
    if (pendingQuickStickies_.isEmpty()) return true;
    const QuickStickiesWrite write = SpaceStorage{libraryDirectory_}.saveQuickStickies(pendingQuickStickies_);
    // Those already in their files must not be written a second time.
    removeWritten(write);
    const bool kept = keepQueueOnDisk();
    if (write.error) {
        logLine(QStringLiteral("Could not save quick stickies: ") + write.error->text());
        return false;
    }
    if (!pendingQuickStickies_.isEmpty())
        logLine(QStringLiteral("Quick stickies kept for the next start: the library has no space to put them in yet."));
    return kept;
}

// A failed save leads to a question, or to a plain refusal while a change is running. If the user
// quits anyway, the window is no longer offered the stickies, since it has just failed to save;
// they go straight to their files.
AppDelegate::TerminateReply AppDelegate::replyToTermination() {
    bool offerToWindow = true;
    if (saveBeforeQuitting && !saveBeforeQuitting()) {
        const bool busy = isBusy && isBusy();
        if (!presentSaveProblemAlert(busy)) return TerminateReply::cancel;
        offerToWindow = false;
    }
    if (offerToWindow) deliverPendingQuickStickies();
    if (writeQueueToSpaceFiles()) return TerminateReply::now;

    // Read after the attempt above, so both values describe only what is still unwritten.
    const qsizetype count = pendingQuickStickies_.size();
    const bool kept = queueOnDisk_;
    const AppAlert alert{
        count == 1 ? QStringLiteral("A quick sticky couldn’t be saved")
                   : QStringLiteral("%1 quick stickies couldn’t be saved").arg(count),
        kept ? (count == 1 ? QStringLiteral("It’s kept, and Quillory adds it to its space the next time it starts.")
                           : QStringLiteral("They’re kept, and Quillory adds them to their spaces the next time it "
                                            "starts."))
             : QStringLiteral("Quitting now loses what was written in them."),
        {keepOpen, quitAnyway}};
    return alerts_(alert) == 0 ? TerminateReply::cancel : TerminateReply::now;
}

// True means quit despite the failed save. The busy case offers no such choice and always answers
// false.
bool AppDelegate::presentSaveProblemAlert(bool busy) {
    if (busy) {
        alerts_({QStringLiteral("Quillory is still finishing a change"),
                 QStringLiteral("An import or another change to your library is still running. Try again in a moment."),
                 {QStringLiteral("OK")}});
        return false;
    }
    return alerts_({QStringLiteral("Your latest changes couldn’t be saved"),
                    QStringLiteral("Quillory can stay open so you can try again. Quitting now loses what changed "
                                   "since the last save."),
                    {keepOpen, quitAnyway}}) == 1;
}

// True tells the caller to stop starting up.
bool AppDelegate::promptMoveToApplicationsIfNeeded() {
    const AppLocation location = appLocation_();
    if (location == AppLocation::inPlace || location == AppLocation::notApplicable) return false;
    const QString text =
        location == AppLocation::diskImage
            ? QStringLiteral("Quillory is open from its disk image, so it can’t update itself. Quit, drag Quillory "
                             "into Applications, then open it from there.")
            : QStringLiteral("Quillory can only update itself from the Applications folder. Quit, drag Quillory "
                             "from where you downloaded it into Applications, then open it from there.");
    const int chosen = alerts_({QStringLiteral("Move Quillory to Applications"), text,
                                {QStringLiteral("Quit and Show Applications"), QStringLiteral("Not Now")}});
    if (chosen != 0) return false;
    if (const auto folder = applicationsFolder()) workspace::open(QUrl::fromLocalFile(*folder + u'/'));
    // Without a quit request of its own, it passes through the same saving and questions as any
    // other quit.
    if (requestQuit_)
        requestQuit_();
    else if (replyToTermination() == TerminateReply::now)
        QCoreApplication::quit();
    return true;
}

// The same command edits a link while a note's text has the focus, and opens the search otherwise.
void AppDelegate::searchEverything() {
    if (NoteTextViewFocus* view = focusedNoteTextView(); view && view->editsNote()) {
        view->beginLinkEdit(false);
        return;
    }
    if (showSearch) showSearch();
}

// The nearest target wins: an active PDF's find, then the focused text's find bar, then the
// general search.
void AppDelegate::find() {
    if (const auto& pdfFind = activePDFFind()) {
        pdfFind();
        return;
    }
    if (NoteTextViewFocus* view = focusedNoteTextView(); view && view->usesFindBar()) {
        view->showFindInterface();
        return;
    }
    if (showSearch) showSearch();
}

void AppDelegate::toggleActiveEditorFocusMode() { toggleActiveNoteEditorFocusMode(); }

}  // namespace quillory
