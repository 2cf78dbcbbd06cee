/*
 * Drives the search palette at two levels: some tests build a SearchPaletteModel directly and read
 * back its rows, heights, texts and events, others show a SearchPalette in a host window and send
 * it keys and pointer moves. A third group checks the layout and painting of miniatures without a
 * palette. Callbacks and usage events land in fixture members, which init() empties before a test
 * and the tests then compare. Animation time comes from a manual clock, so a test decides how much
 * of it passes. Tests with a window go through show(), then act on the palette it returns, and
 * cleanup() destroys the window before the clock and the log can go away.
 */
#include "FoldedEntries.h"
#include "model/Uuid.h"
#include "model/SearchFolding.h"
#include "search/SearchPalette.h"
#include "search/SearchPaletteModel.h"
#include "search/SearchThumbnail.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "support/TestMetaTypes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <memory>

using namespace quillory;

namespace {

// Fills in what the palette shows beside the folded text. The space name "Home" is what
// breadcrumbsAndLabels() expects as the first part of a card's path.
SearchEntry paletteEntry(const QString& title, const QString& body = {}, SearchEntry::Kind kind = SearchEntry::Kind::card) {
    SearchEntry result = test::foldedEntry(title, body, kind);
    result.symbol = QStringLiteral("note.text");
    result.spaceName = QStringLiteral("Home");
    return result;
}

// The tests expect a command row's identity to be "command-" plus this title, so commands in one
// list need different titles to be told apart. Without a run argument the callback is an empty
// std::function.
PaletteCommand command(const QString& title, std::function<void()> run = {}) {
    return {title, QStringLiteral("gearshape"), QStringLiteral("Ctrl+N"), std::move(run)};
}

QList<PaletteCommand> commands(int count) {
    QList<PaletteCommand> list;
    for (int i = 0; i < count; ++i) list.append(command(QStringLiteral("Command %1").arg(i)));
    return list;
}

QStringList paletteIdentities(const SearchPaletteModel& model) {
    QStringList ids;
    for (const PaletteRow& row : model.rows()) ids.append(row.identity());
    return ids;
}

// Gives one string per row: the section title on the row that opens a section and an empty string
// on the rows after it, so the list also shows where sections begin.
QStringList paletteTitles(const SearchPaletteModel& model) {
    QStringList list;
    for (int i = 0; i < model.rows().size(); ++i) list.append(model.sectionTitle(i));
    return list;
}

SpacePlacement placement(PlacedContent content, double width, double height) {
    SpacePlacement card;
    card.content = std::move(content);
    card.width = width;
    card.height = height;
    return card;
}

// What the tests record of the usage events.
struct EventLog {
    QList<AnalyticsEvent> events;
    // The returned function holds a pointer to this log, so the log has to stay at its address for
    // as long as a model or palette may report. Assigning {} to the log empties it without
    // breaking sinks handed out earlier.
    SearchPaletteModel::EventSink sink() {
        return [this](const AnalyticsEvent& event) { events.append(event); };
    }
    // Picks the events whose payload holds the given case and keeps them in the order they were
    // reported. Comparing the whole list therefore also catches a missing or a doubled event.
    template <class Case>
    QList<Case> all() const {
        QList<Case> found;
        for (const AnalyticsEvent& event : events)
            if (const auto* payload = std::get_if<Case>(&event.payload())) found.append(*payload);
        return found;
    }
};

// Records the keys that reach the palette's host, i.e. that the palette did not consume.
class PaletteTestHost : public QWidget {
public:
    QList<int> keys;

protected:
    // Qt offers a key event to the parent widget when the focused child ignores it, which is how
    // an unconsumed key ends up here.
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

}  // namespace

// Qt Test runs the private slots as tests and pairs a slot with its _data table by name. The
// helpers stay in the plain private section so that they are not taken for tests.
class SearchPaletteTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ManualClock> clock_;
    // Owns the palette too, as its Qt parent. Resetting it destroys the palette, which reports its
    // closing into log_, so this has to happen while log_ still exists.
    std::unique_ptr<PaletteTestHost> host_;
    EventLog log_;
    QList<QString> opened_;
    QList<QString> revealed_;
    int closed_ = 0;
    QStringList ran_;

