/*
 * Reads a release feed, compares what it finds with the running version and hands the outcome to a
 * presenter. The check the user asks for and the one at launch both go through check(), which
 * turns canCheck_ off while a read is under way and on again when the answer arrives, so two reads
 * never overlap. The two switches are not held in members: each getter reads QSettings afresh, and
 * each setter compares before it writes, so that its signal reports real changes only.
 */
#include "app/Updates.h"

#include "app/BuildNumber.h"
#include "platform/TestRunner.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

namespace quillory {

namespace {

// Under the test runner this answers none before QSettings is touched, so tests don't depend on
// the stored address.
std::optional<QUrl> feedFromSettings() {
    if (isRunningUnderTests()) return std::nullopt;
    return updateFeedAddress(QSettings().value(QLatin1StringView(Updates::feedURLKey)).toString());
}

// Written to disk, a Boolean reads back as text.
bool readFlag(const char* key, bool fallback) {
    const QVariant value = QSettings().value(QLatin1StringView(key));
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString && (value.toString() == u"true" || value.toString() == u"false"))
        return value.toString() == u"true";
    // A missing key, a number or text such as "yes" ends up here.
    return fallback;
}

}  // namespace

// The null reader and presenter are filled in by the constructor this delegates to.
Updates::Updates(QObject* parent)
    : Updates(Configuration{isConfigured() ? feedFromSettings() : std::nullopt, runningVersion(), nullptr, nullptr},
              parent) {}

// canCheck_ is initialised from configuration_, not from the moved-from parameter; this relies on
// configuration_ being declared first in the class.
Updates::Updates(Configuration configuration, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)), canCheck_(configuration_.feed.has_value()) {
    // A reader made here is a child of this object and is deleted with it; one passed in keeps the
    // owner it had.
    if (!configuration_.reader) configuration_.reader = new UpdateFeedReader(this);
    if (!configuration_.present) configuration_.present = showUpdateOutcome;
}

Updates::~Updates() = default;

bool Updates::isConfigured() {
    // The first call fixes the answer for the whole run, so a feed address set later isn't noticed
    // until the next start.
    static const bool configured = feedFromSettings().has_value();
    return configured;
}

bool Updates::automaticallyDownloads() const { return readFlag(automaticallyDownloadsKey, false); }

void Updates::setAutomaticallyDownloads(bool downloads) {
    setAutomaticallyChecks(true);
    QSettings settings;
    // Compared before the write; afterwards the getter would read back the new value and no change
    // would ever be seen.
    const bool changed = downloads != automaticallyDownloads();
    settings.setValue(QLatin1StringView(automaticallyDownloadsKey), downloads);
    if (changed) emit automaticallyDownloadsChanged(downloads);
}

bool Updates::automaticallyChecks() const { return readFlag(automaticallyChecksKey, true); }

void Updates::setAutomaticallyChecks(bool checks) {
    // With nothing stored the switch counts as on, so setting it to true writes the key but emits
    // nothing.
    const bool changed = checks != automaticallyChecks();
    QSettings().setValue(QLatin1StringView(automaticallyChecksKey), checks);
    if (changed) emit automaticallyChecksChanged(checks);
}

void Updates::checkForUpdates() {
    if (canCheck_) check(true);
}

void Updates::checkInBackground() {
    if (canCheck_ && automaticallyChecks()) check(false);
}

void Updates::check(bool userInitiated) {
    // Turned off before the read starts, so that even a reader answering at once has its switch
    // back on come last.
    setCanCheck(false);
    QPointer<Updates> self(this);
    configuration_.reader->read(*configuration_.feed, [self, userInitiated](std::expected<UpdateRelease, QString> read) {
        // The answer may arrive after this object is gone; it is then dropped.
        if (!self) return;
        // Checks are allowed again before the outcome is presented, so a message left open doesn't
        // block the next one.
        self->setCanCheck(true);
        Outcome outcome;
        outcome.userInitiated = userInitiated;
        if (!read) {
            // The kind already starts as failed, so only the reason is missing.
            outcome.problem = read.error();
        } else {
            outcome.kind = isNewerRelease(*read, self->configuration_.running) ? Outcome::Kind::newer
                                                                                : Outcome::Kind::upToDate;
            outcome.release = *read;
        }
        // A check nobody asked for speaks up only when it has something to offer.
        if (userInitiated || outcome.kind == Outcome::Kind::newer) self->configuration_.present(outcome);
    });
}

void Updates::setCanCheck(bool canCheck) {
    if (canCheck_ == canCheck) return;
    canCheck_ = canCheck;
    emit canCheckChanged(canCheck);
}

QString Updates::versionText() { return versionText(runningVersion()); }

QString Updates::versionText(const AppVersion& version) {
    return QStringLiteral("Version %1 (%2)")
        .arg(version.shortVersion.value_or(QStringLiteral("?")), version.build.value_or(QStringLiteral("?")));
}

AppVersion Updates::runningVersion() {
    AppVersion version;
    if (const QString text = QCoreApplication::applicationVersion(); !text.isEmpty()) version.shortVersion = text;
    version.build = buildNumber();
    return version;
}

// The box has no parent and show() returns at once, so WA_DeleteOnClose is what frees it.
void showUpdateOutcome(const Updates::Outcome& outcome) {
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QString running = Updates::runningVersion().shortVersion.value_or(QStringLiteral("?"));
    switch (outcome.kind) {
    case Updates::Outcome::Kind::newer: {
        // A newer outcome must carry its release, as check() sees to; it is dereferenced without a
        // test.
        const QString offered = outcome.release->version.shortVersion.value_or(QStringLiteral("?"));
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("Quillory %1 is available").arg(offered));
        box->setInformativeText(
            QStringLiteral("You have version %1. Get the new version from its download page.").arg(running));
        QPushButton* open = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
        // Copied, because the click comes after this function has returned and `outcome` may no
        // longer exist.
        const QUrl page = outcome.release->downloadPage;
        QObject::connect(open, &QPushButton::clicked, [page] { workspace::open(page); });
        break;
    }
    case Updates::Outcome::Kind::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("You’re up to date"));
        box->setInformativeText(QStringLiteral("Quillory %1 is the newest version.").arg(running));
        break;
    case Updates::Outcome::Kind::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("Couldn’t check for updates"));
        box->setInformativeText(outcome.problem);
        break;
    }
    box->show();
}

}  // namespace quillory
