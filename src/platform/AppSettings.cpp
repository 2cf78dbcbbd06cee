#include "platform/AppSettings.h"

#include "model/WorkerPool.h"

#include <QEvent>
#include <QSettings>
#include <QThreadPool>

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

// The writing instance flushes what is still pending as it ends, on the window thread: a value
// set just before quitting lands.
AppSettings::~AppSettings() = default;

void AppSettings::listen() {
    // Both instances share Qt's one copy of the file's keys, so a value set through `writes_`
    // reads back through `settings_` before any file is written.
    writes_ = std::make_unique<QSettings>(settings_->fileName(), settings_->format());
    writes_->installEventFilter(this);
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

bool AppSettings::eventFilter(QObject* watched, QEvent* event) {
    // Qt would write the whole file in the window's next turn (a locked read, a write and a
    // disk sync); `saveSoon` has it written off the window thread instead.
    if (watched == writes_.get() && event->type() == QEvent::UpdateRequest) return true;
    return QObject::eventFilter(watched, event);
}

void AppSettings::put(const char* key, const QVariant& value) {
    writes_->setValue(QLatin1StringView(key), value);
    saveSoon();
}

void AppSettings::saveSoon() {
    // One write covers every value set before it starts; a value set while it runs asks again.
    if (saveQueued_->exchange(true)) return;
    generalWorkers()->start(
        [queued = saveQueued_, file = writes_->fileName(), format = writes_->format()] {
            queued->store(false);
            // QSettings is reentrant: an instance of this thread's own writes the keys every
            // instance over the file has set.
            QSettings(file, format).sync();
        });
}

void AppSettings::write(const char* key, const QVariant& value) {
    put(key, value);
    emit SettingsChanges::shared().written(settings_->fileName(), QLatin1StringView(key));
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
    put(sharesUsageDataKey, shares);
}

std::optional<QString> AppSettings::analyticsLastVersion() const {
    const QVariant value = settings_->value(QLatin1StringView(analyticsLastVersionKey));
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

void AppSettings::setAnalyticsLastVersion(const QString& version) {
    put(analyticsLastVersionKey, version);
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
    put(feedbackShippedSeenKey, date);
}

}  // namespace quillory

#include "AppSettings.moc"
