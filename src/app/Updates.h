#pragma once

#include "platform/UpdateFeed.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <optional>

namespace quillory {

// The application's one handle on software updates. Our own checker stands in for an update
// framework: it reads a feed and tells whether a newer version exists and where to get it. It
// never downloads or runs anything. Main thread only.
class Updates : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool automaticallyDownloads READ automaticallyDownloads WRITE setAutomaticallyDownloads NOTIFY
                   automaticallyDownloadsChanged)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY
                   automaticallyChecksChanged)

public:
    // The settings kept beside the others in QSettings.
    static constexpr const char* feedURLKey = "updateFeedURL";
    static constexpr const char* automaticallyChecksKey = "automaticallyChecksForUpdates";
    static constexpr const char* automaticallyDownloadsKey = "automaticallyDownloadsUpdates";

    // What a finished check found.
    struct Outcome {
        enum class Kind { newer, upToDate, failed };
        Kind kind = Kind::failed;
        std::optional<UpdateRelease> release;  // for newer and upToDate
        QString problem;                       // for failed
        bool userInitiated = false;
    };
    // Shows an outcome to the user; the default is a message box with a way to the download page.
    using Presenter = std::function<void(const Outcome&)>;

    struct Configuration {
        std::optional<QUrl> feed;  // none: updating is not configured
        AppVersion running;
        UpdateFeedReader* reader = nullptr;  // none: one of its own
        Presenter present;                   // none: the message box
    };

    // The application's own: the feed of the "updateFeedURL" setting, not under the test runner.
    explicit Updates(QObject* parent = nullptr);
    explicit Updates(Configuration configuration, QObject* parent = nullptr);
    ~Updates() override;

    // Computed once: a usable feed address is set and the test runner is not.
    static bool isConfigured();

    // Whether this one has a feed to read; without one no check ever starts.
    bool isSetUp() const { return configuration_.feed.has_value(); }
    // Whether a check may start now: configured and no check running.
    bool canCheck() const { return canCheck_; }

    // Kept for when releases come with a package the application can install; writing it keeps
    // automatic checks on, as turning downloads off must not stop the checks.
    bool automaticallyDownloads() const;
    void setAutomaticallyDownloads(bool downloads);
    // Whether the launch looks for a new version (the settings' switch); on until turned off.
    bool automaticallyChecks() const;
    void setAutomaticallyChecks(bool checks);

    // A check the user asked for: reads the feed and shows what it found, whatever it is. Does
    // nothing while `canCheck` is false.
    void checkForUpdates();
    // The check at launch while automatic checks are on: shows only a newer version.
    void checkInBackground();

    // "Version 2.3 (41)"; a missing number reads "?".
    static QString versionText();
    static QString versionText(const AppVersion& version);
    // The running application's version and the build number it was made with.
    static AppVersion runningVersion();

signals:
    void canCheckChanged(bool canCheck);
    void automaticallyDownloadsChanged(bool downloads);
    void automaticallyChecksChanged(bool checks);

private:
    void check(bool userInitiated);
    void setCanCheck(bool canCheck);

    Configuration configuration_;
    bool canCheck_ = false;
};

// The default presenter: a non-modal message naming the new version with a button that opens
// its download page in the browser, or saying that this one is the newest or why checking failed.
void showUpdateOutcome(const Updates::Outcome& outcome);

}  // namespace quillory
