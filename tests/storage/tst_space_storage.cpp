/*
 * Exercises SpaceStorage against real files in temporary folders: loading, saving and rebuilding
 * the index, guarding space files on save, and moving spaces through the trash. A typical test
 * plants raw bytes with SpaceLibrary, calls the storage, then checks both the returned result and
 * what lies on disk. Tables in the _data slots feed the slot of the same name, which runs once per
 * row. Tests that use SpaceLibrary build a new one, so no files carry over between rows or tests,
 * but inside a test the steps build on the files left by earlier ones.
 */
#include "model/Uuid.h"
#include "storage/LibraryFolders.h"
#include "storage/SpaceStorage.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <limits>

using namespace quillory;

namespace {

// The ids differ in their last digit alone, so names made from them sort A, B, C; the rebuild
// tests rely on that order. They are written in upper case, which is also the spelling expected in
// file names and in the saved index.
const QString idA = QStringLiteral("1A2B3C4D-0000-4000-8000-00000000000A");
const QString idB = QStringLiteral("1A2B3C4D-0000-4000-8000-00000000000B");
const QString idC = QStringLiteral("1A2B3C4D-0000-4000-8000-00000000000C");

QString storageStr(QStringView view) { return view.toString(); }

// Builds the smallest space file the rebuild can take an id and a name from. The values go in
// without JSON escaping, so a name holding a quote or backslash would give broken JSON.
QByteArray identity(const QString& id, const QString& name) {
    return QStringLiteral(R"({"id":"%1","name":"%2","placements":[]})").arg(id, name).toUtf8();
}

// A library folder in a temporary directory with small helpers to look at its files.
struct SpaceLibrary {
    // Must stay above storage: members are initialised in declaration order, and storage takes its
    // path from dir.
    QTemporaryDir dir;
    SpaceStorage storage{dir.path()};

