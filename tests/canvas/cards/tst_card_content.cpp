/*
 * Checks how sticky and note content becomes a document, how cards lay it out, and how the inline
 * sticky editor loads and writes it back. The early tests call the reading, padding and layout
 * functions or put a sticky in card chrome; the editor is then tried alone and finally inside a
 * whole canvas. The later tests cover the note preview card and save pictures for the eye. A
 * manual clock is installed around each test, so the editor's pause before handing out text runs
 * out only when a test advances it.
 */
#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/InlineStickyEditor.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardActions.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceNoteCard.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "canvas/cards/StickyChecklistHits.h"
#include "canvas/cards/SpaceInlineEditorHost.h"
#include "canvas/cards/StickyTextLayout.h"
#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteTextMetrics.h"
#include "support/TestSupport.h"
#include "ui/kit/Colors.h"
#include "ui/kit/KitClock.h"
#include "support/TestMetaTypes.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTextEdit>
#include <cmath>

using namespace quillory;

namespace {

NoteBlock paragraph(const QString& text) { return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{text, {}, {}}}}; }
NoteBlock code(const QString& text, const QString& language) {
    return NoteBlock{NoteBlockKind::codeBlock(language), {NoteRun{text, {}, {}}}};
}

// usesMarkdown has three states, and absent reads the same as false: the text is taken line by
// line and its markers stay literal.
Sticky contentSticky(const QString& text, std::optional<bool> markdown) {
    Sticky s;
    s.text = text;
    s.usesMarkdown = markdown;
    return s;
}

// The size of 320 x 360 matters to the tests that check whether a checkbox lies inside the card
// and that look up rows by card height.
SpacePlacement stickyPlacement(const QString& text, std::optional<bool> markdown = true) {
    SpacePlacement placement;
    placement.id = uuid::random();
    placement.width = 320;
    placement.height = 360;
    placement.content = PlacedContent{contentSticky(text, markdown)};
    return placement;
}

// A sticky in the chrome of a card that writes into `hits`.
struct ChromedSticky {
    // Declared first so that it is destroyed last: a sticky card clears its rows from the hits
    // when it goes away, which would touch a dead object if the chrome outlived them.
    StickyChecklistHits hits;
    SpaceCard chrome;
    SpaceStickyCard* card;
    // The id is passed apart from the placement, so a test can show a sticky that belongs to no
    // placement. The placement's content must be a sticky, since the result of as() is used
    // unchecked.
    ChromedSticky(const SpacePlacement& placement, std::optional<QUuid> id)
        : chrome(placement, 1), card(new SpaceStickyCard(*placement.content.as<Sticky>(), id)) {
        chrome.setChecklistHits(&hits);
        chrome.setContent(card);
    }
};

// One text with a tag, heading, checklist, inline styles, numbered list, callout and code block.
// The editor must load it without loss, and the saved pictures show how it looks.
const QString markdownSticky = QStringLiteral(
    "Trip plan #travel\n\n## Packing\n\n- [ ] passport\n- [x] tickets\n- **bold #idea** and `code`\n\n"
    "1. first\n2. second\n\n> [!TIP]\n> Leave early\n\n```swift\nlet total = items.count // 3\nprint(\"done\")\n```\n");

// A word, an empty line and a checklist item, as the note Markdown writes them.
QString wordGapTask(const QString& task) {
    // Written by NoteMarkdown instead of by hand, so the empty block in the middle has the form
    // the parser reads back. The checklist item is therefore block 2.
    return NoteMarkdown::markdown(NoteDocument{{paragraph(QStringLiteral("word")), NoteBlock{},
                                                {NoteBlockKind::listItem(NoteListKind::checklist), {NoteRun{task, {}, {}}}}}});
}

// One event-loop turn: what was posted now runs, nothing later.
void oneTurn() { QCoreApplication::sendPostedEvents(); }

}  // namespace

