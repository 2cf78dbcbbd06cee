/*
 * Checks what is drawn around note paragraphs: code and callout boxes, quote bars, list markers,
 * callout icons and the checkbox. laidOut() builds a styled document of fixed width and fragment()
 * wraps one of its paragraphs; tests then compare the frames the fragment reports, or let drawn()
 * paint one layer into a picture and probe its pixels. Pixel positions are written as offsets from
 * where drawn() puts things: the text at x = 40 and the fragment's top at y = 20. Colours depend
 * on the shared Appearance, which is pinned to light for each test.
 */
#include "notes/editor/NoteCheckbox.h"
#include "notes/editor/NoteLayoutFragment.h"
#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTextBridge.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace quillory;

namespace {

// One run with its other fields left empty, so whatever gets drawn comes from the kind of the
// block.
NoteBlock decoratedText(NoteBlockKind kind, const QString& words) { return NoteBlock{std::move(kind), {NoteRun{words, {}, {}}}}; }

// A note laid out 600 points wide, styled as the note editor styles it.
std::unique_ptr<QTextDocument> laidOut(QList<NoteBlock> blocks) {
    auto result = noteAttributedText(NoteDocument{std::move(blocks)}, nullptr);
    restyleNoteParagraphs(*result, 0, result->characterCount(), NoteStyleMode::note);
    // Qt's default document margin would inset the text area; at 0 it runs from 0 to 600, which is
    // why the boxes below are expected to end at 600 - 5 = 595.
    result->setDocumentMargin(0);
    result->setTextWidth(600);
    return result;
}

// Built from a QTextBlock, which is a handle into the document and does not own it, so the
// document has to outlive the fragment. Paragraphs count from 0.
NoteLayoutFragment fragment(const QTextDocument& text, int index) { return NoteLayoutFragment(text.findBlockByNumber(index)); }

// What the fragment draws, under the text and over it, into a clear picture of its rendering
// bounds with its text starting at x = 40.
QImage drawn(const NoteLayoutFragment& laid, bool over) {
    // 200 wide holds the left end of a 600 wide paragraph, where bars, icons and markers sit. The
    // 40 extra rows leave 20 above and 20 below the fragment.
    QImage image(200, int(laid.frame().height()) + 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Cancels the paragraph's own indent: with firstLineX() at 25 the origin is 15, and the text
    // lands at 15 + 25 = 40. That leaves 40 columns for what is drawn before the text, at any
    // indent.
    const QPointF origin(40 - laid.firstLineX(), 20);
    if (over) laid.drawOverText(painter, origin);
    else laid.drawUnderText(painter, origin);
    return image;
}

// Any alpha above 0 counts as drawn, so even a faint tint makes the picture not clear.
bool isClear(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return false;
    return true;
}

}  // namespace

class NoteDecorationsTest : public QObject {
    Q_OBJECT
private slots:
    // The override is shared state that colours and cached icons depend on, so each test starts
    // from light.
    void init() { Appearance::current().setDarkOverride(false); }
    // Runs even when a check has failed, so the dark override set by the icon test cannot leak
    // into later ones.
    void cleanup() { Appearance::current().setDarkOverride(std::nullopt); }

    void codeBoxesJoinWithinALanguage() {
        const auto note = laidOut({decoratedText(NoteBlockKind::codeBlock(QStringLiteral("swift")), QStringLiteral("let a")),
                                   decoratedText(NoteBlockKind::codeBlock(QStringLiteral("swift")), QStringLiteral("let b"))});
        const auto first = fragment(*note, 0).codeBlockBackgroundFrame();
        const auto last = fragment(*note, 1).codeBlockBackgroundFrame();
        QVERIFY(first && last);
        // Only the outer ends are rounded; rounding at the joint would make one block look like
        // two boxes.
        QVERIFY(first->roundsTop && !first->roundsBottom);
        QVERIFY(!last->roundsTop && last->roundsBottom);
        // Vertically the box is measured from its own fragment's top, while frame() is in document
        // coordinates. It fills the fragment from 0 to its full height, so boxes meet wherever
        // fragments do.
        QCOMPARE(last->frame.top(), 0.0);
        QCOMPARE(first->frame.bottom(), fragment(*note, 0).frame().height());
        // One continuous box: the first ends where the second's fragment begins.
        QCOMPARE(fragment(*note, 0).frame().bottom(), fragment(*note, 1).frame().top());
        // 12 points before the text, 5 short of the container's right edge.
        QCOMPARE(first->frame.left(), fragment(*note, 0).firstLineX() - 12);
        QCOMPARE(first->frame.right(), 600.0 - 5);
    }

