#pragma once

#include "platform/AnalyticsClient.h"
#include "platform/QuickStickyPanel.h"
#include "platform/UpdateFeed.h"
#include "storage/SpaceStorage.h"
#include "support/StdoutCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace quillory::test {

// The shared analytics client set up against an address nobody serves and never flushed, so
// that every event sent stays in its queue for the test to read.
inline void captureEvents() {
    AnalyticsConfiguration configuration;
    configuration.projectKey = QStringLiteral("test-key");
    configuration.host = QUrl(QStringLiteral("http://127.0.0.1:9"));
    configuration.flushAt = 100000;
    configuration.flushInterval = std::chrono::milliseconds(0);
    AnalyticsClient::shared().setup(configuration);
    AnalyticsClient::shared().optIn();
}

inline QStringList capturedEventNames() {
    QStringList names;
    for (const auto& event : AnalyticsClient::shared().pendingEvents()) names.append(event[u"event"].toString());
    return names;
}

// A library folder in a temporary directory.
struct Library {
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    Space space(const QString& name) const { return Space::decode(read(name)).value_or(Space{}); }
    // An index listing the spaces `ids`, the first one active, in files "space-<n>.json".
    void writeIndex(const QStringList& ids) const {
        QStringList entries;
        for (qsizetype i = 0; i < ids.size(); ++i)
            entries.append(QStringLiteral(R"({"id":"%1","name":"Space %2","file":"space-%2.json"})").arg(ids[i]).arg(i));
        const QString active = ids.isEmpty() ? QString() : QStringLiteral(R"(,"activeID":"%1")").arg(ids[0]);
        write(QString::fromUtf16(SpaceStorage::indexFileName),
              QStringLiteral(R"({"entries":[%1]%2})").arg(entries.join(u','), active).toUtf8());
    }
};

// A notch panel that records what the delegate does with it.
class FakePanel : public QuickStickyPanel {
public:
    void setSubmit(Submit submit) override { this->submit = std::move(submit); }
    void setSubmitFiles(SubmitFiles submitFiles) override { this->submitFiles = std::move(submitFiles); }
    void start() override { ++starts; }
    void setEnabled(bool enabled) override { enabledChanges.append(enabled); }
    void showPanel() override { ++showRequests; }

    Submit submit;
    SubmitFiles submitFiles;
    int starts = 0;
    QList<bool> enabledChanges;
    int showRequests = 0;
};

// A feed reader whose answers the test gives.
class FakeReader : public UpdateFeedReader {
public:
    void read(const QUrl& feed, Done done) override {
        feeds.append(feed);
        pending = std::move(done);
    }
    void answer(std::expected<UpdateRelease, QString> read) { std::exchange(pending, {})(std::move(read)); }

    QList<QUrl> feeds;
    Done pending;
};

}  // namespace quillory::test
