#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>
#include <optional>

namespace quillory {

// The hosted services' account: the backend's base address, its publishable client key and the
// web site's root. They come with the build (QUILLORY_SERVICE_URL, QUILLORY_SERVICE_KEY and
// QUILLORY_SITE_URL at configure time) or from the environment variables of the same names,
// which win; they are never committed.
struct HostedService {
    QUrl backendURL;
    QString publishableKey;
};

// The configured backend; none when its address or key is missing, or when the address is
// neither https nor plain http on the loopback (said once on standard output).
std::optional<HostedService> configuredHostedService();

// The configured site root when it is secure, else the maker's own site.
QUrl configuredSiteURL();

// Why the account's entries are disabled in a build without a hosted service.
inline constexpr QStringView accountsNotSetUpSentence = u"Accounts are not set up in this build.";
// Why nothing looks for updates in a build without an update feed.
inline constexpr QStringView updatesNotSetUpSentence = u"Updates are not set up in this build.";

}  // namespace quillory
