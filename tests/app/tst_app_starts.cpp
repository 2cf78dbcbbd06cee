#include "AppHome.h"

#include "storage/LibraryLock.h"

#include <QLockFile>
#include <QSysInfo>
#include <QTest>

using namespace quillory;
using namespace quillory::test;

namespace {

// A lock file as an app of another computer leaves it.
void markOpenElsewhere(const QString& folder, const QString& computer) {
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QString::fromUtf16(LibraryLock::fileName)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("4242\nQuillory\n" + computer.toUtf8() + "\n");
}

}  // namespace

// Starts of the built application that meet: the library's lock decides which one is the app,
// and every other start hands over to it; a lock from another computer is the user's to take.
class AppStartsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(qEnvironmentVariable("QUILLORY_APP_PATH")).isExecutable(),
                 "QUILLORY_APP_PATH names the built application (ctest sets it)");
    }

    // A double click on the launcher: two starts in the same instant. One is the app and serves
    // the session; the other hands over and ends; a third start later hands over too.
    void simultaneousStartsLeaveOneServingApp() {
        constexpr int pairs = 50;
        constexpr int atOnce = 5;
        for (int round = 0; round < pairs / atOnce; ++round) {
            struct Pair {
                std::unique_ptr<AppHome> home = std::make_unique<AppHome>();
                std::unique_ptr<QProcess> a, b;
            };
            std::vector<Pair> running(atOnce);
            for (Pair& pair : running) {
                pair.a = pair.home->start({});
                pair.b = pair.home->start({});
            }
            for (Pair& pair : running) {
                QVERIFY(pair.a->error() != QProcess::FailedToStart && pair.b->error() != QProcess::FailedToStart);
                // One of the two ends, having handed over; the other stays and serves.
                QTRY_VERIFY_WITH_TIMEOUT(pair.a->state() == QProcess::NotRunning || pair.b->state() == QProcess::NotRunning,
                                         30'000);
                QProcess& ended = pair.a->state() == QProcess::NotRunning ? *pair.a : *pair.b;
                QProcess& app = &ended == pair.a.get() ? *pair.b : *pair.a;
                const QString said = QString::fromUtf8(ended.readAll());
                QVERIFY2(ended.exitStatus() == QProcess::NormalExit && ended.exitCode() == 0, qPrintable(said));
                QCOMPARE(app.state(), QProcess::Running);
                QTRY_COMPARE_WITH_TIMEOUT(pair.home->lockHolder(), app.processId(), 30'000);
                QTRY_VERIFY_WITH_TIMEOUT(pair.home->isServing(), 30'000);
                auto third = pair.home->start({});
                QVERIFY(third->waitForFinished(30'000));
                QVERIFY2(third->exitCode() == 0, qPrintable(QString::fromUtf8(third->readAll())));
                QCOMPARE(app.state(), QProcess::Running);
                stop(app);
            }
        }
    }

    // A library marked open by another computer's app: the start says where the mark comes from
    // and what to do, and ends where nobody could answer its question.
    void lockOfAnotherComputerIsNamed() {
        AppHome home;
        markOpenElsewhere(home.library(), u"studio-mac.local"_s);
        auto start = home.start({});
        QVERIFY(start->waitForFinished(30'000));
        const QString said = QString::fromUtf8(start->readAll());
        QCOMPARE(start->exitCode(), 1);
        QVERIFY2(said.contains(u"on another computer, “studio-mac.local”"_s), qPrintable(said));
        QVERIFY2(!said.contains(u"Switch to that window"_s), qPrintable(said));
    }

    // Taking the mark over is the user's choice; an app of this computer that holds the lock is
    // never pushed aside.
    void takingOverIsForAnotherComputersMarkOnly() {
        QTemporaryDir folder;
        markOpenElsewhere(folder.path(), u"studio-mac.local"_s);
        auto refused = LibraryLock::take(folder.path());
        QVERIFY(!refused);
        QCOMPARE(refused.error().otherComputer, std::optional<QString>(u"studio-mac.local"_s));
        auto taken = LibraryLock::takeOver(folder.path());
        QVERIFY(taken && taken->isHeld());

        QTemporaryDir held;
        QLockFile running(QDir(held.path()).filePath(QString::fromUtf16(LibraryLock::fileName)));
        QVERIFY(running.tryLock(0));
        const auto again = LibraryLock::takeOver(held.path());
        QVERIFY(!again);
        QVERIFY(!again.error().otherComputer);
        QVERIFY(running.isLocked());
    }
};

QTEST_MAIN(AppStartsTest)
#include "tst_app_starts.moc"
