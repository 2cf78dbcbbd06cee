#pragma once

#include "AppTestSupport.h"

#include "account/Account.h"
#include "app/SettingsWindow.h"
#include "app/Updates.h"
#include "platform/AppSettings.h"

#include <optional>

namespace quillory::test {

// The settings window over a settings file of its own, with an update controller reading `feed`
// (none: updating not configured) through a reader the test answers for.
struct SettingsFixture {
    Library folder;
    AppSettings settings{folder.path(QStringLiteral("settings.ini"))};
    FakeReader reader;
    Updates updates;
    Account account;
    SettingsWindow window;

    explicit SettingsFixture(std::optional<QUrl> feed = std::nullopt)
        : updates(Updates::Configuration{std::move(feed), {}, &reader, [](const Updates::Outcome&) {}}),
          window(account, updates, {&settings, [] {}, [] {}}) {}
};

}  // namespace quillory::test