    QString path(const QString& name) const { return dir.filePath(name); }
    // Creates missing parent folders first, so a name such as "Trash/Spaces/x.json" works, and
    // replaces earlier content. QVERIFY returns from this helper only: after a failed open the
    // failure is recorded, but the calling test runs on.
    void write(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that is missing or cannot be opened reads as an empty array, so comparing with empty
    // bytes does not prove that a file exists; use exists() for that.
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFileInfo::exists(path(name)); }
    // Lists the top level only, so a folder counts as one name whatever it holds. Hidden entries
    // are included so that a stray hidden file also upsets the tests that count names.
    QStringList names() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

Space space(const QString& name) {
    Space result;
    result.name = name;
    return result;
}

}  // namespace

class SpaceStorageTest : public QObject {
    Q_OBJECT

private slots:
    void rootResolution();
    void freshLibraryHasNoIndex();
    void indexRoundTrip();
    void damagedIndexIsSetAsideAndRebuilt();
    void damagedIndexWithoutSpaceFiles();
    void unreadableIndexIsReportedNotSetAside();
    void rebuildEntries_data();
    void rebuildEntries();
    void rebuiltCopiesGetIDsOfTheirOwn();
    void saveSpaceGuard_data();
    void saveSpaceGuard();
    void legacyBackups();
    void unencodableSpaceWritesNothing();
    void fileNamesFromDisk_data();
    void fileNamesFromDisk();
    void trashMoves();
    void trashLookupsCreateNoFolders();
};

void SpaceStorageTest::rootResolution() {
    QTemporaryDir dir;
    const QString nested = dir.filePath(QStringLiteral("a/b/library"));
    // Neither "a" nor "b" exists yet, so asking for the root has to create the whole chain of
    // folders, not just the last one.
    const auto root = SpaceStorage{nested}.rootDirectory();
    QVERIFY(root);
    QCOMPARE(*root, nested);
    QVERIFY(QFileInfo(nested).isDir());

    // Without a folder the library is the application's own data folder, never a shared one.
    const auto standard = SpaceStorage{}.rootDirectory();
    QVERIFY(standard);
    QCOMPARE(*standard, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QVERIFY(*standard != QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));

    // A regular file cannot hold a folder, so creating "library" beneath it fails whatever rights
    // the user has. The file must be opened first, as it has no name on disk before that.
    QTemporaryFile blocker;
    QVERIFY(blocker.open());
    const auto refused = SpaceStorage{blocker.fileName() + QStringLiteral("/library")}.rootDirectory();
    QVERIFY(!refused);
    QCOMPARE(refused.error().kind, StorageError::Kind::file);
}

void SpaceStorageTest::freshLibraryHasNoIndex() {
    SpaceLibrary library;
    const auto index = library.storage.loadIndex();
    // Two layers are checked: the outer result says whether loading worked, the inner optional
    // whether there is an index. A library without one is a success holding nothing, and the load
    // leaves the folder empty.
    QVERIFY(index);
    QVERIFY(!*index);
    QVERIFY(library.names().isEmpty());
}

void SpaceStorageTest::indexRoundTrip() {
    SpaceLibrary library;
    const QUuid id = *uuid::parse(idA);
    // The last field of the entry stays unset, and the expected bytes below have no key for it:
    // unset values are left out, not written as null.
    SpaceIndex index{{SpaceEntry{id, QStringLiteral("Plans"), SpaceEntry::fileName(id), QStringLiteral("star"), std::nullopt}},
                     id};
    QVERIFY(library.storage.saveIndex(index));
    // Compares exact bytes, so key order, compact spacing and upper-case ids are all part of the
    // format. The single arg() call fills all three places marked %1.
    QCOMPARE(library.read(storageStr(SpaceStorage::indexFileName)),
             QStringLiteral(R"({"entries":[{"id":"%1","name":"Plans","file":"space-%1.json","icon":"star"}],"activeID":"%1"})")
                 .arg(idA)
                 .toUtf8());
    const auto loaded = library.storage.loadIndex();
    QVERIFY(loaded && *loaded);
    QCOMPARE(**loaded, index);
}

void SpaceStorageTest::damagedIndexIsSetAsideAndRebuilt() {
    SpaceLibrary library;
    // C is written before B so that the order of creation cannot pass for the expected order,
    // which is the legacy file, then B, then C.
    library.write(QStringLiteral("space-%1.json").arg(idC), identity(idC, QStringLiteral("Three")));
    library.write(QStringLiteral("space-%1.json").arg(idB), identity(idB, QStringLiteral("Two")));
    library.write(storageStr(SpaceStorage::legacySpaceFileName), identity(idA, QStringLiteral("Old")));
    // The name for a damaged copy is already taken, which forces the next one to the "-2" name
    // checked below.
    library.write(storageStr(SpaceStorage::damagedIndexFileName), "older damage");
    library.write(storageStr(SpaceStorage::indexFileName), "not json {");

    const auto loaded = library.storage.loadIndex();
    QVERIFY(loaded && *loaded);
    const SpaceIndex& index = **loaded;
    QCOMPARE(index.entries.size(), 3);
    QCOMPARE(index.entries[0].file, QStringLiteral("default-space.json"));
    QCOMPARE(index.entries[1].name, QStringLiteral("Two"));
    QCOMPARE(index.entries[2].name, QStringLiteral("Three"));
    // The damaged bytes hold no usable active id, so the first rebuilt entry, here the legacy
    // space, becomes the active one.
    QCOMPARE(index.activeID, index.entries[0].id);
    QCOMPARE(index.activeID, uuid::parse(idA));

    // Every damaged copy is kept, each under a name of its own.
    QCOMPARE(library.read(storageStr(SpaceStorage::damagedIndexFileName)), QByteArray("older damage"));
    QCOMPARE(library.read(QStringLiteral("spaces-index.damaged-2.json")), QByteArray("not json {"));
    // The rebuild must also be saved, not just returned, or the next load would find no index.
    QCOMPARE(SpaceIndex::decode(library.read(storageStr(SpaceStorage::indexFileName))).value(), index);
    // The rebuilt index is now read as it is.
    QCOMPARE(library.storage.loadIndex().value(), std::optional<SpaceIndex>(index));
}

void SpaceStorageTest::damagedIndexWithoutSpaceFiles() {
    SpaceLibrary library;
    // This is valid JSON, but "x" is no UUID, so the index counts as damaged all the same. With no
    // space files to list, the damaged copy is set aside and no empty index takes its place.
    library.write(storageStr(SpaceStorage::indexFileName), R"({"entries":[{"id":"x"}]})");
    const auto loaded = library.storage.loadIndex();
    QVERIFY(loaded);
    QVERIFY(!*loaded);
    QVERIFY(!library.exists(storageStr(SpaceStorage::indexFileName)));
    QCOMPARE(library.read(storageStr(SpaceStorage::damagedIndexFileName)), QByteArray(R"({"entries":[{"id":"x"}]})"));
}

void SpaceStorageTest::unreadableIndexIsReportedNotSetAside() {
    // A folder in the index's place cannot be read; permissions would do the same for a user
    // (tests may run as root, who reads everything).
    SpaceLibrary library;
    // With this file present a rebuild would have something to list, so the error below shows that
    // none was made. An index that cannot be read may still be good, unlike one that was read and
    // found damaged.
    library.write(QStringLiteral("space-%1.json").arg(idA), identity(idA, QStringLiteral("One")));
    QVERIFY(QDir().mkpath(library.path(storageStr(SpaceStorage::indexFileName))));
    const auto loaded = library.storage.loadIndex();
    QVERIFY(!loaded);
    QCOMPARE(loaded.error().kind, StorageError::Kind::file);
    QVERIFY(!library.exists(storageStr(SpaceStorage::damagedIndexFileName)));
    QVERIFY(QFileInfo(library.path(storageStr(SpaceStorage::indexFileName))).isDir());
}

void SpaceStorageTest::rebuiltCopiesGetIDsOfTheirOwn() {
    // Two copies of one space file: under a name with a free UUID, and under a name without one.
    SpaceLibrary library;
    // By file name the order is A, B, copy, as digits sort before letters. The first keeps the id
    // in its content. The second finds idA taken and uses idB from its own name. The third has no
    // UUID in its name and needs a derived id.
    library.write(QStringLiteral("space-%1.json").arg(idA), identity(idA, QStringLiteral("One")));
    library.write(QStringLiteral("space-%1.json").arg(idB), identity(idA, QStringLiteral("One")));
    library.write(QStringLiteral("space-copy.json"), identity(idA, QStringLiteral("One")));
    library.write(storageStr(SpaceStorage::indexFileName), "[]");

    // Receives the path of the set-aside index when the load finds damage.
    std::optional<QString> damaged;
    const auto loaded = library.storage.loadIndex(&damaged);
    QVERIFY(loaded && *loaded);
    QCOMPARE(damaged, std::optional<QString>(library.path(storageStr(SpaceStorage::damagedIndexFileName))));
    const QList<SpaceEntry>& entries = (*loaded)->entries;
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].id, uuid::parse(idA));
    QCOMPARE(entries[1].id, uuid::parse(idB));
    QVERIFY(entries[2].id != entries[0].id && entries[2].id != entries[1].id);
    // The same at every rebuild, so that a later one finds the spaces under their ids again.
    SpaceIndex again = **loaded;
    // Puts the clash back in a copy of the result. One entry is changed, and the whole index must
    // equal the loaded one, which a random id for the third entry would not give.
    again.entries[2].id = *uuid::parse(idA);
    QVERIFY(again.makeIDsDistinct().size() == 1);
    QCOMPARE(again, **loaded);

    // A good index reports no damage.
    damaged.reset();
    QVERIFY(library.storage.loadIndex(&damaged));
    QVERIFY(!damaged);
}

