/*
 * Tests the reader that reports how high the current paragraph stands, the handle placed beside
 * that paragraph, and the block menu the handle opens. Three fixtures build up from a reader over
 * a text view, through a handle alone in a window, to a whole editor view in which both work
 * together. The reader measures later, from the event loop, so its tests process events before
 * they look at a report. Fades, hover growth and the hiding of the handle run on the test
 * environment's clock, and the tests move that clock by hand.
 */
#include "NoteEditorTestSupport.h"
#include "model/Uuid.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorFlush.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteTextView.h"
#include "notes/editor/ParagraphAnchorReader.h"
#include "notes/editor/ParagraphHandle.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "ui/kit/ArrowPopover.h"
#include "ui/kit/NumberedMenuRow.h"
#include "ui/kit/PopoverChrome.h"
#include "ui/kit/ScaleFade.h"
#include "support/TestMetaTypes.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace quillory;
using test::document;
using test::plain;

namespace {

// A reader laid over a shown editor's text view, recording what it reports.
struct Reading {
    test::Editor editor;
    // Created on the text view and laid over its whole area, so the heights it reports can be
    // compared with firstLineMiddle().
    ParagraphAnchorReader* reader;
    // Every report in order. An entry without a value means the reader ran and found nothing to
    // anchor to.
    QList<std::optional<double>> reports;

    // The text view gets the focus here because the reader reports no height while something else
    // in the window has it.
    explicit Reading(const NoteDocument& loaded, QSize size = {600, 400}) : editor(loaded, NoteEditorStyle::note(), size) {
        reader = new ParagraphAnchorReader(&editor.view());
        reader->setGeometry(editor.view().rect());
        editor.view().activateWindow();
        editor.view().setFocus();
    }
    // Hands the reader its full input again, as a host would after a change. The callback holds
    // this fixture's address, so the fixture must stay where it is while the reader can still
    // report.
    void update(bool isActive = true, double horizontal = 0, double top = 0) {
        reader->update({&editor.view(), isActive, horizontal, top, [this](std::optional<double> y) { reports.append(y); }});
    }
    // The middle of the first line of the paragraph at `index`, in the reader.
    double firstLineMiddle(int index) const {
        // cursorRect() is in the viewport's coordinates. The point goes up to the shared window
        // and down again into the reader, so the result stays right when insets move the viewport.
        QTextCursor start(&editor.text());
        start.setPosition(editor.paragraph(index).position());
        const QRect box = editor.view().cursorRect(start);
        return reader->mapFrom(editor.view().window(), editor.view().viewport()->mapTo(editor.view().window(), QRectF(box).center())).y();
    }
    // Lets the deferred measurement run and gives the last report. An empty result stands for "no
    // report yet" as well as for "reported none", so tests that expect none first get a height.
    std::optional<double> settle() {
        QCoreApplication::processEvents();
        return reports.isEmpty() ? std::nullopt : reports.last();
    }
};

// A handle in a window of its own, its callbacks written down in order.
struct Handle {
    QWidget window;
    ParagraphHandle* handle;
    // Records both which callbacks ran and their order, so one comparison also catches a call that
    // came twice.
    QStringList calls;

    explicit Handle(NoteParagraphInfo current = {}) {
        ParagraphHandle::Callbacks callbacks;
        callbacks.onPresent = [this] { calls << QStringLiteral("present"); };
        callbacks.onDismiss = [this] { calls << QStringLiteral("dismiss"); };
        callbacks.onChoose = [this](const NoteBlockChoice& choice) {
            // Just heading 1 gets a name of its own; any other choice is written down as plain
            // "choose".
            calls << (choice == NoteBlockChoice{NoteBlockChoice::Heading{1}} ? QStringLiteral("choose heading 1")
                                                                             : QStringLiteral("choose"));
        };
        callbacks.onInsertImage = [this] { calls << QStringLiteral("image"); };
        callbacks.onInsertLink = [this] { calls << QStringLiteral("link"); };
        callbacks.onInsertTable = [this] { calls << QStringLiteral("table"); };
        callbacks.onInsertDivider = [this] { calls << QStringLiteral("divider"); };
        handle = new ParagraphHandle(std::move(callbacks), &window);
        handle->setCurrent(current);
        handle->move(100, 100);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Finds a row by its printed number, such as "13". Null when the menu is closed or no row has
    // that number.
    NumberedMenuRow* row(const QString& number) const {
        if (!handle->menu()) return nullptr;
        for (NumberedMenuRow* row : handle->menu()->rows())
            if (row->fields().number == number) return row;
        return nullptr;
    }
};

// One note editor view in a window of its own.
struct Shell {
    // Declared before the window, so it is destroyed after it. The editor view is given a pointer
    // to it.
    NoteEditorFlush flush;
    QWidget window;
    NoteEditorView* view = nullptr;

