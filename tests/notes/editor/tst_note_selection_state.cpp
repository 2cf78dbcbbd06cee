/*
 * Checks the state the editor controller derives from its selection, then the actions built on it:
 * copying a style, editing links and focus mode. A test builds an Editor from a small document,
 * moves the caret or selection by absolute text position, and compares the controller's state or
 * the document read back. Positions run through the whole text, and a paragraph break takes one,
 * as does an image. Time comes from the manual clock of the test environment, so waits are stepped
 * and not slept.
 */
#include "NoteEditorTestSupport.h"
#include "model/Uuid.h"
#include "model/note/NoteLinks.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace quillory;
using test::document;
using test::Editor;
using test::plain;
using test::textBlock;

namespace {

// The parsed result is dereferenced unchecked, so the address must be one that Url accepts.
Url url(const QString& address) { return *Url::parse(address); }
NoteRun selectionRun(const QString& words, NoteInlineStyle style = {}, std::optional<Url> link = {}) { return {words, style, std::move(link)}; }
NoteBlock runs(QList<NoteRun> pieces) { return NoteBlock{NoteBlockKind::paragraph(), std::move(pieces)}; }

// "see example now" with "example" (4 ..< 11) linked.
NoteDocument linkedNote() {
    return document({runs({selectionRun(QStringLiteral("see ")), selectionRun(QStringLiteral("example"), {}, url(QStringLiteral("https://example.com/x"))),
                           selectionRun(QStringLiteral(" now"))})});
}

// The colour drawn over the colours of the paragraph's text, if focus mode gives it one: the
// last layout format wins where they overlap.
std::optional<QColor> dimming(const QTextBlock& block, const QColor& faint) {
    // Dimming is looked for in the layout's formats, which lie over the text without being part of
    // the document.
    const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
    for (auto it = formats.rbegin(); it != formats.rend(); ++it)
        if (it->start == 0 && it->length >= block.length() - 1 && it->format.hasProperty(QTextFormat::ForegroundBrush))
            return it->format.foreground().color() == faint ? std::optional<QColor>(faint) : std::nullopt;
    return std::nullopt;
}

}  // namespace