void SpaceStorageTest::rebuildEntries_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");  // a null array makes a folder of that name
    QTest::addColumn<QString>("name");        // the entry's name; empty when the file is left out
    QTest::addColumn<QString>("id");

    // Each row describes one file placed beside a damaged index, and the single entry that the
    // rebuild should make of it, if any.
    const QString spaceA = QStringLiteral("space-%1.json").arg(idA);
    QTest::newRow("named") << spaceA << identity(idA, QStringLiteral("Plans")) << "Plans" << idA;
    // A name that is absent or null gives the plain name "Space". A name of the wrong type,
    // further down, makes the file count as unreadable instead.
    QTest::newRow("id without name") << spaceA << QStringLiteral(R"({"id":"%1"})").arg(idA).toUtf8() << "Space" << idA;
    QTest::newRow("null name") << spaceA << QStringLiteral(R"({"id":"%1","name":null})").arg(idA).toUtf8() << "Space" << idA;
    // Version 9 is beyond what saveSpace agrees to replace, yet the rebuild still takes the id and
    // name from it, so newer spaces stay listed.
    QTest::newRow("newer format still named") << spaceA
                                              << QStringLiteral(R"({"schemaVersion":9,"id":"%1","name":"Later"})").arg(idA).toUtf8()
                                              << "Later" << idA;
    // There is no id in the content, so it comes from the file name. The space is listed under a
    // placeholder name and not dropped.
    QTest::newRow("empty object") << spaceA << QByteArray("{}") << "Unreadable Space" << idA;
    QTest::newRow("name of wrong type") << spaceA << QStringLiteral(R"({"id":"%1","name":5})").arg(idA).toUtf8()
                                        << "Unreadable Space" << idA;
    QTest::newRow("not json") << spaceA << QByteArray("garbage") << "Unreadable Space" << idA;
    // The UUID is recognised in either case, and the entry keeps the file name as spelled on disk,
    // not a normalised one.
    QTest::newRow("lower-case uuid in name") << "space-" + idA.toLower() + ".json" << QByteArray("{}") << "Unreadable Space"
                                             << idA;
    QTest::newRow("a folder") << spaceA << QByteArray() << "Unreadable Space" << idA;
    // Neither the name nor the content yields an id here, so there is nothing to list. In the next
    // row the content supplies one, and the same file name is accepted.
    QTest::newRow("non-uuid middle, unreadable") << "space-notes.json" << QByteArray("{}") << "" << "";
    QTest::newRow("non-uuid middle, readable") << "space-notes.json" << identity(idB, QStringLiteral("Kept")) << "Kept" << idB;
    QTest::newRow("legacy name") << "default-space.json" << identity(idB, QStringLiteral("Old")) << "Old" << idB;
    QTest::newRow("unreadable legacy name") << "default-space.json" << QByteArray("{}") << "" << "";
    // From here on the content is a readable identity, so it is the name or place of the file
    // alone that keeps it out of the rebuilt index.
    QTest::newRow("the index") << "spaces-index.json" << identity(idA, QStringLiteral("X")) << "" << "";
    QTest::newRow("damaged index") << "spaces-index.damaged.json" << identity(idA, QStringLiteral("X")) << "" << "";
    QTest::newRow("legacy backup") << "default-space.legacy-placement-backup.json" << identity(idA, QStringLiteral("X")) << ""
                                   << "";
    QTest::newRow("later legacy backup") << "legacy-placement-backup-" + spaceA << identity(idA, QStringLiteral("X")) << ""
                                         << "";
    // The prefix is matched with its case: "Space-" is not "space-".
    QTest::newRow("capitalised prefix") << "Space-" + idA + ".json" << identity(idA, QStringLiteral("X")) << "" << "";
    // Only the top folder is searched; otherwise a rebuild would bring trashed spaces back.
    QTest::newRow("inside a folder") << "Trash/Spaces/" + spaceA << identity(idA, QStringLiteral("X")) << "" << "";
}