    explicit Shell(const NoteDocument& loaded, QSize size = {1000, 700}) {
        NoteEditorFields fields;
        fields.note = Note{uuid::random(), loaded};
        fields.editorFlush = &flush;
        view = test::showEditorView(std::move(fields), window, size);
        QVERIFY(view);
    }
    NoteEditorController& controller() const { return view->controller(); }
    NoteTextView& text() const { return *controller().textView(); }
    ParagraphHandle& handle() const { return *view->paragraphHandle(); }
};

// Numbers of the ticked rows in menu order. There can be none or several, since a paragraph may
// match more than one row.
QStringList checkedNumbers(const ParagraphMenu& menu) {
    QStringList numbers;
    for (const NumberedMenuRow* row : menu.rows())
        if (row->fields().isSelected) numbers << row->fields().number;
    return numbers;
}

}  // namespace

// The paragraph anchor reader, the paragraph handle and its block menu, alone and in the editor.
class ParagraphHandleTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() { kit_.reset(); }

    // MARK: - Anchor reader

    void triggersInOnePassMeasureOnce() {
        Reading reading(document({plain(QStringLiteral("One")), plain(QStringLiteral("Two"))}));
        reading.update();
        reading.settle();
        // The first measurement is already done here, so the count is a baseline that covers just
        // the keystroke and the update after it.
        const int before = reading.reader->measurements();
        // A keystroke: a change of the text and of the caret in one pass, and an update besides.
        QTest::keyClick(&reading.editor.view(), Qt::Key_X);
        reading.update();
        QVERIFY(reading.reader->isMeasurementPending());
        // The triggers so far have only marked a measurement as pending. Once events are processed
        // the count must rise by exactly one, not by one for each trigger.
        QCOMPARE(reading.reader->measurements(), before);
        reading.settle();
        QCOMPARE(reading.reader->measurements(), before + 1);
        QVERIFY(!reading.reader->isMeasurementPending());
    }

    void wrappedParagraphReportsItsFirstLine() {
        // Twelve repeats in a view 300 wide are enough to wrap to three lines or more; the check
        // on lineCount() guards that assumption.
        const QString words = QStringLiteral("many words in one long paragraph ").repeated(12);
        Reading reading(document({plain(QStringLiteral("Title")), plain(words)}), {300, 500});
        reading.update();
        const int start = reading.editor.paragraph(1).position();
        const QTextLayout* layout = reading.editor.paragraph(1).layout();
        QVERIFY(layout->lineCount() >= 3);
        // Two characters into the third line, so the caret is clearly on that line and not at the
        // point where the text wraps.
        const int onThirdLine = start + layout->lineAt(2).textStart() + 2;
        reading.editor.caretAt(onThirdLine);
        const auto reported = reading.settle();
        QVERIFY(reported);
        QCOMPARE(*reported, reading.firstLineMiddle(1));
        // Not the caret's own line.
        QVERIFY(*reported < reading.editor.view().cursorRect().top());
        // A selection counts from its start.
        reading.editor.select(start + 3, 40);
        QCOMPARE(reading.settle(), std::optional(reading.firstLineMiddle(1)));
    }

    void caretAtTheEndOfTheTextReports() {
        Reading reading(document({plain(QStringLiteral("One")), plain(QStringLiteral("Last"))}));
        reading.update();
        // The position behind the last character, where no character follows that could be
        // measured.
        reading.editor.caretAt(reading.editor.view().textLength());
        const auto reported = reading.settle();
        QVERIFY(reported);
        QCOMPARE(*reported, reading.firstLineMiddle(1));
    }

