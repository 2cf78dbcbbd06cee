/*
 * Puts one file, folder or link into an empty library, takes the library's lock, runs the sweep
 * and checks whether the entry is still there. The table holds the naming rules: the first block
 * lists names that must go, the second names that differ from them in one respect and must stay.
 * Each row gets fresh temporary folders, so rows cannot affect one another. The entry has to exist
 * before the lock is taken and the sweep runs, as it would after an interrupted run.
 */
#include "storage/LibraryLeftovers.h"
#include "storage/LibraryLock.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

// Upper case matters here: the same id in lower case is one of the look-alikes that stay. For the
// hash below it is the other way round.
const QString id = u"1A2B3C4D-0000-4000-8000-000000000042"_s;
const QString hash = u"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"_s;

enum class Kind { file, folder, link };

}  // namespace

// Lets Kind be the type of a table column. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

// A start that holds the library's lock removes what writes of an earlier run left when they were
// cut short, and nothing else.
class LibraryLeftoversTest : public QObject {
    Q_OBJECT
private slots:
    void startRemovesOnlyTheLibrarysOwnTemporaries_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("removed");
        // The kind is added to the tag because the same path occurs both as a file and as a
        // folder, and the two rows need different names.
        const auto row = [](const QString& path, bool removed, Kind kind = Kind::file) {
            const QString tag = kind == Kind::folder ? path + u" (a folder)"_s : kind == Kind::link ? path + u" (a link)"_s : path;
            QTest::newRow(qPrintable(tag)) << path << kind << removed;
        };
        // The save file's own temporaries, beside every file the library writes whole.
        row(u"spaces-index.json.AbCdEf"_s, true);
        row(u"space-%1.json.QwErTy"_s.arg(id), true);
        row(u"default-space.json.ZxCvBn"_s, true);
        row(u"pending-quick-stickies.json.PoIuYt"_s, true);
        row(u"Notes/%1.md.AsDfGh"_s.arg(id), true);
        row(u"Trash/Records/%1.json.LkJhGf"_s.arg(id), true);
        for (const QString& name : {u"metadata.json"_s, u"thumbnail.png"_s, u"text.txt"_s, u"marks.json"_s, u"reading.json"_s})
            row(u"Files/%1/%2.MnBvCx"_s.arg(id, name), true);
        row(u"Trash/Files/%1/metadata.json.PlOkIj"_s.arg(id), true);
        row(u"LinkPreviews/%1.json.WsXeDc"_s.arg(hash), true);
        // Ours for a file that was a symbolic link, and its own save file's temporary.
        row(u".space-%1.json.%2.tmp"_s.arg(id, id.toLower()), true);
        row(u".space-%1.json.%2.tmp.RfVtGb"_s.arg(id, id.toLower()), true);

        // The user's files, set-asides and look-alikes stay.
        row(u"notes.json.backup"_s, false);
        row(u"space-%1.json"_s.arg(id), false);
        // The ending must be exactly six letters: five, seven, or six characters with a digit
        // among them do not match.
        row(u"space-%1.json.AbCdE"_s.arg(id), false);
        row(u"space-%1.json.AbCdEfG"_s.arg(id), false);
        row(u"space-%1.json.AbC1Ef"_s.arg(id), false);
        row(u"space-%1.json.AbCdEf"_s.arg(id.toLower()), false);
        row(u"space-Holiday.json.AbCdEf"_s, false);
        row(u"spaces-index.damaged.json"_s, false);
        row(u"pending-quick-stickies.damaged.json"_s, false);
        row(u"default-space.legacy-placement-backup.json"_s, false);
        row(u".space-%1.json.not-an-id.tmp"_s.arg(id), false);
        row(u"space-%1.json.QwErTy"_s.arg(id), false, Kind::folder);
        row(u"space-%1.json.SyMlNk"_s.arg(id), false, Kind::link);
        row(u"Notes/%1.md"_s.arg(id), false);
        row(u"Notes/%1.txt.AsDfGh"_s.arg(id), false);
        row(u"Notes/Holiday.md.AsDfGh"_s, false);
        // Just the five names listed above are swept inside an asset's folder; the original is not
        // one of them, whatever its ending.
        row(u"Files/%1/original.pdf.MnBvCx"_s.arg(id), false);
        row(u"Files/%1/marks.unreadable.json"_s.arg(id), false);
        row(u"Files/Holiday/metadata.json.MnBvCx"_s, false);
        row(u"Files/.import-%1/metadata.json.MnBvCx"_s.arg(id), false);  // the import's sweep has it
        row(u"Trash/Spaces/%1.json.LkJhGf"_s.arg(id), false);
        row(u"Elsewhere/space-%1.json.QwErTy"_s.arg(id), false);
        row(u"LinkPreviews/%1.json.WsXeDc"_s.arg(hash.toUpper()), false);
    }

    void startRemovesOnlyTheLibrarysOwnTemporaries() {
        QFETCH(QString, path);
        QFETCH(Kind, kind);
        QFETCH(bool, removed);
        QTemporaryDir library;
        QTemporaryDir outside;
        const QString file = library.filePath(path);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        // The link's target lies outside the library, so the last check can show that the sweep
        // did not follow the link.
        const QString target = outside.filePath(u"elsewhere.json"_s);
        const auto write = [](const QString& at) {
            QFile out(at);
            return out.open(QIODevice::WriteOnly) && out.write("{\"schemaVersion\":3}") > 0;
        };
        switch (kind) {
        case Kind::file: QVERIFY(write(file)); break;
        case Kind::folder: QVERIFY(QDir().mkpath(file)); break;
        case Kind::link: QVERIFY(write(target) && QFile::link(target, file)); break;
        }

        const auto lock = LibraryLock::take(library.path());
        QVERIFY(lock && lock->isHeld());
        LibraryLeftovers::sweep(*lock);
        // exists() follows a link and reports false when the target is gone, so isSymLink() is
        // needed to notice a link that is still there.
        QCOMPARE(QFileInfo(file).exists() || QFileInfo(file).isSymLink(), !removed);
        if (kind == Kind::link) QVERIFY(QFile::exists(target));
    }
};

QUILLORY_TEST_MAIN(LibraryLeftoversTest)
#include "tst_library_leftovers.moc"