void SpaceStorageTest::rebuildEntries() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, id);
    SpaceLibrary library;
    // Tests for null, not for empty: a null array stands for a folder, while an empty one would
    // still be written as a file of no bytes.
    if (content.isNull())
        QVERIFY(QDir().mkpath(library.path(file)));
    else
        library.write(file, content);
    // Damage the index so that it is rebuilt; in the row of the index itself its content does that.
    if (file != storageStr(SpaceStorage::indexFileName)) library.write(storageStr(SpaceStorage::indexFileName), "[]");

    const auto loaded = library.storage.loadIndex();
    QVERIFY(loaded);
    // The planted file was the only candidate, so leaving it out leaves no entries, and the load
    // then returns no index at all.
    if (name.isEmpty()) {
        QVERIFY(!*loaded);
        return;
    }
    QVERIFY(*loaded);
    QCOMPARE((*loaded)->entries.size(), 1);
    const SpaceEntry& entry = (*loaded)->entries.front();
    // Compares the whole entry, so the optional fields must be unset as well: the rebuild fills in
    // id, name and file only.
    QCOMPARE(entry, (SpaceEntry{*uuid::parse(id), name, file, std::nullopt, std::nullopt}));
}

void SpaceStorageTest::saveSpaceGuard_data() {
    QTest::addColumn<QByteArray>("existing");  // null: no file yet
    QTest::addColumn<int>("errorCode");        // 0: saved
    QTest::addColumn<bool>("backedUp");

    // The rows fall into three groups: replaced without a copy, replaced after a backup, and
    // refused with the old file kept.
    QTest::newRow("no file") << QByteArray() << 0 << false;
    QTest::newRow("version 3") << QByteArray(R"({"schemaVersion":3,"name":"x"})") << 0 << false;
    QTest::newRow("version 1") << QByteArray(R"({"schemaVersion":1})") << 0 << false;
    // Negative versions are replaced without a backup, unlike 0 further down, which is handled as
    // if there were no version.
    QTest::newRow("negative version") << QByteArray(R"({"schemaVersion":-2})") << 0 << false;
    QTest::newRow("version 4") << QByteArray(R"({"schemaVersion":4,"name":"future"})") << 513 << false;
    // 4.0 is the whole number 4 and is refused as a newer version; 3.5 below is no whole number
    // and fails as undecodable.
    QTest::newRow("version 4.0") << QByteArray(R"({"schemaVersion":4.0})") << 513 << false;
    QTest::newRow("version 12") << QByteArray(R"({"schemaVersion":12})") << 513 << false;
    // An absent, null or zero version marks a legacy file. It may be replaced, but its old bytes
    // are copied to the backup first.
    QTest::newRow("no version") << QByteArray(R"({"name":"legacy"})") << 0 << true;
    QTest::newRow("null version") << QByteArray(R"({"schemaVersion":null})") << 0 << true;
    QTest::newRow("version 0") << QByteArray(R"({"schemaVersion":0})") << 0 << true;
    // Content whose version cannot be made out is never overwritten, since it might hold something
    // worth keeping.
    QTest::newRow("fractional version") << QByteArray(R"({"schemaVersion":3.5})") << int(StorageError::decodingFailed) << false;
    QTest::newRow("version as text") << QByteArray(R"({"schemaVersion":"3"})") << int(StorageError::decodingFailed) << false;
    QTest::newRow("json array") << QByteArray(R"([{"schemaVersion":3}])") << int(StorageError::decodingFailed) << false;
    QTest::newRow("not json") << QByteArray("schemaVersion 3") << int(StorageError::decodingFailed) << false;
}