    void nothingToAnchorReportsNone() {
        Reading reading(document({plain(QStringLiteral("One"))}));
        reading.update();
        QVERIFY(reading.settle());
        // Inactive.
        reading.update(false);
        QCOMPARE(reading.settle(), std::nullopt);
        // Active again, but the text view is not the window's focus.
        reading.update(true);
        QVERIFY(reading.settle());
        // The line edit is a child of the text view, so the window stays the same and just the
        // focus moves away from the text.
        auto* other = new QLineEdit(&reading.editor.view());
        other->show();
        other->setFocus();
        reading.update(true);
        QCOMPARE(reading.settle(), std::nullopt);
        // A reader outside the text view's window.
        ParagraphAnchorReader alone;
        // The outer optional tells whether the callback ran at all, the inner one what it said.
        // Without the outer one a reader that never called back would pass.
        std::optional<std::optional<double>> report;
        reading.editor.view().setFocus();
        alone.update({&reading.editor.view(), true, 0, 0, [&](std::optional<double> y) { report = y; }});
        QCoreApplication::processEvents();
        QVERIFY(report);
        QCOMPARE(*report, std::nullopt);
    }

    // The reader must remember the inset the view had at first and add the margins to that, and do
    // so without the document counting it as an edit.
    void insetsAddTheMarginsToTheRecordedInsetWithoutAnEdit() {
        Reading reading(document({plain(QStringLiteral("Inset"))}));
        NoteTextView& view = reading.editor.view();
        view.setTextInset(QSizeF(5, 8));
        int changes = 0;
        // Changing the room around the text touches the root frame's format. Counting
        // contentsChange shows whether that leaks out as a change of the note.
        connect(view.document(), &QTextDocument::contentsChange, this, [&] { ++changes; });

        reading.update(true, 40, 100);
        reading.settle();
        // 5 + 40 = 45 across and 8 + 100 = 108 down. The width moves the viewport, while the
        // height becomes the top margin of the root frame.
        QCOMPARE(view.textInset(), QSizeF(45, 108));
        QCOMPARE(view.viewport()->geometry().left(), 45);
        QCOMPARE(view.document()->rootFrame()->frameFormat().topMargin(), 108.0);
        reading.update(true, 60, 100);
        reading.settle();
        // 5 + 60 = 65. Adding the new margin to the current inset of 45 would give 105 instead.
        QCOMPARE(view.textInset(), QSizeF(65, 108));
        // Again with the same margins: no compounding.
        reading.update(true, 60, 100);
        reading.settle();
        QCOMPARE(view.textInset(), QSizeF(65, 108));
        QCOMPARE(reading.reader->originalTextInsets(), std::optional(QSizeF(5, 8)));
        QCOMPARE(view.document()->availableUndoSteps(), 0);
        QCOMPARE(view.document()->availableRedoSteps(), 0);
        QCOMPARE(changes, 0);
        QCOMPARE(reading.editor.controller->hasPendingChange(), false);
    }

    void insetChangeAfterTypingIsNoStepOfItsOwn() {
        Reading reading(document({plain(QStringLiteral("Inset"))}));
        NoteTextView& view = reading.editor.view();
        reading.editor.caretAt(5);
        QTest::keyClicks(&view, QStringLiteral(" typed"));
        // Taken after typing, so the comparison below shows whether the inset change added an undo
        // step or split the one that holds the typing.
        const int steps = view.document()->availableUndoSteps();
        reading.update(true, 40, 100);
        reading.settle();
        QCOMPARE(view.viewport()->geometry().left(), 40);
        QCOMPARE(view.document()->availableUndoSteps(), steps);
        // One undo takes the typing back and leaves nothing else to undo.
        view.undo();
        QCOMPARE(reading.editor.paragraph(0).text(), QStringLiteral("Inset"));
        QVERIFY(!view.document()->isUndoAvailable());
        // The next load shows the room above the text.
        reading.editor.controller->setDocument(document({plain(QStringLiteral("Loaded"))}));
        QCOMPARE(view.document()->rootFrame()->frameFormat().topMargin(), 100.0);
    }

