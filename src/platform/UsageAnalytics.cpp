/*
 * Connects the application to the shared analytics client: builds its configuration, follows the
 * user's sharing choice, reports installs and updates, and ties the client's identity to the
 * signed-in user. The choice is read from AppSettings each time rather than kept here. Both set-up
 * and reset leave the client with the default properties registered and the choice applied, so
 * later events start from the same state.
 */
#include "platform/UsageAnalytics.h"

#include "platform/AnalyticsEvent.h"
#include "platform/AppSettings.h"
#include "platform/ServiceAddress.h"

#include <QCoreApplication>
#include <QStandardPaths>

#ifndef QUILLORY_ANALYTICS_KEY
#define QUILLORY_ANALYTICS_KEY ""
#endif
#ifndef QUILLORY_ANALYTICS_HOST
#define QUILLORY_ANALYTICS_HOST ""
#endif

namespace quillory {

AnalyticsService analyticsServiceFromBuild() {
    return {configuredValue("QUILLORY_ANALYTICS_KEY", QUILLORY_ANALYTICS_KEY),
            QUrl(configuredValue("QUILLORY_ANALYTICS_HOST", QUILLORY_ANALYTICS_HOST))};
}

AnalyticsConfiguration analyticsConfiguration(const AnalyticsService& service) {
    AnalyticsConfiguration configuration;
    configuration.projectKey = service.projectKey;
    configuration.host = service.host;
    configuration.geoIPEnabled = false;
    configuration.personProfiles = AnalyticsConfiguration::PersonProfiles::identifiedOnly;
    configuration.errorTrackingAutoCapture = true;
    // Set before the client starts, so a user who declined is already opted out during setup
    // itself.
    configuration.optOut = !isSharingUsageData();
    configuration.appVersion = currentAppVersion();
    configuration.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return configuration;
}

void setUpAnalytics(const AnalyticsService& service) {
    AnalyticsClient::shared().setup(analyticsConfiguration(service));
    // Must follow setup, since it acts on the configured client.
    applyUsageDataPreference();
    AnalyticsClient::shared().registerProperties(AnalyticsEvent::defaultProperties());
}

bool isSharingUsageData() { return AppSettings().sharesUsageData(); }

void applyUsageDataPreference() {
    if (isSharingUsageData()) {
        AnalyticsClient::shared().optIn();
    } else {
        AnalyticsClient::shared().optOut();
    }
}

QString currentAppVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

void recordInstallOrUpdate() {
    AppSettings settings;
    const QString current = currentAppVersion();
    const std::optional<QString> last = settings.analyticsLastVersion();
    if (!last) {
        // No recorded version counts as a first launch. With "2.2" recorded and "2.3" running, the
        // branch below sends AppUpdated carrying "2.2", the version left behind.
        AnalyticsEvent::send(AnalyticsEvent::AppInstalled{});
    } else if (*last != current) {
        AnalyticsEvent::send(AnalyticsEvent::AppUpdated{*last});
    }
    // Stored after the comparison, as storing it earlier would make every launch look unchanged.
    settings.setAnalyticsLastVersion(current);
}

void resetAnalytics() {
    AnalyticsClient::shared().reset();
    // Registered again because the reset starts a new identity without them.
    AnalyticsClient::shared().registerProperties(AnalyticsEvent::defaultProperties());
    applyUsageDataPreference();
}

void AnalyticsIdentity::follow(const std::optional<QUuid>& signedInUser) {
    if (signedInUser) {
        // Makes repeated calls with the same user harmless: the client is told once.
        if (identified_ == signedInUser) return;
        identified_ = signedInUser;
        AnalyticsClient::shared().identify(signedInUser->toString(QUuid::WithoutBraces).toLower());
    } else if (identified_) {
        // Forgotten before the reset, so further calls without a user do nothing.
        identified_.reset();
        resetAnalytics();
    }
}

}  // namespace quillory