void SpaceStorageTest::saveSpaceGuard() {
    QFETCH(QByteArray, existing);
    QFETCH(int, errorCode);
    QFETCH(bool, backedUp);
    SpaceLibrary library;
    const Space saved = space(QStringLiteral("Saved"));
    const QString file = SpaceEntry::fileName(saved.id);
    if (!existing.isNull()) library.write(file, existing);

    const auto result = library.storage.saveSpace(saved, file);
    if (errorCode) {
        QVERIFY(!result);
        QCOMPARE(result.error().code, errorCode);
        // A refused save must leave the old bytes exactly as they were.
        QCOMPARE(library.read(file), existing);
    } else {
        QVERIFY(result);
        QCOMPARE(Space::decode(library.read(file)).value(), saved);
    }
    const QString backup = storageStr(SpaceStorage::legacyBackupFileName);
    QCOMPARE(library.exists(backup), backedUp);
    if (backedUp) QCOMPARE(library.read(backup), existing);
    // Counts the space file plus the backup, if one is due. One name more would be a leftover, for
    // instance a temporary file from saving.
    QCOMPARE(library.names().size(), backedUp ? 2 : 1);
}

void SpaceStorageTest::legacyBackups() {
    SpaceLibrary library;
    const Space first = space(QStringLiteral("First")), second = space(QStringLiteral("Second"));
    const QString firstFile = storageStr(SpaceStorage::legacySpaceFileName), secondFile = SpaceEntry::fileName(second.id);
    const QString backup = storageStr(SpaceStorage::legacyBackupFileName);
    // Neither file has a schema version, so both need a backup, and they compete for the one fixed
    // backup name. The order of the saves decides which gets it.
    library.write(firstFile, R"({"name":"first legacy"})");
    library.write(secondFile, R"({"name":"second legacy"})");

    QVERIFY(library.storage.saveSpace(first, firstFile));
    QCOMPARE(library.read(backup), QByteArray(R"({"name":"first legacy"})"));

    // The fixed copy stays the first file's; the later legacy file gets one of its own.
    QVERIFY(library.storage.saveSpace(second, secondFile));
    QCOMPARE(library.read(backup), QByteArray(R"({"name":"first legacy"})"));
    // The prefix is joined to the full file name, so each later legacy file has a backup name that
    // cannot clash with that of another space.
    const QString ownBackup = storageStr(SpaceStorage::legacyBackupPrefix) + secondFile;
    QCOMPARE(library.read(ownBackup), QByteArray(R"({"name":"second legacy"})"));

    // Copies are made once: a file that turns legacy again replaces without a new copy.
    library.write(secondFile, R"({"schemaVersion":0,"name":"again"})");
    QVERIFY(library.storage.saveSpace(second, secondFile));
    QCOMPARE(library.read(ownBackup), QByteArray(R"({"name":"second legacy"})"));
    QCOMPARE(library.read(backup), QByteArray(R"({"name":"first legacy"})"));
    // Shows that the save went through although no new copy was made: "again" is gone from the
    // file and from both backups.
    QCOMPARE(Space::decode(library.read(secondFile)).value(), second);
}