class CardContentTest : public QObject {
    Q_OBJECT

private:
    ManualClock clock_;

private slots:
    // The clock is installed by pointer and belongs to this object, so cleanup takes it out again
    // before anything can use it after the test.
    void init() { KitClock::setCurrent(&clock_); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void stickyDocumentReading_data() {
        QTest::addColumn<std::optional<bool>>("markdown");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<bool>("lastIsChecklist");
        QTest::addColumn<QString>("lastText");
        QTest::newRow("absent: lines, literal marker") << std::optional<bool>() << 3 << false << "- [ ] x";
        QTest::newRow("false: the same") << std::optional<bool>(false) << 3 << false << "- [ ] x";
        QTest::newRow("true: Markdown") << std::optional<bool>(true) << 3 << true << "x";
    }
    void stickyDocumentReading() {
        QFETCH(std::optional<bool>, markdown);
        // The source text depends on the reading mode so that both ways give three blocks: a word,
        // an empty line and a last line. Only the last one differs, as a checklist item or as the
        // literal "- [ ] x".
        const QString text = markdown.value_or(false) ? wordGapTask(QStringLiteral("x")) : QStringLiteral("word\n\n- [ ] x");
        const NoteDocument document = stickyDocument(contentSticky(text, markdown));
        QCOMPARE(document.blocks.size(), 3);
        QVERIFY(document.blocks[1].runs.isEmpty());  // the empty line is kept
        QFETCH(bool, lastIsChecklist);
        // as() gives null when the block is not a list item, so the pointer is tested before its
        // kind.
        const auto* item = document.blocks[2].kind.as<NoteBlockKind::ListItem>();
        QCOMPARE(item != nullptr && item->kind == NoteListKind::checklist, lastIsChecklist);
        QTEST(document.blocks[2].plainText(), "lastText");
        QVERIFY(stickyDocument(contentSticky({}, std::nullopt)).isBlank());
    }

    void checklistRowsRecordTheirBoxes() {
        const SpacePlacement placement = stickyPlacement(wordGapTask(QStringLiteral("task")));
        ChromedSticky shown(placement, placement.id);
        const QMap<int, QRectF> rows = shown.hits.frames().value(placement.id);
        QCOMPARE(rows.keys(), QList<int>{2});  // the block index, not the count of checklist items
        QCOMPARE(rows[2].size(), QSizeF(15, 15));
        // The boxes are in card coordinates, not relative to the text, which is what a click
        // lookup needs.
        QVERIFY(QRectF(0, 0, placement.width, placement.height).contains(rows[2]));
        // The row under the box is the one a click finds.
        QCOMPARE(shown.hits.rowIndex(placement.id, rows[2].center(), placement.height), std::optional<int>(2));

        // With no checklist left, the placement's whole entry goes away. Stale rows would let a
        // click tick something that is no longer there.
        shown.card->setSticky(contentSticky(QStringLiteral("word\n\nno task"), true));
        QVERIFY(!shown.hits.frames().contains(placement.id));
        shown.card->setSticky(contentSticky(QStringLiteral("- [ ] a\n- [x] b"), true));
        QCOMPARE(shown.hits.frames().value(placement.id).keys(), (QList<int>{0, 1}));
        delete shown.card;  // the card going away clears its rows
        QVERIFY(!shown.hits.frames().contains(placement.id));
    }

    // Rows need both an id to be stored under and Markdown to be tickable. A plain sticky shows "-
    // [ ] task" as text, so a click on it has nothing to toggle.
    void checklistRowsNeedAPlacementAndMarkdown() {
        const SpacePlacement markdown = stickyPlacement(wordGapTask(QStringLiteral("task")));
        ChromedSticky withoutID(markdown, std::nullopt);
        QVERIFY(withoutID.hits.frames().isEmpty());
        const SpacePlacement plain = stickyPlacement(QStringLiteral("word\n\n- [ ] task"), std::nullopt);
        ChromedSticky literal(plain, plain.id);
        QVERIFY(literal.hits.frames().isEmpty());
    }

    // The last block decides. After several blocks the padding equals the line spacing passed in,
    // a code block at the end takes a fixed 18 even when it stands alone, and a lone paragraph or
    // a closing divider takes none.
    void bottomPadding_data() {
        QTest::addColumn<NoteDocument>("document");
        QTest::addColumn<double>("padding");
        const double spacing = 7.5;
        QTest::newRow("one paragraph") << NoteDocument{{paragraph("a")}} << 0.0;
        QTest::newRow("two paragraphs") << NoteDocument{{paragraph("a"), paragraph("b")}} << spacing;
        QTest::newRow("ends in a list item")
            << NoteDocument{{paragraph("a"), {NoteBlockKind::listItem(NoteListKind::bullet), {NoteRun{"b", {}, {}}}}}}
            << spacing;
        QTest::newRow("ends in code") << NoteDocument{{paragraph("a"), code("x", "swift")}} << 18.0;
        QTest::newRow("only code") << NoteDocument{{code("x", "swift")}} << 18.0;
        QTest::newRow("ends in a divider") << NoteDocument{{paragraph("a"), {NoteBlockKind::divider(), {}}}} << 0.0;
    }
    void bottomPadding() {
        QFETCH(NoteDocument, document);
        QTEST(stickyBottomPadding(document, 7.5), "padding");
    }

    // A sticky draws no images, link cards or tables, yet each still gets a row of height 0. This
    // keeps the row index equal to the block index, which is also the key of the checklist hits.
    void mediaRowsTakeNoRoom() {
        NoteTable table;
        table.header = {QStringLiteral("A")};
        const NoteDocument document{{paragraph("Title"), {NoteBlockKind::image(uuid::random()), {}},
                                     {NoteBlockKind::linkCard(*Url::parse(QStringLiteral("https://example.com"))), {}},
                                     {NoteBlockKind::table(table), {}}, paragraph("after")}};
        const StickyTextLayout layout(document, 300, StickyTextColors::current());
        QCOMPARE(layout.rows().size(), 5);
        for (int i = 1; i <= 3; ++i) QCOMPARE(layout.rows()[i].frame.height(), 0.0);
        // No spacing is added around the hidden rows either: the last paragraph starts exactly
        // where the title ends.
        QCOMPARE(layout.rows()[4].frame.top(), layout.rows()[0].frame.bottom());
    }

    // Neighbouring code blocks in the same language are drawn as one panel. Here block 0 opens it
    // and block 1 closes it, while block 2 is in another language and both opens and closes its
    // own.
    void codeBlocksOfOneLanguageJoin() {
        const NoteDocument document{{code("a", "swift"), code("b", "swift"), code("c", "python")}};
        QVERIFY(stickyCodeJoin(document, 0).startsBlock && !stickyCodeJoin(document, 0).endsBlock);
        QVERIFY(!stickyCodeJoin(document, 1).startsBlock && stickyCodeJoin(document, 1).endsBlock);
        QVERIFY(stickyCodeJoin(document, 2).startsBlock && stickyCodeJoin(document, 2).endsBlock);
        const StickyTextLayout layout(document, 300, StickyTextColors::current());
        const auto& rows = layout.rows();
        QCOMPARE(rows[0].panel.bottom(), rows[1].panel.top());  // one panel, square join
        // A panel of its own lies more than 6 points below the one before, unlike the two joined
        // blocks, whose edges touch.
        QVERIFY(rows[2].panel.top() > rows[1].panel.bottom() + 6);  // a panel of its own
    }

    void hashtagsStayInTheirRun() {
        const StickyTextColors colors = StickyTextColors::current();
        // Lays out one paragraph from the given runs and returns the ranges drawn in the accent
        // colour, which is how a hashtag is recognised here.
        const auto tagged = [&](const QList<NoteRun>& runs) {
            const StickyBlockText text = stickyBlockText({NoteBlockKind::paragraph(), runs}, false, 16, QFont::Normal,
                                                         colors);
            QList<QTextLayout::FormatRange> accents;
            // A range that sets no text colour is skipped first, because foreground() would return
            // a default brush for it.
            for (const auto& range : text.formats)
                if (range.format.hasProperty(QTextFormat::ForegroundBrush) &&
                    range.format.foreground().color() == colors.accent)
                    accents.append(range);
            return accents;
        };
        // In "see #idea now" the tag starts at index 4 and is 5 characters long with its #. It
        // takes the accent colour and keeps the bold weight of its run.
        const auto inBold = tagged({NoteRun{"see #idea now", NoteInlineStyle::bold, {}}});
        QCOMPARE(inBold.size(), 1);
        QCOMPARE(inBold[0].start, 4);
        QCOMPARE(inBold[0].length, 5);
        QCOMPARE(inBold[0].format.fontWeight(), int(QFont::Bold));
        // A tag is looked for inside one run. With "#" and "idea" in separate runs neither half is
        // a tag, although they read as one on screen.
        QVERIFY(tagged({NoteRun{"#", {}, {}}, NoteRun{"idea", NoteInlineStyle::bold, {}}}).isEmpty());
    }

    void lineMetricFormulas() {
        using namespace note_metrics;
        // Ascent, descent and leading add up to 15.2 + 3.8 + 1 = 20. The descent is stored as a
        // negative number, so heights subtract it.
        const FontLineMetrics body{15.2, -3.8, 1, 19};
        QCOMPARE(noteLineSpacingFor(19), 19 * std::nextafter(0.6, 1.0));
        // QCOMPARE allows doubles a small tolerance and cannot tell 0.6 from the next double above
        // it. This strict comparison can, and it fails if the factor is rounded down.
        QVERIFY(noteLineSpacingFor(19) > 19 * 0.6);
        // The body font's natural height is 20 here: one point less than the base line.
        QCOMPARE(stickyLineSpacingFor(19, body), noteLineSpacingFor(19) - 1);
        QCOMPARE(headingGapFor({20, -5, 0, 26}), 1.25 * 26 - 25);
        QCOMPARE(codeGapFor({12, -4, 0, 17}), 1.35 * 17 - 16);
        const FontLineMetrics measured = FontLineMetrics::measure(QFont());
        QVERIFY(measured.descender <= 0 && measured.ascender > 0);
    }

    // Compares documents and not strings, so a block or style that the editor cannot hold shows up
    // as a difference.
    void stickyEditorLoadsWhatTheCardShows() {
        // Opening and reading back changes nothing: no edit, no change handed out.
        const Sticky s = contentSticky(markdownSticky, true);
        InlineStickyEditor editor(s, {}, {});
        QCOMPARE(noteDocumentFromText(*editor.controller().textView()->document()), stickyDocument(s));
    }

    void stickyEditorOpensAtTheEndWithFocusNextTurn() {
        QWidget window;
        window.resize(320, 200);
        auto* editor = new InlineStickyEditor(contentSticky(QStringLiteral("hello"), true), {}, {}, &window);
        editor->resize(320, 200);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* text = static_cast<QTextEdit*>(editor->textView());
        // The caret stands after the last of the five letters, so typing continues the text.
        QCOMPARE(text->textCursor().position(), 5);
        QCOMPARE(text->accessibleName(), QStringLiteral("Sticky text"));
        // The manual clock is not advanced here, so the focus must come from posted events alone
        // and not from a timer.
        oneTurn();
        QVERIFY(text->hasFocus());
    }

    void stickyEditorHandsOutAfterThePause() {
        // Declared before the editor, so it is destroyed after it. An editor that goes away with
        // unsent text still calls the change callback, which writes into this list.
        QStringList calls;
        auto editor = std::make_unique<InlineStickyEditor>(
            contentSticky(QStringLiteral("hello"), true), [&](const QString& text) { calls << "change:" + text; },
            [&] { calls << "finish"; });
        QTest::keyClicks(editor->textView(), QStringLiteral(" you"));
        // The last key comes 0.2 after the first burst, and another 0.2 later nothing has been
        // sent, although 0.4 have passed in all. Each key restarts the pause, which ends within
        // 0.3 of the last one.
        clock_.advance(0.2);
        QTest::keyClick(editor->textView(), Qt::Key_A);
        clock_.advance(0.2);
        QVERIFY(calls.isEmpty());  // not per keystroke
        clock_.advance(0.1);
        QCOMPARE(calls, QStringList{"change:hello youa\n"});
        // Once the text is handed out the timer rests: a further second without typing brings no
        // second call.
        clock_.advance(1);
        QCOMPARE(calls.size(), 1);
    }

    void stickyEditorEnds_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape: change, then finish") << true;
        QTest::newRow("going away: change only") << false;
    }
    // The typed letter is still waiting for the pause when the editor ends, and the clock is never
    // advanced. Both ways out must send it at once, or the last keystrokes would be lost.
    void stickyEditorEnds() {
        QFETCH(bool, escape);
        QStringList calls;
        auto editor = std::make_unique<InlineStickyEditor>(
            contentSticky(QStringLiteral("**a**"), std::nullopt), [&](const QString& text) { calls << "change:" + text; },
            [&] { calls << "finish"; });
        QTest::keyClick(editor->textView(), Qt::Key_B);
        if (escape)
            QTest::keyClick(editor->textView(), Qt::Key_Escape);
        else
            editor.reset();
        // A plain sticky's asterisks were text: they come back escaped.
        const QString written = QStringLiteral("change:") + NoteMarkdown::escapeText(u"**a**b") + u'\n';
        // With Escape the order matters: the text is handed out before finish, so the host has it
        // when editing ends. An editor that is merely destroyed does not call finish.
        QCOMPARE(calls, (escape ? QStringList{written, "finish"} : QStringList{written}));
        // mid(7) cuts off the prefix "change:", which is seven characters long. Parsing the rest
        // has to give literal asterisks and not bold text.
        QCOMPARE(NoteMarkdown::parse(calls[0].mid(7)).blocks[0].plainText(), QStringLiteral("**a**b"));
    }

