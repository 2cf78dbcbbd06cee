#include "app/Launch.h"

#include "app/BuildVersion.h"
#include "app/InstanceChannel.h"
#include "app/QuilloryApp.h"
#include "app/StartRefusal.h"
#include "platform/DesktopMotion.h"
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

std::expected<std::unique_ptr<RunningQuillory>, int> launchQuillory() {
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));

    auto running = std::make_unique<RunningQuillory>();
    const QStringList arguments = QApplication::arguments();
    const auto link = InstanceChannel::linkFromArguments(arguments);
    const bool quickSticky = InstanceChannel::asksForQuickSticky(arguments);
    // One instance serves the session: a second start hands over what it was asked and ends.
    if (const auto path = InstanceChannel::defaultSocketPath()) {
        running->channel_ = std::make_unique<InstanceChannel>(*path);
        if (!running->channel_->listen()) {
            switch (InstanceChannel::handOver(*path, arguments)) {
            case InstanceChannel::HandOver::delivered: return std::unexpected(0);
            case InstanceChannel::HandOver::tooLong:
                tellStartRefused(InstanceChannel::tooLongSentence);
                return std::unexpected(1);
            // Nobody took it: a running app that hangs still holds the library's lock below, and
            // where none runs (the socket could not be served) this start goes on without it.
            case InstanceChannel::HandOver::unanswered: break;
            }
        }
    }
    // And one app per library, whatever session or runtime folder started it.
    auto lock = LibraryLock::take(std::nullopt);
    if (!lock) {
        tellStartRefused(lock.error());
        return std::unexpected(1);
    }
    running->lock_ = std::make_unique<LibraryLock>(std::move(*lock));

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
