/*
 * Drives the two link panels of a note editor with keys and the mouse and checks what the note
 * then holds. One panel turns a typed address into a link card block; the other puts a web or note
 * link on a range of text and suggests notes to link to. Apart from the suggestion table, which
 * calls its function directly, the tests build a Shell, open a panel and work in its field or
 * rows. Results are read from the panel, from the link at a text index, or from the document,
 * which is flushed before it is read.
 */
#include "NoteEditorTestSupport.h"
#include "model/Uuid.h"
#include "model/note/NoteLinks.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorFlush.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteLinkPanels.h"
#include "notes/editor/NoteLinkSuggestions.h"
#include "notes/editor/NoteTextView.h"
#include "notes/editor/ParagraphHandle.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "ui/kit/NumberedMenuRow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace quillory;
using test::document;
using test::plain;

namespace {

// The id is new on each call, so targets with equal titles are still different notes, and a link
// is checked against the id of the very target it should lead to.
NoteLinkTarget target(const QString& title) { return NoteLinkTarget{uuid::random(), title}; }

QStringList titles(const QList<NoteLinkTarget>& targets) {
    QStringList result;
    for (const NoteLinkTarget& target : targets) result << target.title;
    return result;
}

// Two runs, of which the second has the link. With "see " in front, the linked words start at
// index 4, so index 5 lies inside them.
NoteBlock linked(const QString& before, const QString& words, const Url& link) {
    return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{before, {}, {}}, NoteRun{words, {}, link}}};
}

// One note editor view in a window of its own, with notes to link to.
struct Shell {
    // Declared before the window because members are destroyed in reverse order: the view holds a
    // pointer to this object and goes with the window, so the flush has to outlast both.
    NoteEditorFlush flush;
    QWidget window;
    // A child of the window, which deletes it. Null when the window did not come up.
    NoteEditorView* view = nullptr;

    explicit Shell(const NoteDocument& loaded, QList<NoteLinkTarget> targets = {}, QSize size = {1000, 700}) {
        NoteEditorFields fields;
        fields.note = Note{uuid::random(), loaded};
        fields.editorFlush = &flush;
        fields.linkTargets = std::move(targets);
        view = test::showEditorView(std::move(fields), window, size);
        QVERIFY(view);
    }
    NoteEditorController& controller() const { return view->controller(); }
    NoteTextView& text() const { return *controller().textView(); }
    NoteDocument read() const {
        // Flushed first, so that lastEmitted gives the text as it is now and not as it was at an
        // earlier change.
        controller().flushDocumentChange();
        return controller().lastEmitted();
    }
    LinkEntryPanel& entry() const { return *view->linkEntryPanel(); }
    LinkEditPanel& edit() const { return *view->linkEditPanel(); }
    QLineEdit& entryField() const { return *entry().field(); }
    QLineEdit& editField() const { return *edit().field(); }
    // Opens the link editor on `range` as Ctrl+K or "[[" would.
    void beginLinkEdit(NoteTextRange range, bool noteMode) {
        // beginLinkEdit takes no range and works on the selection, so that has to be set first. A
        // range of length 0 is a caret, which the tests use to edit the link it stands in.
        text().setSelectedRange(range);
        controller().beginLinkEdit(noteMode);
        QVERIFY(edit().isVisible());
    }
    // No link at the index gives nullopt, so a test can check for a missing link and a given one
    // in the same way.
    std::optional<Url> linkAt(int index) const {
        const auto link = text().linkAtIndex(index);
        return link ? std::optional(link->first) : std::nullopt;
    }
    QStringList shownTitles() const {
        QStringList result;
        for (const LinkSuggestionRow* row : edit().rows()) result << row->target().title;
        return result;
    }
    // The first highlighted row, or -1 when there is none. It is read from the rows themselves, so
    // that tests can hold what the list shows against the index the view reports.
    int highlighted() const {
        for (int i = 0; i < edit().rows().size(); ++i)
            if (edit().rows()[i]->isHighlighted()) return i;
        return -1;
    }
};