    // MARK: - Handle

    void handleHidesAfterTheLastActivity() {
        Handle fixture;
        ParagraphHandle& handle = *fixture.handle;
        QVERIFY(handle.isShown());  // being added to the window is activity
        // Activity after 2.0 starts the wait again. At 2.4 more the handle is still there, 4.4
        // after it first appeared, and it goes at 2.5 after the last activity.
        kit_->clock.advance(2.0);
        handle.setActivityID(1);
        kit_->clock.advance(2.4);
        QVERIFY(handle.isShown());
        kit_->clock.advance(0.1);
        QVERIFY(!handle.isShown());
        // The pointer passes through as soon as the handle counts as hidden, before the fade has
        // finished.
        QVERIFY(handle.testAttribute(Qt::WA_TransparentForMouseEvents));
        // The fade runs on the kit's clock: sampled mid-way.
        kit_->clock.advance(0.1);
        QVERIFY(handle.opacity() > 0 && handle.opacity() < 1);
        // 0.3 after hiding began, the fade is over and the opacity is exactly 0.
        kit_->clock.advance(0.2);
        QCOMPARE(handle.opacity(), 0.0);
        // A new activity ID brings the handle back; the value only has to differ from the last one
        // for this to count as activity.
        handle.setActivityID(2);
        QVERIFY(handle.isShown());
        QCOMPARE(handle.accessibleName(), QStringLiteral("Paragraph options"));
        QCOMPARE(handle.toolTip(), QStringLiteral("Change paragraph style"));
    }

    void hoverKeepsTheHandleAndLeavingIsActivity() {
        Handle fixture;
        ParagraphHandle& handle = *fixture.handle;
        QTest::mouseMove(&handle, handle.rect().center());
        QTRY_VERIFY(handle.isHovering());
        // Part of the way through the growth, so the scale must lie between 1 and its hover value.
        // A jump straight to the end would fail here.
        kit_->clock.advance(0.06);
        QVERIFY(handle.scale() > 1 && handle.scale() < ParagraphHandle::hoverScale);
        // Four times the usual wait. While the pointer is on the handle the time does not count
        // towards hiding.
        kit_->clock.advance(10);
        QVERIFY(handle.isShown());
        QCOMPARE(handle.scale(), ParagraphHandle::hoverScale);
        // Leaving starts a full new wait: still shown after 2.4, gone after 2.6.
        QTest::mouseMove(&fixture.window, QPoint(5, 5));
        QTRY_VERIFY(!handle.isHovering());
        kit_->clock.advance(2.4);
        QVERIFY(handle.isShown());
        kit_->clock.advance(0.2);
        QVERIFY(!handle.isShown());
    }

    void reducedMotionKeepsTheHandleItsSize() {
        // init() has already made an environment. It is dropped first so that the old and the new
        // one never exist side by side.
        kit_.reset();
        kit_ = std::make_unique<test::KitTestEnvironment>(true);
        Handle fixture;
        ParagraphHandle& handle = *fixture.handle;
        QCOMPARE(handle.opacity(), 1.0);  // shown at once
        QTest::mouseMove(&handle, handle.rect().center());
        QTRY_VERIFY(handle.isHovering());
        // Under reduced motion hovering is still noticed, but the handle does not grow, neither at
        // once nor after the clock has moved on.
        QCOMPARE(handle.scale(), 1.0);
        kit_->clock.advance(1);
        QCOMPARE(handle.scale(), 1.0);
    }

