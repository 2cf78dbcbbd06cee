/*
 * Builds the maker's addresses on first use and keeps them for the rest of the process, so a later
 * change of configuration is not picked up. The terms and privacy pages hang off the site's root.
 */
#include "platform/MakerPages.h"

#include "platform/HostedService.h"
#include "platform/ServiceAddress.h"
#include "platform/Workspace.h"

namespace quillory::makerpages {

namespace {

// A site root that has a path of its own keeps it: "/app" with "/terms" gives "/app/terms".
QUrl onSite(const char* path) { return appendingPath(siteURL(), QLatin1StringView(path)); }

}  // namespace

QUrl siteURL() {
    static const QUrl url = configuredSiteURL();
    return url;
}

QUrl supportMailURL() {
    static const QUrl url(QStringLiteral("mailto:support@quillory.app"));
    return url;
}

QUrl termsPageURL() {
    static const QUrl url = onSite("/terms");
    return url;
}

QUrl privacyPolicyURL() {
    static const QUrl url = onSite("/privacy");
    return url;
}

void openSupportMail() { workspace::open(supportMailURL()); }
void openTermsPage() { workspace::open(termsPageURL()); }
void openPrivacyPage() { workspace::open(privacyPolicyURL()); }

}  // namespace quillory::makerpages
