#include "platform/MakerPages.h"

#include "platform/Workspace.h"

namespace quillory::makerpages {

namespace {

constexpr auto site = "https://quillory.app";

QUrl onSite(const char* path) { return QUrl(QLatin1StringView(site) + QLatin1StringView(path)); }

}  // namespace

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