    void aChangeOfLanguageStartsANewBox() {
        const auto note = laidOut({decoratedText(NoteBlockKind::codeBlock(QStringLiteral("swift")), QStringLiteral("let a")),
                                   decoratedText(NoteBlockKind::codeBlock(), QStringLiteral("plain"))});
        // Having no language counts as different from swift, so neither box joins its neighbour
        // and both are rounded at top and bottom.
        for (int i = 0; i < 2; ++i) {
            const auto box = fragment(*note, i).codeBlockBackgroundFrame();
            QVERIFY(box && box->roundsTop && box->roundsBottom);
        }
    }

    void codeWinsOverQuoteAndList() {
        const auto note = laidOut({decoratedText(NoteBlockKind::paragraph(), QStringLiteral("code and quote"))});
        // A NoteBlock carries a single kind, so the mix of code, quote and list is written
        // straight into the paragraph's format.
        NoteParagraphInfo both;
        both.isCode = true;
        both.isQuote = true;
        both.list = NoteParagraphInfo::List{NoteListKind::bullet, 0, false};
        QTextBlockFormat format = note->begin().blockFormat();
        setNoteParagraphInfo(format, both);
        // setBlockFormat() replaces the whole format; starting from a copy of the existing one
        // keeps the rest of the paragraph's styling.
        QTextCursor(note->begin()).setBlockFormat(format);
        const NoteLayoutFragment laid = fragment(*note, 0);
        const auto box = laid.codeBlockBackgroundFrame();
        QVERIFY(box);
        // Nothing but the box may widen the bounds: a quote would reach 18 before the text and a
        // bullet 26, as later tests show.
        QCOMPARE(laid.renderingSurfaceBounds(), QRectF(0, 0, laid.frame().width(), laid.frame().height()).united(box->frame));
        const QImage under = drawn(laid, false);
        // Four above the baseline, level with the letters; the 20 is the space drawn() leaves at
        // the top.
        const int middle = 20 + int(*laid.firstBaseline()) - 4;
        // The box starts 12 before the text, at x = 28. A quote bar would show at x = 23, outside
        // it, while the next probe at x = 34 falls inside.
        QCOMPARE(qAlpha(under.pixel(40 - 17, middle)), 0);  // no quote bar outside the box
        QVERIFY(qAlpha(under.pixel(40 - 6, middle)) > 0);    // the box
        QVERIFY(isClear(drawn(laid, true)));               // no list marker
    }

    void calloutSymbols_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("tip") << "tip" << "lightbulb";
        QTest::newRow("Tip") << "Tip" << "lightbulb";
        // Kinds match in any case, and several of them share a symbol.
        QTest::newRow("hint") << "HINT" << "lightbulb";
        QTest::newRow("important") << "important" << "exclamationmark.bubble";
        QTest::newRow("warning") << "Warning" << "exclamationmark.triangle";
        QTest::newRow("danger") << "danger" << "exclamationmark.octagon";
        QTest::newRow("faq") << "faq" << "questionmark.circle";
        QTest::newRow("todo") << "todo" << "checklist";
        QTest::newRow("NOTE") << "NOTE" << "info.circle";
        // An empty kind gets the same symbol as a note instead of none.
        QTest::newRow("empty") << "" << "info.circle";
    }
    void calloutSymbols() {
        QFETCH(QString, kind);
        QFETCH(QString, symbol);
        QCOMPARE(calloutSymbolName(kind), symbol);
        QVERIFY(calloutIconImage(kind));  // every symbol is in the kit
    }

    void calloutIconsAreMadeOncePerAppearance() {
        const std::optional<QImage> light = calloutIconImage(QStringLiteral("caution"));
        QVERIFY(light);
        QCOMPARE(light->devicePixelRatio(), 3.0);
        // The cache may already hold icons from earlier tests, so the count is taken here and
        // compared relatively.
        const int made = calloutIconCacheCount();
        // Icons are cached by symbol rather than by kind, so another kind with the same symbol, in
        // another case, adds no entry.
        QVERIFY(calloutIconImage(QStringLiteral("ERROR")));  // the same symbol
        QCOMPARE(calloutIconCacheCount(), made);
        Appearance::current().setDarkOverride(true);
        const std::optional<QImage> dark = calloutIconImage(QStringLiteral("caution"));
        // The appearance is part of what an icon is cached under, so the dark one is added beside
        // the light one, hence + 1.
        QCOMPARE(calloutIconCacheCount(), made + 1);
        QVERIFY(*dark != *light);
    }

    void calloutBoxSurroundsItsText() {
        const auto note = laidOut({decoratedText(NoteBlockKind::callout(QStringLiteral("tip")), QStringLiteral("Remember"))});
        const NoteLayoutFragment laid = fragment(*note, 0);
        const auto box = laid.calloutFrame();
        QVERIFY(box);
        // Starts 40 before the text, against 12 for a code box, which makes room for the icon.
        QCOMPARE(box->left(), laid.firstLineX() - 40);
        QCOMPARE(box->right(), 600.0 - 5);
        QVERIFY(!laid.codeBlockBackgroundFrame());
        // The tinted box with its accent icon.
        const QImage under = drawn(laid, false);
        QVERIFY(!isClear(under));
    }

