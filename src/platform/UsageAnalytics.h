#pragma once

#include "platform/AnalyticsClient.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace quillory {

// The analytics service account: its project key and ingestion address. They come with the
// build (QUILLORY_ANALYTICS_KEY and QUILLORY_ANALYTICS_HOST at configure time) or from the
// environment variables of the same names, which win; they are never committed. An empty
// key means analytics are off.
struct AnalyticsService {
    QString projectKey;
    QUrl host;
};
AnalyticsService analyticsServiceFromBuild();

// The client settings used at launch: no automatic capture besides crash reports, no geo-IP
// lookup, person profiles for identified users only, opted out unless the user shares.
AnalyticsConfiguration analyticsConfiguration(const AnalyticsService& service);

// Configures the shared client, applies the user's choice and registers the default
// properties. Called once at launch, never under tests.
void setUpAnalytics(const AnalyticsService& service = analyticsServiceFromBuild());

// "sharesUsageData": absent or anything but a Boolean counts as sharing.
bool isSharingUsageData();

// Tells the client to opt in or out as the user chose; at set-up, after a reset and when
// the Privacy toggle changes.
void applyUsageDataPreference();

// The application's version, or "unknown" when it has none.
QString currentAppVersion();

// Sends appInstalled on a first launch or appUpdated when the version changed, and records
// the current version under "analyticsLastVersion" in every case.
void recordInstallOrUpdate();

// After sign-out: a new anonymous identity that still carries the default properties and
// the user's sharing choice.
void resetAnalytics();

// The account's side of identification: it remembers which user it told the client about,
// identifies a newly signed-in user by the lower-case text of their UUID (nothing else about
// them), and resets analytics once that user is gone.
class AnalyticsIdentity {
public:
    void follow(const std::optional<QUuid>& signedInUser);
    std::optional<QUuid> identifiedUser() const { return identified_; }

private:
    std::optional<QUuid> identified_;
};

}  // namespace quillory
