#include "AppHome.h"
#include "UsersEnvironment.h"

#include "app/InstanceChannel.h"
#include "app/Launch.h"
#include "app/QuilloryApp.h"
#include "model/Url.h"
#include "storage/LibraryLock.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>

using namespace quillory;
using namespace quillory::test;

namespace {

const QString signInLink = u"quillory://auth/callback?code=abc"_s;

// The built application started again as from the desktop, in this test's own environment: a
// second start on the library of the app that this test runs.
std::unique_ptr<QProcess> startAgain(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(qEnvironmentVariable("QUILLORY_APP_PATH"), arguments);
    return process;
}

QString said(QProcess& process) { return QString::fromUtf8(process.readAll()); }

bool endedWith(QProcess& process, int code) {
    return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == code;
}

// What a second start may ask of the running app.
void requestRows() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("link") << QStringList{signInLink};
    QTest::newRow("quick sticky") << QStringList{u"--quick-sticky"_s};
}

// The app of this process, started as main() starts it, its library loaded.
std::unique_ptr<RunningQuillory> launched() {
    auto running = launchQuillory();
    if (!running) return nullptr;
    ContentView& view = (*running)->app().mainWindow().contentView();
    if (!QTest::qWaitFor([&] { return view.didAttemptInitialLoad() && !view.isLoadingLibrary(); }, 60'000))
        return nullptr;
    return std::move(*running);
}

QString libraryLock() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QString::fromUtf16(LibraryLock::fileName));
}

qint64 lockHolder(const QString& lock) {
    QFile file(lock);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
}

// Counts how often a file is opened: a start that meets the library's lock reads it to learn
// who holds it.
class OpenCount {
public:
    explicit OpenCount(const QString& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenCount() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool isValid() const { return fd_ >= 0; }
    int count() {
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0)
            for (const char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->mask & IN_OPEN) ++count_;
                at += sizeof(inotify_event) + event->len;
            }
        return count_;
    }

private:
    int fd_;
    int count_ = 0;
};

}  // namespace

