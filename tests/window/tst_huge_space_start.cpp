// The start over a space of more note cards than the load reads before showing it: the notes of
// the cards nearest the view it opens at come first, the others follow, and nothing is lost. A
// space that opens far enough out to draw its cards as fills shows before any note is read.
#include "MainWindowFixture.h"

#include "canvas/cards/SpaceCardChrome.h"
#include "storage/SpaceStorage.h"

#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "window/WindowLibrary.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace quillory;

namespace {

constexpr int startGridColumns = 80;

// A note card at (x, y), on the top level or inside `parent`.
SpacePlacement startNoteCard(const QUuid& noteID, double x, double y, std::optional<QUuid> parent = std::nullopt) {
    SpacePlacement placement = test::card(PlacedContent{PlacedNote{noteID, NoteCardStyle::document}}, parent, x);
    placement.y = y;
    return placement;
}

}  // namespace

class HugeSpaceStartTest : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void notesNearTheViewShowFirstAndTheRestFollow();
    void aSpaceOpeningAtTheFillLevelShowsBeforeItsNotes_data();
    void aSpaceOpeningAtTheFillLevelShowsBeforeItsNotes();

private:
    // Writes a note file of its own into the library's Notes folder; a null id when it could not.
    QUuid writeNote(int i) {
        const QString notesFolder = QDir(folder_->path()).filePath(QStringLiteral("Notes"));
        if (!QDir().mkpath(notesFolder)) return {};
        const QUuid id = uuid::random();
        QFile file(notesFolder + u'/' + uuid::text(id) + QStringLiteral(".md"));
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(QStringLiteral("# Note %1\n\nSome text.\n").arg(i).toUtf8());
        return id;
    }
    // The ids of the notes the window holds whenever the load puts a space with cards on screen
    // first; none when it never did.
    std::optional<QSet<QUuid>> watchNotesAtFirstShow() {
        auto shown = std::make_shared<std::optional<QSet<QUuid>>>();
        connect(&view(), &ContentView::spaceChanged, this, [this, shown] {
            if (*shown || view().space().placements.isEmpty()) return;
            QSet<QUuid> ids;
            for (const Note& note : view().notes()) ids.insert(note.id);
            *shown = ids;
        });
        showAndLoad();
        return *shown;
    }
};

void HugeSpaceStartTest::notesNearTheViewShowFirstAndTheRestFollow() {
    // A grid of note cards, a folder in its middle holding two more; the view of all of them
    // centres on the folder.
    const qsizetype count = WindowLibrary::notesReadBeforeShowing + 400;
    const int rows = int((count + startGridColumns - 1) / startGridColumns);
    QList<QUuid> ids;
    QList<SpacePlacement> placements;
    for (qsizetype i = 0; i < count; ++i) {
        ids.append(writeNote(int(i)));
        QVERIFY(!ids.last().isNull());
        placements.append(startNoteCard(ids.last(), double(i % startGridColumns) * 300, double(i / startGridColumns) * 220));
    }
    const double middleX = double(startGridColumns - 1) * 300 / 2, middleY = double(rows - 1) * 220 / 2;
    SpacePlacement folder = test::folderCard(QStringLiteral("Middle"));
    folder.x = middleX;
    folder.y = middleY;
    placements.append(folder);
    QList<QUuid> inside;
    for (int i = 0; i < 2; ++i) {
        inside.append(writeNote(int(count) + i));
        placements.append(startNoteCard(inside.last(), 0, double(i) * 220, folder.id));
    }
    // The first card of the list lies in a corner, the farthest from the middle.
    const QUuid corner = ids.first();
    const QUuid nearest = ids[(rows / 2) * startGridColumns + startGridColumns / 2];
    makeWindow(1, placements);

    // What the window holds when the load first puts the space on screen.
    const auto seen = watchNotesAtFirstShow();
    QVERIFY(seen);
    const QSet<QUuid>& shownNotes = *seen;
    QCOMPARE(shownNotes.size(), WindowLibrary::notesReadBeforeShowing);
    QVERIFY(shownNotes.contains(nearest));
    for (const QUuid& id : std::as_const(inside)) QVERIFY(shownNotes.contains(id));
    QVERIFY(!shownNotes.contains(corner));
    // Once loaded, every note is there and every card still names its note.
    QSet<QUuid> loaded;
    for (const Note& note : view().notes()) loaded.insert(note.id);
    QCOMPARE(loaded.size(), count + inside.size());
    for (const QUuid& id : std::as_const(ids)) QVERIFY(loaded.contains(id));
    for (const QUuid& id : std::as_const(inside)) QVERIFY(loaded.contains(id));
    QCOMPARE(view().space().placements.size(), placements.size());
}

void HugeSpaceStartTest::aSpaceOpeningAtTheFillLevelShowsBeforeItsNotes_data() {
    QTest::addColumn<double>("savedScale");  // 0: no saved view
    QTest::addColumn<double>("savedX");
    QTest::addColumn<bool>("atFill");
    // Half the cards lie in one pile, the others in a row far wider than any screen: the view
    // of all of them draws fills, and so does any view far out.
    QTest::newRow("the view of all its cards") << 0.0 << 0.0 << true;
    QTest::newRow("a saved view far out") << 0.05 << 45'000.0 << true;
    // A saved view close in on the pile draws its cards with their notes.
    QTest::newRow("a saved view close in") << 1.0 << 120.0 << false;
}

void HugeSpaceStartTest::aSpaceOpeningAtTheFillLevelShowsBeforeItsNotes() {
    QFETCH(double, savedScale);
    QFETCH(double, savedX);
    QFETCH(bool, atFill);
    constexpr int count = 300;
    QList<QUuid> ids;
    QList<SpacePlacement> placements;
    for (int i = 0; i < count; ++i) {
        ids.append(writeNote(i));
        QVERIFY(!ids.last().isNull());
        placements.append(startNoteCard(ids.last(), i % 2 == 0 ? 0 : double(i) * 300, 40));
    }
    makeWindow(1, placements);
    // The load starts when the window shows: the space's view is written before that.
    if (savedScale > 0) spaces_[0].viewport = SpaceViewport{savedX, 120, savedScale};
    QVERIFY(SpaceStorage{folder_->path()}.saveSpace(spaces_[0], SpaceEntry::fileName(spaces_[0].id)));

    const auto seen = watchNotesAtFirstShow();
    QVERIFY(seen);
    QCOMPARE(body().spaceLevel().liveZoomScale() < cardFillBelowScale, atFill);
    QCOMPARE(seen->size(), atFill ? 0 : count);
    // Every note comes with the rest of the load, every card still naming its own.
    QSet<QUuid> loaded;
    for (const Note& note : view().notes()) loaded.insert(note.id);
    QCOMPARE(loaded, QSet<QUuid>(ids.cbegin(), ids.cend()));
    QCOMPARE(view().space().placements.size(), placements.size());
}

QTEST_MAIN(HugeSpaceStartTest)
#include "tst_huge_space_start.moc"