    void menuOpenKeepsTheHandleAndClosesOnce() {
        Handle fixture;
        ParagraphHandle& handle = *fixture.handle;
        QTest::mouseClick(&handle, Qt::LeftButton, {}, handle.rect().center());
        QCOMPARE(fixture.calls, QStringList{"present"});
        QVERIFY(handle.isPresented());
        QVERIFY(handle.popover() && handle.popover()->isVisible());
        QCOMPARE(handle.popover()->arrowEdge(), ArrowPopover::ArrowEdge::leading);
        // It opens to the right of the handle, the arrow at the handle's middle.
        const QPoint tip = handle.popover()->mapToGlobal(handle.popover()->arrowTip().toPoint());
        QVERIFY(tip.x() > handle.mapToGlobal(QPoint(handle.width(), 0)).x());
        QVERIFY(qAbs(tip.y() - handle.mapToGlobal(handle.rect().center()).y()) <= 1);
        // Far past the 2.5 after which an idle handle hides: an open menu holds it in place.
        kit_->clock.advance(10);
        QVERIFY(handle.isShown());
        // A slash request while it is open asks again and leaves it open.
        handle.setPresentRequest(1);
        QCOMPARE(fixture.calls, (QStringList{"present", "present"}));
        QVERIFY(handle.isPresented());
        QTest::keyClick(handle.menu(), Qt::Key_Escape);
        // The second "present" did not open a second menu, so a single Escape closes it and brings
        // a single "dismiss".
        QCOMPARE(fixture.calls, (QStringList{"present", "present", "dismiss"}));
        QVERIFY(!handle.isPresented());
        // isPresented() turns false at once, but the popover itself may go a little later, hence
        // the wait.
        QTRY_VERIFY(!handle.popover());
        // Closing the menu is activity as well, so the wait runs from here: 2.4 still shown, 2.6
        // hidden.
        kit_->clock.advance(2.4);
        QVERIFY(handle.isShown());
        kit_->clock.advance(0.2);
        QVERIFY(!handle.isShown());
    }

    void clickOutsideDismissesOnce() {
        Handle fixture;
        ParagraphHandle& handle = *fixture.handle;
        handle.setPresentRequest(1);
        QVERIFY(handle.popover());
        // The click below only counts as one outside the popup once Qt has the popover as its
        // active popup.
        QTRY_VERIFY(QApplication::activePopupWidget() == handle.popover());
        // Qt closes a popup on a press outside it.
        QTest::mouseClick(handle.popover(), Qt::LeftButton, {}, QPoint(-50, -50));
        QTRY_VERIFY(!handle.isPresented());
        // The popup's own closing and the handle's both follow from the one press, yet "dismiss"
        // must be written down once.
        QCOMPARE(fixture.calls, (QStringList{"present", "dismiss"}));
    }

    // MARK: - Block menu

    void menuRowsInOrder() {
        Handle fixture;
        fixture.handle->present();
        ParagraphMenu* menu = fixture.handle->menu();
        QVERIFY(menu);
        QCOMPARE(menu->width(), int(ParagraphMenu::menuWidth));
        const QStringList titles{"Heading 1", "Heading 2", "Heading 3", "Body", "Bulleted list", "Numbered list",
                                 "Checklist", "Quote", "Callout", "Code", "Image\u2026", "Link card\u2026", "Table",
                                 "Divider"};
        const QStringList notations{"#", "##", "###", "", "-", "1.", "[]", ">", "", "```", "", "", "|", "---"};
        QCOMPARE(menu->rows().size(), 14);
        for (int i = 0; i < 14; ++i) {
            const NumberedMenuRow::Fields& fields = menu->rows()[i]->fields();
            // Rows are numbered from 01, so index 0 shows "01" and index 13 shows "14".
            QCOMPARE(fields.number, QString::asprintf("%02d", i + 1));
            QCOMPARE(fields.title, titles[i]);
            QCOMPARE(fields.notation, notations[i]);
            QVERIFY(!fields.isDimmed);
        }
        // Dividers after rows 04 and 10, and nowhere else.
        QStringList order;
        // Walks the layout and not rows(), because the dividers are not rows. A layout item
        // without a widget gives a null pointer, which both casts turn into "no match".
        for (int i = 0; i < menu->layout()->count(); ++i) {
            QWidget* item = menu->layout()->itemAt(i)->widget();
            if (auto* row = qobject_cast<NumberedMenuRow*>(item)) order << row->fields().number;
            else if (dynamic_cast<PopoverDivider*>(item)) order << QStringLiteral("|");
        }
        QCOMPARE(order.join(' '), QStringLiteral("01 02 03 04 | 05 06 07 08 09 10 | 11 12 13 14"));
        // Keyboard: down to the second row, Return runs it and closes.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        // The second Down lands on Heading 2, which the fixture records as plain "choose". The
        // choice has to run before the menu reports that it closed.
        QCOMPARE(fixture.calls, (QStringList{"present", "choose", "dismiss"}));
    }

