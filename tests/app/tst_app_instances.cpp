#include "AppHome.h"

#include "app/StartRefusal.h"
#include "support/StdoutCapture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace Qt::StringLiterals;

using namespace quillory::test;

// The application as started from a desktop: one app per library, whatever a second start asks,
// and nothing of it left running once it is gone.
class AppInstancesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(qEnvironmentVariable("QUILLORY_APP_PATH")).isExecutable(),
                 "QUILLORY_APP_PATH names the built application (ctest sets it)");
    }

    // A second start on the library ends, saying why: a link too long to hand over, or (from
    // another runtime folder, which no hand-over reaches) the library's lock.
    void secondStartIsRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("otherRuntime");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("link of 9 KB") << QStringList{u"quillory://auth-callback?code="_s + QString(9000, u'a')} << false
                                      << u"this link is too long to hand over"_s;
        QTest::newRow("another runtime folder") << QStringList{} << true << u"already open on the library"_s;
    }

    void secondStartIsRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, otherRuntime);
        QFETCH(QString, sentence);
        AppHome home;
        auto first = home.start({});
        QVERIFY(first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(home.isServing(), 30'000);
        auto second = home.start(arguments, otherRuntime ? home.otherRuntime(u"runtime-2"_s) : QString());
        const bool ended = second->waitForFinished(30'000);
        const QString said = QString::fromUtf8(second->readAll());
        stop(*second);
        QVERIFY2(ended, "a second app started on the library");
        QCOMPARE(second->exitCode(), 1);
        QVERIFY2(said.contains(sentence), qPrintable(said));
        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
    }

    // An app killed with the library open leaves its lock file behind: the next start takes it
    // over, and the lock names the new app.
    void lockOfAKilledAppIsTakenOver() {
        AppHome home;
        auto first = home.start({});
        QVERIFY(first->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(home.lockHolder(), first->processId(), 30'000);
        stop(*first);  // killed: the lock file stays
        QVERIFY(home.lockHolder() != 0);

        auto next = home.start({});
        QVERIFY(next->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(home.lockHolder(), next->processId(), 30'000);
        QCOMPARE(next->state(), QProcess::Running);
        stop(*next);
    }

    // A runtime folder whose path is too long for a socket: nobody can answer there, yet the app
    // starts, and a second start on its library, unanswered, is refused by the lock.
    void unservedStartStillOpensTheLibraryOnce() {
        AppHome home;
        const QString runtime = home.otherRuntime(u"runtime-"_s + QString(120, u'r'));
        auto first = home.start({}, runtime);
        QVERIFY(first->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(home.lockHolder(), first->processId(), 30'000);
        auto second = home.start({}, runtime);
        const bool ended = second->waitForFinished(30'000);
        const QString said = QString::fromUtf8(second->readAll());
        stop(*second);
        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
        QVERIFY2(ended, "a second app started on the library");
        QVERIFY2(said.contains(u"already open on the library"_s), qPrintable(said));
    }

    // Started from the desktop there is no terminal: the refusal is also shown in a message box,
    // which the user closes. Where nobody could see a box, it only goes to standard output.
    void refusedStartIsShownInABox() {
        QVERIFY(!quillory::isDisplayVisible());  // offscreen draws nowhere
        const QString sentence = u"Quillory is already open on the library in “/home/ann/<Notes>”. Switch to that "
                                 u"window, or quit it before you open Quillory again."_s;
        QStringList shown;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            shown.append(box->text());
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (ok) QTest::mouseClick(ok, Qt::LeftButton);
            else box->reject();
        });
        closer.start();
        for (const bool showBox : {true, false}) {
            quillory::test::StdoutCapture output;
            quillory::tellStartRefused(sentence, showBox);
            // The first line: the test's own log of the box may follow.
            QCOMPARE(output.text().section(u'\n', 0, 0), sentence);
        }
        QCOMPARE(shown, QStringList{sentence});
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
