/*
 * Runs the outline of a note's headings and the block-inserting commands against real editors.
 * Outline entries are computed from the document text, thinned when there are too many, and
 * matched against a text position or the scroll position to find the active one. The tests build a
 * small note, drive its view or controller, and compare the outline, scroll bar or document read
 * back. Time comes from a manual clock, so delayed outline updates and eased scrolling move on
 * when a test advances it.
 */
#include "NoteEditorTestSupport.h"
#include "model/Uuid.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteLayoutFragment.h"
#include "notes/editor/NoteMedia.h"
#include "notes/editor/NoteOutline.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace quillory;
using test::document;
using test::Editor;
using test::plain;
using test::textBlock;

namespace {

NoteBlock outlineHeading(int level, const QString& words) { return textBlock(NoteBlockKind::heading(level), words); }

// A long note: a heading every ten paragraphs, "Part 0" to "Part 5", the last with one line.
NoteDocument longNote() {
    QList<NoteBlock> blocks;
    for (int part = 0; part < 6; ++part) {
        blocks.append(outlineHeading(2, QStringLiteral("Part %1").arg(part)));
        // Part p's heading is paragraph 10 * p, since nine lines follow each of the first five.
        // With the last heading and its single line the note has 52 paragraphs. The scrolling
        // tests rely on this when they look up paragraph 20 for Part 2 and paragraph 30 for Part
        // 3.
        for (int line = 0; line < (part < 5 ? 9 : 1); ++line)
            blocks.append(plain(QStringLiteral("Line %1.%2").arg(part).arg(line)));
    }
    return document(blocks);
}

}  // namespace