void SpaceStorageTest::unencodableSpaceWritesNothing() {
    SpaceLibrary library;
    Space broken = space(QStringLiteral("Broken"));
    // JSON has no way to write infinity, so this space cannot be encoded. The empty folder at the
    // end shows that encoding comes before any file is created; a failure halfway would otherwise
    // cost an existing file.
    broken.viewport = SpaceViewport{std::numeric_limits<double>::infinity(), 0, 1};
    const auto result = library.storage.saveSpace(broken, SpaceEntry::fileName(broken.id));
    QVERIFY(!result);
    QCOMPARE(result.error().kind, StorageError::Kind::encoding);
    QVERIFY(library.names().isEmpty());
}

void SpaceStorageTest::fileNamesFromDisk_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("accepted");
    // Accepted is a bare name ending in ".json"; it need not follow the "space-" pattern. Anything
    // that could lead out of the library folder or into a sub-folder is refused.
    QTest::newRow("new space") << SpaceEntry::fileName(*uuid::parse(idA)) << true;
    QTest::newRow("legacy") << "default-space.json" << true;
    QTest::newRow("other json name") << "My plans.json" << true;
    QTest::newRow("parent folder") << "../space.json" << false;
    QTest::newRow("sub-folder") << "Trash/Spaces/x.json" << false;
    QTest::newRow("absolute") << "/tmp/x.json" << false;
    // Refused on every platform, including those where a backslash is an ordinary character in a
    // name, so that a library means the same wherever it is opened.
    QTest::newRow("backslash") << "..\\x.json" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not json") << "notes.md" << false;
    // The character sits in the middle of the name. System calls that take C strings would stop
    // there and see just "a", although the full name ends in ".json".
    QTest::newRow("nul") << QStringLiteral("a%1.json").arg(QChar(u'\0')) << false;
}

void SpaceStorageTest::fileNamesFromDisk() {
    QFETCH(QString, file);
    QFETCH(bool, accepted);
    QTemporaryDir outer;
    // The root lies one level below the temporary folder, so a file that got out through "../"
    // would land in outer, where the last check finds it.
    const QString rootPath = outer.filePath(QStringLiteral("root"));
    SpaceStorage storage{rootPath};
    const QUuid id = *uuid::parse(idB);

    // The name check, the path lookup and the save must agree on every row, so that no way in is
    // laxer than the others.
    QCOMPARE(SpaceStorage::isSpaceFileName(file), accepted);
    const auto path = storage.spaceFilePath(file);
    QCOMPARE(bool(path), accepted);
    const auto saved = storage.saveSpace(space(QStringLiteral("S")), file);
    QCOMPARE(bool(saved), accepted);
    if (accepted) {
        QCOMPARE(QFileInfo(*path).path(), rootPath);
        // The trashed copy is named after the id, not after the file, so the name must be given
        // again to restore it. In the first row the file carries idA while the id is idB, and the
        // round trip still works.
        QVERIFY(storage.moveSpaceToTrash(file, id));
        QVERIFY(storage.restoreSpaceFromTrash(id, file));
        QVERIFY(QFileInfo::exists(*path));
        return;
    }
    QCOMPARE(path.error().code, int(StorageError::invalidFileName));
    QCOMPARE(saved.error().code, int(StorageError::invalidFileName));
    // A name refused before anything moves: the trashed copy stays where it is.
    QDir().mkpath(rootPath + QStringLiteral("/Trash/Spaces"));
    QFile trashed(rootPath + QStringLiteral("/Trash/Spaces/%1.json").arg(idB));
    QVERIFY(trashed.open(QIODevice::WriteOnly));
    trashed.close();
    // There is a trashed file to restore, so the error can only come from the name, which must be
    // checked before the trash is touched.
    QCOMPARE(storage.restoreSpaceFromTrash(id, file).error().code, int(StorageError::invalidFileName));
    QCOMPARE(storage.moveSpaceToTrash(file, id).error().code, int(StorageError::invalidFileName));
    QVERIFY(trashed.exists());
    QCOMPARE(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("root")});
}

