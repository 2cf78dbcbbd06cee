// Long notes compared version against version: the answers remembered for the window's repeated
// questions must always be those a fresh comparison gives, whatever changed since.
#include "model/note/NoteDocument.h"

#include <QTest>

using namespace quillory;

namespace {

NoteBlock textBlock(const QString& text) {
    return NoteBlock{NoteBlockKind::paragraph(), QList<NoteRun>{NoteRun{text, {}, std::nullopt}}};
}

// A note long enough to be remembered, every block built on its own.
QList<NoteBlock> longVersion(int blocks = 5000) {
    QList<NoteBlock> note;
    for (int i = 0; i < blocks; ++i) note.append(textBlock(QStringLiteral("Paragraph %1 of a long note.").arg(i)));
    return note;
}

}  // namespace

class NoteVersionsCompareTest : public QObject {
    Q_OBJECT

private slots:
    void answersFollowTheLists_data() {
        QTest::addColumn<bool>("isShort");
        QTest::newRow("long") << false;
        QTest::newRow("short") << true;
    }

    void answersFollowTheLists() {
        QFETCH(bool, isShort);
        const int blocks = isShort ? 20 : 5000;
        QList<NoteBlock> first = longVersion(blocks);
        QList<NoteBlock> second = longVersion(blocks);
        QVERIFY(sameNoteBlocks(first, second));
        QVERIFY(sameNoteBlocks(second, first));
        QVERIFY(NoteDocument{first} == NoteDocument{second});

        // A letter typed mid-note, in place: the list asked about is no longer the one remembered.
        second[blocks / 2] = textBlock(QStringLiteral("Typed"));
        QVERIFY(!sameNoteBlocks(first, second));
        QVERIFY(!sameNoteBlocks(second, first));
        QVERIFY(NoteDocument{first} != NoteDocument{second});

        // And taken out again: equal once more, asked in either order.
        second[blocks / 2] = first[blocks / 2];
        QVERIFY(sameNoteBlocks(first, second));
        QVERIFY(sameNoteBlocks(second, first));

        // The same blocks seen shorter, and a copy of one version against another.
        QVERIFY(!sameNoteBlocks(first, first.mid(1)));
        QVERIFY(!sameNoteBlocks(first.mid(0, blocks - 1), first.mid(1)));
        const Note note{QUuid::createUuid(), NoteDocument{first}};
        Note edited = note;
        edited.document.blocks.last() = textBlock(QStringLiteral("Last words changed."));
        QVERIFY(!(note == edited));
        edited.document.blocks.last() = first.last();
        QVERIFY(note == edited);
    }

    // Compared a stretch per call, two versions answer as a whole comparison does, wherever they
    // differ; what `sameNoteBlocks` says of the same lists afterwards agrees.
    void comparisonInStretches_data() {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("changed");  // -1: none
        QTest::newRow("long, same") << 5000 << -1;
        QTest::newRow("long, first block") << 5000 << 0;
        QTest::newRow("long, last block") << 5000 << 4999;
        QTest::newRow("short, mid-note") << 600 << 300;
    }

    void comparisonInStretches() {
        QFETCH(int, blocks);
        QFETCH(int, changed);
        const QList<NoteBlock> first = longVersion(blocks);
        QList<NoteBlock> second = longVersion(blocks);
        if (changed >= 0) second[changed] = textBlock(QStringLiteral("Typed"));
        NoteBlocksComparison comparison(first, second);
        int calls = 1;
        while (!comparison.compareSome(0)) ++calls;
        QCOMPARE(comparison.same(), changed < 0);
        // A call with no time left compares one stretch: the walk to the change took its turns.
        const int walked = changed < 0 ? blocks : changed + 1;
        QVERIFY2(calls >= walked / 256 && calls <= walked / 256 + 1, qPrintable(QString::number(calls)));
        QCOMPARE(sameNoteBlocks(first, second), changed < 0);
        QCOMPARE(sameNoteBlocks(second, first), changed < 0);

        NoteBlocksComparison shorter(first, first.mid(1));
        QVERIFY(shorter.compareSome(0));
        QVERIFY(!shorter.same());
    }

    void manyVersionsInTurn() {
        // More versions than are remembered, asked about again in every order.
        QList<QList<NoteBlock>> versions{longVersion()};
        for (int i = 1; i < 6; ++i) {
            QList<NoteBlock> next = versions.last();
            next[i * 100] = textBlock(QStringLiteral("Version %1").arg(i));
            versions.append(next);
        }
        for (int round = 0; round < 2; ++round)
            for (qsizetype a = 0; a < versions.size(); ++a)
                for (qsizetype b = 0; b < versions.size(); ++b)
                    QCOMPARE(sameNoteBlocks(versions[a], versions[b]), a == b);
    }
};

QTEST_GUILESS_MAIN(NoteVersionsCompareTest)
#include "tst_note_versions_compare.moc"