    void canvasOpensTheEditorAndCommitsThroughIt() {
        test::Canvas canvas;
        auto made = makeSpaceCardLayer();
        auto* layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        QList<std::pair<QUuid, QString>> edits;
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.onEditSticky = [&](const QUuid& id, const QString& text) { edits.append({id, text}); };
        // The content is read as a sticky without a check, so this canvas may hold nothing but
        // sticky cards.
        callbacks.cardContent = [](const SpacePlacement& p) -> std::unique_ptr<QGraphicsItem> {
            return std::make_unique<SpaceStickyCard>(*p.content.as<Sticky>(), p.id);
        };
        canvas.view->setCallbacks(callbacks);
        SpacePlacement card = stickyPlacement(QStringLiteral("note"));
        Space space;
        space.placements = {card};
        space.viewport = SpaceViewport{160, 180, 1};
        canvas.open(space);

        activateCard(*canvas.view, card);
        // Activating the card sets the state; the canvas has to settle before the editor item
        // exists on the card.
        canvas.settle();
        InlineEditorItem* item = inlineEditorOf(*layer->card(card.id));
        QVERIFY(item);
        QWidget* text = item->stickyEditor()->textView();
        QTest::keyClick(text, Qt::Key_X);
        QTest::keyClick(text, Qt::Key_Escape);
        // Exactly one edit, sent by Escape without waiting for the pause: "note" with the typed x,
        // and the newline that Markdown output ends with.
        QCOMPARE(edits, (QList<std::pair<QUuid, QString>>{{card.id, QStringLiteral("notex\n")}}));
        canvas.settle();
        QVERIFY(!canvas.view->state().editingTitleID);
        QVERIFY(!inlineEditorOf(*layer->card(card.id)));

        // Changed from outside while open: the editor shows the new text and never writes the old.
        activateCard(*canvas.view, card);
        canvas.settle();
        // The y is left waiting in the editor, so the change from outside arrives while an unsent
        // edit exists.
        QTest::keyClick(inlineEditorOf(*layer->card(card.id))->stickyEditor()->textView(), Qt::Key_Y);
        card.content = PlacedContent{contentSticky(QStringLiteral("- [x] done elsewhere"), true)};
        space.placements = {card};
        canvas.change([&](SpaceViewInputs& in) { in.space = space; });
        // Well past the editor's pause. A waiting change that survived the reload would be sent
        // now and overwrite the newer text; the count of edits stays at the one from before.
        clock_.advance(1);
        canvas.settle();
        QCOMPARE(edits.size(), 1);
        InlineEditorItem* reloaded = inlineEditorOf(*layer->card(card.id));
        QVERIFY(reloaded);
        QCOMPARE(noteDocumentFromText(*reloaded->stickyEditor()->controller().textView()->document()), stickyDocument(*card.content.as<Sticky>()));
    }

