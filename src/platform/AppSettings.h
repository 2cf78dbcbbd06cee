#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class QSettings;

namespace quillory {

// The application's user settings: fixed keys with their defaults, kept in QSettings.
// Every instance over the same store hears the changes written through any other, so a view
// that keeps its own instance still follows a setting written elsewhere in the process.
// A value set here reads back at once; its file is written a moment later off the window
// thread, and whatever is still unwritten when the instance ends is written then.
class AppSettings : public QObject {
    Q_OBJECT
public:
    static constexpr const char* sharesUsageDataKey = "sharesUsageData";
    static constexpr const char* analyticsLastVersionKey = "analyticsLastVersion";
    // The main window's keys.
    static constexpr const char* hasCompletedOnboardingKey = "hasCompletedOnboarding";
    static constexpr const char* learnedBasicsKey = "learnedBasics";
    static constexpr const char* showsBasicsChecklistKey = "showsBasicsChecklist";
    static constexpr const char* basicsChecklistCollapsedKey = "basicsChecklistCollapsed";
    static constexpr const char* recentlyOpenedCardsKey = "recentlyOpenedCards";
    // The feedback board's last shipped check.
    static constexpr const char* feedbackShippedSeenKey = "feedbackShippedSeen";

    // The application's own store.
    AppSettings();
    // A store in one INI file, for tests and tools that must not touch the user's settings.
    explicit AppSettings(const QString& iniPath);
    ~AppSettings() override;

    // True unless the key holds a Boolean false: absent or any other value counts as sharing.
    bool sharesUsageData() const;
    void setSharesUsageData(bool shares);

    // The application version seen at the last launch that recorded one.
    std::optional<QString> analyticsLastVersion() const;
    void setAnalyticsLastVersion(const QString& version);

    // The Boolean settings read false unless they hold true; the texts read "" when unset.
    bool hasCompletedOnboarding() const;
    void setHasCompletedOnboarding(bool done);
    // Basics steps learned, their names joined by ",".
    QString learnedBasics() const;
    void setLearnedBasics(const QString& steps);
    bool showsBasicsChecklist() const;
    void setShowsBasicsChecklist(bool shows);
    bool basicsChecklistCollapsed() const;
    void setBasicsChecklistCollapsed(bool collapsed);
    // Card UUIDs, newest first, joined by ",".
    QString recentlyOpenedCards() const;
    void setRecentlyOpenedCards(const QString& cards);

    // None unless the key holds a date.
    std::optional<QDateTime> feedbackShippedSeen() const;
    void setFeedbackShippedSeen(const QDateTime& date);

    // For reading keys kept elsewhere; a value set on it is written by Qt as before.
    QSettings& store() { return *settings_; }

signals:
    // Emitted only when the stored value changes.
    void hasCompletedOnboardingChanged(bool done);
    void learnedBasicsChanged(const QString& steps);
    void showsBasicsChecklistChanged(bool shows);
    void basicsChecklistCollapsedChanged(bool collapsed);
    void recentlyOpenedCardsChanged(const QString& cards);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listen();
    void put(const char* key, const QVariant& value);
    void saveSoon();
    bool readFlag(const char* key) const;
    QString readText(const char* key) const;
    void write(const char* key, const QVariant& value);
    void announce(const QString& key);

    std::unique_ptr<QSettings> settings_;
    // Takes this class's own writes, over the same file; its own file write is held back.
    std::unique_ptr<QSettings> writes_;
    std::shared_ptr<std::atomic_bool> saveQueued_ = std::make_shared<std::atomic_bool>(false);
};

}  // namespace quillory
