/*
 * Tests the sheet of recently deleted records: its texts, its buttons, the question asked before
 * anything is deleted for good, hover, fades and lazily built rows. It also saves pictures of the
 * sheet in light and dark. The tests of the view make records with `card` and `space`, pass them
 * in through `fieldsFor`, act on widgets found by name or key and read what the callbacks noted in
 * `Calls`. New state reaches the view through setFields, as when a presenter answers an action.
 * Time stands at `now` until a test advances the clock, so ages and opacities can be compared with
 * fixed values.
 */
#include "support/TestSupport.h"
#include "ui/kit/KitTestSupport.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/DimmedPanel.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Pill.h"
#include "ui/kit/RecentlyDeletedView.h"
#include "ui/kit/RelativeTime.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

using namespace quillory;
using test::hover;

namespace {

// The ages of the records and the expected texts are counted from this moment, and the clock of
// the fixture starts at it. The date matters too: one calendar month back is 10 February, only 28
// days earlier, which the rows on months and weeks rely on.
const QDateTime now = QDateTime(QDate(2027, 3, 10), QTime(15, 30), QTimeZone::utc());

// The number is padded to twelve decimal digits, so id(7) ends in 000000000007. The same number
// gives the same id each time, which lets a test build a record again and still find its row.
QUuid id(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Deleted two hours before `now`. The record, its note and its placement take ids n, 1000 + n and
// 2000 + n, so card(1) uses 1, 1001 and 2001. Keep n below 1000, or the id of a record meets that
// of another card's note.
DeletedRecord card(int n, const QString& title, const QString& spaceName = QStringLiteral("Home"),
                   const QString& preview = {}) {
    DeletedRecord record;
    record.id = id(n);
    record.deletedAt = now.addSecs(-2 * 3600);
    record.kind = DeletedRecord::Kind::card;
    record.title = title;
    record.kindLabel = QStringLiteral("Note");
    record.symbol = QStringLiteral("note.text");
    record.preview = preview;
    record.spaceName = spaceName;
    SpacePlacement placement;
    placement.id = id(2000 + n);
    placement.content = PlacedContent{PlacedNote{id(1000 + n)}};
    // The placement is optional in the record; `render` writes through it without a check and so
    // relies on it being set here.
    record.placement = placement;
    return record;
}

// Deleted three days before `now`, and without a placement or the name of a space, unlike a card.
// The item count is just a number for the texts; no items exist behind it.
DeletedRecord space(int n, const QString& title, int itemCount) {
    DeletedRecord record;
    record.id = id(n);
    record.deletedAt = now.addDays(-3);
    record.kind = DeletedRecord::Kind::space;
    record.title = title;
    record.kindLabel = QStringLiteral("Space");
    record.symbol = QStringLiteral("square.3.layers.3d");
    record.itemCount = itemCount;
    return record;
}

// What the presenter saw of the sheet's actions.
struct Calls {
    QList<DeletedRecord> restored, exported, deletedForever;
    int emptied = 0;
    int closed = 0;
};

// The callbacks hold a reference to `calls`, so it must outlive the view. The tests declare it
// before the view, which makes it the later of the two to be destroyed.
RecentlyDeletedView::Fields fieldsFor(QList<DeletedRecord> records, Calls& calls) {
    return {.records = std::move(records),
            .onRestore = [&calls](const DeletedRecord& r) { calls.restored.append(r); },
            .onExport = [&calls](const DeletedRecord& r) { calls.exported.append(r); },
            .onDeleteForever = [&calls](const DeletedRecord& r) { calls.deletedForever.append(r); },
            .onEmpty = [&calls] { ++calls.emptied; },
            .onClose = [&calls] { ++calls.closed; }};
}

// No event loop runs in these tests, so events that Qt has queued, such as layout requests, are
// delivered by hand before a test looks at the widgets.
void showSheet(RecentlyDeletedView& view) {
    view.resize(view.sizeHint());
    view.show();
    QCoreApplication::sendPostedEvents();
}

// Looks the row up by object name among all descendants. The result is null when no such row is
// built, which the tests use to show that a row is gone or not yet made.
QWidget* deletedRow(RecentlyDeletedView& view, const DeletedRecord& record) {
    return view.findChild<QWidget*>(RecentlyDeletedView::rowKey(record));
}
// Visibility is judged relative to `parent`, so hidden buttons of the same name are passed over
// even if the parent itself is not on show. The first match wins: where several rows have a button
// of that name, pass the row and not the whole view.
QAbstractButton* button(QWidget& parent, const QString& accessibleName) {
    for (QAbstractButton* b : parent.findChildren<QAbstractButton*>())
        if (b->accessibleName() == accessibleName && b->isVisibleTo(&parent)) return b;
    return nullptr;
}
void click(QAbstractButton* b) {
    // Stops a null button, as `button` returns when it finds none, from being used below. A failed
    // check returns from this helper alone; the calling test is marked as failed but carries on
    // with its next line.
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

}  // namespace

class RecentlyDeletedTest : public QObject {
    Q_OBJECT
    ManualClock clock{now};

private slots:
    void init() { KitClock::setCurrent(&clock); }
    // The clock and the appearance are shared by the process. QtTest calls this even when a test
    // stops at a failed check, so reduced motion or a dark override does not leak into the tests
    // after it.
    void cleanup() {
        KitClock::setCurrent(nullptr);
        Appearance::current().setReduceMotion(false);
        Appearance::current().setDarkOverride(std::nullopt);
    }

    void relativeTime_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("same moment") << now << "0 seconds ago";
        QTest::newRow("seconds") << now.addSecs(-59) << "59 seconds ago";
        QTest::newRow("one minute") << now.addSecs(-60) << "1 minute ago";
        // This age is 10,799 seconds, one short of three hours, and still reads as two: units are
        // cut off, not rounded.
        QTest::newRow("hours, rounded down") << now.addSecs(-2 * 3600 - 3599) << "2 hours ago";
        QTest::newRow("just under a day") << now.addSecs(-86399) << "23 hours ago";
        QTest::newRow("one day") << now.addDays(-1) << "1 day ago";
        QTest::newRow("six days") << now.addDays(-6) << "6 days ago";
        QTest::newRow("a week") << now.addDays(-7) << "1 week ago";
        // Thirteen days are one full week and six days, and only the full week counts.
        QTest::newRow("thirteen days") << now.addDays(-13) << "1 week ago";
        // Months follow the calendar, not a fixed number of days: the 28 days since 10 February
        // already make one. The next row is a second shorter, so 27 full days are left, and 27 / 7
        // gives 3 weeks.
        QTest::newRow("a calendar month") << now.addMonths(-1) << "1 month ago";
        QTest::newRow("just short of a month") << now.addMonths(-1).addSecs(1) << "3 weeks ago";
        QTest::newRow("years") << now.addYears(-2).addDays(-40) << "2 years ago";
        QTest::newRow("future") << now.addSecs(3 * 3600) << "in 3 hours";
        QTest::newRow("one in the future") << now.addDays(1) << "in 1 day";
        // The offset changes how the time is written, not the moment, so only the 120 seconds
        // count.
        QTest::newRow("other time zone, same moment") << now.toOffsetFromUtc(5 * 3600).addSecs(-120) << "2 minutes ago";
    }
    void relativeTime() {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        QCOMPARE(relativeTimeText(date, now), text);
    }

    // Time left counts from a span of 30 days and is rounded up to whole days. Deleted 29 days ago
    // less one second, a record has 86,401 seconds left and reads "2 days left"; one second later
    // exactly a day is left and it reads "Last day". A record past its time reads the same, never
    // zero or a negative number.
    void daysLeftText_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("past the purge") << qint64(31 * 86400) << "Last day";
        QTest::newRow("one day") << qint64(29 * 86400) << "Last day";
        QTest::newRow("a second over one day") << qint64(29 * 86400 - 1) << "2 days left";
        QTest::newRow("two days") << qint64(28 * 86400) << "2 days left";
        QTest::newRow("just deleted") << qint64(0) << "30 days left";
    }
    void daysLeftText() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        DeletedRecord record = card(1, "A");
        // Replaces the fixed age that `card` gives, so that only the seconds of the data row
        // count.
        record.deletedAt = now.addSecs(-secondsAgo);
        QCOMPARE(RecentlyDeletedView::daysLeftText(record, now), text);
    }

    void detailLine_data() {
        QTest::addColumn<DeletedRecord>("record");
        QTest::addColumn<QString>("text");
        QTest::newRow("card in a space") << card(1, "A") << "Note · Home · 2 hours ago";
        // An empty space name drops its part together with the separator, leaving no double dot.
        QTest::newRow("card without space name") << card(1, "A", "") << "Note · 2 hours ago";
        // One, zero and twelve cover the singular and both sides of it: zero takes the plural.
        QTest::newRow("space of one") << space(2, "Trip", 1) << "Space · 1 item · 3 days ago";
        QTest::newRow("empty space") << space(2, "Trip", 0) << "Space · 0 items · 3 days ago";
        QTest::newRow("space of many") << space(2, "Trip", 12) << "Space · 12 items · 3 days ago";
    }
    void detailLine() {
        QFETCH(DeletedRecord, record);
        QFETCH(QString, text);
        QCOMPARE(RecentlyDeletedView::detailLine(record, now), text);
    }

    void questionTexts_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("card") << "card" << 3 << "Delete “Plans” forever?" << "It can’t be brought back after this.";
        QTest::newRow("space") << "space" << 3 << "Delete “Trip” forever?"
                               << "The space and everything in it will be gone. This can’t be undone.";
        QTest::newRow("everything, three") << "everything" << 3 << "Delete everything in Recently Deleted?"
                                           << "3 items. None of it can be brought back after this.";
        QTest::newRow("everything, one") << "everything" << 1 << "Delete everything in Recently Deleted?"
                                         << "1 item. None of it can be brought back after this.";
        // Matches none of the branches below, so the confirmation stays empty and both texts must
        // be empty, whatever the count.
        QTest::newRow("none") << "none" << 3 << "" << "";
    }
    void questionTexts() {
        QFETCH(QString, question);
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // The count is passed for each kind of question, but only the text for everything shows
        // it.
        std::optional<RecentlyDeletedView::Confirmation> confirmation;
        if (question == "card") confirmation = RecentlyDeletedView::Item{card(1, "Plans")};
        if (question == "space") confirmation = RecentlyDeletedView::Item{space(2, "Trip", 4)};
        if (question == "everything") confirmation = RecentlyDeletedView::Everything{};
        QCOMPARE(RecentlyDeletedView::confirmationTitle(confirmation), title);
        QCOMPARE(RecentlyDeletedView::confirmationMessage(confirmation, count), message);
    }

    void confirmationEquality() {
        using V = RecentlyDeletedView;
        QVERIFY(V::Confirmation(V::Everything{}) == V::Confirmation(V::Everything{}));
        QVERIFY(V::Confirmation(V::Item{card(1, "A")}) == V::Confirmation(V::Item{card(1, "A")}));
        // The two cards share the id and differ in title alone, so equality has to look at the
        // whole record and not just at its id.
        QVERIFY(V::Confirmation(V::Item{card(1, "A")}) != V::Confirmation(V::Item{card(1, "B")}));
        QVERIFY(V::Confirmation(V::Item{card(1, "A")}) != V::Confirmation(V::Everything{}));
    }

    void emptyListDisablesEmpty() {
        Calls calls;
        RecentlyDeletedView view(fieldsFor({}, calls));
        showSheet(view);
        // The pointer is kept across the setFields below, so the test also needs the view to
        // update this button in place and not replace it.
        QAbstractButton* empty = button(view, "Empty…");
        QVERIFY(empty && !empty->isEnabled());
        // isVisible is true only when the ancestors are shown as well, which is why the sheet is
        // shown first.
        QVERIFY(!view.findChild<QScrollArea*>()->isVisible());

        view.setFields(fieldsFor({card(1, "A")}, calls));
        QVERIFY(empty->isEnabled());
        QVERIFY(view.findChild<QScrollArea*>()->isVisible());
        QVERIFY(deletedRow(view, card(1, "A")));
    }

    // Restore acts at once, with the record of its row, and survives the presenter handing
    // the sheet new fields from inside the call.
    void restoreCallsAtOnce() {
        Calls calls;
        const QList<DeletedRecord> records{card(1, "A"), card(2, "B")};
        RecentlyDeletedView view(fieldsFor(records, calls));
        // The view must exist before a callback can refer to it, so its fields are copied, given
        // the new callback and handed back.
        RecentlyDeletedView::Fields fields = view.fields();
        fields.onRestore = [&](const DeletedRecord& r) {
            calls.restored.append(r);
            // These fields replace the very callback that is running and drop the record whose
            // button was clicked, so the view has to cope with losing both before the call
            // returns.
            RecentlyDeletedView::Fields next = fieldsFor({records[0]}, calls);
            next.notice = QStringLiteral("Restored “B”.");
            view.setFields(next);
        };
        view.setFields(fields);
        showSheet(view);
        click(button(*deletedRow(view, records[1]), "Restore"));
        QCOMPARE(calls.restored, QList<DeletedRecord>{records[1]});
        QVERIFY(!view.confirmation());
        QVERIFY(!deletedRow(view, records[1]));
        // Longer than the fade of the notice, which `fades` expects to be done after 0.21 seconds.
        clock.advance(0.3);
        QCOMPARE(view.noticeOpacity(), 1.0);
    }

    void exportOnlyWhereExportable() {
        Calls calls;
        const QList<DeletedRecord> records{card(1, "A"), space(2, "Trip", 2)};
        RecentlyDeletedView view(fieldsFor(records, calls));
        showSheet(view);
        QWidget* cardRow = deletedRow(view, records[0]);
        QWidget* spaceRow = deletedRow(view, records[1]);
        // Here a null result is what is wanted: the row of a space offers no export button.
        QVERIFY(!button(*spaceRow, "Export to Downloads"));
        click(button(*cardRow, "Export to Downloads"));
        QCOMPARE(calls.exported, QList<DeletedRecord>{records[0]});
        // The placeholder keeps the delete buttons in one column.
        QCOMPARE(button(*spaceRow, "Delete Forever")->mapTo(&view, QPoint()).x(),
                 button(*cardRow, "Delete Forever")->mapTo(&view, QPoint()).x());
    }

    void deleteAsksThenDeletesOnce() {
        Calls calls;
        const QList<DeletedRecord> records{card(1, "A"), card(2, "B")};
        RecentlyDeletedView view(fieldsFor(records, calls));
        // Noted inside the callback, because afterwards it could no longer be told whether the
        // question was cleared before or after the call.
        bool questionGoneAtCall = false;
        RecentlyDeletedView::Fields fields = view.fields();
        fields.onDeleteForever = [&](const DeletedRecord& r) {
            questionGoneAtCall = !view.confirmation();
            calls.deletedForever.append(r);
        };
        view.setFields(fields);
        showSheet(view);

        click(button(*deletedRow(view, records[1]), "Delete Forever"));
        QVERIFY(calls.deletedForever.isEmpty());
        QVERIFY(view.confirmation() == std::optional<RecentlyDeletedView::Confirmation>(RecentlyDeletedView::Item{records[1]}));
        // Found by key and kept, because the second click below goes to the same button. The clock
        // does not move between the two clicks, so the card is then at the very start of its fade.
        auto* confirm = view.findChild<QAbstractButton*>(RecentlyDeletedView::confirmKey());
        click(confirm);
        QCOMPARE(calls.deletedForever, QList<DeletedRecord>{records[1]});
        QVERIFY(questionGoneAtCall);
        // The fading card takes no second click.
        QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
        QCOMPARE(calls.deletedForever.size(), 1);
        QCOMPARE(calls.emptied, 0);
    }

    void emptyAsksWithCount() {
        Calls calls;
        // The count is of records in the list, not of what they hold: the space has 0 items and
        // still counts as one of three.
        RecentlyDeletedView view(fieldsFor({card(1, "A"), card(2, "B"), space(3, "Trip", 0)}, calls));
        showSheet(view);
        click(button(view, "Empty…"));
        // The click only raises the question; the callback for emptying must wait for the confirm
        // button at the end.
        QVERIFY(view.confirmation() == std::optional<RecentlyDeletedView::Confirmation>(RecentlyDeletedView::Everything{}));
        const QList<QLabel*> labels = view.findChildren<QLabel*>();
        const auto shows = [&](const QString& text) {
            return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
        };
        QVERIFY(shows("3 items. None of it can be brought back after this."));
        // A rebuild while asking keeps the question and recounts.
        RecentlyDeletedView::Fields fewer = fieldsFor({card(1, "A")}, calls);
        view.setFields(fewer);
        QVERIFY(view.confirmation());
        QVERIFY(shows("1 item. None of it can be brought back after this."));
        click(view.findChild<QAbstractButton*>(RecentlyDeletedView::confirmKey()));
        QCOMPARE(calls.emptied, 1);
        QVERIFY(calls.deletedForever.isEmpty());
    }

    // Each way of backing out must clear the question and nothing else: neither the emptying nor
    // the closing of the sheet may be called.
    void questionDismissed_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("backdrop") << "backdrop";
        QTest::newRow("escape") << "escape";
    }
    void questionDismissed() {
        QFETCH(QString, how);
        Calls calls;
        RecentlyDeletedView view(fieldsFor({card(1, "A")}, calls));
        showSheet(view);
        click(button(view, "Empty…"));
        QVERIFY(view.confirmation());
        if (how == "cancel") {
            click(button(view, "Cancel"));
        } else if (how == "backdrop") {
            // The point has to lie on the sheet but outside the card with the question. QTest
            // sends the click straight to the widget it is given, so the one under the point is
            // looked up first and the point is then mapped into its coordinates.
            const QPoint corner = view.sheetRect().topLeft() + QPoint(40, 40);
            QWidget* target = view.childAt(corner);
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&view, corner));
        } else {
            // The key goes to a button, not to the view, so this also shows that Escape gets from
            // a control to the sheet.
            QTest::keyClick(button(view, "Cancel"), Qt::Key_Escape);
        }
        QVERIFY(!view.confirmation());
        QCOMPARE(calls.emptied, 0);
        QCOMPARE(calls.closed, 0);
    }

    // Escape reaches the sheet from any of its controls and from the sheet itself.
    void escapeTwiceCloses() {
        Calls calls;
        const DeletedRecord a = card(1, "A");
        RecentlyDeletedView view(fieldsFor({a}, calls));
        showSheet(view);
        // The sheet has the focus as soon as it is shown, so Escape works before anything is
        // clicked.
        QCOMPARE(view.window()->focusWidget(), &view);
        click(button(*deletedRow(view, a), "Delete Forever"));
        // The first Escape only takes back the question, and the second, with none open, closes.
        // The callback merely counts, so the sheet stays up and the Close button can bring the
        // count to 2.
        QTest::keyClick(button(*deletedRow(view, a), "Restore"), Qt::Key_Escape);
        QVERIFY(!view.confirmation());
        QCOMPARE(calls.closed, 0);
        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(calls.closed, 1);
        QVERIFY(calls.deletedForever.isEmpty());
        click(button(view, "Close"));
        QCOMPARE(calls.closed, 2);
    }

    // One highlight: the pointer moving from a row onto its button takes it along, and leaving
    // the button back into the row leaves nothing lit until the row is entered again.
    void hoverHandOver() {
        Calls calls;
        const DeletedRecord a = card(1, "A");
        RecentlyDeletedView view(fieldsFor({a, card(2, "B")}, calls));
        showSheet(view);
        QWidget* r = deletedRow(view, a);
        QAbstractButton* del = button(*r, "Delete Forever");
        hover(r);
        QCOMPARE(view.hoveredID(), std::optional(RecentlyDeletedView::rowKey(a)));
        hover(del);
        QCOMPARE(view.hoveredID(), std::optional(RecentlyDeletedView::deleteKey(a)));
        hover(del, false);
        QCOMPARE(view.hoveredID(), std::nullopt);
        hover(r, false);  // leaving an element that is not lit changes nothing
        // The button is entered before the leave of its row arrives. That late leave must not put
        // out the highlight, which by then belongs to the button.
        hover(button(*r, "Export to Downloads"));
        hover(r, false);
        QCOMPARE(view.hoveredID(), std::optional(RecentlyDeletedView::exportKey(a)));
        // A rebuild keeps the highlight.
        view.setFields(fieldsFor({a}, calls));
        QCOMPARE(view.hoveredID(), std::optional(RecentlyDeletedView::exportKey(a)));
    }

    // While the presenter works on a record its row cannot start a second action, nothing can
    // be emptied, and a question about it waits.
    void busyRowsAreDisabled() {
        Calls calls;
        const DeletedRecord a = card(1, "A"), b = card(2, "B");
        RecentlyDeletedView view(fieldsFor({a, b}, calls));
        showSheet(view);
        // The question is opened first, because the row's own button is disabled once the record
        // is busy.
        click(button(*deletedRow(view, a), "Delete Forever"));
        RecentlyDeletedView::Fields busy = fieldsFor({a, b}, calls);
        busy.busyIDs = {a.id};
        view.setFields(busy);
        // Busy applies to one row: the row of `b` keeps its three actions, while the button for
        // emptying, which would take in `a`, is disabled for the whole sheet.
        for (const char* name : {"Restore", "Export to Downloads", "Delete Forever"}) {
            QVERIFY(!button(*deletedRow(view, a), name)->isEnabled());
            QVERIFY(button(*deletedRow(view, b), name)->isEnabled());
        }
        QVERIFY(!button(view, "Empty…")->isEnabled());
        auto* confirm = view.findChild<QAbstractButton*>(RecentlyDeletedView::confirmKey());
        QVERIFY(!confirm->isEnabled());
        // Calls the method directly, past the disabled button, to show that it refuses by itself
        // while the record is busy. The question must stay open for later.
        view.confirm();
        QVERIFY(calls.deletedForever.isEmpty());
        QVERIFY(view.confirmation());

        // Without the busy id the same question can be answered, with no need to ask again.
        view.setFields(fieldsFor({a, b}, calls));
        QVERIFY(confirm->isEnabled());
        click(confirm);
        QCOMPARE(calls.deletedForever, QList<DeletedRecord>{a});
    }

    // With reduced motion the clock is not advanced at all, so the opacities must reach their end
    // values at once. Otherwise they are checked at the start, midway and after the end.
    void fades_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("animated") << false;
        QTest::newRow("reduce motion") << true;
    }
    void fades() {
        QFETCH(bool, reduceMotion);
        Appearance::current().setReduceMotion(reduceMotion);
        Calls calls;
        RecentlyDeletedView view(fieldsFor({card(1, "A")}, calls));
        showSheet(view);
        QCOMPARE(view.noticeOpacity(), 0.0);
        RecentlyDeletedView::Fields withNotice = fieldsFor({card(1, "A")}, calls);
        withNotice.notice = QStringLiteral("Deleted “B” for good.");
        view.setFields(withNotice);
        view.setConfirmation(RecentlyDeletedView::Everything{});
        if (!reduceMotion) {
            QCOMPARE(view.noticeOpacity(), 0.0);
            // Halfway in, the bounds are wide enough to allow for easing. The further 0.11 brings
            // the total to 0.21 seconds, by which both fades must be complete.
            clock.advance(0.1);
            QVERIFY(view.noticeOpacity() > 0.3 && view.noticeOpacity() < 1);
            QVERIFY(view.confirmationOpacity() > 0.3 && view.confirmationOpacity() < 1);
            clock.advance(0.11);
        }
        QCOMPARE(view.noticeOpacity(), 1.0);
        QCOMPARE(view.confirmationOpacity(), 1.0);

        // Fields without a notice start the fade out; the opacity falls from 1 over time, so the
        // old notice is still partly there after 0.1 seconds.
        view.setFields(fieldsFor({card(1, "A")}, calls));
        view.setConfirmation(std::nullopt);
        if (!reduceMotion) {
            clock.advance(0.1);
            QVERIFY(view.noticeOpacity() > 0 && view.noticeOpacity() < 0.7);
            clock.advance(0.11);
        }
        QCOMPARE(view.noticeOpacity(), 0.0);
        QCOMPARE(view.confirmationOpacity(), 0.0);
    }

    // Rows are built near the visible part only, and scrolling builds the rest.
    void rowsBuiltLazily() {
        Calls calls;
        QList<DeletedRecord> records;
        for (int i = 1; i <= 300; ++i) records.append(card(i, QStringLiteral("Card %1").arg(i)));
        RecentlyDeletedView view(fieldsFor(records, calls));
        showSheet(view);
        // Counts the records whose row exists at this moment; each comparison adds 0 or 1.
        const auto built = [&] {
            int count = 0;
            for (const DeletedRecord& r : records) count += deletedRow(view, r) != nullptr;
            return count;
        };
        QVERIFY(deletedRow(view, records.first()));
        // The limit only has to be far below 300; it leaves room for some rows built beyond the
        // visible part.
        QVERIFY(built() < 40);
        QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
        // Jumps to the end in one step. The rows there must exist as soon as the value is set,
        // since no events are processed before the checks, and the first row must have been let
        // go.
        bar->setValue(bar->maximum());
        QVERIFY(deletedRow(view, records.last()));
        QVERIFY(!deletedRow(view, records.first()));
        QVERIFY(built() < 40);
        // A row built late must carry its own record and a working callback, like those built at
        // first.
        click(button(*deletedRow(view, records.last()), "Restore"));
        QCOMPARE(calls.restored, QList<DeletedRecord>{records.last()});
    }

    // Four states in two appearances give eight pictures, and the name of each file is made from
    // both values.
    void render_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("dark");
        for (const char* state : {"rows", "empty", "question", "scrolled"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1-light").arg(state))) << state << false;
            QTest::newRow(qPrintable(QStringLiteral("%1-dark").arg(state))) << state << true;
        }
    }
    void render() {
        QFETCH(QString, state);
        QFETCH(bool, dark);
        Appearance::current().setDarkOverride(dark);
        Calls calls;
        QList<DeletedRecord> records;
        if (state != "empty") {
            // The preview has a line break and more text than fits, to show how it is cut down to
            // the row.
            DeletedRecord sticky = card(1, "Groceries for the weekend", "Home",
                                        "eggs, flour\nbutter and a very long list of other things that will not fit on one line");
            sticky.kindLabel = QStringLiteral("Sticky");
            sticky.symbol = QStringLiteral("note");
            sticky.deletedAt = now.addSecs(-300);
            DeletedRecord pdf = card(2, "A very long title of a PDF that needs cutting before the buttons", "");
            pdf.kindLabel = QStringLiteral("PDF");
            pdf.symbol = QStringLiteral("doc.richtext");
            // Deleted 29 days and an hour ago, which leaves 23 of the last 24 hours, so this row
            // shows the text for the last day.
            pdf.deletedAt = now.addDays(-29).addSecs(-3600);
            DeletedRecord link = card(4, "quillory.example", "Reading");
            link.kindLabel = QStringLiteral("Link");
            link.symbol = QStringLiteral("link");
            link.placement->content = PlacedContent{PlacedLink{*Url::parse(QStringLiteral("https://quillory.example"))}};
            link.deletedAt = now.addDays(-9);
            // The order matters to the steps below: index 2 is the space, which is hovered in one
            // state and asked about in another. The last title holds markup characters, so the
            // picture shows whether they appear as plain text.
            records = {sticky, pdf, space(3, "Trip to Lisbon", 14), link, card(5, "Meeting notes <b>draft</b>", "Work")};
            // Ten more cards make 15 records, enough for the list to scroll.
            if (state == "scrolled")
                for (int i = 6; i < 16; ++i) records.append(card(i, QStringLiteral("Card %1").arg(i), "Work"));
        }
        RecentlyDeletedView::Fields fields = fieldsFor(records, calls);
        if (state == "rows") fields.notice = QStringLiteral("Restored “Plans”.");
        auto* sheet = new RecentlyDeletedView(fields);
        QWidget window;
        window.setPalette(Appearance::current().palette());
        window.setAutoFillBackground(true);
        auto* panel = new DimmedPanel({.alignment = Qt::AlignCenter, .inset = 24}, sheet, &window);
        window.resize(760, 700);
        // No layout manages the window, so the panel is given its size by hand.
        panel->resize(window.size());
        window.show();
        QCoreApplication::sendPostedEvents();
        if (state == "rows") hover(deletedRow(*sheet, records[2]));
        if (state == "scrolled") {
            QScrollBar* bar = sheet->findChild<QScrollArea*>()->verticalScrollBar();
            bar->setValue(bar->maximum() / 2);
            // Index 7 is "Card 8". Rows exist only near the visible part, so the scroll to the
            // middle has to come first or the button would not be found.
            hover(sheet->findChild<QAbstractButton*>(RecentlyDeletedView::deleteKey(records[7])));
        }
        if (state == "question") {
            // The button sits in the row of the space, so the picture shows the longer message
            // about everything in it.
            click(button(*deletedRow(*sheet, records[2]), "Delete Forever"));
            hover(sheet->findChild<QAbstractButton*>(RecentlyDeletedView::confirmKey()));
        }
        // Lets the fades of the notice, the question and the highlights finish, so that the
        // picture does not depend on timing.
        clock.advance(0.5);
        // The widget is wider than the sheet the user sees: it includes the margins at both sides
        // where the shadow is drawn.
        QCOMPARE(sheet->width(), RecentlyDeletedView::sheetWidth + RecentlyDeletedView::shadowMargins().left() +
                                     RecentlyDeletedView::shadowMargins().right());
        QVERIFY(!test::saveGrab(window, QStringLiteral("recently-deleted-%1%2").arg(state, dark ? "-dark" : "-light")).isEmpty());
    }
};

QUILLORY_TEST_MAIN(RecentlyDeletedTest)
#include "tst_recently_deleted.moc"
