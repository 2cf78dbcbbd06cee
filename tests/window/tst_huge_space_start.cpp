// The start over a space of more note cards than the load reads before showing it: the notes of
// the cards nearest the view it opens at come first, the others follow, and nothing is lost.
#include "MainWindowFixture.h"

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
};

void HugeSpaceStartTest::notesNearTheViewShowFirstAndTheRestFollow() {
    // A grid of note cards, a folder in its middle holding two more; the view of all of them
    // centres on the folder.
    const qsizetype count = WindowLibrary::notesReadBeforeShowing + 400;
    const int rows = int((count + startGridColumns - 1) / startGridColumns);
    const QString notesFolder = QDir(folder_->path()).filePath(QStringLiteral("Notes"));
    QVERIFY(QDir().mkpath(notesFolder));
    QList<QUuid> ids;
    const auto writeNote = [&](int i) {
        const QUuid id = uuid::random();
        QFile file(notesFolder + u'/' + uuid::text(id) + QStringLiteral(".md"));
        if (!file.open(QIODevice::WriteOnly)) return QUuid();
        file.write(QStringLiteral("# Note %1\n\nSome text.\n").arg(i).toUtf8());
        return id;
    };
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
    bool seen = false;
    QSet<QUuid> shownNotes;
    connect(&view(), &ContentView::spaceChanged, this, [&] {
        if (seen || view().space().placements.isEmpty()) return;
        seen = true;
        for (const Note& note : view().notes()) shownNotes.insert(note.id);
    });
    showAndLoad();

    QVERIFY(seen);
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

QTEST_MAIN(HugeSpaceStartTest)
#include "tst_huge_space_start.moc"
