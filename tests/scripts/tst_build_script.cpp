#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The build script as a clone runs it: the build number it hands the build is the checkout's
// commit count, and nothing where the tree is no checkout of its own or git is missing. CMake
// is a stand-in that writes down what it was given.
class BuildScriptTest : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;

    // A short write counts as a failure too. The file is closed before the execute bit is added,
    // since Linux refuses to run a file that is still open for writing.
    static bool writeExecutable(const QString& path, const QByteArray& text) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return false;
        file.close();
        return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    // A folder of the tools the script calls, each a link to the system's own, and a cmake
    // that records its arguments one a line in `record`.
    static bool makeTools(const QString& bin, const QString& record, bool withGit) {
        if (!QDir().mkpath(bin)) return false;
        QStringList tools{QStringLiteral("dirname"), QStringLiteral("nproc")};
        if (withGit) tools << QStringLiteral("git");
        for (const QString& tool : tools) {
            const QString found = QStandardPaths::findExecutable(tool);
            // Linking fails when the name is already taken, so `bin` has to be a fresh folder.
            if (found.isEmpty() || !QFile::link(found, QDir(bin).filePath(tool))) return false;
        }
        // The redirect appends, so a second cmake call adds to the record instead of replacing the
        // first, and the bare echo ends each call with an empty line. The path sits between single
        // quotes in the shell text and so must not hold one itself.
        return writeExecutable(QDir(bin).filePath(QStringLiteral("cmake")),
                               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + record.toUtf8() +
                                   "'\necho >> '" + record.toUtf8() + "'\n");
    }
    static bool git(const QString& folder, const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps the machine's git settings out: the system file is skipped and ~/.gitconfig is
        // looked up in `folder`. A commit needs an identity, so one is passed with -c below.
        environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        environment.insert(QStringLiteral("HOME"), folder);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral("git"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Quillory"), QStringLiteral("-c"),
                                  QStringLiteral("user.email=build@quillory.invalid")} +
                          arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(scratch.isValid());
        QVERIFY(QFile::exists(script()));
        // A skip here skips every test of the class. Even the row without git needs it installed,
        // because the real git makes that row's checkout.
        if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty()) QSKIP("git is not installed here");
    }

    // An empty number still expects the argument, as -DQUILLORY_BUILD_NUMBER= with nothing after
    // the sign.
    void buildNumberIsTheCommitCount_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("withGit");
        QTest::addColumn<QString>("number");
        QTest::newRow("a checkout of three commits") << QStringLiteral("checkout") << true << QStringLiteral("3");
        QTest::newRow("a tree that is no checkout") << QStringLiteral("plain") << true << QString();
        // The outer checkout has one commit, so a script that took the count from a parent folder
        // would pass 1 here.
        QTest::newRow("a tree inside another checkout") << QStringLiteral("nested") << true << QString();
        QTest::newRow("a checkout, git missing") << QStringLiteral("checkout") << false << QString();
    }

    void buildNumberIsTheCommitCount() {
        QFETCH(QString, layout);
        QFETCH(bool, withGit);
        QFETCH(QString, number);
        const QString root = scratch.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QString tree = root;
        if (layout == u"nested") {
            QVERIFY(QDir().mkpath(root));
            QVERIFY(git(root, {QStringLiteral("init"), QStringLiteral("-q")}));
            QVERIFY(git(root, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                               QStringLiteral("-m"), QStringLiteral("outer")}));
            tree = QDir(root).filePath(QStringLiteral("unpacked"));
        }
        // Also creates the tree itself for the layouts that have none yet; copying a file makes no
        // folders, and git below needs the tree as its working folder.
        QVERIFY(QDir().mkpath(QDir(tree).filePath(QStringLiteral("scripts"))));
        QVERIFY(QFile::copy(script(), QDir(tree).filePath(QStringLiteral("scripts/build.sh"))));
        if (layout == u"checkout") {
            QVERIFY(git(tree, {QStringLiteral("init"), QStringLiteral("-q")}));
            for (int commit = 1; commit <= 3; ++commit)
                QVERIFY(git(tree, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                                   QStringLiteral("-m"), QString::number(commit)}));
        }
        const QString record = QDir(root).filePath(QStringLiteral("cmake-arguments"));
        const QString bin = QDir(root).filePath(QStringLiteral("tools"));
        QVERIFY(makeTools(bin, record, withGit));

        QProcess build;
        QProcessEnvironment environment;
        // The environment starts empty, so the script is given these three variables and nothing
        // of the caller's. With no git link in `bin`, git is not found through PATH although the
        // machine has it.
        environment.insert(QStringLiteral("PATH"), bin);
        environment.insert(QStringLiteral("HOME"), root);
        environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        build.setProcessEnvironment(environment);
        build.setProcessChannelMode(QProcess::MergedChannels);
        build.start(QStringLiteral("/bin/bash"), {QDir(tree).filePath(QStringLiteral("scripts/build.sh")),
                                                  QStringLiteral("-DQUILLORY_TESTS=OFF")});
        QVERIFY(build.waitForFinished(60000));
        QVERIFY2(build.exitCode() == 0, build.readAll().constData());

        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        // The first call configures: its arguments carry the number, before the caller's own.
        const QStringList configure = QString::fromUtf8(recorded.readAll()).split(u'\n');
        // Compares whole entries: an expected 3 does not match 30, and an expected empty number
        // does not match 3.
        const qsizetype given = configure.indexOf(QStringLiteral("-DQUILLORY_BUILD_NUMBER=") + number);
        QVERIFY2(given >= 0, qPrintable(configure.join(u' ')));
        // Fails as well when the caller's argument was dropped, since indexOf then gives -1, below
        // any valid `given`.
        QVERIFY(given < configure.indexOf(QStringLiteral("-DQUILLORY_TESTS=OFF")));
    }

private:
    static QString script() { return qEnvironmentVariable("QUILLORY_SOURCE_DIR") + QStringLiteral("/scripts/build.sh"); }
};

QUILLORY_TEST_CORE_MAIN(BuildScriptTest)
#include "tst_build_script.moc"
