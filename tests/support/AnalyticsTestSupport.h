#pragma once

#include "platform/AnalyticsClient.h"

#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <chrono>

namespace quillory::test {

// The names of the usage events captured since `before` of them were pending.
inline QStringList eventNamesSince(qsizetype before) {
    QStringList names;
    for (const QJsonObject& event : AnalyticsClient::shared().pendingEvents().mid(before))
        names.append(event[u"event"].toString());
    return names;
}

// Sets up the usage-analytics client so that it keeps what it captures: nothing listens at its
// address and nothing is flushed, so tests read the events from its pending list.
inline bool keepAnalyticsEvents() {
    AnalyticsConfiguration configuration;
    configuration.projectKey = QStringLiteral("test-key-window");
    configuration.host = QUrl(QStringLiteral("http://127.0.0.1:9"));
    configuration.flushAt = 1'000'000;
    configuration.flushInterval = std::chrono::milliseconds(0);
    AnalyticsClient::shared().setup(configuration);
    return AnalyticsClient::shared().isSetUp();
}

}  // namespace quillory::test