// The outline of headings, its tracking while scrolling, and the slash menu's block commands.
class NoteOutlineTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so each starts with a new
    // environment and clock.
    void init() {
        kit_ = std::make_unique<test::KitTestEnvironment>(true);
        clock_ = &kit_->clock;
    }
    void cleanup() {
        kit_.reset();
    }

    void thinning_data() {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QList<int>>("kept");
        // Six groups of five: 6 entries of level 1, 14 of level 2 and 10 of level 3.
        QList<int> mixed;
        QList<int> levelOne;
        for (int group = 0; group < 6; ++group) {
            // Taken before the group is appended, the size is the index of the group's level 1
            // entry: 0, 5, 10, 15, 20, 25.
            levelOne.append(int(mixed.size()));
            mixed.append(group < 4 ? QList<int>{1, 2, 3, 2, 3} : QList<int>{1, 2, 2, 3, 2});
        }
        // Guards the fixture: the first row needs more than ten entries in levels 1 and 2 together
        // (6 + 14 = 20) but no more than ten in level 1 alone.
        QCOMPARE(mixed.count(1), 6);
        QCOMPARE(mixed.count(2), 14);
        QCOMPARE(mixed.count(3), 10);
        QTest::newRow("levels 1 and 2 do not fit") << mixed << 10 << levelOne;
        // With equal levels nothing can be dropped by depth, so places are picked at i * 12 / 5
        // rounded down: 0, 2.4, 4.8, 7.2 and 9.6 give 0, 2, 4, 7, 9.
        QTest::newRow("sampled evenly") << QList<int>(12, 1) << 5 << QList<int>{0, 2, 4, 7, 9};
        QTest::newRow("maximum 0 is 1") << QList<int>(12, 1) << 0 << QList<int>{0};
        QTest::newRow("short outline unchanged") << QList<int>{3, 1} << 2 << QList<int>{0, 1};
        // Four entries exceed the maximum of 2, but dropping level 3 leaves exactly two, so no
        // sampling follows.
        QTest::newRow("levels 1 and 2 fit") << QList<int>{1, 3, 2, 3} << 2 << QList<int>{0, 2};
    }
    void thinning() {
        QFETCH(QList<int>, levels);
        QFETCH(int, maximum);
        QFETCH(QList<int>, kept);
        QCOMPARE(test::outlineIDs(thinOutlineEntries(test::outlineEntries(levels), maximum)), kept);
    }

    void entriesSkipHeadingsWithoutText() {
        Editor editor(document({plain(QStringLiteral("intro")), outlineHeading(1, QStringLiteral("  First ")),
                                NoteBlock{NoteBlockKind::image(uuid::random()), {}}, outlineHeading(3, QStringLiteral("Second"))}));
        NoteParagraphInfo asHeading;
        asHeading.heading = 2;
        // Gives the image's paragraph a heading level. The check below proves that the level took
        // hold, so its absence from the outline is due to its lack of text.
        QVERIFY(editor.view().setParagraphInfo(asHeading, {editor.paragraph(2).position(), 2}));
        QCOMPARE(NoteParagraphInfo::ofParagraph(editor.paragraph(2)).heading, std::optional<int>(2));
        const int first = editor.paragraph(1).position();
        const int second = editor.paragraph(3).position();
        const QList<NoteOutlineEntry> outline = noteOutlineEntries(editor.text());
        // Ids run on without a gap for the skipped image, and titles lose their outer spaces,
        // while the position stays at the start of the paragraph.
        QCOMPARE(outline, (QList<NoteOutlineEntry>{{0, 1, QStringLiteral("First"), first}, {1, 3, QStringLiteral("Second"), second}}));
        QCOMPARE(outlineIndexForLocation(outline, 0), std::optional<int>(0));  // before the first heading
        QCOMPARE(outlineIndexForLocation(outline, second - 1), std::optional<int>(0));
        QCOMPARE(outlineIndexForLocation(outline, second), std::optional<int>(1));
        QCOMPARE(outlineIndexForLocation({}, second), std::optional<int>());
    }

    void previewStopsAtTheNextHeading() {
        QList<NoteBlock> blocks{outlineHeading(1, QStringLiteral("Words"))};
        for (int i = 0; i < 50; ++i) blocks.append(plain(QStringLiteral("w%1").arg(i)));
        blocks.append(outlineHeading(3, QStringLiteral("Deeper")));
        blocks.append(plain(QStringLiteral("under")));
        blocks.append(outlineHeading(2, QStringLiteral("Empty")));
        blocks.append(outlineHeading(2, QStringLiteral("Next")));
        Editor editor(document(blocks));
        // The fifty words come to 189 characters with their spaces, well under 1000, so it is the
        // limit of 40 words that cuts the preview.
        const QString words = noteSectionPreview(0, editor.text(), 1000);
        QCOMPARE(words.split(u' ').size(), 40);
        QVERIFY(words.startsWith(QStringLiteral("w0 w1 ")));
        // Paragraph 51 is "Deeper". Its section ends at "Empty", which is itself followed directly
        // by another heading and so has no preview.
        QCOMPARE(noteSectionPreview(editor.paragraph(51).position(), editor.text(), 160), QStringLiteral("under"));
        QCOMPARE(noteSectionPreview(editor.paragraph(53).position(), editor.text(), 160), QString());
        QCOMPARE(noteSectionPreview(editor.view().textLength(), editor.text(), 160), QString());

        // Lengths count what a reader sees as characters.
        Editor accents(document({outlineHeading(1, QStringLiteral("A")), plain(QStringLiteral("e\u0301e\u0301e\u0301 more"))}));
        // Each accented letter is two UTF-16 units, e and a combining accent. A limit of 3
        // therefore keeps six units; counting units would cut after the second e.
        QCOMPARE(noteSectionPreview(0, accents.text(), 3), QStringLiteral("e\u0301e\u0301e\u0301"));
    }

    void outlineFollowsTypingAfterAPause() {
        Editor editor(document({plain(QStringLiteral("Title")), plain(QStringLiteral("text"))}));
        NoteEditorController& controller = *editor.controller;
        QVERIFY(controller.outline().isEmpty());
        QCOMPARE(controller.activeOutlineIndex(), std::optional<int>());
        QSignalSpy changed(&controller, &NoteEditorController::outlineChanged);
        editor.caretAt(0);
        editor.view().setBlockChoice(NoteBlockChoice{NoteBlockChoice::Heading{1}});
        // The key press comes 0.1 s after the heading change and restarts the wait. At 0.24 s
        // after the first edit, but 0.14 s after the last, the outline is still empty; 0.02 s
        // later both edits arrive in one signal.
        clock_->advance(0.1);
        editor.caretAt(5);
        QTest::keyClick(&editor.view(), Qt::Key_S);
        clock_->advance(0.14);
        QVERIFY(controller.outline().isEmpty());
        clock_->advance(0.02);
        QCOMPARE(controller.outline(), (QList<NoteOutlineEntry>{{0, 1, QStringLiteral("Titles"), 0}}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(controller.activeOutlineIndex(), std::optional<int>(0));
        // Moving the caret edits nothing, so even a full second later no further signal is sent.
        QTest::keyClick(&editor.view(), Qt::Key_Left);
        clock_->advance(1);
        QCOMPARE(changed.count(), 1);  // nothing new to tell

        // The sticky style keeps no outline, even for a note that opens with a heading.
        Editor sticky(document({outlineHeading(1, QStringLiteral("Title"))}), NoteEditorStyle::sticky());
        QVERIFY(sticky.controller->outline().isEmpty());
    }

    void activeEntryFollowsTheScroll() {
        Editor editor(longNote(), NoteEditorStyle::note(), {600, 300});
        NoteEditorController& controller = *editor.controller;
        QCOMPARE(controller.outline().size(), 6);
        QScrollBar* scroll = editor.view().verticalScrollBar();
        QCOMPARE(controller.activeOutlineIndex(), std::optional<int>(0));
        const double partThree = editor.view().layoutFragment(editor.paragraph(30)).frame().top();
        scroll->setValue(int(partThree) + 10);  // the heading just above the line 40 pt down
        QCOMPARE(controller.activeOutlineIndex(), std::optional<int>(3));
        scroll->setValue(scroll->maximum());  // the end shows: the last heading
        QCOMPARE(controller.activeOutlineIndex(), std::optional<int>(5));
    }

    void choosingAnEntryScrollsItsHeadingUp() {
        Editor editor(longNote(), NoteEditorStyle::note(), {600, 300});
        NoteEditorController& controller = *editor.controller;
        QScrollBar* scroll = editor.view().verticalScrollBar();
        const double partTwo = editor.view().layoutFragment(editor.paragraph(20)).frame().top();
        controller.scrollToOutlineEntry(2);
        // The heading comes to rest 24 points below the top of the view. That is above the 40
        // point line that decides the active entry, so the chosen entry stays active.
        QCOMPARE(scroll->value(), int(std::lround(partTwo - 24)));
        QCOMPARE(controller.activeOutlineIndex(), std::optional<int>(2));

        controller.scrollToOutlineEntry(5);  // near the end: no further than the room below the text
        QCOMPARE(scroll->value(), scroll->maximum());
        QCOMPARE(controller.activeOutlineIndex(), std::optional<int>(5));

        // Valid indexes are 0 to 5; anything outside is ignored and leaves the active entry alone.
        controller.scrollToOutlineEntry(6);
        controller.scrollToOutlineEntry(-1);
        QCOMPARE(controller.activeOutlineIndex(), std::optional<int>(5));
    }

    void outlineScrollEasesInAndOut() {
        // The eased path is taken only with reduced motion off; the test above sees the scroll
        // arrive without any clock time.
        Appearance::current().setReduceMotion(false);
        Editor editor(longNote(), NoteEditorStyle::note(), {600, 300});
        NoteEditorController& controller = *editor.controller;
        QScrollBar* scroll = editor.view().verticalScrollBar();
        const int target = int(std::lround(editor.view().layoutFragment(editor.paragraph(30)).frame().top() - 24));
        controller.scrollToOutlineEntry(3);
        // The choice sets the active entry directly: the scroll bar is still at 0, where the
        // position alone would give entry 0.
        QCOMPARE(controller.activeOutlineIndex(), std::optional<int>(3));  // at once
        QCOMPARE(scroll->value(), 0);
        clock_->advance(0.07);  // one fifth of the way in time, less of it in distance
        QVERIFY2(scroll->value() > 0 && scroll->value() < target * 0.2, qPrintable(QString::number(scroll->value())));
        clock_->advance(0.105);  // half way in time is half way in distance
        QVERIFY2(std::abs(scroll->value() - target / 2) <= 2, qPrintable(QString::number(scroll->value())));
        // The scroll takes 0.35 s. The steps add up to 0.375 s, past its end, so the value must be
        // exactly the target.
        clock_->advance(0.2);
        QCOMPARE(scroll->value(), target);
    }

    void slashCommandsInsertBlocks() {
        Editor editor(document({plain(QStringLiteral("a")), plain(QStringLiteral("/"))}));
        NoteEditorController& controller = *editor.controller;
        editor.caretAt(3);
        QSignalSpy requests(&controller, &NoteEditorController::slashMenuRequestChanged);
        // The slash is at position 2, after "a" and the paragraph separator. Inserting a block
        // removes it and clears the pending request.
        controller.requestSlashMenu(2);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(controller.pendingSlash(), std::optional<int>(2));
        controller.insertDivider();
        QCOMPARE(controller.pendingSlash(), std::optional<int>());
        QVERIFY(!editor.text().toPlainText().contains(u'/'));
        const NoteDocument afterDivider = editor.read();
        QCOMPARE(afterDivider.blocks.size(), 3);
        QCOMPARE(afterDivider.blocks[1].kind, NoteBlockKind::divider());

        // No slash is pending now, so this also covers a command used without the menu: it adds
        // one block after the divider and removes none.
        controller.insertTable();
        const NoteDocument afterTable = editor.read();
        NoteTable empty;
        empty.header = {QString(), QString()};
        empty.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::none};
        empty.rows = {{QString(), QString()}};
        QCOMPARE(afterTable.blocks.size(), 4);
        QCOMPARE(afterTable.blocks[2].kind, NoteBlockKind::table(empty));
        const QTextBlock tableParagraph = editor.paragraph(2);
        const NoteAttachment* table = NoteAttachmentObject::attachment(tableParagraph.begin().fragment().charFormat());
        QVERIFY(table);
        // A new table asks for editing to begin in its first cell.
        QCOMPARE(table->cellToEdit, std::optional<NoteTableCellPosition>(NoteTableCellPosition{0, 0}));

        Editor sticky(document({plain(QStringLiteral("a"))}), NoteEditorStyle::sticky());
        sticky.controller->insertDivider();
        QCOMPARE(sticky.read(), document({plain(QStringLiteral("a"))}));
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
    // Points into kit_, so it may be used only between init() and cleanup().
    ManualClock* clock_ = nullptr;
};

QUILLORY_TEST_MAIN(NoteOutlineTest)
#include "tst_note_outline.moc"