    void notePreviewOfAnEmptyNote() {
        SpaceNoteCard card(Note{uuid::random(), {}}, NoteCardStyle::document, {}, nullptr);
        card.resize(300, 300);
        QCOMPARE(card.title(), QStringLiteral("Untitled Note"));
        QVERIFY(card.placeholder());
        const auto* lines = card.placeholder()->widget();
        QVERIFY(lines);
        QCOMPARE(SpaceNoteCard::placeholderLines().size(), 3);
        QVERIFY(card.pieces().isEmpty());
    }

    void notePreviewTitleStopsAtTwoLines() {
        // Four repeats are far more than two lines hold at this width. The text ends in a space,
        // so the shown title is compared with the trimmed length.
        const QString longTitle = QStringLiteral("A title that goes on and on about the weekend plans ").repeated(4);
        SpaceNoteCard card(Note{uuid::random(), {{paragraph(longTitle)}}}, NoteCardStyle::document, {}, nullptr);
        card.resize(300, 300);
        QVERIFY(card.shownTitle().endsWith(QStringLiteral("…")));
        QVERIFY(card.shownTitle().size() < longTitle.trimmed().size());
        SpaceNoteCard shortOne(Note{uuid::random(), {{paragraph("Short")}}}, NoteCardStyle::document, {}, nullptr);
        shortOne.resize(300, 300);
        QCOMPARE(shortOne.shownTitle(), QStringLiteral("Short"));
    }

