/*
 * Builds small notes, gives them the look of a note page, a sticky or a table cell, and checks the
 * result in the two places it lands. Margins and line heights are read from the block formats,
 * while fonts, colours and underlines are read from the format ranges on the paragraph layouts,
 * through displayAt(). styled() is the usual way in: it writes a NoteDocument into a QTextDocument
 * and restyles the whole text. A test that edits a paragraph afterwards has to style it again
 * before reading it. The light or dark setting is shared through Appearance::current(), so it is
 * fixed before and released after each test.
 */
#include "notes/editor/NoteCodeHighlighter.h"
#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTextAttributes.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextMetrics.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace quillory;

namespace {

NoteBlock block(NoteBlockKind kind, QList<NoteRun> runs) { return NoteBlock{std::move(kind), std::move(runs)}; }
// One paragraph with a single run and no link, enough wherever the style is the same across the
// whole text.
NoteBlock stylingText(NoteBlockKind kind, const QString& words, NoteInlineStyle style = {}) {
    return block(std::move(kind), {NoteRun{words, style, {}}});
}

// A note written through the bridge and restyled as an editor of `mode` would.
std::unique_ptr<QTextDocument> styled(const NoteDocument& document, NoteStyleMode mode) {
    // No media context is passed, which is enough here because the notes in these tests hold text
    // and no attachments.
    auto result = noteAttributedText(document, nullptr);
    // The range runs from 0 over characterCount(), so no paragraph is left unstyled. The callback
    // picks the title: in a sticky that is the paragraph at position 0, in the other modes none.
    restyleNoteParagraphs(*result, 0, result->characterCount(), mode, [mode](const QTextBlock& paragraph) {
        return mode == NoteStyleMode::sticky && paragraph.position() == 0;
    });
    return result;
}

// The index counts paragraphs from 0. Past the end Qt returns an invalid block, so an index must
// match the blocks the test wrote.
QTextBlock paragraph(const QTextDocument& text, int index) { return text.findBlockByNumber(index); }

// The display format at an offset of a paragraph.
QTextCharFormat displayAt(const QTextBlock& paragraph, int offset) {
    // Only ranges on the layout are merged, never the format stored with the characters. A
    // property missing from the result was therefore not set by the styling, even if the text
    // itself carries it.
    QTextCharFormat format;
    // Ranges are half open and count from the start of the paragraph, not of the document. Where
    // two overlap, the later one wins, property by property.
    for (const QTextLayout::FormatRange& range : paragraph.layout()->formats())
        if (offset >= range.start && offset < range.start + range.length) format.merge(range.format);
    return format;
}

QColor foregroundAt(const QTextBlock& paragraph, int offset) { return displayAt(paragraph, offset).foreground().color(); }

// Returns -1 when the paragraph uses another kind of line height, so a test expecting a distance
// fails on the wrong kind even if the numbers happen to agree.
double lineDistance(const QTextBlockFormat& format) {
    return format.lineHeightType() == QTextBlockFormat::LineDistanceHeight ? format.lineHeight() : -1;
}

// Qt keeps proportional heights in percent, so a stored 125 comes back as 1.25. As above, -1
// stands for another kind of line height.
double lineMultiple(const QTextBlockFormat& format) {
    return format.lineHeightType() == QTextBlockFormat::ProportionalHeight ? format.lineHeight() / 100 : -1;
}

}  // namespace

// Qt Test runs each private slot as a test. headingSizes_data() is the exception: it supplies the
// rows for headingSizes().
class NoteStylingTest : public QObject {
    Q_OBJECT
private slots:
    // Several tests expect fixed light colours, so the system's own setting must not decide the
    // outcome.
    void init() { Appearance::current().setDarkOverride(false); }
    // Runs after a failed test too, so the dark setting made in inlineStylesAndColours() cannot
    // leak into the next one.
    void cleanup() { Appearance::current().setDarkOverride(std::nullopt); }

    void lineMetricsComeFromAFreshLayout() {
        // Font metrics differ between platforms, so the expected height is measured here with the
        // same font size instead of being written down as a number.
        QTextLayout layout(QStringLiteral("X"), systemFont(16));
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Qt leaves leading out of a line's height unless told otherwise; without this call the
        // height could come out smaller wherever the font has leading.
        line.setLeadingIncluded(true);
        // The height is read after this call because setting the width is what lays the text into
        // the line. 1000 is ample for one letter.
        line.setLineWidth(1000);
        const double height = line.height();
        layout.endLayout();
        QVERIFY(height > 16);
        QCOMPARE(note_metrics::noteDefaultLineHeight(), height);
        QCOMPARE(note_metrics::noteLineSpacingSmall(), height * 0.6000000000000001);
        QCOMPARE(note_metrics::noteLineSpacingLarge(), height * 0.75);
    }

