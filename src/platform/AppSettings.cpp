#include "platform/AppSettings.h"

#include <QSettings>

namespace quillory {

namespace {

// Carries every write to all instances; they filter by store and key.
class SettingsChanges : public QObject {
    Q_OBJECT
public:
    static SettingsChanges& shared() {
        static SettingsChanges changes;
        return changes;
    }
signals:
    void written(const QString& store, const QString& key);
};

}  // namespace

AppSettings::AppSettings() : settings_(std::make_unique<QSettings>()) { listen(); }

AppSettings::AppSettings(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {
    listen();
}

AppSettings::~AppSettings() = default;

void AppSettings::listen() {
    connect(&SettingsChanges::shared(), &SettingsChanges::written, this,
            [this](const QString& store, const QString& key) {
                if (store == settings_->fileName()) announce(key);
            });
}

void AppSettings::announce(const QString& key) {
    if (key == QLatin1StringView(hasCompletedOnboardingKey)) emit hasCompletedOnboardingChanged(hasCompletedOnboarding());
    else if (key == QLatin1StringView(learnedBasicsKey)) emit learnedBasicsChanged(learnedBasics());
    else if (key == QLatin1StringView(showsBasicsChecklistKey)) emit showsBasicsChecklistChanged(showsBasicsChecklist());
    else if (key == QLatin1StringView(basicsChecklistCollapsedKey)) emit basicsChecklistCollapsedChanged(basicsChecklistCollapsed());
    else if (key == QLatin1StringView(recentlyOpenedCardsKey)) emit recentlyOpenedCardsChanged(recentlyOpenedCards());
}

bool AppSettings::readFlag(const char* key) const {
    const QVariant value = settings_->value(QLatin1StringView(key));
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // Written to disk, a Boolean reads back as text.
    if (value.typeId() == QMetaType::QString) return value.toString() == u"true";
    return false;
}

QString AppSettings::readText(const char* key) const {
    const QVariant value = settings_->value(QLatin1StringView(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void AppSettings::write(const char* key, const QVariant& value) {
    const QString name = QLatin1StringView(key);
    settings_->setValue(name, value);
    emit SettingsChanges::shared().written(settings_->fileName(), name);
}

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

bool AppSettings::hasCompletedOnboarding() const { return readFlag(hasCompletedOnboardingKey); }
void AppSettings::setHasCompletedOnboarding(bool done) {
    if (done != hasCompletedOnboarding()) write(hasCompletedOnboardingKey, done);
}

QString AppSettings::learnedBasics() const { return readText(learnedBasicsKey); }
void AppSettings::setLearnedBasics(const QString& steps) {
    if (steps != learnedBasics()) write(learnedBasicsKey, steps);
}

bool AppSettings::showsBasicsChecklist() const { return readFlag(showsBasicsChecklistKey); }
void AppSettings::setShowsBasicsChecklist(bool shows) {
    if (shows != showsBasicsChecklist()) write(showsBasicsChecklistKey, shows);
}

bool AppSettings::basicsChecklistCollapsed() const { return readFlag(basicsChecklistCollapsedKey); }
void AppSettings::setBasicsChecklistCollapsed(bool collapsed) {
    if (collapsed != basicsChecklistCollapsed()) write(basicsChecklistCollapsedKey, collapsed);
}

QString AppSettings::recentlyOpenedCards() const { return readText(recentlyOpenedCardsKey); }
void AppSettings::setRecentlyOpenedCards(const QString& cards) {
    if (cards != recentlyOpenedCards()) write(recentlyOpenedCardsKey, cards);
}

std::optional<QDateTime> AppSettings::feedbackShippedSeen() const {
    const QVariant value = settings_->value(QLatin1StringView(feedbackShippedSeenKey));
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid()) return std::nullopt;
    return value.toDateTime();
}

void AppSettings::setFeedbackShippedSeen(const QDateTime& date) {
    settings_->setValue(QLatin1StringView(feedbackShippedSeenKey), date);
}

}  // namespace quillory

#include "AppSettings.moc"