    // The shape is kept: the tall picture is 1:3, so a width of 140 goes with a height of 420, and
    // 120 with 360. The wide one is 2:1, so 490 goes with 245.
    void notePreviewImageWidths_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("document");
        QTest::addColumn<double>("sticky");
        QTest::newRow("wide") << 2000 << 1000 << 490.0 << 420.0;
        QTest::newRow("tall") << 400 << 1200 << 140.0 << 120.0;
    }
    void notePreviewImageWidths() {
        QFETCH(int, width);
        QFETCH(int, height);
        FileAsset asset;
        asset.pixelWidth = width;
        asset.pixelHeight = height;
        QTEST(*notePreviewImageWidth(&asset, std::nullopt, NoteCardStyle::document), "document");
        QTEST(*notePreviewImageWidth(&asset, std::nullopt, NoteCardStyle::sticky), "sticky");
        // Without an asset there is no size to work from, and with a pixel width of 0 there is no
        // usable ratio. Both give no width instead of a zero or a division by zero.
        QVERIFY(!notePreviewImageWidth(nullptr, std::nullopt, NoteCardStyle::document));
        asset.pixelWidth = 0;
        QVERIFY(!notePreviewImageWidth(&asset, std::nullopt, NoteCardStyle::document));
    }

    // An image whose asset is not found makes no piece at all. The title is not a piece either, so
    // four blocks leave two, and they lie the usual 10 apart as if the image were not there.
    void notePreviewLeavesNoGapForAMissingImage() {
        const NoteDocument document{
            {paragraph("Title"), paragraph("one"), {NoteBlockKind::image(uuid::random()), {}}, paragraph("two")}};
        SpaceNoteCard card(Note{uuid::random(), document}, NoteCardStyle::document, {}, nullptr);
        card.resize(300, 400);
        QCOMPARE(card.pieces().size(), 2);
        QCOMPARE(card.pieces()[1].frame.top(), card.pieces()[0].frame.bottom() + 10);
    }

    void notePreviewTableShowsEightRows() {
        NoteTable table;
        table.header = {QStringLiteral("Item"), QStringLiteral("Done")};
        for (int i = 0; i < 20; ++i) table.rows.append({QStringLiteral("row %1").arg(i), QStringLiteral("[x]")});
        // Builds a fresh card for each table and measures its first piece. That is the table,
        // because the title above it is kept apart from the pieces.
        const auto heightWith = [](const NoteTable& t) {
            SpaceNoteCard card(Note{uuid::random(), {{paragraph("Title"), {NoteBlockKind::table(t), {}}}}},
                               NoteCardStyle::document, {}, nullptr);
            card.resize(300, 600);
            return card.pieces().constFirst().frame.height();
        };
        NoteTable eight = table;
        eight.rows = table.rows.first(8);
        NoteTable nine = table;
        nine.rows = table.rows.first(9);
        QCOMPARE(heightWith(table), heightWith(eight));
        QCOMPARE(heightWith(nine), heightWith(eight));
        // With seven rows the table must get shorter. Without this check, a limit below eight or a
        // fixed height would pass the two comparisons above.
        eight.rows.removeLast();
        QVERIFY(heightWith(eight) < heightWith(table));
    }

    // A cell may start with a block marker. A bullet becomes a character in the text, a checkbox
    // becomes a separate symbol and leaves the space behind it, a number stays as typed, and a
    // heading turns the cell bold.
    void notePreviewCells_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::newRow("bullet") << "- x" << "" << "•  x" << false;
        QTest::newRow("checked") << "[x] word" << "checkmark.square.fill" << " word" << false;
        QTest::newRow("unchecked alone") << "[ ]" << "square" << "" << false;
        QTest::newRow("Markdown marks dropped") << "**word**" << "" << "word" << false;
        QTest::newRow("number as written") << "2) two" << "" << "2) two" << false;
        QTest::newRow("heading") << "# Head" << "" << "Head" << true;
    }
    void notePreviewCells() {
        QFETCH(QString, cell);
        const NotePreviewCell shown = notePreviewCell(cell);
        QTEST(shown.symbol, "symbol");
        QTEST(shown.text, "text");
        QTEST(shown.bold, "bold");
    }

    // Draws the cards and the editor into pictures for a person to look at. The test itself checks
    // only that each picture was saved, not what it shows.
    void grabs() {
        QGraphicsScene scene;
        scene.setBackgroundBrush(QColor(0xE9, 0xE6, 0xDF));
        SpacePlacement placement = stickyPlacement(markdownSticky);
        placement.width = 300;
        placement.height = 520;
        // Set before the cards below are built from this placement, so the chrome, the sticky card
        // and later the editor all start from the same colour.
        placement.content.as<Sticky>()->color = QStringLiteral("yellow");
        auto* chrome = new SpaceCard(placement, 1);
        chrome->setPos(20, 20);
        chrome->setContent(new SpaceStickyCard(*placement.content.as<Sticky>(), placement.id));
        // The scene owns the chrome from here on, and the two other cards likewise, so nothing is
        // deleted by hand.
        scene.addItem(chrome);

        NoteTable table;
        table.header = {QStringLiteral("Task"), QStringLiteral("Owner")};
        table.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::right};
        table.rows = {{QStringLiteral("[x] Book flights"), QStringLiteral("**Ana**")},
                      {QStringLiteral("- Pack"), QStringLiteral("Ben")}};
        const NoteDocument document{{{NoteBlockKind::heading(1), {NoteRun{"Weekend in Lisbon", {}, {}}}},
                                     paragraph("Trams, tiles and a lot of walking."),
                                     paragraph("Pastéis de nata at Manteigaria."),
                                     {NoteBlockKind::table(table), {}},
                                     paragraph("Sunset at Miradouro da Senhora do Monte.")}};
        SpacePlacement notePlacement;
        notePlacement.width = 300;
        notePlacement.height = 360;
        notePlacement.content = PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}};
        auto* noteChrome = new SpaceCard(notePlacement, 1);
        noteChrome->setPos(360, 20);
        noteChrome->setContent(new SpaceNoteCard(Note{uuid::random(), document}, NoteCardStyle::document, {}, nullptr));
        scene.addItem(noteChrome);

        // An empty sticky without an id, next to the full ones, shows how a card looks with no
        // text.
        auto* blank = new SpaceCard(stickyPlacement({}), 1);
        blank->setPos(360, 420);
        blank->setContent(new SpaceStickyCard(Sticky{}, std::nullopt));
        scene.addItem(blank);

        QGraphicsView view(&scene);
        // Large enough for all three cards: the blank one reaches furthest, to 360 + 320 = 680
        // across and 420 + 360 = 780 down.
        view.setSceneRect(0, 0, 700, 820);
        view.resize(720, 840);
        view.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!test::saveGrab(view, QStringLiteral("card_content")).isEmpty());

        QWidget host;
        host.resize(300, 520);
        // Uses the same sticky and the same 300 x 520 size as the first card, so the two pictures
        // can be compared for shifts between reading and editing.
        auto* editor = new InlineStickyEditor(*placement.content.as<Sticky>(), {}, {}, &host);
        editor->setContentsMargins(5, 0, 5, 0);
        editor->resize(300, 520);
        QVERIFY(!test::saveGrab(host, QStringLiteral("sticky_editor")).isEmpty());
    }
};

QUILLORY_TEST_MAIN(CardContentTest)
#include "tst_card_content.moc"
