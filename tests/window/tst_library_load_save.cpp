// The library load that shows the active space before the rest of the notes, and the saves that
// look at their own files only: what those faster paths must still hold.
#include "model/Files.h"
#include "model/JsonWriter.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "platform/AppSettings.h"
#include "storage/SpaceStorage.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/WindowLibrary.h"
#include "WindowLibraryFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

using namespace quillory;

namespace {

SpacePlacement placed(const QUuid& noteID, std::optional<QUuid> parent = std::nullopt) {
    SpacePlacement placement;
    placement.content.value = PlacedNote{noteID, NoteCardStyle::document};
    placement.width = 240;
    placement.height = 180;
    placement.parentID = parent;
    return placement;
}

// Every file under `root` (settings aside) with its bytes.
QMap<QString, QByteArray> snapshot(const QString& root) {
    QMap<QString, QByteArray> result;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The settings, with the lock and temporary file of a write under way off the window thread.
        if (QFileInfo(path).fileName().startsWith(u"settings.ini")) continue;
        result.insert(QDir(root).relativeFilePath(path), files::read(path).value_or(QByteArray()));
    }
    return result;
}

}  // namespace

class LibraryLoadSaveTest : public QObject, private test::WindowLibraryFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void activeSpaceShowsFirstAndNothingIsLost();
    void activeSpaceShowsBeforeTheNotesAreListed();
    void libraryWithoutSpaceListWaitsForEveryNote();
    void failedLoadSavesNothing_data();
    void failedLoadSavesNothing();
    void noteSaveTouchesOnlyItsFile();
    void spaceSaveRefusesAFileChangedOnDisk_data();
    void spaceSaveRefusesAFileChangedOnDisk();
    void escapedTextMatchesTheUtf8Form_data();
    void escapedTextMatchesTheUtf8Form();

private:
    // `count` notes, of which the active space "Work" names the first `named` (one of them
    // inside a folder); "Home" names the rest.
    QList<Note> writeLibrary(int count, int named, Space& work);
};

void LibraryLoadSaveTest::init() {
    setUpLibrary();
    view_->setHasCompletedOnboarding(true);
}

void LibraryLoadSaveTest::cleanup() { tearDownLibrary(); }

QList<Note> LibraryLoadSaveTest::writeLibrary(int count, int named, Space& work) {
    const NoteStorage notes{root()};
    QList<Note> written;
    for (int i = 0; i < count; ++i) {
        const Note note{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Note %1\n\nText of note %1.\n").arg(i))};
        if (!notes.save(note)) return {};
        written.append(note);
    }
    SpacePlacement folder;
    Folder content;
    content.name = QStringLiteral("Inside");
    folder.content.value = content;
    work = Space{uuid::random(), std::nullopt, QStringLiteral("Work"), {folder}};
    Space home{uuid::random(), std::nullopt, QStringLiteral("Home"), {}};
    for (int i = 0; i < named; ++i)
        work.placements.append(placed(written[i].id, i == 0 ? std::optional<QUuid>(folder.id) : std::nullopt));
    for (int i = named; i < count; ++i) home.placements.append(placed(written[i].id));
    SpaceIndex index;
    for (const Space& space : {work, home}) {
        const SpaceEntry entry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt};
        if (!view_->spaceStorage().saveSpace(space, entry.file)) return {};
        index.entries.append(entry);
    }
    index.activeID = work.id;
    if (!view_->spaceStorage().saveIndex(index)) return {};
    return written;
}

// MARK: Loading