// Not in the order the panel shows: with an empty field in note mode, "Budget" comes first, then
// "Meeting notes" and "Team meeting". A test that links the first row therefore expects the target
// at index 2.
QList<NoteLinkTarget> meetingNotes() {
    return {target(QStringLiteral("Team meeting")), target(QStringLiteral("Meeting notes")), target(QStringLiteral("Budget"))};
}

}  // namespace

// The link card entry and the link editor with its note suggestions.
class LinkPanelsTest : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init and cleanup around each row of a table as well, so no row sees the
    // environment of the one before.
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    // Reset here and not left to the next init, where the new environment would be made before the
    // assignment destroyed the old one.
    void cleanup() { kit_.reset(); }

    // MARK: - Suggestions

    void suggestionsFollowTheText_data() {
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("noteMode");
        QTest::addColumn<QStringList>("expected");
        const QStringList meeting{"Team meeting", "Meeting notes", "Budget"};
        // Sorting by title and putting titles that begin with the text first both give this order;
        // the last row of the table is the one that tells them apart.
        QTest::newRow("meet") << meeting << "meet" << false << QStringList{"Meeting notes", "Team meeting"};
        QTest::newRow("MEET") << meeting << "MEET" << false << QStringList{"Meeting notes", "Team meeting"};
        QTest::newRow("blanks around") << meeting << "  meet " << true << QStringList{"Meeting notes", "Team meeting"};
        // Digits count as numbers. Compared character by character, "Note 10" would come first.
        QTest::newRow("numbers by value") << QStringList{"Note 10", "Note 2"} << "note" << false
                                          << QStringList{"Note 2", "Note 10"};
        // An accented letter is not the plain one, so "e" finds neither title. In the next row "É"
        // finds "Résumé", as letter case does not matter, but not "Cafe".
        QTest::newRow("accents count") << QStringList{"Résumé", "Café"} << "e" << true << QStringList{};
        QTest::newRow("accent finds accent") << QStringList{"Résumé", "Cafe"} << "É" << true << QStringList{"Résumé"};
        const QStringList eight{"Plan 1", "Plan 2", "Plan 3", "Plan 4", "Plan 5", "Plan 6", "Plan 7", "Plan 8"};
        // The list stops at six, and the cut comes after sorting, so the first titles in order are
        // the ones kept.
        QTest::newRow("eight give six") << eight << "plan" << false
                                        << QStringList{"Plan 1", "Plan 2", "Plan 3", "Plan 4", "Plan 5", "Plan 6"};
        // Text with a dot, a slash or a scheme counts as an address and brings up no notes, even
        // in note mode and even when a title holds that very text.
        QTest::newRow("dot") << QStringList{"v1.2 plan"} << "v1.2" << true << QStringList{};
        QTest::newRow("slash") << QStringList{"a/b"} << "a/" << true << QStringList{};
        QTest::newRow("scheme") << QStringList{"https"} << "x://" << true << QStringList{};
        // With no text, note mode offers the first six titles with letter case ignored, and "G",
        // the seventh, drops out. Web mode offers nothing until something is typed.
        QTest::newRow("empty, note mode") << QStringList{"b", "G", "a", "f", "C", "e", "d"} << "" << true
                                          << QStringList{"a", "b", "C", "d", "e", "f"};
        QTest::newRow("empty, web mode") << meeting << "" << false << QStringList{};
        // The two titles that begin with the text come before "Other same", which would be first
        // by the alphabet. "Same" and "same" are equal without letter case, so their given order
        // has to survive the sort; the test checks that by id.
        QTest::newRow("equal titles keep their order") << QStringList{"Same", "same", "Other same"} << "same" << false
                                                       << QStringList{"Same", "same", "Other same"};
    }
    void suggestionsFollowTheText() {
        QFETCH(QStringList, notes);
        QFETCH(QString, text);
        QFETCH(bool, noteMode);
        QFETCH(QStringList, expected);
        QList<NoteLinkTarget> targets;
        for (const QString& title : notes) targets << target(title);
        const QList<NoteLinkTarget> found = noteLinkSuggestions(text, noteMode, targets);
        QCOMPARE(titles(found), expected);
        // Equal titles come in their given order.
        if (QTest::currentDataTag() == QByteArray("equal titles keep their order")) {
            QCOMPARE(found[0].id, targets[0].id);
            QCOMPARE(found[1].id, targets[1].id);
        }
    }

    // MARK: - Link card entry

    void linkEntryInsertsALinkCard_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("url");
        // A scheme is put in front only where none was typed. One that is there stays as written,
        // capitals included.
        QTest::newRow("no scheme") << "example.com" << "https://example.com";
        QTest::newRow("capital scheme") << "HTTPS://x.org" << "HTTPS://x.org";
        QTest::newRow("one word") << "intranet" << "https://intranet";
    }
    void linkEntryInsertsALinkCard() {
        QFETCH(QString, typed);
        QFETCH(QString, url);
        Shell shell(document({plain(QStringLiteral("Links"))}));
        shell.view->beginLinkEntry();
        QVERIFY(shell.entry().isVisible());
        QCOMPARE(shell.entryField().placeholderText(), QStringLiteral("Paste or type a web address"));
        QCOMPARE(shell.entry().symbol(), QStringLiteral("link"));
        // Focus can arrive with a later event, so it is polled for and not checked just once.
        QTRY_VERIFY(shell.entryField().hasFocus());
        QTest::keyClicks(&shell.entryField(), typed);
        QTest::keyClick(&shell.entryField(), Qt::Key_Return);
        QVERIFY(!shell.entry().isVisible());
        QVERIFY(!shell.view->isEnteringLink());
        const NoteDocument read = shell.read();
        const auto card = std::ranges::find_if(read.blocks, [](const NoteBlock& block) {
            return block.kind.is<NoteBlockKind::LinkCard>();
        });
        // Without a link card the iterator is the end and must not be dereferenced; QVERIFY leaves
        // the test before that happens.
        QVERIFY(card != read.blocks.end());
        QCOMPARE(std::get<NoteBlockKind::LinkCard>(card->kind.value).url().text(), url);
        // Closing the panel hands the keyboard back to the note's text.
        QTRY_VERIFY(shell.text().hasFocus());
    }

    void linkEntryRefusesWhatIsNoWebAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        // The text has a scheme already, so none is added, and a scheme other than http or https
        // is refused.
        QTest::newRow("ftp") << "ftp://x";
        QTest::newRow("inner space") << "a b";
        // The scheme is a good one here; it is the user name and password in the address that are
        // refused.
        QTest::newRow("user and password") << "https://u:p@h";
    }
    void linkEntryRefusesWhatIsNoWebAddress() {
        QFETCH(QString, typed);
        Shell shell(document({plain(QStringLiteral("Links"))}));
        // Taken before the panel opens, so the comparison below covers the opening as well as the
        // refused Return.
        const NoteDocument before = shell.read();
        shell.view->beginLinkEntry();
        QTest::keyClicks(&shell.entryField(), typed);
        QTest::keyClick(&shell.entryField(), Qt::Key_Return);
        QVERIFY(shell.entry().isVisible());
        QCOMPARE(shell.entry().failure(), QStringLiteral("Enter a valid http or https address."));
        // A refusal leaves the typed text alone, blanks included, so that it can be corrected in
        // place.
        QCOMPARE(shell.entryField().text(), typed);
        QCOMPARE(shell.read(), before);
        // The next keystroke hides the line; the panel stays.
        QTest::keyClick(&shell.entryField(), Qt::Key_X);
        QCOMPARE(shell.entry().failure(), QString());
        QVERIFY(shell.entry().isVisible());
    }

    // Opens the panel three times in one shell: left by Escape with a good address typed, left by
    // Escape after a refused Return, and opened again to show that neither left text or a failure
    // line behind.
    void linkEntryEscapeChangesNothing() {
        Shell shell(document({plain(QStringLiteral("Links"))}));
        const NoteDocument before = shell.read();
        shell.view->beginLinkEntry();
        QTest::keyClicks(&shell.entryField(), QStringLiteral("example.com"));
        QTest::keyClick(&shell.entryField(), Qt::Key_Escape);
        QVERIFY(!shell.entry().isVisible());
        QTRY_VERIFY(shell.text().hasFocus());
        QCOMPARE(shell.read(), before);
        // A failed Return, then Escape: still nothing.
        shell.view->beginLinkEntry();
        QTest::keyClicks(&shell.entryField(), QStringLiteral("a b"));
        QTest::keyClick(&shell.entryField(), Qt::Key_Return);
        QTest::keyClick(&shell.entryField(), Qt::Key_Escape);
        QCOMPARE(shell.read(), before);
        // The next opening is empty, with no failure line.
        shell.view->beginLinkEntry();
        QCOMPARE(shell.entryField().text(), QString());
        QCOMPARE(shell.entry().failure(), QString());
    }

    // Typing a slash in an empty paragraph opens the paragraph menu. Choosing the link card there
    // has to take the slash out of the note before the entry panel shows, and leaving that panel
    // with Escape must not bring it back.
    void linkCardRowOpenedBySlashRemovesTheSlash() {
        Shell shell(document({plain(QStringLiteral("Intro")), plain(QString())}));
        // "Intro" has 5 characters and its paragraph end takes one more, so 6 is the start of the
        // empty second paragraph.
        shell.text().setSelectedRange({6, 0});
        QTest::keyClick(&shell.text(), Qt::Key_Slash);
        ParagraphHandle& handle = *shell.view->paragraphHandle();
        QVERIFY(handle.isPresented());
        // Taken by its position in the menu, so the title is checked before the click: when rows
        // are added or moved, the test fails there and does not choose some other command.
        NumberedMenuRow* linkCard = handle.menu()->rows()[11];
        QCOMPARE(linkCard->fields().title, QStringLiteral("Link card\u2026"));
        QTest::mouseClick(linkCard, Qt::LeftButton, {}, linkCard->rect().center());
        QVERIFY(!shell.text().toPlainText().contains(QLatin1Char('/')));
        QVERIFY(shell.entry().isVisible());
        QTRY_VERIFY(shell.entryField().hasFocus());
        QTest::keyClick(&shell.entryField(), Qt::Key_Escape);
        QVERIFY(!shell.text().toPlainText().contains(QLatin1Char('/')));
    }

    // MARK: - Link editing

    void linkEditKeysMoveTheHighlight() {
        QList<NoteLinkTarget> targets;
        // Eight notes match "plan" but six are shown, so the last index the highlight can reach is
        // 5.
        for (int i = 1; i <= 8; ++i) targets << target(QStringLiteral("Plan %1").arg(i));
        Shell shell(document({plain(QStringLiteral("hello world"))}), targets);
        shell.beginLinkEdit({0, 5}, false);
        QTest::keyClicks(&shell.editField(), QStringLiteral("plan"));
        QCOMPARE(shell.shownTitles().size(), 6);
        QCOMPARE(shell.highlighted(), 0);
        // More presses than rows: the highlight stops at 5. If it went round to the top, ten
        // presses would leave it at 4.
        for (int i = 0; i < 10; ++i) QTest::keyClick(&shell.editField(), Qt::Key_Down);
        QCOMPARE(shell.view->linkSuggestionIndex(), 5);
        QCOMPARE(shell.highlighted(), 5);
        QCOMPARE(shell.editField().text(), QStringLiteral("plan"));  // the field never saw them
        // The same at the upper end: eight presses from 5 stop at 0, where going round would end
        // at 3.
        for (int i = 0; i < 8; ++i) QTest::keyClick(&shell.editField(), Qt::Key_Up);
        QCOMPARE(shell.view->linkSuggestionIndex(), 0);
        QTest::keyClick(&shell.editField(), Qt::Key_Down);
        QTest::keyClick(&shell.editField(), Qt::Key_Down);
        QCOMPARE(shell.highlighted(), 2);
        // Typing puts the highlight back on the first.
        QTest::keyClick(&shell.editField(), Qt::Key_Space);
        // The field now holds "plan ". Blanks around the text are ignored, so the same notes
        // match, and the highlight goes back to the first all the same.
        QCOMPARE(shell.view->linkSuggestionIndex(), 0);
        QCOMPARE(shell.highlighted(), 0);
        // Return links the highlighted note.
        QTest::keyClick(&shell.editField(), Qt::Key_Down);
        QTest::keyClick(&shell.editField(), Qt::Key_Return);
        QVERIFY(!shell.edit().isVisible());
        // One Down from the first row is "Plan 2", which is targets[1] because the titles were
        // made in sorted order. Index 1 of the text lies inside the linked "hello".
        QCOMPARE(shell.linkAt(1), std::optional(noteLinkURL(targets[1].id)));
    }

    void linkEditHoverHighlightsAndClickLinks() {
        Shell shell(document({plain(QStringLiteral("hello world"))}), meetingNotes());
        shell.beginLinkEdit({0, 5}, true);
        QCOMPARE(shell.shownTitles(), (QStringList{"Budget", "Meeting notes", "Team meeting"}));
        LinkSuggestionRow* third = shell.edit().rows()[2];
        QTest::mouseMove(third, third->rect().center());
        QTRY_COMPARE(shell.view->linkSuggestionIndex(), 2);
        QTest::mouseMove(&shell.window, QPoint(5, 5));
        // Handles the events of the move away first, so that a reset of the highlight would show
        // in the next check. Leaving the rows must keep the last one highlighted.
        QCoreApplication::processEvents();
        QCOMPARE(shell.view->linkSuggestionIndex(), 2);
        LinkSuggestionRow* second = shell.edit().rows()[1];
        // The highlight was last seen on the third row; the click has to link the row it lands on.
        QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
        QVERIFY(!shell.edit().isVisible());
        // The row is read after the panel has closed, so closing must not delete the rows at once.
        QCOMPARE(shell.linkAt(2), std::optional(noteLinkURL(second->target().id)));
    }

    // Three Returns in one opening of the panel: a word that is neither a note nor an address, an
    // address with a refused scheme, and a good address. Each refusal has its own message and
    // keeps the panel open for the next try.
    void linkEditReturnFailures() {
        Shell shell(document({plain(QStringLiteral("hello world"))}), meetingNotes());
        shell.beginLinkEdit({0, 5}, false);
        // No title holds this word, so there is no row for Return to take, and without a dot,
        // slash or scheme it does not count as an address either.
        QTest::keyClicks(&shell.editField(), QStringLiteral("gardening"));
        QTest::keyClick(&shell.editField(), Qt::Key_Return);
        QCOMPARE(shell.edit().failure(),
                 QStringLiteral("No note with that name. Pick one from the list, or enter a web address."));
        QVERIFY(shell.edit().isVisible());
        QTest::keyClick(&shell.editField(), Qt::Key_S);
        QCOMPARE(shell.edit().failure(), QString());
        shell.editField().clear();
        QTest::keyClicks(&shell.editField(), QStringLiteral("ftp://x.org"));
        QTest::keyClick(&shell.editField(), Qt::Key_Return);
        QCOMPARE(shell.edit().failure(), QStringLiteral("Enter a valid http or https address."));
        // Neither of the refused Returns may have put a link on the text.
        QCOMPARE(shell.linkAt(1), std::nullopt);
        // An address links the range.
        shell.editField().clear();
        QTest::keyClicks(&shell.editField(), QStringLiteral("example.com/page"));
        QTest::keyClick(&shell.editField(), Qt::Key_Return);
        QVERIFY(!shell.edit().isVisible());
        // The missing scheme is added here as it is in the link card entry.
        QCOMPARE(shell.linkAt(1), Url::parse(QStringLiteral("https://example.com/page")));
    }

    // The editor has three looks, chosen by the mode and by whether the selection is in a link
    // already: linking to a note, linking plain text to an address, and changing an existing link.
    void linkEditModesShowTheirLook() {
        const Url web = *Url::parse(QStringLiteral("https://example.com/a"));
        Shell shell(document({linked(QStringLiteral("see "), QStringLiteral("this"), web)}), meetingNotes());
        // Covers "see", which has no link, so the panel starts with an empty field.
        shell.beginLinkEdit({0, 3}, true);
        QCOMPARE(shell.editField().placeholderText(), QStringLiteral("Link to a note"));
        QCOMPARE(shell.edit().symbol(), QStringLiteral("doc.text"));
        QTest::keyClick(&shell.editField(), Qt::Key_Escape);
        QVERIFY(!shell.edit().isVisible());
        shell.beginLinkEdit({0, 3}, false);
        QCOMPARE(shell.editField().placeholderText(), QStringLiteral("Paste a web address, or search notes"));
        QCOMPARE(shell.edit().symbol(), QStringLiteral("link"));
        QVERIFY(shell.shownTitles().isEmpty());
        QTest::keyClick(&shell.editField(), Qt::Key_Escape);
        // A caret inside "this", which takes up 4 to 7, is enough to open its link for editing.
        shell.beginLinkEdit({5, 0}, false);
        QCOMPARE(shell.editField().placeholderText(), QStringLiteral("Web address or note (empty removes the link)"));
        // A web link shows its whole address.
        QCOMPARE(shell.editField().text(), web.text());
    }

    // The field is emptied twice and left in two ways: Escape drops the change and the link stays,
    // while Return carries it out and removes the link.
    void emptiedFieldRemovesTheLinkAndEscapeKeepsIt() {
        const Url web = *Url::parse(QStringLiteral("https://example.com/a"));
        Shell shell(document({linked(QStringLiteral("see "), QStringLiteral("this"), web)}), meetingNotes());
        shell.beginLinkEdit({5, 0}, false);
        shell.editField().selectAll();
        QTest::keyClick(&shell.editField(), Qt::Key_Backspace);
        QTest::keyClick(&shell.editField(), Qt::Key_Escape);
        QCOMPARE(shell.linkAt(5), std::optional(web));
        // Waits until the text has the keyboard again before the editor is opened a second time.
        QTRY_VERIFY(shell.text().hasFocus());
        shell.beginLinkEdit({5, 0}, false);
        shell.editField().selectAll();
        QTest::keyClick(&shell.editField(), Qt::Key_Backspace);
        QTest::keyClick(&shell.editField(), Qt::Key_Return);
        QVERIFY(!shell.edit().isVisible());
        QCOMPARE(shell.linkAt(5), std::nullopt);
    }

    void noteLinkPrefillsItsTitle() {
        // The dot matters: typed by hand, text like this counts as an address, so the row of
        // suggestions cannot be what keeps the link.
        const NoteLinkTarget plan = target(QStringLiteral("v1.2 plan"));
        const NoteLinkTarget other = target(QStringLiteral("Other"));
        const Url planLink = noteLinkURL(plan.id);
        // An id that none of the targets has, as when the linked note is gone.
        const Url missing = noteLinkURL(uuid::random());
        Shell shell(document({linked(QStringLiteral("see "), QStringLiteral("plan"), planLink),
                              linked(QStringLiteral("and "), QStringLiteral("gone"), missing)}),
                    {other, plan});
        shell.beginLinkEdit({5, 0}, false);
        QCOMPARE(shell.editField().text(), QStringLiteral("v1.2 plan"));
        // The title holds a dot, yet Return keeps the note link.
        QTest::keyClick(&shell.editField(), Qt::Key_Return);
        QVERIFY(!shell.edit().isVisible());
        QCOMPARE(shell.linkAt(5), std::optional(planLink));
        // A note link to a note that is not among the targets starts empty.
        shell.beginLinkEdit({14, 0}, false);
        // "see plan" has 8 characters and a paragraph end, so the second paragraph starts at 9 and
        // its link at 13; position 14 is inside "gone". With no target there is no title to show.
        QCOMPARE(shell.editField().text(), QString());
        QTest::keyClick(&shell.editField(), Qt::Key_Escape);
        // Other text with a dot is an address.
        shell.beginLinkEdit({5, 0}, false);
        shell.editField().setText(QStringLiteral("v1.3 plan"));
        QTest::keyClick(&shell.editField(), Qt::Key_Return);
        // As an address the text is refused for the space in it.
        QCOMPARE(shell.edit().failure(), QStringLiteral("Enter a valid http or https address."));
    }

    void emptyNoteModeReturnLinksTheFirst() {
        const QList<NoteLinkTarget> targets = meetingNotes();
        Shell shell(document({plain(QStringLiteral("hello world"))}), targets);
        shell.beginLinkEdit({0, 5}, true);
        // In note mode the list is filled and its first row highlighted before anything is typed,
        // so Return has a note to link straight away.
        QCOMPARE(shell.highlighted(), 0);
        QTest::keyClick(&shell.editField(), Qt::Key_Return);
        QVERIFY(!shell.edit().isVisible());
        QCOMPARE(shell.linkAt(1), std::optional(noteLinkURL(targets[2].id)));  // "Budget" comes first
    }

    void newLinkTargetsReachTheOpenPanel() {
        Shell shell(document({plain(QStringLiteral("hello world"))}), meetingNotes());
        shell.beginLinkEdit({0, 5}, true);
        // None of the three meeting titles holds "ga", so the list is empty until the new targets
        // arrive.
        QTest::keyClicks(&shell.editField(), QStringLiteral("ga"));
        QVERIFY(shell.shownTitles().isEmpty());
        NoteEditorFields fields;
        // The same note id and the text as it is now, so that the update brings a change of link
        // targets and nothing else.
        fields.note = Note{shell.view->noteID(), shell.read()};
        fields.editorFlush = &shell.flush;
        fields.linkTargets = {target(QStringLiteral("Garden"))};
        shell.view->update(fields);
        // The list is worked out again from the text already in the field, without a keystroke,
        // and that text stays.
        QCOMPARE(shell.shownTitles(), QStringList{"Garden"});
        QCOMPARE(shell.editField().text(), QStringLiteral("ga"));
    }

    // Besides its checks, this test leaves a picture of the open link editor and its suggestions
    // in the output folder, for someone to look at.
    void seenWorking() {
        QList<NoteLinkTarget> targets{target(QStringLiteral("Garden plan")), target(QStringLiteral("Garden journal")),
                                      target(QStringLiteral("Seeds to order")), target(QStringLiteral("Kitchen garden")),
                                      target(QStringLiteral("Budget"))};
        Shell shell(document({plain(QStringLiteral("A note about the garden")),
                              plain(QStringLiteral("Tomatoes want sun and a little patience."))}),
                    targets, {1000, 760});
        // "A note about the " is 17 characters long, so this selects the word "garden".
        shell.beginLinkEdit({17, 6}, false);
        QTest::keyClicks(&shell.editField(), QStringLiteral("gar"));
        QTest::keyClick(&shell.editField(), Qt::Key_Down);
        const QString path = test::outputFolder() + QStringLiteral("/link-edit-suggestions.png");
        // Notes that begin with "gar" and one that holds it further in; "Seeds to order" and
        // "Budget" do not have it and are left out.
        QCOMPARE(shell.shownTitles(), (QStringList{"Garden journal", "Garden plan", "Kitchen garden"}));
        QVERIFY(shell.edit().rows().first()->isVisible());
        shell.window.grab().save(path);
    }

private:
    // Held by pointer because the test object lives for the whole run, while the environment is
    // made and destroyed around each test.
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

QTEST_MAIN(LinkPanelsTest)
#include "tst_link_panels.moc"