// What the editor derives from its selection, and the link edit, format painter and focus mode.
class NoteSelectionStateTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        kit_ = std::make_unique<test::KitTestEnvironment>();
        // Points into kit_, so it is valid only until cleanup resets the environment.
        clock_ = &kit_->clock;
    }
    void cleanup() {
        kit_.reset();
    }

    void activeStyleIsWhatTheSelectionShares() {
        Editor editor(document({runs({selectionRun(QStringLiteral("bold"), NoteInlineStyle::bold),
                                      selectionRun(QStringLiteral("both"), NoteInlineStyle::bold | NoteInlineStyle::italic)}),
                                NoteBlock{NoteBlockKind::image(uuid::random()), {}}, plain(QStringLiteral("end"))}));
        NoteEditorController& controller = *editor.controller;
        // "bold" takes positions 0 to 3 and "both" 4 to 7; after a break the image is at 9, and
        // "end" starts at 11.
        editor.caretAt(2);
        QCOMPARE(controller.activeStyle(), NoteInlineStyle::bold);
        QVERIFY(!controller.hasSelection());
        QSignalSpy selected(&controller, &NoteEditorController::hasSelectionChanged);
        // Covers "old" and "bot". Italic holds for the second part alone, so bold is what remains
        // shared.
        editor.select(1, 6);
        QCOMPARE(controller.activeStyle(), NoteInlineStyle::bold);
        QVERIFY(controller.hasSelection());
        // Going from a caret to a selection changes the flag once, so one signal is due.
        QCOMPARE(selected.count(), 1);
        editor.select(9, 1);  // the image alone
        QCOMPARE(controller.activeStyle(), NoteInlineStyle());
        QVERIFY(controller.paragraph().isBody());

        controller.copyStyle();
        // Copying from the image stores an empty style, which differs from having copied nothing:
        // the optional holds a value.
        QCOMPARE(controller.copiedStyle(), std::optional<NoteInlineStyle>(NoteInlineStyle()));
        QSignalSpy copied(&controller, &NoteEditorController::copiedStyleChanged);
        controller.copyStyle();
        QCOMPARE(copied.count(), 0);  // the same style again
    }

    void paragraphFollowsTheCaret() {
        Editor editor(document({plain(QStringLiteral("a")), textBlock(NoteBlockKind::heading(2), QStringLiteral("Title"))}));
        // "a" is at 0 and its break at 1, so the heading starts at 2 and position 3 lies behind
        // its first letter.
        editor.caretAt(3);
        QCOMPARE(editor.controller->paragraph().heading, std::optional<int>(2));
        editor.caretAt(0);
        QVERIFY(editor.controller->paragraph().isBody());
    }

    void activityRisesAtMostEveryHalfSecond() {
        Editor editor(document({plain(QStringLiteral("abcdef"))}));
        NoteEditorController& controller = *editor.controller;
        // Moves past any rise caused by setting the editor up, so the next caret move is free to
        // raise the count and start is read after it.
        clock_->advance(1);
        editor.caretAt(1);
        const int start = controller.activity();
        clock_->advance(0.3);
        editor.caretAt(2);
        QCOMPARE(controller.activity(), start);
        // The wait runs from the last rise, not from the last movement: the move 0.3 s ago was
        // swallowed and does not start it again.
        clock_->advance(0.3);  // 0.6 s after the last rise
        editor.caretAt(3);
        QCOMPARE(controller.activity(), start + 1);
        clock_->advance(0.6);
        QTest::keyClick(&editor.view(), Qt::Key_X);  // a change counts as well
        // Typing changes the text and moves the caret, yet the count goes up by one, as both fall
        // within the same half second.
        QCOMPARE(controller.activity(), start + 2);
    }

    void linkEditRange_data() {
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("editLocation");
        QTest::addColumn<int>("editLength");
        QTest::addColumn<bool>("existing");
        // The link covers 4 to 10. This selection covers 6 to 10, wholly inside, so the link's
        // address is offered while the range stays as selected.
        QTest::newRow("selection ending inside the link") << 6 << 5 << 6 << 5 << true;
        // Covers 6 to 12 and so takes in two unlinked characters, which is why no existing link is
        // reported.
        QTest::newRow("selection running past the link") << 6 << 7 << 6 << 7 << false;
        QTest::newRow("selection starting before the link") << 2 << 5 << 2 << 5 << false;
        // An empty selection that touches the link is widened to all of it: location 4, length 7.
        // Position 11 is the link's end and still counts.
        QTest::newRow("caret just after the link") << 11 << 0 << 4 << 7 << true;
        QTest::newRow("caret inside the link") << 5 << 0 << 4 << 7 << true;
        // With no link at the caret the range stays empty, and there is no address to start from.
        QTest::newRow("caret in plain text") << 13 << 0 << 13 << 0 << false;
    }
    void linkEditRange() {
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(int, editLocation);
        QFETCH(int, editLength);
        QFETCH(bool, existing);
        Editor editor(linkedNote());
        editor.select(location, length);
        editor.controller->beginLinkEdit(false);
        const auto edit = editor.controller->linkEdit();
        QVERIFY(edit);
        QCOMPARE(edit->range, (NoteTextRange{editLocation, editLength}));
        QCOMPARE(edit->existing.has_value(), existing);
        if (existing) QCOMPARE(*edit->existing, url(QStringLiteral("https://example.com/x")));
    }

    void committedAddresses() {
        Editor editor(linkedNote());
        NoteEditorController& controller = *editor.controller;
        editor.select(0, 3);
        controller.beginLinkEdit(false);
        // An address with a space inside is refused. The result is false and the edit stays open.
        QVERIFY(!controller.commitLinkEdit(QStringLiteral("a b")));
        QVERIFY(controller.linkEdit());  // kept for another try
        QVERIFY(controller.commitLinkEdit(QStringLiteral("  example.com\n")));
        QVERIFY(!controller.linkEdit());
        QCOMPARE(editor.read().blocks[0].runs.first(), selectionRun(QStringLiteral("see"), {}, url(QStringLiteral("https://example.com"))));

        // Blank text removes an existing link and leaves unlinked text alone.
        editor.caretAt(8);
        controller.beginLinkEdit(false);
        QVERIFY(controller.commitLinkEdit(QStringLiteral("   ")));
        QVERIFY(!controller.linkEdit());
        // With its link gone, "example" has the same format as its neighbours, so the three pieces
        // read back as one run. "see" keeps the link it got above.
        QCOMPARE(editor.read().blocks[0].runs.last(), selectionRun(QStringLiteral(" example now")));
        editor.caretAt(13);
        controller.beginLinkEdit(false);
        const NoteDocument before = editor.read();
        // Nothing to remove is still a successful commit, and the document stays as it was.
        QVERIFY(controller.commitLinkEdit(QString()));
        QCOMPARE(editor.read(), before);
    }

    void noteLinkInsertsTheTitle() {
        Editor editor(document({plain(QStringLiteral("See x"))}));
        NoteEditorController& controller = *editor.controller;
        editor.caretAt(4);
        // True opens the edit in note mode, where a note is chosen in place of an address being
        // typed.
        controller.beginLinkEdit(true);
        QVERIFY(controller.linkEdit()->noteMode);
        const QUuid note = uuid::random();
        controller.applyNoteLink(note, QStringLiteral("Plans"));
        QVERIFY(!controller.linkEdit());
        const Url link = noteLinkURL(note);
        QVERIFY(link.text().startsWith(QStringLiteral("quillory-note://")));
        QCOMPARE(editor.read(), document({runs({selectionRun(QStringLiteral("See ")), selectionRun(QStringLiteral("Plans"), {}, link), selectionRun(QStringLiteral("x"))})}));
        // The five letters of "Plans" go in at 4, which leaves the caret behind them at 9.
        QCOMPARE(editor.view().selectedRange(), (NoteTextRange{9, 0}));
        QTest::keyClick(&editor.view(), Qt::Key_Y);  // typing after the link is unlinked
        QCOMPARE(editor.read().blocks[0].runs.last(), selectionRun(QStringLiteral("yx")));
    }

    void focusModeDimsAllButTheCaretParagraph() {
        Editor editor(document({plain(QStringLiteral("one two")), plain(QStringLiteral("three")), plain(QStringLiteral("four, five; six!"))}));
        NoteEditorController& controller = *editor.controller;
        int cancels = 0;
        // Counts the Escape presses that reach the view's cancel handler; those used up by focus
        // mode must not.
        editor.view().onCancel = [&] { ++cancels; };
        editor.caretAt(9);
        const QString before = editor.text().toPlainText();
        // Dimming must not become an edit. This spy catches undo steps, and the checks after
        // leaving focus mode look at the text, the emitted documents and the dirty flag.
        QSignalSpy steps(&editor.text(), &QTextDocument::undoCommandAdded);
        const QColor faint = Appearance::current().tertiary();

        controller.toggleFocusMode();
        QVERIFY(controller.isInFocusMode());
        // Two words, one and three: the comma, semicolon and exclamation mark add none.
        QCOMPARE(controller.wordCount(), 6);
        QCOMPARE(dimming(editor.paragraph(0), faint), std::optional<QColor>(faint));
        QCOMPARE(dimming(editor.paragraph(1), faint), std::optional<QColor>());
        QCOMPARE(dimming(editor.paragraph(2), faint), std::optional<QColor>(faint));

        editor.caretAt(0);  // the caret takes its paragraph's colours along
        QCOMPARE(dimming(editor.paragraph(0), faint), std::optional<QColor>());
        QCOMPARE(dimming(editor.paragraph(1), faint), std::optional<QColor>(faint));

        QTest::keyClick(&editor.view(), Qt::Key_Escape);
        QVERIFY(!controller.isInFocusMode());
        // The first Escape leaves focus mode and goes no further; the second one, below, finds
        // nothing to leave and cancels.
        QCOMPARE(cancels, 0);
        for (const int paragraph : {0, 1, 2}) QCOMPARE(dimming(editor.paragraph(paragraph), faint), std::optional<QColor>());
        QCOMPARE(editor.text().toPlainText(), before);
        QCOMPARE(steps.count(), 0);
        // Gives a delayed hand-out of the document time to run, so that the empty list proves
        // there was none.
        clock_->advance(1);
        QVERIFY(editor.emitted.isEmpty());
        QVERIFY(!controller.isDocumentDirty());

        QTest::keyClick(&editor.view(), Qt::Key_Escape);
        QCOMPARE(cancels, 1);

        Editor sticky(document({plain(QStringLiteral("a"))}), NoteEditorStyle::sticky());
        // An editor in the sticky style ignores the toggle.
        sticky.controller->toggleFocusMode();
        QVERIFY(!sticky.controller->isInFocusMode());
    }

    void focusModeKeepsTheCaretLineAboveTheMiddle() {
        QList<NoteBlock> blocks;
        for (int i = 0; i < 80; ++i) blocks.append(plain(QStringLiteral("Line %1").arg(i)));
        Editor editor(document(blocks));
        // Far from both ends of the 80 lines, so neither end of the text keeps the scroll from
        // reaching its place.
        const QTextBlock target = editor.paragraph(40);
        editor.caretAt(target.position());
        editor.controller->toggleFocusMode();
        QScrollBar* scroll = editor.view().verticalScrollBar();
        // The cursor rectangle is relative to the viewport; adding the scroll value gives a
        // position in the text that does not depend on the scroll.
        const double caretMiddle = editor.view().cursorRect().center().y() + scroll->value();
        // The caret's middle belongs 42 % of the way down the viewport. At 1000 in the text with a
        // viewport 500 high, the scroll should be 1000 - 210 = 790. The scroll bar holds whole
        // numbers, hence the tolerance of 1.
        const double expected = caretMiddle - 0.42 * editor.view().viewport()->height();
        QVERIFY2(std::abs(scroll->value() - expected) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(scroll->value()).arg(expected)));

        // Near the end the scroll stops where the text ends, not in the room below it.
        editor.caretAt(editor.paragraph(79).position());
        QVERIFY(scroll->value() < scroll->maximum());
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
    // Not owned; it belongs to kit_ and is set again by init for each test.
    ManualClock* clock_ = nullptr;
};

QUILLORY_TEST_MAIN(NoteSelectionStateTest)
#include "tst_note_selection_state.moc"
