#include "app/DisplayCheck.h"
#include "app/InstanceChannel.h"
#include "app/QuilloryApp.h"
#include "model/Log.h"
#include "platform/DesktopMotion.h"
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
    // One instance serves the session: a second start hands over its link and ends.
    std::unique_ptr<quillory::InstanceChannel> channel;
    if (const auto path = quillory::InstanceChannel::defaultSocketPath()) {
        channel = std::make_unique<quillory::InstanceChannel>(*path);
        if (!channel->listen()) {
            if (quickSticky && quillory::InstanceChannel::forwardQuickSticky(*path)) return 0;
            if (!quickSticky && quillory::InstanceChannel::forward(*path, link)) return 0;
        }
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