    void menuTicksTheMatchingRows_data() {
        QTest::addColumn<NoteParagraphInfo>("info");
        QTest::addColumn<QStringList>("checked");
        NoteParagraphInfo quotedHeading;
        quotedHeading.heading = 2;
        quotedHeading.isQuote = true;
        NoteParagraphInfo heading4;
        heading4.heading = 4;
        NoteParagraphInfo ticked;
        ticked.list = NoteParagraphInfo::List{NoteListKind::checklist, 0, true};
        NoteParagraphInfo code;
        code.isCode = true;
        NoteParagraphInfo callout;
        callout.callout = QStringLiteral("note");
        QTest::newRow("body") << NoteParagraphInfo{} << QStringList{"04"};
        // Heading and quote are separate traits of a paragraph, so both rows are ticked.
        QTest::newRow("heading 2 in a quote") << quotedHeading << QStringList{"02", "08"};
        // The menu offers headings 1 to 3. A heading 4 matches none of them and must not fall back
        // to Body.
        QTest::newRow("heading 4") << heading4 << QStringList{};
        QTest::newRow("ticked checklist") << ticked << QStringList{"07"};
        QTest::newRow("code") << code << QStringList{"10"};
        QTest::newRow("callout") << callout << QStringList{"09"};
    }
    void menuTicksTheMatchingRows() {
        QFETCH(NoteParagraphInfo, info);
        QFETCH(QStringList, checked);
        // The paragraph's traits are set before the menu opens, and the ticks are read from the
        // rows that present() builds.
        Handle fixture(info);
        fixture.handle->present();
        QCOMPARE(checkedNumbers(*fixture.handle->menu()), checked);
    }

