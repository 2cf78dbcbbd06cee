#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

// Whether the process runs (a zombie no longer does).
bool isRunning(qint64 pid) {
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// A home of its own for each app started here: its library, its runtime folder and a
// "gsettings" that stands in for the desktop's and tells where its monitor runs.
struct AppHome {
    QTemporaryDir home;
    QString runtime;
    QString bin;

    AppHome() {
        runtime = home.filePath(u"runtime"_s);
        bin = home.filePath(u"bin"_s);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(bin);
        QFile script(QDir(bin).filePath(u"gsettings"_s));
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\n"
                         "if [ \"$1\" = monitor ]; then echo $$ > \"" + home.filePath(u"monitor.pid"_s).toUtf8() + "\"; exec sleep 600; fi\n"
                         "echo true\n");
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
    }

    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& runtimeFolder = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home.path());
        environment.remove(u"XDG_DATA_HOME"_s);
        environment.remove(u"XDG_CONFIG_HOME"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeFolder.isEmpty() ? runtime : runtimeFolder);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"PATH"_s, bin + u':' + environment.value(u"PATH"_s));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(QUILLORY_APP_PATH), arguments);
        return process;
    }

    bool isServing() const { return QFile::exists(QDir(runtime).filePath(u"quillory-instance"_s)); }
};

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(10'000);
}

}  // namespace

// The application as started from a desktop: one app per library, whatever a second start asks,
// and nothing of it left running once it is gone.
class AppInstancesTest : public QObject {
    Q_OBJECT
private slots:
    void longLinkEndsTheSecondStart() {
        AppHome home;
        auto first = home.start({});
        QVERIFY(first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(home.isServing(), 30'000);
        const QString link = u"quillory://auth-callback?code="_s + QString(9000, u'a');
        auto second = home.start({link});
        const bool ended = second->waitForFinished(30'000);
        const QString said = QString::fromUtf8(second->readAll());
        stop(*second);
        stop(*first);
        QVERIFY2(ended, "a second app started on the library");
        QCOMPARE(second->exitCode(), 1);
        QVERIFY2(said.contains(u"too long"_s), qPrintable(said));
    }

    void secondAppOnTheLibraryIsRefused() {
        AppHome home;
        auto first = home.start({});
        QVERIFY(first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(home.isServing(), 30'000);
        // Another runtime folder: no hand-over reaches the first, only the library's lock.
        const QString elsewhere = home.home.filePath(u"runtime-2"_s);
        QDir().mkpath(elsewhere);
        QFile::setPermissions(elsewhere, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto second = home.start({}, elsewhere);
        const bool ended = second->waitForFinished(30'000);
        const QString said = QString::fromUtf8(second->readAll());
        stop(*second);
        stop(*first);
        QVERIFY2(ended, "a second app started on the library");
        QCOMPARE(second->exitCode(), 1);
        QVERIFY2(said.contains(u"already open on the library"_s), qPrintable(said));

        // Once the first is gone (killed, its lock left behind) the library opens again: the
        // lock names the new app.
        auto third = home.start({});
        QVERIFY(third->waitForStarted());
        const auto lockHolder = [&] {
            QDirIterator found(home.home.path(), {u".quillory.lock"_s}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            if (!found.hasNext()) return qint64(0);
            QFile lock(found.next());
            return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : qint64(0);
        };
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), third->processId(), 30'000);
        QCOMPARE(third->state(), QProcess::Running);
        stop(*third);
    }

    void settingsMonitorDiesWithTheApp() {
        AppHome home;
        auto app = home.start({});
        QVERIFY(app->waitForStarted());
        const QString pidFile = home.home.filePath(u"monitor.pid"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile) && QFileInfo(pidFile).size() > 0, 30'000);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 monitor = file.readAll().trimmed().toLongLong();
        QVERIFY(monitor > 0);
        QVERIFY(isRunning(monitor));
        ::kill(pid_t(app->processId()), SIGKILL);
        QVERIFY(app->waitForFinished(10'000));
        const bool ended = QTest::qWaitFor([&] { return !isRunning(monitor); }, 10'000);
        if (!ended) ::kill(pid_t(monitor), SIGKILL);
        QVERIFY2(ended, "the settings monitor outlived the app");
    }
};

QTEST_MAIN(AppInstancesTest)
#include "tst_app_instances.moc"
