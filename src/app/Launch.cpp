#include "app/Launch.h"

#include "app/BuildVersion.h"
#include "app/InstanceChannel.h"
#include "app/QuilloryApp.h"
#include "app/StartRefusal.h"
#include "platform/DesktopMotion.h"
#include "storage/LibraryLeftovers.h"
#include "storage/LibraryLock.h"
#include "ui/kit/Appearance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace quillory {

RunningQuillory::RunningQuillory() = default;

RunningQuillory::~RunningQuillory() {
    // Before anything goes: a later start must find nobody listening while this one still holds
    // the lock, and wait for it, rather than hand its request to an app that will never read it.
    if (channel_) channel_->close();
    app_.reset();
    // The appearance outlives this start and must not follow a setting that is gone.
    if (desktopMotion_) Appearance::current().followDesktopMotion(nullptr);
    desktopMotion_.reset();
    lock_.reset();
    channel_.reset();
}

namespace {

// How long a start waits for the library's lock while an app holds it without listening: one
// that is quitting lets it go once it has finished, one that is starting listens a moment after
// taking it.
constexpr int lockPatienceMs = 10'000;

// The exit code of a start that handed its request over, or had to refuse it; none when nobody
// listened to take it.
std::optional<int> endOfHandOver(InstanceChannel::HandOver result) {
    switch (result) {
    case InstanceChannel::HandOver::delivered: return 0;
    case InstanceChannel::HandOver::tooLong: tellStartRefused(InstanceChannel::tooLongSentence); return 1;
    case InstanceChannel::HandOver::unanswered: tellStartRefused(InstanceChannel::notRespondingSentence); return 1;
    case InstanceChannel::HandOver::refused:
    case InstanceChannel::HandOver::dropped: return std::nullopt;
    }
    return std::nullopt;
}

// The library's lock is held by an app of this session: hands it what this start was asked, or,
// when that app does not listen because it is quitting, takes the lock once it is free and this
// start becomes the app. Ends with the exit code, the lock's refusal said, when the holder
// neither listens nor lets go in time.
std::expected<LibraryLock, int> handOverOrTakeLock(const QString& socket, const QStringList& arguments) {
    const QDeadlineTimer patience(lockPatienceMs);
    bool mayHandOver = true;
    for (;;) {
        if (mayHandOver) {
            const auto result = InstanceChannel::handOver(socket, arguments);
            if (const auto code = endOfHandOver(result)) return std::unexpected(*code);
            // Perhaps taken without an answer (an older build still running after an update):
            // sent again, it would be carried out again.
            mayHandOver = result != InstanceChannel::HandOver::dropped;
        }
        auto lock = LibraryLock::take(std::nullopt);
        if (lock) return std::move(*lock);
        if (lock.error().otherComputer || patience.hasExpired()) {
            tellStartRefused(lock.error().sentence);
            return std::unexpected(1);
        }
        QThread::msleep(50);
    }
}

}  // namespace

std::expected<std::unique_ptr<RunningQuillory>, int> launchQuillory() {
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));

    auto running = std::make_unique<RunningQuillory>();
    const QStringList arguments = QApplication::arguments();
    const auto link = InstanceChannel::linkFromArguments(arguments);
    const bool quickSticky = InstanceChannel::asksForQuickSticky(arguments);
    const auto socket = InstanceChannel::defaultSocketPath();
    // One app per library, whatever session or runtime folder started it: the lock decides which
    // start is the app, and only that one serves later starts.
    auto lock = LibraryLock::take(std::nullopt);
    if (!lock && lock.error().otherComputer) {
        if (!askToOpenAnyway(lock.error().sentence)) return std::unexpected(1);
        lock = LibraryLock::takeOver(std::nullopt);
    }
    if (!lock && socket && !lock.error().otherComputer) {
        // An app of this session takes what this start was asked and it ends. Nobody listening:
        // an app that is quitting or just starting, or one of another session that no hand-over
        // reaches.
        auto taken = handOverOrTakeLock(*socket, arguments);
        if (!taken) return std::unexpected(taken.error());
        lock = std::move(*taken);
    }
    if (!lock) {
        tellStartRefused(lock.error().sentence);
        return std::unexpected(1);
    }
    running->lock_ = std::make_unique<LibraryLock>(std::move(*lock));
    if (socket) {
        running->channel_ = std::make_unique<InstanceChannel>(*socket);
        const bool holds = running->lock_->isHeld();
        if (!running->channel_->listen(holds)) {
            // A folder that lets no lock be made: the instance listening there is the app.
            if (!holds)
                if (const auto code = endOfHandOver(InstanceChannel::handOver(*socket, arguments)))
                    return std::unexpected(*code);
            running->channel_.reset();
        }
    }
    // What writes of an earlier run left when they were cut short, before this run writes.
    LibraryLeftovers::sweep(*running->lock_);

    running->desktopMotion_ = std::make_unique<SystemDesktopMotion>();
    Appearance::current().followDesktopMotion(running->desktopMotion_.get());

    running->app_ = std::make_unique<QuilloryApp>();
    QuilloryApp& app = *running->app_;
    if (running->channel_) app.serve(*running->channel_);
    app.start();
    if (link) app.openLink(*link);
    if (quickSticky) app.showQuickSticky();
    return running;
}

}  // namespace quillory