void LibraryLoadSaveTest::activeSpaceShowsFirstAndNothingIsLost() {
    Space work;
    const QList<Note> written = writeLibrary(400, 6, work);
    QCOMPARE(written.size(), 400);

    // What the window holds each time the space changes while the load runs.
    struct Shown {
        QUuid space;
        QList<Note> notes;
        bool ready;
    };
    QList<Shown> shown;
    connect(view_.get(), &ContentView::spaceChanged, this,
            [&] { shown.append({view_->space().id, view_->notes(), view_->isStorageReady()}); });
    load();

    QVERIFY(view_->isStorageReady());
    QVERIFY(!view_->loadFailed());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].space, work.id);
    // Shown before the library was ready, with every note its cards name (the one in the folder
    // too) and without the other space's notes.
    QVERIFY(!shown[0].ready);
    QCOMPARE(shown[0].notes.size(), 6);
    for (int i = 0; i < 6; ++i)
        QVERIFY(std::ranges::find(shown[0].notes, written[i].id, &Note::id) != shown[0].notes.end());
    // The rest arrived: the whole list, in the order and with the content a plain read gives.
    const auto whole = NoteStorage{root()}.loadAll();
    QVERIFY(whole.has_value());
    QCOMPARE(view_->notes().size(), 400);
    QVERIFY(view_->notes() == whole->notes);
    QCOMPARE(view_->space(), work);
    QCOMPARE(view_->savedSpace(), std::optional<Space>(work));
    QCOMPARE(view_->note(), whole->notes.first());
}

void LibraryLoadSaveTest::activeSpaceShowsBeforeTheNotesAreListed() {
    // A library's Notes folder holds tens of thousands of files: the active space's notes are
    // read under their own names, and the folder is listed for the rest once the space shows.
    Space work;
    const QList<Note> written = writeLibrary(60, 5, work);
    QCOMPARE(written.size(), 60);
    // Each opening of a folder right inside the library, as the kernel reports it.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(root()).constData(), IN_OPEN | IN_ONLYDIR) >= 0);
    QStringList opened;
    const auto drain = [&] {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t size; (size = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_ISDIR) && event->len > 0) opened.append(QFile::decodeName(event->name));
                at += sizeof(inotify_event) + event->len;
            }
        }
    };
    bool listedBeforeShown = true;
    int notesShown = 0;
    connect(view_.get(), &ContentView::spaceChanged, this, [&] {
        drain();
        listedBeforeShown = opened.contains(QStringLiteral("Notes"));
        notesShown = int(view_->notes().size());
    });
    load();
    drain();
    ::close(watch);
    QVERIFY(view_->isStorageReady());
    QCOMPARE(notesShown, 5);
    QVERIFY(!listedBeforeShown);
    QVERIFY(opened.contains(QStringLiteral("Notes")));
    QCOMPARE(view_->notes().size(), 60);
}

void LibraryLoadSaveTest::libraryWithoutSpaceListWaitsForEveryNote() {
    // A library from before the space list: its one space is made of every readable note.
    const NoteStorage notes{root()};
    QList<QUuid> ids;
    for (int i = 0; i < 150; ++i) {
        const Note note{uuid::random(), NoteMarkdown::parse(QStringLiteral("Note %1").arg(i))};
        QVERIFY(notes.save(note).has_value());
        ids.append(note.id);
    }
    write(QStringLiteral("Notes/") + uuid::text(uuid::random()) + QStringLiteral(".md"), QByteArray("\xff\xfe bad"));
    int spaceChanges = 0;
    connect(view_.get(), &ContentView::spaceChanged, this, [&] {
        ++spaceChanges;
        QCOMPARE(view_->notes().size(), 150);
    });
    load();
    QVERIFY(view_->isStorageReady());
    QCOMPARE(spaceChanges, 1);
    QCOMPARE(view_->space().placements.size(), 150);
    for (const SpacePlacement& placement : view_->space().placements)
        QVERIFY(ids.contains(placement.content.as<PlacedNote>()->id));
    QVERIFY(view_->libraryWarning().has_value());
    QVERIFY(view_->libraryWarning()->message.startsWith(QStringLiteral("1 note couldn’t be read and was skipped")));
    const auto stored = SpaceStorage{root()}.readSpaceFile(QString::fromUtf16(SpaceStorage::legacySpaceFileName));
    QVERIFY(stored.has_value() && stored->has_value());
    QCOMPARE(**stored, view_->space());
}