void SpaceStorageTest::trashMoves() {
    SpaceLibrary library;
    const QUuid id = *uuid::parse(idA);
    const QString file = SpaceEntry::fileName(id);
    const QString trashed = QStringLiteral("Trash/Spaces/%1.json").arg(idA);
    QVERIFY(!QStringView(trashed).contains(idA.toLower()));

    // These contents are not JSON: moving to and from the trash carries the bytes over without
    // decoding them.
    library.write(file, "first");
    QVERIFY(library.storage.moveSpaceToTrash(file, id));
    QVERIFY(!library.exists(file));
    QCOMPARE(library.read(trashed), QByteArray("first"));
    QVERIFY(library.storage.isSpaceInTrash(id));

    // Deleted again under the same id: only the latest file is kept.
    library.write(file, "second");
    QVERIFY(library.storage.moveSpaceToTrash(file, id));
    QCOMPARE(library.read(trashed), QByteArray("second"));

    // A missing live file fails without costing the trashed copy.
    const auto missing = library.storage.moveSpaceToTrash(file, id);
    QVERIFY(!missing);
    QCOMPARE(missing.error().code, int(FileError::noSuchFile));
    QCOMPARE(library.read(trashed), QByteArray("second"));

    // Restoring onto a live file refuses and keeps both.
    library.write(file, "live");
    // Restoring never overwrites. The caller has to free the name first, as is done below by
    // removing the live file.
    const auto clash = library.storage.restoreSpaceFromTrash(id, file);
    QVERIFY(!clash);
    QVERIFY(clash.error().isFile(FileError::writeFileExists));
    QCOMPARE(library.read(file), QByteArray("live"));
    QCOMPARE(library.read(trashed), QByteArray("second"));

    QVERIFY(QFile::remove(library.path(file)));
    QVERIFY(library.storage.restoreSpaceFromTrash(id, file));
    QCOMPARE(library.read(file), QByteArray("second"));
    QVERIFY(!library.storage.isSpaceInTrash(id));
    // The restore moved the copy out of the trash, so a second one has nothing to work on and
    // fails.
    QVERIFY(!library.storage.restoreSpaceFromTrash(id, file));

    // Puts the space in the trash once more, as the restore emptied it and the purge needs
    // something to remove.
    library.write(file, "third");
    QVERIFY(library.storage.moveSpaceToTrash(file, id));
    library.storage.purgeTrashedSpace(id);
    QVERIFY(!library.exists(trashed));
    QVERIFY(!library.storage.isSpaceInTrash(id));
    library.storage.purgeTrashedSpace(id);  // nothing left to remove: no failure shows
}

void SpaceStorageTest::trashLookupsCreateNoFolders() {
    SpaceLibrary library;
    const QUuid id = *uuid::parse(idA);
    // Asking about the trash and purging from it must both cope with a missing trash folder, and
    // neither may create it as a side effect.
    QVERIFY(!library.storage.isSpaceInTrash(id));
    library.storage.purgeTrashedSpace(id);
    QVERIFY(!library.exists(storageStr(LibraryFolders::trash)));
    QVERIFY(library.names().isEmpty());
}

// The moc include after this line has to stay, because the Q_OBJECT class is declared in a source
// file and its generated code must see that declaration.
QUILLORY_TEST_CORE_MAIN(SpaceStorageTest)
#include "tst_space_storage.moc"
