#pragma once

#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace quillory {

// The application's user settings: fixed keys with their defaults, kept in QSettings.
class AppSettings {
public:
    static constexpr const char* sharesUsageDataKey = "sharesUsageData";
    static constexpr const char* analyticsLastVersionKey = "analyticsLastVersion";

    // The application's own store.
    AppSettings();
    // A store in one INI file, for tests and tools that must not touch the user's settings.
    explicit AppSettings(const QString& iniPath);
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // True unless the key holds a Boolean false: absent or any other value counts as sharing.
    bool sharesUsageData() const;
    void setSharesUsageData(bool shares);

    // The application version seen at the last launch that recorded one.
    std::optional<QString> analyticsLastVersion() const;
    void setAnalyticsLastVersion(const QString& version);

    QSettings& store() { return *settings_; }

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace quillory