void LibraryLoadSaveTest::failedLoadSavesNothing_data() {
    QTest::addColumn<QString>("damage");
    // After the notes were listed and read, the space to show cannot be read.
    QTest::newRow("space file is a folder") << QStringLiteral("folder");
    QTest::newRow("space file is not JSON") << QStringLiteral("text");
}

void LibraryLoadSaveTest::failedLoadSavesNothing() {
    QFETCH(QString, damage);
    Space work;
    const QList<Note> written = writeLibrary(120, 3, work);
    QCOMPARE(written.size(), 120);
    // Only "Work" is listed, so no other space can stand in for it.
    SpaceIndex index;
    index.entries.append(SpaceEntry{work.id, work.name, SpaceEntry::fileName(work.id), std::nullopt, std::nullopt});
    index.activeID = work.id;
    QVERIFY(view_->spaceStorage().saveIndex(index).has_value());
    const QString workFile = SpaceEntry::fileName(work.id);
    QVERIFY(QFile::remove(path(workFile)));
    if (damage == u"folder") QVERIFY(QDir().mkpath(path(workFile)));
    else write(workFile, "not json");
    const auto before = snapshot(root());

    load();
    QVERIFY(view_->loadFailed());
    QVERIFY(!view_->isStorageReady());
    QVERIFY(!view_->isLoadingLibrary());

    // Every way a save can start refuses: nothing on disk changes.
    Note edited = written[1];
    edited.document = NoteMarkdown::parse(QStringLiteral("Changed"));
    view_->setNote(edited);
    Space changed = view_->space();
    changed.placements.append(placed(written[2].id));
    view_->setSpace(changed);
    QVERIFY(!library_->save());
    QVERIFY(!library_->flushAndSaveIfNeeded());
    library_->storeNote(edited);
    clock_->advance(5);
    QCOMPARE(snapshot(root()), before);
}

// MARK: Saving

void LibraryLoadSaveTest::noteSaveTouchesOnlyItsFile() {
    Space work;
    const QList<Note> written = writeLibrary(40, 3, work);
    QCOMPARE(written.size(), 40);
    // A note read from a lower-case name, and a note with a twin of another letter case.
    const Note lower{uuid::random(), NoteMarkdown::parse(QStringLiteral("lower"))};
    write(QStringLiteral("Notes/") + uuid::text(lower.id).toLower() + QStringLiteral(".md"), "lower\n");
    const Note twinned = written[5];
    const QString twinName = QStringLiteral("Notes/") + uuid::text(twinned.id).toLower() + QStringLiteral(".md");
    write(twinName, "the twin\n");
    load();
    QVERIFY(view_->isStorageReady());

    const auto saveEdited = [&](const Note& note, const QString& text) {
        Note edited = note;
        edited.document = NoteMarkdown::parse(text);
        view_->setNote(edited);
        QVERIFY(library_->save());
    };
    const QString twinnedName = QStringLiteral("Notes/") + uuid::text(twinned.id) + QStringLiteral(".md");
    auto expected = snapshot(root());
    saveEdited(twinned, QStringLiteral("twinned, edited"));
    expected[twinnedName] = "twinned, edited\n";
    QCOMPARE(snapshot(root()), expected);  // the twin stays as it was

    // The lower-case file becomes the usual name; nothing else changes.
    saveEdited(lower, QStringLiteral("lower, edited"));
    expected.remove(QStringLiteral("Notes/") + uuid::text(lower.id).toLower() + QStringLiteral(".md"));
    expected[QStringLiteral("Notes/") + uuid::text(lower.id) + QStringLiteral(".md")] = "lower, edited\n";
    QCOMPARE(snapshot(root()), expected);

    // A new note gets its own file only; the window's list holds it once.
    const Note fresh{uuid::random(), NoteMarkdown::parse(QStringLiteral("fresh"))};
    view_->setShowingEditor(true);
    saveEdited(fresh, QStringLiteral("fresh, edited"));
    expected[QStringLiteral("Notes/") + uuid::text(fresh.id) + QStringLiteral(".md")] = "fresh, edited\n";
    QCOMPARE(snapshot(root()), expected);
    QCOMPARE(std::ranges::count(view_->notes(), fresh.id, &Note::id), 1);
    QCOMPARE(view_->findNote(fresh.id)->document, NoteMarkdown::parse(QStringLiteral("fresh, edited")));
    QVERIFY(!library_->hasUnsavedChanges());
}

