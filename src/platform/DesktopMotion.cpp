#include "platform/DesktopMotion.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace quillory {

namespace {
const QString gnomeSchema = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
}  // namespace

FixedDesktopMotion::FixedDesktopMotion(bool reduce, QObject* parent) : DesktopMotion(parent), reduce_(reduce) {}

void FixedDesktopMotion::setReduceMotion(bool reduce) {
    if (reduce_ == reduce) return;
    reduce_ = reduce;
    emit changed();
}

std::optional<bool> gnomeAnimationsEnabled(QString output) {
    output = output.trimmed();
    if (output.startsWith(gnomeKey + u':')) output = output.mid(gnomeKey.size() + 1).trimmed();
    if (output == u"true") return true;
    if (output == u"false") return false;
    return std::nullopt;
}

bool kdeAnimationsOff(const QString& kdeglobalsPath) {
    if (!QFileInfo::exists(kdeglobalsPath)) return false;
    QSettings globals(kdeglobalsPath, QSettings::IniFormat);
    bool ok = false;
    const double factor = globals.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
    return ok && factor == 0;
}

SystemDesktopMotion::SystemDesktopMotion(QObject* parent) : DesktopMotion(parent) {
    kdeglobals_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kdeglobals");
    // KDE rewrites the file by replacing it, so the folder is watched too.
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(QFileInfo(kdeglobals_).absolutePath());
    if (QFileInfo::exists(kdeglobals_)) watcher_->addPath(kdeglobals_);
    const auto reread = [this] {
        if (QFileInfo::exists(kdeglobals_) && !watcher_->files().contains(kdeglobals_)) watcher_->addPath(kdeglobals_);
        readKde();
    };
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, reread);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, reread);
    kdeOff_ = kdeAnimationsOff(kdeglobals_);

    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (!gsettings.isEmpty()) startGnome(gsettings);
}

SystemDesktopMotion::~SystemDesktopMotion() {
    if (monitor_) {
        monitor_->disconnect(this);
        monitor_->kill();
        monitor_->waitForFinished(1000);
    }
}

namespace {

// How far below the application its helper processes run (the nice value's scale): they start
// with the window, and on a machine of two cores their own start would take its time.
constexpr int helperNiceness = 10;

}  // namespace

void SystemDesktopMotion::startGnome(const QString& gsettings) {
    // The first reading, without waiting: the window starts while gsettings answers.
    auto* get = new QProcess(this);
#ifdef Q_OS_LINUX
    get->setChildProcessModifier([] { (void)::nice(helperNiceness); });
#endif
    connect(get, &QProcess::finished, this, [this, get] {
        if (const auto enabled = gnomeAnimationsEnabled(QString::fromUtf8(get->readAllStandardOutput())))
            update(!*enabled, kdeOff_);
        get->deleteLater();
    });
    connect(get, &QProcess::errorOccurred, get, &QObject::deleteLater);
    get->start(gsettings, {QStringLiteral("get"), gnomeSchema, gnomeKey});

    // Later changes: the monitor prints one line per change. It runs as long as we do, and no
    // longer: a killed app gets no chance to end it, so the kernel does.
    monitor_ = new QProcess(this);
#ifdef Q_OS_LINUX
    monitor_->setChildProcessModifier([parent = ::getpid()] {
        (void)::nice(helperNiceness);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The app may have died before the signal was asked for.
        if (::getppid() != parent) ::_exit(0);
    });
#endif
    connect(monitor_, &QProcess::readyReadStandardOutput, this, [this] {
        while (monitor_->canReadLine())
            if (const auto enabled = gnomeAnimationsEnabled(QString::fromUtf8(monitor_->readLine())))
                update(!*enabled, kdeOff_);
    });
    monitor_->start(gsettings, {QStringLiteral("monitor"), gnomeSchema, gnomeKey});
}

void SystemDesktopMotion::readKde() { update(gnomeOff_, kdeAnimationsOff(kdeglobals_)); }

void SystemDesktopMotion::update(bool gnomeOff, bool kdeOff) {
    const bool before = reduceMotion();
    gnomeOff_ = gnomeOff;
    kdeOff_ = kdeOff;
    if (reduceMotion() != before) emit changed();
}

}  // namespace quillory