    void headingSizes_data() {
        // The mode travels as a plain int, which Qt Test can store without registering the enum as
        // a type, and is cast back in the test.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("size");
        QTest::newRow("note 1") << int(NoteStyleMode::note) << 1 << 46;
        QTest::newRow("note 2") << int(NoteStyleMode::note) << 2 << 30;
        QTest::newRow("note 3") << int(NoteStyleMode::note) << 3 << 23;
        // A level beyond 3 falls back to the size of level 3, so 5 gives 23 and not something
        // smaller.
        QTest::newRow("note 5") << int(NoteStyleMode::note) << 5 << 23;
        QTest::newRow("sticky 1") << int(NoteStyleMode::sticky) << 1 << 32;
        QTest::newRow("sticky 3") << int(NoteStyleMode::sticky) << 3 << 21;
        QTest::newRow("cell 1") << int(NoteStyleMode::cell) << 1 << 20;
        QTest::newRow("header cell 2") << int(NoteStyleMode::headerCell) << 2 << 18;
    }
    void headingSizes() {
        QFETCH(int, mode);
        QFETCH(int, level);
        QFETCH(int, size);
        // Level 5 is out of the model's range, so it is written straight into the text.
        auto note = styled(NoteDocument{{stylingText(NoteBlockKind::heading(1), "Title")}}, NoteStyleMode(mode));
        QTextCursor cursor(note->begin());
        // Starting from the paragraph's present format keeps its other properties; only the
        // heading level is replaced.
        QTextBlockFormat format = cursor.blockFormat();
        format.setProperty(NoteTextKey::heading, level);
        cursor.setBlockFormat(format);
        // styled() worked out the display for level 1, so the paragraph is styled again to take up
        // the level just written.
        applyNoteStyling(note->begin(), false, NoteStyleMode(mode));
        const QFont font = displayAt(note->begin(), 0).font();
        QCOMPARE(font.pixelSize(), size);
        QCOMPARE(font.weight(), QFont::DemiBold);
    }

    void noteHeadingSpacing() {
        // The two paragraphs use different kinds of line height: the heading a multiple of its
        // line, the body a fixed distance between lines. That is why one is read with
        // lineMultiple() and the other with lineDistance().
        auto note = styled(NoteDocument{{stylingText(NoteBlockKind::heading(1), "Title"), stylingText({}, "Body")}}, NoteStyleMode::note);
        const QTextBlockFormat heading = note->begin().blockFormat();
        QCOMPARE(heading.topMargin(), 26.0);
        QCOMPARE(heading.bottomMargin(), 4.0);
        QCOMPARE(lineMultiple(heading), 1.25);
        const QTextBlockFormat body = paragraph(*note, 1).blockFormat();
        QCOMPARE(lineDistance(body), note_metrics::noteLineSpacingLarge());
        QCOMPARE(body.topMargin(), 0.0);
        QCOMPARE(displayAt(paragraph(*note, 1), 0).font().pixelSize(), 16);
        QCOMPARE(displayAt(paragraph(*note, 1), 0).font().weight(), QFont::Normal);
    }

    void listAndQuoteIndents() {
        // The first two items are there to give the third its parents: levels 0 and 1 come before
        // level 2, so the nesting has no gap.
        auto note = styled(NoteDocument{{stylingText(NoteBlockKind::listItem(NoteListKind::bullet, 0), "a"),
                                         stylingText(NoteBlockKind::listItem(NoteListKind::bullet, 1), "b"),
                                         stylingText(NoteBlockKind::listItem(NoteListKind::numbered, 2), "c"),
                                         stylingText(NoteBlockKind::quote(), "q"),
                                         stylingText(NoteBlockKind::callout("NOTE"), "n")}},
                           NoteStyleMode::note);
        const QTextBlockFormat level2 = paragraph(*note, 2).blockFormat();
        QCOMPARE(level2.leftMargin(), 78.0);
        // With no extra first-line indent, the first line and the wrapped lines of the item all
        // start at the 78 margin.
        QCOMPARE(level2.textIndent(), 0.0);
        QCOMPARE(paragraph(*note, 3).blockFormat().leftMargin(), 18.0);
        QCOMPARE(foregroundAt(paragraph(*note, 3), 0), Appearance::current().secondary());
        const QTextBlockFormat callout = paragraph(*note, 4).blockFormat();
        QCOMPARE(callout.leftMargin(), 40.0);
        QCOMPARE(callout.rightMargin(), 12.0);
        QCOMPARE(callout.topMargin(), 12.0);
        QCOMPARE(callout.bottomMargin(), 12.0);
    }

