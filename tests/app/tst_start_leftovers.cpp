#include "AppHome.h"

#include <QTest>

using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

const QString id = u"1A2B3C4D-0000-4000-8000-000000000042"_s;

bool write(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("{\"schemaVersion\":3}") > 0;
}

}  // namespace

// The built application: a start that takes the library's lock removes what the writes of a run
// that was killed left; a start that hands over to the running app leaves all, since that app may
// be writing them at that moment.
class StartLeftoversTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(qEnvironmentVariable("QUILLORY_APP_PATH")).isExecutable(),
                 "QUILLORY_APP_PATH names the built application (ctest sets it)");
    }

    void onlyTheStartHoldingTheLibrarySweeps() {
        AppHome home;
        const QDir library(home.library());
        const QString space = library.filePath(u"space-%1.json.QwErTy"_s.arg(id));
        const QString note = library.filePath(u"Notes/%1.md.AsDfGh"_s.arg(id));
        const QString users = library.filePath(u"notes.json.backup"_s);
        QVERIFY(write(space) && write(note) && write(users));

        auto app = home.start({});
        QVERIFY(app->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(space) && !QFile::exists(note), 60'000);
        QVERIFY(QFile::exists(users));

        // As if the running app were writing it now.
        QVERIFY(write(space));
        QTRY_VERIFY_WITH_TIMEOUT(home.isServing(), 60'000);
        auto second = home.start({});
        QVERIFY(second->waitForFinished(60'000));
        QVERIFY2(second->exitCode() == 0, qPrintable(QString::fromUtf8(second->readAll())));
        QVERIFY(QFile::exists(space));

        stop(*app);  // killed: the next start finds what it left
        auto next = home.start({});
        QVERIFY(next->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(space), 60'000);
        QVERIFY(QFile::exists(users));
        QCOMPARE(next->state(), QProcess::Running);
        stop(*next);
    }
};

QTEST_MAIN(StartLeftoversTest)
#include "tst_start_leftovers.moc"
