#include "platform/AppSettings.h"

#include <QSettings>

namespace quillory {

AppSettings::AppSettings() : settings_(std::make_unique<QSettings>()) {}

AppSettings::AppSettings(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

AppSettings::~AppSettings() = default;

bool AppSettings::sharesUsageData() const {
    const QVariant value = settings_->value(QLatin1StringView(sharesUsageDataKey));
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // Once written to disk a Boolean reads back as the text "true" or "false"; any other
    // text is not a Boolean and counts as sharing.
    if (value.typeId() == QMetaType::QString) return value.toString() != u"false";
    return true;
}

void AppSettings::setSharesUsageData(bool shares) {
    settings_->setValue(QLatin1StringView(sharesUsageDataKey), shares);
}

std::optional<QString> AppSettings::analyticsLastVersion() const {
    const QVariant value = settings_->value(QLatin1StringView(analyticsLastVersionKey));
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

void AppSettings::setAnalyticsLastVersion(const QString& version) {
    settings_->setValue(QLatin1StringView(analyticsLastVersionKey), version);
}

}  // namespace quillory
