#include "app/DisplayCheck.h"
#include "app/InstanceChannel.h"
#include "app/QuilloryApp.h"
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
    // One instance serves the session: a second start hands over what it was asked and ends,
    // whether or not the running one took it.
    std::unique_ptr<quillory::InstanceChannel> channel;
    if (const auto path = quillory::InstanceChannel::defaultSocketPath()) {
        channel = std::make_unique<quillory::InstanceChannel>(*path);
        if (!channel->listen()) {
            const auto handed = quillory::InstanceChannel::handOver(*path, QApplication::arguments());
            if (handed) return 0;
            quillory::logLine(handed.error());
            return 1;
        }
    }
    // And one app per library, whatever session or runtime folder started it.
    auto libraryLock = quillory::LibraryLock::take(std::nullopt);
    if (!libraryLock) {
        quillory::logLine(libraryLock.error());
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