    // The callbacks write titles into the fixture's members and do nothing else, so opening or
    // revealing a row leaves the palette in place for the next key.
    SearchPalette::Fields fields(QList<SearchEntry> entries, QList<PaletteCommand> list, QList<SearchEntry> recents = {}) {
        SearchPalette::Fields fields;
        fields.entries = std::move(entries);
        fields.commands = std::move(list);
        fields.recents = std::move(recents);
        fields.onOpen = [this](const SearchEntry& e) { opened_.append(e.title); };
        fields.onReveal = [this](const SearchEntry& e) { revealed_.append(e.title); };
        fields.onClose = [this] { ++closed_; };
        return fields;
    }
    QList<PaletteCommand> ranCommands(const QStringList& names) {
        QList<PaletteCommand> list;
        // The name is captured by value because the loop variable is gone by the time the command
        // runs.
        for (const QString& name : names) list.append(command(name, [this, name] { ran_.append(name); }));
        return list;
    }
    // A palette shown in a window of its own, with its first rows built.
    SearchPalette* show(SearchPalette::Fields fields) {
        // A second call in the same test replaces the host, and pointers to the earlier palette
        // are dangling from then on.
        host_ = std::make_unique<PaletteTestHost>();
        host_->resize(600, 520);
        auto* palette = new SearchPalette(std::move(fields), host_.get(), log_.sink());
        palette->setGeometry(20, 20, SearchPalette::width, palette->preferredHeight());
        // The host gives the palette the height it asks for at once, not through its ease.
        QObject::connect(&palette->model(), &SearchPaletteModel::rowsChanged, palette,
                         [palette] { palette->resize(SearchPalette::width, palette->preferredHeight()); });
        host_->show();
        // Focus and typed keys need an active window. A null return tells the caller that
        // activation failed; QVERIFY can't be used in here because it leaves the function without
        // a return value.
        host_->activateWindow();
        if (!QTest::qWaitForWindowActive(host_.get())) return nullptr;
        QCoreApplication::processEvents();  // the queued first build
        palette->queryField()->setFocus();
        return palette;
    }
    // Builds the event by hand because QTest::keyClick has no way to mark a press as an
    // auto-repeat. It sends the press alone, with no release and no text.
    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QApplication::sendEvent(target, &event);
    }