void LibraryLoadSaveTest::spaceSaveRefusesAFileChangedOnDisk_data() {
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<bool>("backedUp");
    QTest::newRow("newer format") << QByteArray(R"({"schemaVersion":4,"id":"x"})") << false << false;
    QTest::newRow("not a JSON object") << QByteArray("[1, 2]") << false << false;
    QTest::newRow("legacy format") << QByteArray(R"({"id":"x","name":"Old","placements":[]})") << true << true;
    QTest::newRow("current format") << QByteArray(R"({"schemaVersion":3,"id":"x","name":"Other","placements":[]})") << true
                                    << false;
}

void LibraryLoadSaveTest::spaceSaveRefusesAFileChangedOnDisk() {
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, saves);
    QFETCH(bool, backedUp);
    Space work;
    QVERIFY(!writeLibrary(4, 2, work).isEmpty());
    load();
    QVERIFY(view_->isStorageReady());
    const QString file = SpaceEntry::fileName(work.id);

    // A first save over the file read at load, then a change on disk behind the window's back.
    Space moved = view_->space();
    moved.placements.last().x += 10;
    view_->setSpace(moved);
    QVERIFY(library_->save());
    write(file, onDisk);

    moved.placements.last().x += 10;
    view_->setSpace(moved);
    QCOMPARE(library_->save(), saves);
    const QString backup = QString::fromUtf16(SpaceStorage::legacyBackupFileName);
    QCOMPARE(QFile::exists(path(backup)), backedUp);
    if (backedUp) QCOMPARE(files::read(path(backup)).value_or(QByteArray()), onDisk);
    if (!saves) {
        QCOMPARE(files::read(path(file)).value_or(QByteArray()), onDisk);
        QVERIFY(view_->saveFailed());
    } else {
        QCOMPARE(**view_->spaceStorage().readSpaceFile(file), moved);
    }
}

// MARK: Encoding

void LibraryLoadSaveTest::escapedTextMatchesTheUtf8Form_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("A card");
    QTest::newRow("escapes") << QStringLiteral("a \"quote\" \\ / and\nnew\tline\r\b\f");
    QTest::newRow("control") << QString(QChar(0x01)) + QStringLiteral("x") + QChar(0x1f);
    QTest::newRow("two and three bytes") << QStringLiteral("Grüße – “Zitat” 日本語");
    QTest::newRow("four bytes") << QStringLiteral("emoji 🙂 and 𝄞");
    QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    QTest::newRow("empty") << QString();
}

void LibraryLoadSaveTest::escapedTextMatchesTheUtf8Form() {
    QFETCH(QString, text);
    // The form written before: the text's UTF-8 bytes, escaped byte by byte.
    QByteArray expected = "\"";
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': expected += "\\\""; break;
        case '\\': expected += "\\\\"; break;
        case '/': expected += "\\/"; break;
        case '\n': expected += "\\n"; break;
        case '\r': expected += "\\r"; break;
        case '\t': expected += "\\t"; break;
        case '\b': expected += "\\b"; break;
        case '\f': expected += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) expected += QByteArray("\\u00") + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
            else expected += c;
        }
    }
    expected += '"';
    JsonWriter writer;
    writer.string(text);
    QCOMPARE(writer.finish().value_or(QByteArray()), expected);
}

QTEST_MAIN(LibraryLoadSaveTest)
#include "tst_library_load_save.moc"
