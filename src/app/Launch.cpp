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

namespace quillory {

RunningQuillory::RunningQuillory() = default;

RunningQuillory::~RunningQuillory() {
    app_.reset();
    // The appearance outlives this start and must not follow a setting that is gone.
    if (desktopMotion_) Appearance::current().followDesktopMotion(nullptr);
    desktopMotion_.reset();
    lock_.reset();
    channel_.reset();
}

namespace {

// The exit code of a start that handed its request over, or had to refuse it; none when nobody
// took it.
std::optional<int> endOfHandOver(InstanceChannel::HandOver result) {
    switch (result) {
    case InstanceChannel::HandOver::delivered: return 0;
    case InstanceChannel::HandOver::tooLong: tellStartRefused(InstanceChannel::tooLongSentence); return 1;
    case InstanceChannel::HandOver::unanswered: return std::nullopt;
    }
    return std::nullopt;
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
    if (!lock) {
        // An app of this session hands over what this start was asked and it ends.
        // Unanswered: a running app that hangs, or one of another session that no hand-over reaches.
        if (socket && !lock.error().otherComputer)
            if (const auto code = endOfHandOver(InstanceChannel::handOverPatiently(*socket, arguments)))
                return std::unexpected(*code);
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