    void rowRunsItsCallbackThenCloses_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("call");
        QTest::newRow("heading") << "01" << "choose heading 1";
        QTest::newRow("image") << "11" << "image";
        QTest::newRow("link card") << "12" << "link";
        QTest::newRow("table") << "13" << "table";
        QTest::newRow("divider") << "14" << "divider";
    }
    void rowRunsItsCallbackThenCloses() {
        QFETCH(QString, number);
        QFETCH(QString, call);
        Handle fixture;
        QTest::mouseClick(fixture.handle, Qt::LeftButton, {}, fixture.handle->rect().center());
        NumberedMenuRow* row = fixture.row(number);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        // The row's callback comes between "present" and "dismiss", so an insertion runs before
        // the closing is reported.
        QCOMPARE(fixture.calls, (QStringList{"present", call, "dismiss"}));
        QVERIFY(!fixture.handle->isPresented());
    }

    // MARK: - In the editor

    void slashMenuChoiceRemovesTheSlashFirst() {
        Shell shell(document({plain(QStringLiteral("Intro")), plain(QString())}));
        // "Intro" fills 0 to 5 and its break follows, so 6 is the start of the empty second
        // paragraph, where a slash opens the menu.
        shell.text().setSelectedRange({6, 0});
        QTest::keyClick(&shell.text(), Qt::Key_Slash);
        QVERIFY(shell.handle().isPresented());
        QVERIFY(shell.view->isParagraphMenuPresented());
        ParagraphMenu* menu = shell.handle().menu();
        QVERIFY(menu);
        NumberedMenuRow* heading = menu->rows()[0];
        QTest::mouseClick(heading, Qt::LeftButton, {}, heading->rect().center());
        // Both halves matter: the slash is gone from the text, and the heading went to the
        // paragraph that held it.
        QCOMPARE(shell.text().document()->findBlockByNumber(1).text(), QString());
        QCOMPARE(NoteParagraphInfo::ofParagraph(shell.text().document()->findBlockByNumber(1)).heading, std::optional(1));
        QVERIFY(!shell.view->isParagraphMenuPresented());
        QCOMPARE(shell.controller().pendingSlash(), std::nullopt);
        // Focus comes back to the text after the popup has closed, which can take a few events.
        QTRY_VERIFY(shell.text().hasFocus());
    }

    void slashMenuTableInsertsATable() {
        Shell shell(document({plain(QStringLiteral("Intro")), plain(QString())}));
        shell.text().setSelectedRange({6, 0});
        QTest::keyClick(&shell.text(), Qt::Key_Slash);
        // Index 12 is the row numbered 13; the title is checked so that a change in the order of
        // rows shows up here.
        NumberedMenuRow* table = shell.handle().menu()->rows()[12];
        QCOMPARE(table->fields().title, QStringLiteral("Table"));
        QTest::mouseClick(table, Qt::LeftButton, {}, table->rect().center());
        QVERIFY(!shell.text().toPlainText().contains(QLatin1Char('/')));
        // lastEmitted() holds what the controller last passed on, so a change that is still
        // waiting has to be flushed before it is read.
        const NoteDocument read = [&] {
            shell.controller().flushDocumentChange();
            return shell.controller().lastEmitted();
        }();
        QVERIFY(std::ranges::any_of(read.blocks, [](const NoteBlock& block) { return block.kind.is<NoteBlockKind::Table>(); }));
        QVERIFY(!shell.view->isParagraphMenuPresented());
    }

    void handleStandsLeftOfTheMarginAndStaysWhileTheMenuIsOpen() {
        Shell shell(document({plain(QStringLiteral("First")), plain(QStringLiteral("Second")), plain(QStringLiteral("Third"))}));
        shell.text().setSelectedRange({2, 0});
        QTRY_VERIFY(shell.view->paragraphHandleY());
        QTRY_VERIFY(shell.handle().isVisible());
        const QRect text = shell.text().geometry();
        // Worked out from the text view's geometry and the page margin, so the check holds for
        // whatever margin the window size gives.
        QCOMPARE(shell.handle().x(), int(text.left() + shell.view->margin() - 56));
        QCOMPARE(shell.handle().y(), int(std::lround(text.top() + *shell.view->paragraphHandleY() - 16)));
        // The reader set the text's inset: the margin beside it, 100 above.
        QCOMPARE(shell.text().textInset(), QSizeF(shell.view->margin(), 100));

        const QPoint before = shell.handle().pos();
        shell.handle().present();
        // "Third" starts at 13, so the caret is now in the last paragraph. With the menu open the
        // handle must stay with the paragraph it was opened for.
        shell.text().setSelectedRange({14, 0});
        QCoreApplication::processEvents();
        QCOMPARE(shell.handle().pos(), before);
        shell.handle().close();
        // The reader needs the text to have the focus again; after that the handle catches up and
        // moves down to the third paragraph.
        shell.text().setFocus();
        QTRY_VERIFY(shell.handle().pos().y() > before.y());
    }

    // A faded handle is out of assistive technology's reach as it is out of the pointer's; shown,
    // it is a button that opens the menu.
    void fadedHandleIsHiddenFromAssistiveTechnology() {
        Handle fixture;
        ParagraphHandle& handle = *fixture.handle;
        // The pointer is not on it (a window shown under the pointer may have put it there).
        QEvent leave(QEvent::Leave);
        // A real pointer resting on the window would keep the handle shown for good and the wait
        // below would never hide it.
        QApplication::sendEvent(&handle, &leave);
        QVERIFY(!handle.isHovering());
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&handle);
        QVERIFY(shown);
        QCOMPARE(shown->role(), QAccessible::Button);
        QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("Paragraph options"));
        QVERIFY(!shown->state().invisible);
        QVERIFY(shown->actionInterface());
        QVERIFY(shown->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        kit_->clock.advance(3);
        QVERIFY(!handle.isShown());
        QAccessibleInterface* faded = QAccessible::queryAccessibleInterface(&handle);
        QVERIFY(faded->state().invisible);
        // A hidden handle offers no action, and a press sent regardless must not reach the
        // callbacks.
        QVERIFY(faded->actionInterface()->actionNames().isEmpty());
        faded->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(fixture.calls.isEmpty());
        handle.setActivityID(1);
        QAccessibleInterface* back = QAccessible::queryAccessibleInterface(&handle);
        QVERIFY(!back->state().invisible);
        // After new activity the same press opens the menu, so what was taken away came back with
        // the handle.
        back->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(fixture.calls, QStringList{QStringLiteral("present")});
        handle.close();
    }

    // Focus mode takes the handle away and gives it back with a fade, as it does the outline
    // bar and the banner; a sample mid-way is half seen.
    void focusModeFadesTheHandle() {
        Shell shell(document({plain(QStringLiteral("First")), plain(QStringLiteral("Second"))}));
        shell.text().setSelectedRange({2, 0});
        QTRY_VERIFY(shell.handle().isVisible());
        // Lets the handle's own first appearance finish, so that the samples below measure the
        // fade of focus mode and not that one.
        kit_->clock.advance(0.5);
        const auto fade = [&] {
            const ScaleFadeEffect* effect = ScaleFadeEffect::of(&shell.handle());
            // Without an effect on the handle there is no fade under way, and it is seen fully or
            // not at all depending on its visibility.
            return effect ? effect->opacity() : (shell.handle().isVisible() ? 1.0 : 0.0);
        };
        shell.controller().toggleFocusMode();
        // The handle has to stay visible while it fades; hiding it straight away would leave
        // nothing to see of the fade.
        QVERIFY(shell.handle().isVisible());
        kit_->clock.advance(0.1);
        QVERIFY2(fade() > 0 && fade() < 1, qPrintable(QString::number(fade())));
        kit_->clock.advance(0.3);
        QTRY_VERIFY(!shell.handle().isVisible());
        // Escape leaves focus mode: the handle fades back in.
        QTest::keyClick(&shell.text(), Qt::Key_Escape);
        QVERIFY(!shell.controller().isInFocusMode());
        QVERIFY(shell.handle().isVisible());
        kit_->clock.advance(0.1);
        QVERIFY2(fade() > 0 && fade() < 1, qPrintable(QString::number(fade())));
        kit_->clock.advance(0.3);
        QTRY_COMPARE(fade(), 1.0);
    }

    void seenWorking() {
        Shell shell(document({plain(QStringLiteral("A note about the garden")),
                              plain(QStringLiteral("Tomatoes want sun and a little patience.")),
                              plain(QStringLiteral("Water in the morning."))}),
                    {1000, 760});
        // The first paragraph is 23 characters long, so the second starts at 24 and position 30
        // lies inside "Tomatoes".
        shell.text().setSelectedRange({30, 0});
        QTRY_VERIFY(shell.handle().isVisible());
        kit_->clock.advance(0.3);
        QTest::mouseClick(&shell.handle(), Qt::LeftButton, {}, shell.handle().rect().center());
        QVERIFY(shell.handle().popover());
        // Gives the popover time to finish appearing, so the picture shows it at its end state.
        kit_->clock.advance(0.3);
        savePicture(shell.window, shell.handle().popover(), QStringLiteral("paragraph-handle-menu.png"));
    }

    // Stands among the slots but takes arguments, so Qt Test does not run it as a test.
    static void savePicture(QWidget& window, QWidget* popup, const QString& name) {
        const QString path = test::outputFolder() + QLatin1Char('/') + name;
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            // On a real display: what the screen shows.
            QCoreApplication::processEvents();
            const QRect area = window.frameGeometry();
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path);
            return;
        }
        // Offscreen: the window and the popup in one picture, as on screen.
        QImage picture(window.size(), QImage::Format_ARGB32_Premultiplied);
        // The image starts out with undefined pixels, so it is filled before anything is drawn on
        // it.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        window.render(&painter);
        // The popup is a window of its own and is not part of window.render(), so it is drawn on
        // top at its place relative to the window. DrawChildren without the window background
        // keeps the popup from filling its whole rectangle over the note.
        if (popup) popup->render(&painter, window.mapFromGlobal(popup->pos()), QRegion(), QWidget::DrawChildren);
        // The painter has to let go of the image before it is saved.
        painter.end();
        picture.save(path);
    }

private:
    // Holds the clock the tests advance. It is replaced for each test, and once more inside the
    // reduced motion test.
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

QTEST_MAIN(ParagraphHandleTest)
#include "tst_paragraph_handle.moc"