    void codeLinesOpenAndCloseTheirBlock() {
        // Neighbouring code paragraphs of one language form one block. Its outer edges get a
        // margin of 18 and the lines inside get 0, so the block shows no gaps.
        const auto swift = NoteBlockKind::codeBlock(QStringLiteral("swift"));
        auto note = styled(NoteDocument{{stylingText({}, "before"), stylingText(swift, "let a = 1"), stylingText(swift, "let b = 2"),
                                         stylingText(swift, "let c = 3"), stylingText(NoteBlockKind::codeBlock(QStringLiteral("py")), "x"),
                                         stylingText({}, "after")}},
                           NoteStyleMode::note);
        const QTextBlockFormat first = paragraph(*note, 1).blockFormat();
        const QTextBlockFormat middle = paragraph(*note, 2).blockFormat();
        const QTextBlockFormat last = paragraph(*note, 3).blockFormat();
        // The change of language ends the Swift block and starts a new one. This single line is
        // both first and last, so it gets 18 above and below.
        const QTextBlockFormat python = paragraph(*note, 4).blockFormat();
        QCOMPARE(first.topMargin(), 18.0);
        // In a note the first line of a code block ends 116 from the right, while the lines after
        // it end at 12.
        QCOMPARE(first.rightMargin(), 116.0);
        QCOMPARE(first.bottomMargin(), 0.0);
        QCOMPARE(middle.topMargin(), 0.0);
        QCOMPARE(middle.bottomMargin(), 0.0);
        QCOMPARE(middle.rightMargin(), 12.0);
        QCOMPARE(middle.leftMargin(), 12.0);
        QCOMPARE(lineMultiple(middle), 1.35);
        QCOMPARE(last.bottomMargin(), 18.0);
        QCOMPARE(python.topMargin(), 18.0);
        QCOMPARE(python.bottomMargin(), 18.0);

        // The sticky style keeps the usual tail.
        auto sticky = styled(NoteDocument{{stylingText(swift, "let a = 1")}}, NoteStyleMode::sticky);
        QCOMPARE(sticky->begin().blockFormat().rightMargin(), 12.0);
    }

    void codeLinesAreColouredAndMonospaced() {
        auto note = styled(NoteDocument{{block(NoteBlockKind::codeBlock(QStringLiteral("swift")),
                                               {NoteRun{"let x = 1 // note", {}, {}}})}},
                           NoteStyleMode::note);
        // Inline keys inside a code line change nothing.
        QTextCursor cursor(note->begin());
        // The selection covers the whole line, so the bold key lies on the keyword, the number and
        // the comment alike.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setProperty(NoteTextKey::bold, true);
        cursor.mergeCharFormat(bold);
        applyNoteStyling(note->begin(), false, NoteStyleMode::note);
        const QTextBlock line = note->begin();
        // Offsets in "let x = 1 // note": 0 is the keyword, 4 the name x, 8 the number and 10 the
        // start of the comment. The name keeps the page's text colour, the other three get colours
        // of their own.
        QCOMPARE(foregroundAt(line, 0).name(), QStringLiteral("#9b2393"));
        QCOMPARE(foregroundAt(line, 4), notePageTextColor(false));
        QCOMPARE(foregroundAt(line, 8).name(), QStringLiteral("#1c00cf"));
        QCOMPARE(foregroundAt(line, 10).name(), QStringLiteral("#5d6c79"));
        const QTextCharFormat format = displayAt(line, 0);
        QCOMPARE(format.font().pixelSize(), 14);
        // The bold key was merged over this text, yet the weight stays normal: in a code line the
        // highlighter's look overrules inline styles.
        QCOMPARE(format.font().weight(), QFont::Normal);
        QCOMPARE(format.font().family(), monospacedFont(14).family());
        // A code line sets no background on its characters, unlike inline code in running text,
        // which does.
        QVERIFY(!format.hasProperty(QTextFormat::BackgroundBrush));
    }

