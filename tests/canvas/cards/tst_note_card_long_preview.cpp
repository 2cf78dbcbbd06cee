/*
 * Lays out each text segment of a note in full and compares the result with what the card shows at
 * a given size. The data function pairs block lists with card sizes; the test then walks the
 * card's pieces and the document's preview segments side by side by index. Both layouts use the
 * same font, width and room, so a difference in lines or height comes from the text the card was
 * given.
 */
#include "canvas/cards/SpaceNoteCard.h"
#include "canvas/cards/StickyTextLayout.h"
#include "model/Uuid.h"
#include "model/note/NoteDocument.h"

#include <QTest>
#include <QTextLayout>

using namespace quillory;

namespace {

NoteBlock paragraph(const QString& text) { return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{text, {}, {}}}}; }

// Returns only the text of lines already laid out, so two layouts whose texts differ in length
// still compare equal when their lines agree.
QStringList linesOf(const QTextLayout& layout) {
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i)
        lines.append(layout.text().mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength()));
    return lines;
}

}  // namespace

// A long note's card reads only the start of its text, yet shows exactly the lines the whole
// text gives it, however tall the card and however the text is cut into paragraphs.
class NoteCardLongPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheLinesOfTheWholeText_data() {
        QTest::addColumn<QList<NoteBlock>>("blocks");
        QTest::addColumn<QSizeF>("size");
        QList<NoteBlock> paragraphs{paragraph(QStringLiteral("Title"))};
        for (int i = 0; i < 4000; ++i)
            paragraphs.append(paragraph(QStringLiteral("Paragraph %1 of a long note, with words enough to wrap on a card.").arg(i)));
        // One paragraph of 31 × 8000 = 248,000 characters, so there is no paragraph end to stop
        // at.
        const QList<NoteBlock> oneLong{paragraph(QStringLiteral("Title")),
                                       paragraph(QStringLiteral("words that wrap and wrap again ").repeated(8000))};
        // Without a single space there is no word boundary either; lines can break only inside the
        // word.
        const QList<NoteBlock> oneWord{paragraph(QStringLiteral("Title")), paragraph(QString(300000, u'w'))};
        QList<NoteBlock> spaced{paragraph(QStringLiteral("Title"))};
        // Text stands only where i is a multiple of 50, in 60 of 3000 paragraphs. The empty ones
        // take height too, so few characters fill a tall card.
        for (int i = 0; i < 3000; ++i) spaced.append(paragraph(i % 50 ? QString() : QStringLiteral("now and then %1").arg(i)));
        NoteTable table;
        table.header = {QStringLiteral("Item")};
        table.rows = {{QStringLiteral("one")}};
        QList<NoteBlock> withTable = paragraphs;
        // Goes in after the title and two paragraphs, so text comes both before and after the
        // table.
        withTable.insert(3, NoteBlock{NoteBlockKind::table(table), {}});
        QTest::newRow("paragraphs, usual card") << paragraphs << QSizeF(340, 420);
        // The same blocks as above on a far taller card, which needs much more of the text than
        // the first few lines.
        QTest::newRow("paragraphs, very tall card") << paragraphs << QSizeF(340, 60000);
        QTest::newRow("one long paragraph") << oneLong << QSizeF(340, 420);
        QTest::newRow("one long paragraph, very tall card") << oneLong << QSizeF(600, 40000);
        QTest::newRow("one long word") << oneWord << QSizeF(340, 420);
        QTest::newRow("mostly empty paragraphs, tall card") << spaced << QSizeF(340, 5000);
        QTest::newRow("text, a table, text") << withTable << QSizeF(340, 3000);
    }
    void showsTheLinesOfTheWholeText() {
        QFETCH(QList<NoteBlock>, blocks);
        QFETCH(QSizeF, size);
        const NoteDocument document{blocks};
        SpaceNoteCard card(Note{uuid::random(), document}, NoteCardStyle::document, {}, nullptr);
        // The size comes before pieces() is read, because it decides how much text fits.
        card.resize(size);
        const QList<SpaceNoteCard::Piece>& pieces = card.pieces();
        const QList<NotePreviewSegment> whole = document.previewSegments();
        QVERIFY(!pieces.isEmpty());
        // Also keeps whole[i] in range in the loop below.
        QVERIFY(pieces.size() <= whole.size());
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const SpaceNoteCard::Piece& piece = pieces[i];
            const auto* text = std::get_if<NotePreviewSegment::Text>(&whole[i].value);
            QCOMPARE(piece.kind == SpaceNoteCard::Piece::Kind::text, text != nullptr);
            if (!text) continue;
            QString shown = text->text;
            // QTextLayout breaks a line at a line separator, not at a newline. One character
            // replaces one, so positions stay the same.
            shown.replace(u'\n', QChar(QChar::LineSeparator));
            QTextLayout expected(shown, piece.text->font());
            const double bottom = size.height() - 18;
            // This call also creates the lines of `expected`, so it has to precede the comparison
            // of lines. On a card 420 high the limit is 402; a piece starting at 60 would have 342
            // to fill.
            QCOMPARE(layOutTextLines(expected, piece.frame.width(), 0, 0, bottom - piece.frame.top()), piece.frame.height());
            QCOMPARE(linesOf(*piece.text), linesOf(expected));
        }
        // Nothing left out that the card has room for.
        if (pieces.size() < whole.size()) QVERIFY(pieces.constLast().frame.bottom() + 10 >= size.height() - 18);
    }
};

QTEST_MAIN(NoteCardLongPreviewTest)
#include "tst_note_card_long_preview.moc"