private slots:
    // Qt Test calls this before each test function and again before each row of its data table, so
    // no row sees what an earlier one recorded.
    void init() {
        clock_ = std::make_unique<ManualClock>();
        // Has to be in place before a palette is built, so that its animations follow the manual
        // clock.
        KitClock::setCurrent(clock_.get());
        // Set here because cleanup() doesn't touch it: a test that turned it on and then failed a
        // check would otherwise hand it on to the next one.
        Appearance::current().setReduceMotion(false);
        Appearance::current().setDarkOverride(false);
        log_ = {};
        opened_.clear();
        revealed_.clear();
        closed_ = 0;
        ran_.clear();
    }
    void cleanup() {
        // Goes first: destroying the palette still reports to log_ and may still use the clock, so
        // both have to be there.
        host_.reset();
        // The next init() replaces the ManualClock, so the global pointer to it is dropped before
        // that happens.
        KitClock::setCurrent(nullptr);
        Appearance::current().setDarkOverride(std::nullopt);
    }

    // MARK: Rows

    void emptyQueryRows_data() {
        QTest::addColumn<int>("recents");
        QTest::addColumn<int>("commands");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("kinds");
        // With no query both recents are shown but just three of the five commands, which makes
        // five rows. The empty titles belong to the second recent and to the second and third
        // command.
        QTest::newRow("two recents") << 2 << 5 << QString()
                                     << QStringList{"Recent", "", "Commands", "", ""}
                                     << QStringList{"result", "result", "command", "command", "command"};
        QTest::newRow("no recents") << 0 << 5 << QString() << QStringList{"Commands", "", ""}
                                    << QStringList{"command", "command", "command"};
        // With two commands there is nothing to cut, and the single recent puts the "Commands"
        // title on row 1.
        QTest::newRow("fewer commands") << 1 << 2 << QString() << QStringList{"Recent", "Commands", ""}
                                        << QStringList{"result", "command", "command"};
        QTest::newRow("nothing") << 0 << 0 << QString() << QStringList{} << QStringList{};
        // A query made of white space gives the same rows as an empty one.
        QTest::newRow("blanks and line breaks") << 2 << 5 << QStringLiteral("  \n\t ")
                                                << QStringList{"Recent", "", "Commands", "", ""}
                                                << QStringList{"result", "result", "command", "command", "command"};
    }
    void emptyQueryRows() {
        QFETCH(int, recents);
        QFETCH(int, commands);
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, kinds);
        SearchPaletteModel::Inputs inputs;
        for (int i = 0; i < recents; ++i) inputs.recents.append(paletteEntry(QStringLiteral("Recent %1").arg(i)));
        // The fetched number is also called commands and hides the helper, hence the leading
        // colons.
        inputs.commands = ::commands(commands);
        SearchPaletteModel model(inputs, log_.sink());
        model.setQuery(query);
        // Builds the rows at once, as no event loop turns in this test.
        model.buildRows();
        QCOMPARE(paletteTitles(model), titles);
        QStringList shown;
        for (const PaletteRow& row : model.rows()) shown.append(row.command() ? "command" : "result");
        QCOMPARE(shown, kinds);
        // Without a query the list area disappears when there are no rows. Once words are typed it
        // stays and shows a text instead, as emptyText() checks.
        QCOMPARE(model.showsListArea(), !titles.isEmpty());
        // A result is identified by its entry's id and a command by its title, so two results with
        // the same title remain different rows.
        if (recents) QCOMPARE(model.rows()[0].identity(), uuid::text(inputs.recents[0].id));
        if (!recents && commands) QCOMPARE(model.rows()[0].identity(), QStringLiteral("command-Command 0"));
    }

    void commandsFirstThenResults() {
        SearchPaletteModel::Inputs inputs;
        inputs.commands = {command(QStringLiteral("New Note")), command(QStringLiteral("New Space")),
                           command(QStringLiteral("Open Café Menu"))};
        // These 45 entries and the 45 commands after them match "spare", but none of them contains
        // "new" or "cafe", so the earlier queries see just the first three commands.
        for (int i = 0; i < 45; ++i) inputs.entries.append(paletteEntry(QStringLiteral("Spare note %1").arg(i)));
        for (int i = 0; i < 45; ++i) inputs.commands.append(command(QStringLiteral("Spare command %1").arg(i)));
        SearchPaletteModel model(inputs, log_.sink());

        // Both words have to match and a word may be unfinished. "New Note" lacks "sp" and the
        // spare rows lack "new", which leaves "New Space".
        model.setQuery(QStringLiteral("new sp"));
        QCOMPARE(paletteIdentities(model), QStringList{"command-New Space"});
        // Matching ignores case, and the commands keep the order in which they were given.
        model.setQuery(QStringLiteral("NEW"));
        QCOMPARE(paletteIdentities(model), (QStringList{"command-New Note", "command-New Space"}));
        model.setQuery(QStringLiteral("cafe"));
        QCOMPARE(paletteIdentities(model), QStringList{"command-Open Café Menu"});
        QCOMPARE(paletteTitles(model), QStringList{""});  // no section titles once words are typed

        model.setQuery(QStringLiteral("spare"));
        // The limit applies to results alone: the 45 matching commands are listed in full, ahead
        // of the results, and the three commands without "spare" drop out.
        QCOMPARE(model.rows().size(), 45 + SearchPaletteModel::resultLimit);
        for (int i = 0; i < 45; ++i) QVERIFY(model.rows()[i].command());
        for (int i = 45; i < model.rows().size(); ++i) QVERIFY(model.rows()[i].result());
    }

    void listHeight_data() {
        QTest::addColumn<int>("recents");
        QTest::addColumn<int>("commands");
        QTest::addColumn<QString>("query");
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("given");
        // Seven rows ask for 366 and get 364, the most the list is given. The expected heights fit
        // 50 for a row, 24 for a section title and 16 on top: 7 × 50 + 16 = 366.
        QTest::newRow("seven results") << 0 << 0 << QStringLiteral("hit") << 366.0 << 364.0;
        // Six rows under two titles: 6 × 50 + 2 × 24 + 16 = 364, which just fits under the limit.
        QTest::newRow("three recents, three commands") << 3 << 3 << QString() << 364.0 << 364.0;
        // One row under one title: 50 + 24 + 16 = 90. A short list is given what it asks for.
        QTest::newRow("one command") << 0 << 1 << QString() << 90.0 << 90.0;
    }
    void listHeight() {
        QFETCH(int, recents);
        QFETCH(int, commands);
        QFETCH(QString, query);
        QFETCH(double, asked);
        QFETCH(double, given);
        SearchPaletteModel::Inputs inputs;
        // These entries are present in the rows with an empty query too, but add no height there,
        // since entries are listed just for typed words.
        for (int i = 0; i < 7; ++i) inputs.entries.append(paletteEntry(QStringLiteral("hit %1").arg(i)));
        for (int i = 0; i < recents; ++i) inputs.recents.append(paletteEntry(QStringLiteral("Recent %1").arg(i)));
        inputs.commands = ::commands(commands);
        SearchPaletteModel model(inputs, log_.sink());
        model.setQuery(query);
        model.buildRows();
        QCOMPARE(model.requestedListHeight(), asked);
        QCOMPARE(model.listHeight(), given);
    }

    void emptyText_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        // Loading comes before the choice by query: the same "a" gives a different text once
        // loading is over.
        QTest::newRow("loading") << true << QStringLiteral("a") << QStringLiteral("Digging around…");
        // The expected texts follow the sum of the query's character codes modulo 3. "a" is 97,
        // remainder 1; "b" is 98, remainder 2; "c" is 99, remainder 0.
        QTest::newRow("a") << false << QStringLiteral("a") << QStringLiteral("Hmm, nothing like that");
        QTest::newRow("b") << false << QStringLiteral("b") << QStringLiteral("Try a different word?");
        QTest::newRow("c") << false << QStringLiteral("c") << QStringLiteral("Nothing like that here");
        // The space counts as well: 97 + 32 + 98 = 227, remainder 2, the same text as for "b".
        QTest::newRow("a b") << false << QStringLiteral("a b") << QStringLiteral("Try a different word?");
        // Scalars as typed, never normalized: 233 and 101 + 769.
        QTest::newRow("composed") << false << QStringLiteral("\u00E9") << QStringLiteral("Try a different word?");
        // 870 leaves remainder 0 while 233 leaves 2, so the two spellings of one visible letter
        // give different texts. Normalizing the query first would make these two rows agree.
        QTest::newRow("decomposed") << false << QStringLiteral("e\u0301") << QStringLiteral("Nothing like that here");
    }
    void emptyText() {
        QFETCH(bool, loading);
        QFETCH(QString, query);
        QFETCH(QString, text);
        SearchPaletteModel::Inputs inputs;
        inputs.isLoading = loading;
        SearchPaletteModel model(inputs, log_.sink());
        model.setQuery(query);
        // There are no entries or commands, so a typed query can't match and the list area has
        // just the text to show.
        QVERIFY(model.rows().isEmpty());
        QVERIFY(model.showsListArea());
        QCOMPARE(model.emptyText(), text);
    }

    // MARK: Text

    void highlightRanges_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QList<TextRange>>("ranges");
        // A range runs from its first position to the one after its last, counted in the text as
        // displayed, not in its folded form.
        QTest::newRow("diacritics") << QStringLiteral("Café au lait") << QStringList{"cafe"}
                                    << QList<TextRange>{{0, 4}};
        // The accent is a character of its own here, so the four letters take five positions.
        // Ending at 4 would split the letter from its mark when the highlight is drawn.
        QTest::newRow("combining mark stays with its letter") << QStringLiteral("Cafe\u0301 x") << QStringList{"CAFÉ"}
                                                              << QList<TextRange>{{0, 5}};
        // The second "plan" starts after "plan a ", which is seven characters, and ends at 11.
        QTest::newRow("every occurrence") << QStringLiteral("plan a plan") << QStringList{"plan"}
                                          << QList<TextRange>{{0, 4}, {7, 11}};
        // Ranges of different words are kept apart even where they overlap: "caf" covers 0 to 3
        // and "afe" 1 to 4. Code that draws them has to cope with the overlap.
        QTest::newRow("overlapping words") << QStringLiteral("Café") << QStringList{"caf", "afe"}
                                           << QList<TextRange>{{0, 3}, {1, 4}};
        QTest::newRow("no words") << QStringLiteral("Café") << QStringList{} << QList<TextRange>{};
        // The title is searched literally, so the angle brackets count as characters and "<b>"
        // covers the first three.
        QTest::newRow("markup is text") << QStringLiteral("<b>x</b>") << QStringList{"<b>"}
                                        << QList<TextRange>{{0, 3}};
    }
    void highlightRanges() {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QFETCH(QList<TextRange>, ranges);
        QCOMPARE(SearchPaletteModel::highlightRanges(text, words), ranges);
    }

    void breadcrumbsAndLabels() {
        // The helper gives this entry a space name as well, yet a space shows just its kind and
        // not a path.
        SearchEntry space = paletteEntry(QStringLiteral("Trips"), {}, SearchEntry::Kind::space);
        QCOMPARE(SearchPaletteModel::breadcrumb(space), QStringLiteral("Space"));
        SearchEntry card = paletteEntry(QStringLiteral("Lisbon"));
        // The path starts with the space name, followed by the containers in list order.
        card.containerNames = {QStringLiteral("Plans"), QStringLiteral("Trips")};
        QCOMPARE(SearchPaletteModel::breadcrumb(card), QStringLiteral("Home › Plans › Trips"));
        QCOMPARE(SearchPaletteModel::accessibilityLabel({SearchResult{card, 0, {}}}),
                 QStringLiteral("Lisbon, Home › Plans › Trips"));
        // A command's label is its title alone; the shortcut the helper sets is left out.
        QCOMPARE(SearchPaletteModel::accessibilityLabel({command(QStringLiteral("New Note"))}), QStringLiteral("New Note"));
    }

    // MARK: Keys, on the real field

    void keys_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("selection");
        // Three entries match, so the rows are 0 to 2. The selection starts on row 0, and two
        // steps down reach row 2.
        QTest::newRow("down twice") << QStringLiteral("plan") << QList<int>{Qt::Key_Down, Qt::Key_Down} << 2;
        QTest::newRow("down stops on the last row")
            << QStringLiteral("plan") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 2;
        QTest::newRow("up stops on row 0") << QStringLiteral("plan") << QList<int>{Qt::Key_Up, Qt::Key_Up} << 0;
        // No entry matches "zzz". The selection stays 0 although there is no row 0, so code that
        // reads the selected row must check that the list isn't empty.
        QTest::newRow("empty list") << QStringLiteral("zzz") << QList<int>{Qt::Key_Down, Qt::Key_Up} << 0;
    }
    void keys() {
        QFETCH(QString, query);
        QFETCH(QList<int>, keys);
        QFETCH(int, selection);
        SearchPalette* palette = show(fields({paletteEntry("plan a"), paletteEntry("plan b"), paletteEntry("plan c")}, {}));
        QVERIFY(palette);
        QTest::keyClicks(palette->queryField(), query);
        for (int key : keys) QTest::keyClick(palette->queryField(), Qt::Key(key));
        QCOMPARE(palette->model().selection(), selection);
        QVERIFY(host_->keys.isEmpty());  // consumed, also on an empty list
        // The arrow keys move the selection without changing what was typed.
        QCOMPARE(palette->queryField()->text(), query);
    }

    void returnOpensRevealsAndRuns() {
        // For "plan" the command is row 0, "plan a" row 1 and "plan b" row 2. The key presses
        // below walk down this list.
        SearchPalette* palette = show(fields({paletteEntry("plan a"), paletteEntry("plan b")}, ranCommands({"Plan Trip"})));
        QVERIFY(palette);
        QLineEdit* field = palette->queryField();
        QTest::keyClicks(field, QStringLiteral("plan"));
        QCOMPARE(palette->rowIdentifiers().value(0), QStringLiteral("command-Plan Trip"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);  // Ctrl+Return on a command runs it
        QCOMPARE(ran_, QStringList{"Plan Trip"});
        press(field, Qt::Key_Return, Qt::NoModifier, true);  // a held Return acts once
        QCOMPARE(ran_, QStringList{"Plan Trip"});
        // Reaches row 1, which also shows that running the command left the rows and the selection
        // as they were.
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(opened_, QList<QString>{"plan a"});
        QTest::keyClick(field, Qt::Key_Down);
        // On a result the Ctrl key turns opening into revealing, while on the command above it
        // made no difference.
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(revealed_, QList<QString>{"plan b"});
        press(field, Qt::Key_Return, Qt::ControlModifier, true);
        QCOMPARE(revealed_.size(), 1);
        // QTest::keyClick with a modifier also sends a press of the modifier key itself. The
        // palette lets that one through, so it's the one key the host may see; a Return here would
        // be an error.
        for (int key : host_->keys) QCOMPARE(key, int(Qt::Key_Control));  // only the modifier's own key
        // Neither running, opening nor revealing calls onClose. Escape does, once.
        QCOMPARE(closed_, 0);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(closed_, 1);
        QCOMPARE(palette->closeButton()->text(), QStringLiteral("Close"));
    }

    void typingAndNewEntriesSelectRowZero() {
        // Kept in a variable so that setFields() below can pass the same entries, with the same
        // ids, plus one more.
        SearchPalette::Fields start = fields({paletteEntry("plan a"), paletteEntry("plan b"), paletteEntry("plan c")}, {});
        SearchPalette* palette = show(start);
        QVERIFY(palette);
        QTest::keyClicks(palette->queryField(), QStringLiteral("pla"));
        QTest::keyClick(palette->queryField(), Qt::Key_Down);
        QTest::keyClick(palette->queryField(), Qt::Key_Down);
        QCOMPARE(palette->model().selection(), 2);
        // One more letter still matches the same three rows, yet the selection goes back to the
        // top: it's the typing that resets it, not a change in the rows.
        QTest::keyClicks(palette->queryField(), QStringLiteral("n"));
        QCOMPARE(palette->model().selection(), 0);
        // Moves off row 0 first, otherwise the reset by setFields() couldn't be seen.
        QTest::keyClick(palette->queryField(), Qt::Key_Down);
        start.entries.append(paletteEntry("plan d"));
        palette->setFields(start);
        QCOMPARE(palette->model().selection(), 0);
        QCOMPARE(palette->rowIdentifiers().size(), 4);
        // The view's current index has to follow the model's selection, or the row drawn as
        // selected would differ from the one Return acts on.
        QCOMPARE(palette->list()->currentIndex().row(), 0);
    }

    // MARK: Pointer, through the real viewport

    void restingPointerSelectsNothing() {
        QList<SearchEntry> many;
        // Twelve rows are more than the list's greatest height can hold, so there is something to
        // scroll.
        for (int i = 0; i < 12; ++i) many.append(paletteEntry(QStringLiteral("plan %1").arg(i)));
        SearchPalette* palette = show(fields(many, {}));
        QVERIFY(palette);
        QTest::keyClicks(palette->queryField(), QStringLiteral("plan"));
        QWidget* viewport = palette->list()->viewport();
        // rowRect() is in palette coordinates, while mouse events are sent in viewport
        // coordinates.
        const QPoint over1 = viewport->mapFrom(palette, palette->rowRect(1).center());
        // The palette appears under the pointer: the first report only records where it is.
        QTest::mouseMove(viewport, over1);
        QCOMPARE(palette->model().selection(), 0);
        // The list scrolls under the still pointer: another row lies beneath, nothing is selected.
        palette->list()->verticalScrollBar()->setValue(60);
        // Sends the same position again. A report counts as a move just when the position differs
        // from the recorded one, so scrolling can't take the selection away from the keyboard.
        QTest::mouseMove(viewport, over1);
        QCOMPARE(palette->model().selection(), 0);
        // The pointer moves: the row beneath takes the selection.
        QTest::mouseMove(viewport, over1 + QPoint(4, 0));
        const int beneath = palette->list()->indexAt(over1 + QPoint(4, 0)).row();
        // Confirms that the scrolling did bring another row under the pointer. If it were still
        // row 1, the check after this would say nothing about scrolling.
        QVERIFY(beneath > 1);
        QCOMPARE(palette->model().selection(), beneath);
        QVERIFY(opened_.isEmpty());
        // A click opens the row under it.
        const QString title = palette->model().rows()[beneath].result()->entry.title;
        // Clicks where the pointer already is, so the row opened is the one selected by the move.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, over1 + QPoint(4, 0));
        QCOMPARE(opened_, QList<QString>{title});
    }

    // MARK: Usage events

    void openedWithInitialQuery() {
        SearchPalette::Fields start = fields({paletteEntry("plan a"), paletteEntry("other")}, {});
        start.initialQuery = QStringLiteral("plan");
        SearchPalette* palette = show(start);
        QVERIFY(palette);
        // One event with its flag set, for an opening that already had a query.
        QCOMPARE(log_.all<AnalyticsEvent::SearchOpened>(), QList<AnalyticsEvent::SearchOpened>{{true}});
        QCOMPARE(palette->queryField()->text(), QStringLiteral("plan"));
        // The initial query filters the first rows without a key being typed: "other" is missing.
        QCOMPARE(palette->rowIdentifiers(), QStringList{uuid::text(start.entries[0].id)});
        // The field is edited like any typed query.
        QTest::keyClick(palette->queryField(), Qt::Key_Backspace);
        // Backspace takes away one letter, so the cursor stands at the end and the initial text
        // isn't selected; with a selection the whole query would go.
        QCOMPARE(palette->query(), QStringLiteral("pla"));
    }

    void resultPositionsSkipCommands() {
        SearchPaletteModel::Inputs inputs;
        inputs.commands = {command(QStringLiteral("Plan A")), command(QStringLiteral("Plan B"))};
        for (int i = 0; i < 4; ++i) inputs.entries.append(paletteEntry(QStringLiteral("plan %1").arg(i)));
        SearchPaletteModel model(inputs, log_.sink());
        // Opens the session that disappear() closes below.
        model.appear();
        model.setQuery(QStringLiteral("plan"));
        // Rows 0 and 1 are commands, so results start at row 2. Positions count from 1 among
        // results alone: row 2 gives 2 - 2 + 1 = 1, and row 4 gives 3. The second argument asks to
        // reveal and is passed on in the event.
        model.activateRow(2, false);
        model.activateRow(4, true);
        using Opened = AnalyticsEvent::SearchResultOpened;
        QCOMPARE(log_.all<Opened>(), (QList<Opened>{{AnalyticsEvent::SearchResultKind::card, false, 1},
                                                     {AnalyticsEvent::SearchResultKind::card, true, 3}}));
        model.activateRow(0, false);
        // The event names the command and says that it was run from the search.
        const QList<AnalyticsEvent::CommandRun> run{{QStringLiteral("Plan A"), AnalyticsEvent::CommandSource::search}};
        QCOMPARE(log_.all<AnalyticsEvent::CommandRun>(), run);
        model.disappear();
        // A repeated call reports nothing more, so the code that hides a palette and the code that
        // destroys it may both call this.
        model.disappear();
        // Both flags are set after a result was opened and a command run. The last value is the
        // number of typed words, here 1 for "plan".
        QCOMPARE(log_.all<AnalyticsEvent::SearchClosed>(), (QList<AnalyticsEvent::SearchClosed>{{true, true, 1}}));
    }

    void closingReportsWhatHappened() {
        {
            // The inner block ends the pointer's life together with the palette, which is gone
            // after the reset below.
            SearchPalette* palette = show(fields({}, commands(2), {paletteEntry("recent")}));
            QVERIFY(palette);
            QCOMPARE(palette->rowIdentifiers().size(), 3);
            host_.reset();  // the window takes the palette away
        }
        QCOMPARE(log_.all<AnalyticsEvent::SearchClosed>(), (QList<AnalyticsEvent::SearchClosed>{{false, false, 0}}));
        // The log is emptied in place between the two halves, so the second list shows the second
        // palette's events alone.
        log_ = {};
        SearchPalette* palette = show(fields({paletteEntry("plan a")}, {}));
        QVERIFY(palette);
        // Two typed words give a 2 in the event although no row matches them; the empty query
        // above gave 0.
        QTest::keyClicks(palette->queryField(), QStringLiteral("plan nothing"));
        host_.reset();
        QCOMPARE(log_.all<AnalyticsEvent::SearchClosed>(), (QList<AnalyticsEvent::SearchClosed>{{false, false, 2}}));
    }

    // MARK: Magnifier

    void magnifierWigglesOnlyOverAnEmptyQuery() {
        SearchPalette* palette = show(fields({paletteEntry("plan")}, {}));
        QVERIFY(palette);
        // A swing goes from -6 to 10 degrees in 1.3 seconds. The bounds are wide because the test
        // doesn't fix the shape of the curve in between.
        clock_->advance(0.65);  // halfway out
        QVERIFY(palette->magnifierAngle() > -5 && palette->magnifierAngle() < 9);
        clock_->advance(0.65);
        // At 1.3 seconds the far end is reached: close to 10 degrees, with the horizontal offset
        // at 2.
        QVERIFY(palette->magnifierAngle() > 9.9);
        QVERIFY(qFuzzyCompare(palette->magnifierOffset().x(), 2.0));
        clock_->advance(1.3);  // and back
        QVERIFY(palette->magnifierAngle() < -5.9);
        // Stops partway through the next swing, so that typing interrupts a moving magnifier and
        // not one at rest.
        clock_->advance(1.0);
        const double out = palette->magnifierAngle();
        QTest::keyClicks(palette->queryField(), QStringLiteral("p"));
        clock_->advance(0.1);  // half of the ease back to rest
        // The way back starts from the angle reached and goes smoothly: after 0.1 seconds it's
        // below that angle but not yet at -6.
        QVERIFY(palette->magnifierAngle() < out && palette->magnifierAngle() > -6);
        clock_->advance(0.2);
        QCOMPARE(palette->magnifierAngle(), -6.0);
        QCOMPARE(palette->magnifierOffset(), QPointF(-2, 1));
        clock_->advance(3);
        // Three more seconds pass without a new swing, so the animation has stopped and wasn't
        // just paused at its turning point.
        QCOMPARE(palette->magnifierAngle(), -6.0);
    }

    void magnifierRestsUnderReducedMotion() {
        // Set before the palette is built, so that it applies from the first frame.
        Appearance::current().setReduceMotion(true);
        SearchPalette* palette = show(fields({paletteEntry("plan")}, {}));
        QVERIFY(palette);
        clock_->advance(0.5);
        // Over an empty query the magnifier is held at the far end of the swing, not at the -6 it
        // rests on after typing, and time no longer changes it.
        QCOMPARE(palette->magnifierAngle(), 10.0);
        clock_->advance(1.3);
        QCOMPARE(palette->magnifierAngle(), 10.0);
        Appearance::current().setReduceMotion(false);
    }

    // MARK: Miniatures

    void thumbnailLayout_data() {
        QTest::addColumn<SpacePlacement>("card");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("border");
        QTest::addColumn<bool>("fill");
        // The tile is 36 wide and high. Filling it takes the larger scale, 36 / 200 = 0.18, which
        // makes the file 72 by 36 and centres it at x = (36 - 72) / 2 = -18.
        const auto file = placement({PlacedFile{uuid::random()}}, 400, 200);
        // Fitting takes the smaller scale, 36 / 300 = 0.12, which makes the note 36 by 18 and
        // leaves 9 free above and below.
        const auto note = placement({PlacedNote{uuid::random(), NoteCardStyle::document}}, 300, 150);
        QTest::newRow("file fills and crops") << file << true << 0.18 << QRectF(-18, 0, 72, 36) << 8.0 << 1.0 << false;
        // The border width is in the card's own units, so 1 / 0.12 comes out as one pixel once
        // scaled. The file above expects a plain 1 instead.
        QTest::newRow("note fits") << note << false << 0.12 << QRectF(0, 9, 36, 18) << 16.0 << 1 / 0.12 << true;
        // Counting width 0 as 1 gives the frame a real width. Height decides the scale, 36 / 72 =
        // 0.5, so the frame is 0.5 wide at x = (36 - 0.5) / 2 = 17.75, with a border of 1 / 0.5 =
        // 2.
        QTest::newRow("width 0 counts as 1")
            << placement({PlacedNote{uuid::random(), NoteCardStyle::document}}, 0, 72) << false << 0.5
            << QRectF(17.75, 0, 0.5, 36) << 16.0 << 2.0 << true;
        // A square folder fills the tile at 36 / 200 = 0.18, but has neither fill nor border.
        QTest::newRow("folder") << placement({Folder{}}, 200, 200) << false << 0.18 << QRectF(0, 0, 36, 36) << 16.0
                                << 1 / 0.18 << false;
    }
    void thumbnailLayout() {
        QFETCH(SpacePlacement, card);
        QFETCH(bool, crop);
        QFETCH(double, scale);
        QFETCH(QRectF, frame);
        QFETCH(double, radius);
        QFETCH(double, border);
        QFETCH(bool, fill);
        const SearchThumbnailLayout layout = searchThumbnailLayout(card, 36);
        QCOMPARE(layout.rule == SearchThumbnailLayout::Rule::fillAndCrop, crop);
        QVERIFY(qFuzzyCompare(layout.scale, scale));
        // qFuzzyCompare works relative to the size of its numbers and fails for tiny differences
        // around 0. Adding 100 to both sides makes it usable for the positions that are 0.
        QVERIFY2(qFuzzyCompare(layout.frame.x() + 100, frame.x() + 100) && qFuzzyCompare(layout.frame.y() + 100, frame.y() + 100) &&
                     qFuzzyCompare(layout.frame.width(), frame.width()) && qFuzzyCompare(layout.frame.height(), frame.height()),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(layout.frame.x()).arg(layout.frame.y()).arg(layout.frame.width()).arg(layout.frame.height())));
        QCOMPARE(layout.cornerRadius, radius);
        QVERIFY(qFuzzyCompare(layout.borderWidth, border));
        QCOMPARE(layout.cardFill, fill);
        // The border comes with the fill or with cropping: the notes get it for the first reason,
        // the file for the second and the folder not at all.
        QCOMPARE(layout.border, fill || crop);
    }

    void thumbnailPaintsFillTintAndCrop() {
        // Starts from a transparent image, so a pixel with alpha 0 is one that nothing was painted
        // on.
        const auto render = [](const SpacePlacement& card, const CardPainter& painter) {
            QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            paintSearchThumbnail(p, painter, card, 36);
            return image;
        };
        // Draws no content, which leaves the fill and the tint as the one thing the pixels can
        // show.
        const CardPainter nothing{[](QPainter&, const QSizeF&) {}};
        QCOMPARE(searchThumbnailFill(true), QColor(19, 26, 35));
        Appearance::current().setDarkOverride(true);
        const auto plain = placement({Sticky{}}, 300, 150);
        // The 300 by 150 card is fitted to 36 by 18, from y = 9 to 27, so the centre pixel lies on
        // it while y = 2, checked further down, is in the margin.
        QCOMPARE(render(plain, nothing).pixelColor(18, 18), QColor(19, 26, 35));
        Sticky tinted;
        tinted.color = QStringLiteral("ocean");
        const QColor withTint = render(placement({tinted}, 300, 150), nothing).pixelColor(18, 18);
        // The tint changes the fill but must leave it opaque, or the palette's background would
        // shine through.
        QVERIFY(withTint != QColor(19, 26, 35) && withTint.alpha() == 255);
        // The margins of a fitted card stay empty; a folder gets no fill.
        QCOMPARE(render(plain, nothing).pixelColor(18, 2).alpha(), 0);
        QCOMPARE(render(placement({Folder{}}, 100, 100), nothing).pixelColor(18, 18).alpha(), 0);
        // A file's picture is cropped to its middle: its left quarter never shows.
        const CardPainter halves{[](QPainter& p, const QSizeF& size) {
            // At 72 by 36 from x = -18, the red quarter is 18 wide and ends at x = 0, just outside
            // the tile. Pixel 3 is therefore blue; a picture squeezed into the tile would show red
            // there.
            p.fillRect(QRectF(0, 0, size.width() / 4, size.height()), Qt::red);
            p.fillRect(QRectF(size.width() / 4, 0, size.width() * 3 / 4, size.height()), Qt::blue);
        }};
        const QImage file = render(placement({PlacedFile{uuid::random()}}, 400, 200), halves);
        QCOMPARE(file.pixelColor(3, 18).red() < 40, true);
        QVERIFY(file.pixelColor(18, 18).blue() > 200);
        Appearance::current().setDarkOverride(false);
    }

    void rowsShowMiniaturesOncePerCard() {
        SearchEntry withCard = paletteEntry(QStringLiteral("Plan with picture"), QStringLiteral("plan body"));
        withCard.placement = placement({PlacedNote{uuid::random(), NoteCardStyle::document}}, 200, 100);
        SearchPalette::Fields start = fields({withCard}, {});
        int asked = 0;
        start.thumbnail = [&asked](const SearchEntry&) -> std::optional<CardPainter> {
            ++asked;
            return CardPainter{[](QPainter& p, const QSizeF& size) { p.fillRect(QRectF(QPointF(), size), Qt::darkCyan); }};
        };
        SearchPalette* palette = show(start);
        QVERIFY(palette);
        QTest::keyClicks(palette->queryField(), QStringLiteral("plan"));
        // Grabbing paints the rows, and painting is what asks for the miniature.
        palette->grab();
        // The space changes the field's text but not its words, so the same card is listed again
        // and a second request would show in the count.
        QTest::keyClicks(palette->queryField(), QStringLiteral(" "));
        palette->grab();
        QCOMPARE(asked, 1);
        // The miniature remains available for the entry after the rows were updated.
        QVERIFY(palette->thumbnailFor(withCard).has_value());
    }

    // MARK: Looks

    void grabs_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void grabs() {
        QFETCH(bool, dark);
        // Set before the palette is built, so its first paint is already in this appearance.
        Appearance::current().setDarkOverride(dark);
        // The entries bring together what is hard to draw: an accent, a body with a line break,
        // markup that must appear as text, a miniature and a space.
        SearchEntry trip = paletteEntry(QStringLiteral("Café trip plan"), QStringLiteral("We planned the route"));
        trip.containerNames = {QStringLiteral("Plans")};
        trip.placement = placement({Sticky{}}, 240, 160);
        SearchEntry space = paletteEntry(QStringLiteral("Travel"), {}, SearchEntry::Kind::space);
        space.symbol = QStringLiteral("square.3.layers.3d");
        SearchEntry markup = paletteEntry(QStringLiteral("<b>plan</b> notes"), QStringLiteral("first line\nthe plan for <i>it</i>"));
        SearchPalette::Fields start = fields({trip, space, markup},
                                             {command(QStringLiteral("New Note")), command(QStringLiteral("New Space")),
                                              command(QStringLiteral("Plan a Trip")), command(QStringLiteral("Settings…"))},
                                             {trip, space});
        start.thumbnail = [](const SearchEntry&) -> std::optional<CardPainter> {
            return CardPainter{[](QPainter& p, const QSizeF& size) {
                p.fillRect(QRectF(QPointF(), size), QColor(250, 214, 120));
                p.setPen(Qt::black);
                // The size is in the card's own units and shrinks with it. For the 240 by 160 card
                // the scale is 36 / 240 = 0.15, so 28 comes out at about 4.
                p.setFont(QFont(p.font().family(), 28));
                p.drawText(QRectF(QPointF(), size).adjusted(16, 16, -16, -16), QStringLiteral("Café trip"));
            }};
        };
        SearchPalette* palette = show(start);
        QVERIFY(palette);
        // Three of the four commands are shown under the two recents, by the same cut as in
        // emptyQueryRows().
        QCOMPARE(paletteTitles(palette->model()), (QStringList{"Recent", "", "Commands", "", ""}));
        test::saveGrab(*palette, dark ? QStringLiteral("search-palette-recent-dark") : QStringLiteral("search-palette-recent-light"));
        QTest::keyClicks(palette->queryField(), QStringLiteral("plan"));
        // Moves the selection to the second row, so the grab shows a selected and an unselected
        // row with highlights.
        QTest::keyClick(palette->queryField(), Qt::Key_Down);
        test::saveGrab(*palette, dark ? QStringLiteral("search-palette-query-dark") : QStringLiteral("search-palette-query-light"));
        // No entry or command contains "zebra" as well as "plan", so the last grab shows the text
        // for an empty list.
        QTest::keyClicks(palette->queryField(), QStringLiteral(" zebra"));
        test::saveGrab(*palette, dark ? QStringLiteral("search-palette-empty-dark") : QStringLiteral("search-palette-empty-light"));
        Appearance::current().setDarkOverride(false);
    }
};

QUILLORY_TEST_MAIN(SearchPaletteTest)
#include "tst_search_palette.moc"