    void cellsAndStickyTitles() {
        auto header = styled(NoteDocument{{stylingText({}, "Owner")}}, NoteStyleMode::headerCell);
        // A header cell differs from a plain cell by weight and not by size.
        QCOMPARE(displayAt(header->begin(), 0).font().pixelSize(), 16);
        QCOMPARE(displayAt(header->begin(), 0).font().weight(), QFont::DemiBold);
        QCOMPARE(lineDistance(header->begin().blockFormat()), 4.0);
        auto cell = styled(NoteDocument{{stylingText({}, "Ben")}}, NoteStyleMode::cell);
        QCOMPARE(displayAt(cell->begin(), 0).font().weight(), QFont::Normal);

        // Neither paragraph is a heading. The first gets its title look from its position alone,
        // and the second shows that the look stops there.
        auto sticky = styled(NoteDocument{{stylingText({}, "Groceries"), stylingText({}, "milk")}}, NoteStyleMode::sticky);
        const QTextBlock title = sticky->begin();
        QCOMPARE(displayAt(title, 0).font().pixelSize(), 21);
        QCOMPARE(displayAt(title, 0).font().weight(), QFont::DemiBold);
        QCOMPARE(lineMultiple(title.blockFormat()), 1.25);
        QCOMPARE(title.blockFormat().bottomMargin(), 4.0);
        const QTextBlock second = title.next();
        QCOMPARE(displayAt(second, 0).font().pixelSize(), 16);
        QCOMPARE(displayAt(second, 0).font().weight(), QFont::Normal);
        // Body text in a sticky uses the small line spacing; in a note it uses the large one.
        QCOMPARE(lineDistance(second.blockFormat()), note_metrics::noteLineSpacingSmall());
        QCOMPARE(foregroundAt(second, 0), Appearance::current().primary());

        // A first paragraph with a kind of its own does not take the title look: the quote stays
        // at 16, and the level 2 heading below gets its heading size, 26, not the title's 21.
        auto quoted = styled(NoteDocument{{stylingText(NoteBlockKind::quote(), "q")}}, NoteStyleMode::sticky);
        QCOMPARE(displayAt(quoted->begin(), 0).font().pixelSize(), 16);
        auto headed = styled(NoteDocument{{stylingText(NoteBlockKind::heading(2), "h")}}, NoteStyleMode::sticky);
        QCOMPARE(displayAt(headed->begin(), 0).font().pixelSize(), 26);
        QCOMPARE(headed->begin().blockFormat().topMargin(), 6.0);
    }

    void inlineStylesAndColours() {
        Appearance::current().setDarkOverride(true);
        auto note = styled(
            NoteDocument{{block({}, {NoteRun{"code", {NoteInlineStyle::code, NoteInlineStyle::highlight}, {}},
                                     NoteRun{" lit ", NoteInlineStyle::highlight, {}},
                                     NoteRun{"bi", {NoteInlineStyle::bold, NoteInlineStyle::italic}, {}},
                                     NoteRun{" see #idea", {}, {}}}),
                          stylingText(NoteBlockKind::listItem(NoteListKind::checklist, 0, true), "done"),
                          stylingText(NoteBlockKind::listItem(NoteListKind::checklist, 0, false), "open")}},
            NoteStyleMode::note);
        // The first paragraph reads "code lit bi see #idea": code covers 0 to 3, the highlight 4
        // to 8, bold italic 9 and 10, and the tag 16 to 20. The offsets below fall inside these
        // runs.
        const QTextBlock line = note->begin();
        const QTextCharFormat code = displayAt(line, 0);
        // The run is both code and highlighted, and the code background wins.
        QCOMPARE(code.background().color(), QColor::fromRgbF(1, 1, 1, 0.08f));
        QCOMPARE(code.font().family(), monospacedFont(14).family());
        QCOMPARE(displayAt(line, 5).background().color(), noteHighlightColor(true));
        // QColor keeps channels as integers, so the alpha is compared as a rounded percentage
        // rather than as an exact fraction.
        QCOMPARE(qRound(noteHighlightColor(true).alphaF() * 100), 32);
        QCOMPARE(qRound(noteHighlightColor(false).alphaF() * 100), 42);
        const QFont boldItalic = displayAt(line, 9).font();
        QCOMPARE(boldItalic.weight(), QFont::Bold);
        QVERIFY(boldItalic.italic());
        // Offset 16 is the # and 20 the last letter, so both ends of the tag are checked. The word
        // before it, at 12, keeps the text colour.
        QCOMPARE(foregroundAt(line, 16), AppAccent(true));
        QCOMPARE(foregroundAt(line, 20), AppAccent(true));
        QCOMPARE(foregroundAt(line, 12), QColor(Qt::white));
        const QTextBlock done = line.next();
        QVERIFY(displayAt(done, 0).fontStrikeOut());
        QCOMPARE(foregroundAt(done, 0), Appearance::current().secondary());
        QVERIFY(!displayAt(done.next(), 0).fontStrikeOut());
    }