// A second start of the built application counts its request as handed over only when the
// running app answers that it took it: a hung app is named and the start fails, and a start
// that meets an app on its way out waits for the library and serves its own request.
class StartHandOverTest : public QObject {
    Q_OBJECT
public:
    static void initMain() { prepareUsersEnvironment(); }

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(qEnvironmentVariable("QUILLORY_APP_PATH")).isExecutable(),
                 "QUILLORY_APP_PATH names the built application (ctest sets it)");
    }

    void runningAppTakesTheLink() {
        auto running = launched();
        QVERIFY(running);
        QList<QUrl> links;
        running->app().delegate().accountSession().openSignInLink = [&](const Url& url) { links.append(url.qurl()); };
        auto second = startAgain({signInLink});
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 60'000);
        QVERIFY2(endedWith(*second, 0), qPrintable(said(*second)));
        QCOMPARE(links, QList<QUrl>{QUrl(signInLink)});
    }

    // An app that does not turn its event loop (this test's, while it blocks on the start) never
    // answers: the start says so and fails, and the app, running again, does not carry out late
    // what that start gave up on.
    void busyAppIsNamedAndForgetsWhatWasGivenUp() {
        auto running = launched();
        QVERIFY(running);
        QList<QUrl> links;
        running->app().delegate().accountSession().openSignInLink = [&](const Url& url) { links.append(url.qurl()); };
        auto second = startAgain({signInLink});
        QVERIFY(second->waitForFinished(120'000));
        const QString text = said(*second);
        QVERIFY2(endedWith(*second, 1), qPrintable(text));
        QVERIFY2(text.contains(InstanceChannel::notRespondingSentence), qPrintable(text));

        const QString later = signInLink + u"-later"_s;
        auto third = startAgain({later});
        QTRY_VERIFY_WITH_TIMEOUT(third->state() == QProcess::NotRunning, 60'000);
        QVERIFY2(endedWith(*third, 0), qPrintable(said(*third)));
        QCOMPARE(links, QList<QUrl>{QUrl(later)});
    }

    void stoppedAppIsNamed_data() { requestRows(); }

    // The running app is another process, stopped by a signal.
    void stoppedAppIsNamed() {
        QFETCH(QStringList, arguments);
        AppHome home;
        auto app = home.start({});
        QVERIFY(app->waitForStarted());
        const auto pid = pid_t(app->processId());
        const auto cleanUp = qScopeGuard([&] {
            ::kill(pid, SIGCONT);
            stop(*app);
        });
        QTRY_VERIFY_WITH_TIMEOUT(home.isServing(), 30'000);
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        auto second = home.start(arguments);
        const bool ended = second->waitForFinished(120'000);
        const QString text = said(*second);
        stop(*second);
        QVERIFY2(ended, "the start waits for ever");
        QVERIFY2(endedWith(*second, 1), qPrintable(text));
        QVERIFY2(text.contains(InstanceChannel::notRespondingSentence), qPrintable(text));
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QCOMPARE(app->state(), QProcess::Running);
    }

    // As an older build still running after an update does: it reads the request and answers
    // nothing. It may have taken it, so the start sends it only once, and ends when the library
    // stays held.
    void silentAppIsSentTheRequestOnce() {
        auto running = launched();
        QVERIFY(running);
        const auto path = InstanceChannel::defaultSocketPath();
        QVERIFY(path);
        QLocalServer::removeServer(*path);
        QLocalServer silent;
        QVERIFY(silent.listen(*path));
        QByteArrayList requests;
        connect(&silent, &QLocalServer::newConnection, &silent, [&] {
            while (QLocalSocket* socket = silent.nextPendingConnection())
                connect(socket, &QLocalSocket::readyRead, socket, [&requests, socket] {
                    if (!socket->canReadLine()) return;
                    requests.append(socket->readLine().trimmed());
                    socket->disconnectFromServer();
                });
        });
        auto second = startAgain({signInLink});
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 60'000);
        const QString text = said(*second);
        QVERIFY2(endedWith(*second, 1), qPrintable(text));
        QVERIFY2(text.contains(u"Quillory is already open on the library"_s), qPrintable(text));
        QCOMPARE(requests, QByteArrayList{"open " + signInLink.toUtf8()});
    }

    void quittingAppLeavesTheStartItsOwnRequest_data() { requestRows(); }

    // Last: it ends this process's event loop as quitting does. The app that quit holds the
    // library until it has gone; a start meanwhile finds nobody listening, comes back for the
    // lock until it is free and becomes the app, which later starts hand over to.
    void quittingAppLeavesTheStartItsOwnRequest() {
        QFETCH(QStringList, arguments);
        auto running = launched();
        QVERIFY(running);
        const auto socket = InstanceChannel::defaultSocketPath();
        QVERIFY(socket && QFile::exists(*socket));
        QTimer::singleShot(0, &running->app(), [&] { QVERIFY(running->app().requestQuit()); });
        // A quit that never comes ends the loop with a code of its own.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(60'000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY2(!QFile::exists(*socket), "the app still listens once its event loop has ended");

        const QString lock = libraryLock();
        QCOMPARE(lockHolder(lock), QCoreApplication::applicationPid());
        OpenCount reads(lock);
        QVERIFY(reads.isValid());
        auto second = startAgain(arguments);
        const auto cleanUp = qScopeGuard([&] { stop(*second); });
        // Back for the lock more than once (each try reads it twice), or ended.
        QTRY_VERIFY_WITH_TIMEOUT(reads.count() >= 6 || second->state() == QProcess::NotRunning, 60'000);
        QVERIFY2(second->state() == QProcess::Running, qPrintable(said(*second)));

        running.reset();
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(lock), second->processId(), 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(*socket), 60'000);
        auto third = startAgain({});
        QTRY_VERIFY_WITH_TIMEOUT(third->state() == QProcess::NotRunning, 60'000);
        QVERIFY2(endedWith(*third, 0), qPrintable(said(*third)));
        QCOMPARE(second->state(), QProcess::Running);
    }
};

QTEST_MAIN(StartHandOverTest)
#include "tst_start_hand_over.moc"