    void quoteBarsJoin() {
        const auto note = laidOut({decoratedText(NoteBlockKind::paragraph(), QStringLiteral("body")),
                                   decoratedText(NoteBlockKind::quote(), QStringLiteral("first")),
                                   decoratedText(NoteBlockKind::quote(), QStringLiteral("second"))});
        // Room above each quote's text, so where a bar starts shows.
        for (int i : {1, 2}) {
            QTextBlockFormat room;
            room.setTopMargin(10);
            // Merging changes the top margin and leaves the rest of the paragraph's styling alone,
            // which setBlockFormat() would not.
            QTextCursor(note->findBlockByNumber(i)).mergeBlockFormat(room);
        }
        // Taken after the margins are set, so both fragments describe the new layout.
        const NoteLayoutFragment first = fragment(*note, 1);
        const NoteLayoutFragment second = fragment(*note, 2);
        QVERIFY(!first.followsQuoteParagraph());
        QVERIFY(second.followsQuoteParagraph());
        const QImage afterBody = drawn(first, false);
        const QImage afterQuote = drawn(second, false);
        const int barX = 40 - 17;
        // With the fragment's top at 20 and a margin of 10, the text starts near y = 30. Row 22 is
        // in the gap: empty above the first quote, but covered under another quote, so that the
        // two bars meet.
        QCOMPARE(qAlpha(afterBody.pixel(barX, 22)), 0);    // starts at the text's top
        QVERIFY(qAlpha(afterQuote.pixel(barX, 22)) > 0);   // starts at the fragment's top
        QVERIFY(qAlpha(afterBody.pixel(barX, 20 + int(*first.firstBaseline()))) > 0);
        QCOMPARE(first.renderingSurfaceBounds().left(), first.firstLineX() - 18);
    }

    void listMarkers() {
        const auto note = laidOut({decoratedText(NoteBlockKind::listItem(NoteListKind::bullet, 0), QStringLiteral("zero")),
                                   decoratedText(NoteBlockKind::listItem(NoteListKind::bullet, 1), QStringLiteral("one")),
                                   decoratedText(NoteBlockKind::listItem(NoteListKind::bullet, 2), QStringLiteral("two")),
                                   decoratedText(NoteBlockKind::listItem(NoteListKind::bullet, 3), QStringLiteral("three")),
                                   decoratedText(NoteBlockKind::listItem(NoteListKind::numbered, 0), QStringLiteral("n"))});
        const QImage level0 = drawn(fragment(*note, 0), true);
        const QImage level3 = drawn(fragment(*note, 3), true);
        QVERIFY(!isClear(level0));
        // Level 3 gets the same bullet as level 0. The pictures can be compared directly because
        // drawn() puts the text at x = 40 at both levels; the deeper indent is checked on the next
        // line.
        QCOMPARE(level3.copy(0, 0, 40, 30), level0.copy(0, 0, 40, 30));
        QVERIFY(fragment(*note, 3).firstLineX() > fragment(*note, 0).firstLineX());
        QCOMPARE(fragment(*note, 0).renderingSurfaceBounds().left(), fragment(*note, 0).firstLineX() - 26);

        NoteLayoutFragment unnumbered = fragment(*note, 4);
        // Without a number for the item nothing is drawn at all, not even a placeholder.
        unnumbered.numberProvider = [](int) { return std::optional<int>(); };
        QVERIFY(isClear(drawn(unnumbered, true)));
        NoteLayoutFragment numbered = fragment(*note, 4);
        numbered.numberProvider = [](int) { return std::optional<int>(7); };
        QVERIFY(!isClear(drawn(numbered, true)));
        QVERIFY(isClear(drawn(numbered, false)));  // markers are drawn over the text only
    }

    void checkboxLooks() {
        QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The braces end the painter before the picture is read or filled again.
            QPainter painter(&image);
            drawNoteCheckbox(painter, QRectF(5, 5, 15, 15), true);
        }
        // The box spans 5 to 20 both ways, so this pixel is inside it, near the lower left corner.
        QCOMPARE(image.pixelColor(7, 17).rgb(), AppAccent(false).rgb());  // filled
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            drawNoteCheckbox(painter, QRectF(5, 5, 15, 15), false);
        }
        // (12, 12) is the middle of the box and must stay clear; (6, 12) below is on its left
        // edge, where the outline runs.
        QCOMPARE(qAlpha(image.pixel(12, 12)), 0);  // an outline only
        QVERIFY(qAlpha(image.pixel(6, 12)) > 0);
    }
};

QUILLORY_TEST_MAIN(NoteDecorationsTest)
#include "tst_note_decorations.moc"