    void linksKeepTheirUnderline() {
        const Url link = *Url::parse(QStringLiteral("https://example.com"));
        auto note = styled(NoteDocument{{block({}, {NoteRun{"link", {}, link}, NoteRun{" under", NoteInlineStyle::underline, {}},
                                                    NoteRun{" plain", {}, {}}})}},
                           NoteStyleMode::note);
        const QTextBlock line = note->begin();
        // The property has to be absent, not merely false: a display format that set it would
        // override an underline the link's own text carries.
        QVERIFY(!displayAt(line, 0).hasProperty(QTextFormat::TextUnderlineStyle));
        QVERIFY(displayAt(line, 5).fontUnderline());
        // Plain text does the opposite and states "no underline" outright, so the property is
        // present while fontUnderline() is false.
        QVERIFY(displayAt(line, 11).hasProperty(QTextFormat::TextUnderlineStyle));
        QVERIFY(!displayAt(line, 11).fontUnderline());
    }

    void displayIsNeverModel() {
        const NoteDocument document{{stylingText(NoteBlockKind::heading(1), "Title"),
                                     block({}, {NoteRun{"bold", NoteInlineStyle::bold, {}}, NoteRun{" #tag", {}, {}}}),
                                     stylingText(NoteBlockKind::codeBlock(QStringLiteral("swift")), "let a = 1"),
                                     stylingText(NoteBlockKind::listItem(NoteListKind::checklist, 0, true), "done")}};
        auto note = noteAttributedText(document, nullptr);
        // Undo has to be on, or the later check for zero undo steps would pass without proving
        // anything.
        note->setUndoRedoEnabled(true);
        restyleNoteParagraphs(*note, 0, note->characterCount(), NoteStyleMode::note);
        // The first pass may change block formats. Clearing the stacks here makes the second pass
        // start from zero steps.
        note->clearUndoRedoStacks();
        const QString characters = note->toPlainText();
        QList<QList<QTextLayout::FormatRange>> formats;
        QList<QTextBlockFormat> blockFormats;
        for (QTextBlock b = note->begin(); b.isValid(); b = b.next()) {
            formats.append(b.layout()->formats());
            blockFormats.append(b.blockFormat());
            // Sizes belong to the layout's ranges. A pixel size in a fragment would mean that
            // display had been written into the text itself.
            for (auto it = b.begin(); !it.atEnd(); ++it)
                QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::FontPixelSize));
        }
        // Connected after the first pass, so it counts the second alone. Qt sends this signal for
        // format changes as well as for text, so zero means that styling an already styled note
        // writes nothing.
        QSignalSpy changes(note.get(), &QTextDocument::contentsChange);
        restyleNoteParagraphs(*note, 0, note->characterCount(), NoteStyleMode::note);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(note->availableUndoSteps(), 0);
        QCOMPARE(note->toPlainText(), characters);
        int index = 0;
        for (QTextBlock b = note->begin(); b.isValid(); b = b.next(), ++index) {
            QVERIFY(b.layout()->formats() == formats[index]);
            QCOMPARE(b.blockFormat(), blockFormats[index]);
        }
        QCOMPARE(noteDocumentFromText(*note), document.normalized());
    }

    void restyleReachesTheNeighbouringCodeLines() {
        const auto swift = NoteBlockKind::codeBlock(QStringLiteral("swift"));
        // As written, the two code lines are blocks of their own, each with a margin of 18 above
        // and below.
        auto note = styled(NoteDocument{{stylingText(swift, "a"), stylingText({}, "b"), stylingText(swift, "c")}}, NoteStyleMode::note);
        // Turning the middle paragraph into code joins the three lines; restyling it alone restyles all three.
        QTextCursor cursor(paragraph(*note, 1));
        QTextBlockFormat format = cursor.blockFormat();
        setNoteParagraphInfo(format, NoteParagraphInfo::of(swift));
        cursor.setBlockFormat(format);
        // The range covers one character of the middle paragraph, at position 2. Were the
        // neighbours not restyled too, the first line would keep 18 below it and the third 18
        // above it, leaving gaps inside the joined block.
        restyleNoteParagraphs(*note, paragraph(*note, 1).position(), 1, NoteStyleMode::note);
        QCOMPARE(paragraph(*note, 0).blockFormat().bottomMargin(), 0.0);
        QCOMPARE(paragraph(*note, 1).blockFormat().topMargin(), 0.0);
        QCOMPARE(paragraph(*note, 2).blockFormat().topMargin(), 0.0);
        QCOMPARE(paragraph(*note, 2).blockFormat().bottomMargin(), 18.0);
    }

};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output is included after it,
// where the class is complete.
QUILLORY_TEST_MAIN(NoteStylingTest)
#include "tst_note_styling.moc"
