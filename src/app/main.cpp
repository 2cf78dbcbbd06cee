#include "app/DisplayCheck.h"
#include "app/InstanceChannel.h"
#include "app/QuilloryApp.h"
#include "app/StartRefusal.h"
#include "model/Log.h"
#include "platform/DesktopMotion.h"
#include "storage/LibraryLock.h"
#include "ui/kit/Appearance.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (const auto message = quillory::missingDisplayMessage()) {
        quillory::logLine(*message);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));

    const auto link = quillory::InstanceChannel::linkFromArguments(QApplication::arguments());
    const bool quickSticky = quillory::InstanceChannel::asksForQuickSticky(QApplication::arguments());
    // One instance serves the session: a second start hands over what it was asked and ends.
    std::unique_ptr<quillory::InstanceChannel> channel;
    if (const auto path = quillory::InstanceChannel::defaultSocketPath()) {
        channel = std::make_unique<quillory::InstanceChannel>(*path);
        if (!channel->listen()) {
            switch (quillory::InstanceChannel::handOver(*path, QApplication::arguments())) {
            case quillory::InstanceChannel::HandOver::delivered: return 0;
            case quillory::InstanceChannel::HandOver::tooLong:
                quillory::tellStartRefused(quillory::InstanceChannel::tooLongSentence);
                return 1;
            // Nobody took it: a running app that hangs still holds the library's lock below, and
            // where none runs (the socket could not be served) this start goes on without it.
            case quillory::InstanceChannel::HandOver::unanswered: break;
            }
        }
    }
    // And one app per library, whatever session or runtime folder started it.
    auto libraryLock = quillory::LibraryLock::take(std::nullopt);
    if (!libraryLock) {
        quillory::tellStartRefused(libraryLock.error());
        return 1;
    }

    quillory::SystemDesktopMotion desktopMotion;
    quillory::Appearance::current().followDesktopMotion(&desktopMotion);

    quillory::QuilloryApp quillory;
    if (channel) quillory.serve(*channel);
    quillory.start();
    if (link) quillory.openLink(*link);
    if (quickSticky) quillory.showQuickSticky();
    return app.exec();
}
