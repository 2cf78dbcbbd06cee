/*
 * Checks which analytics events come from changes to a space and from editing a note or a sticky,
 * and that they carry ranges such as "2-5" instead of exact numbers. Small builders make the
 * spaces, notes and stickies; the data rows pair them with expected events or counts. Some tests
 * compare returned values, others read the events waiting in the shared AnalyticsClient. That
 * client is set up once in `initTestCase` and its list is shared by the tests, so they note its
 * length first and look only at what was added.
 */
#include "model/space/Space.h"
#include "platform/AnalyticsClient.h"
#include "platform/AnalyticsEvent.h"
#include "platform/AppSettings.h"
#include "platform/CrashReporter.h"
#include "platform/EditingSessions.h"
#include "platform/SpaceChangeEvents.h"
#include "platform/UsageAnalytics.h"
#include "support/TestSupport.h"

#include <QJsonArray>

using namespace quillory;
using E = AnalyticsEvent;

// These types travel through QTest data columns, which need them known to Qt's meta-type system.
Q_DECLARE_METATYPE(quillory::Space)
Q_DECLARE_METATYPE(QList<quillory::AnalyticsEvent>)
Q_DECLARE_METATYPE(QList<quillory::NoteBlock>)
Q_DECLARE_METATYPE(QList<quillory::AnalyticsEvent::NoteFormat>)

namespace {

// The number is padded with zeros to twelve digits, so `id(50)` ends in 000000000050. Equal
// numbers give equal ids, which is how cards, parents and piles refer to each other.
QUuid id(int n) { return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'))); }

// `parent` and `pile` are numbers for `id`. Nothing checks that a card with the parent's number
// exists, and a row below relies on that.
SpacePlacement card(int n, PlacedContent content, std::optional<int> parent = {}, std::optional<int> pile = {}) {
    SpacePlacement placement;
    placement.id = id(n);
    placement.content = std::move(content);
    if (parent) placement.parentID = id(*parent);
    if (pile) placement.pileID = id(*pile);
    return placement;
}

PlacedContent note() { return {PlacedNote{id(900), NoteCardStyle::sticky}}; }
PlacedContent text() { return {PlacedText{QStringLiteral("Title")}}; }
PlacedContent folder() { return {Folder{}}; }
PlacedContent board() { return {Board{}}; }

PlacedContent sticky(std::optional<QString> color) {
    Sticky sticky;
    sticky.id = id(901);
    // `spaceChangeEventsAreSent` searches the sent events for these words, so the two texts must
    // stay the same.
    sticky.text = QStringLiteral("private words");
    sticky.color = std::move(color);
    return {sticky};
}

NoteBlock block(NoteBlockKind kind, QList<NoteRun> runs = {}) { return {std::move(kind), std::move(runs)}; }
NoteBlock paragraph(const QString& text) { return block(NoteBlockKind::paragraph(), {NoteRun{text, {}, {}}}); }
NoteRun styled(const QString& text, NoteInlineStyle style, std::optional<Url> link = {}) {
    return {text, style, std::move(link)};
}

// A note of one paragraph with the given number of words.
Note noteOfWords(int words) {
    // Zero words give one empty paragraph, which counts as no words. The notes share one id,
    // whatever their length.
    QStringList text;
    for (int i = 0; i < words; ++i) text.append(QStringLiteral("word"));
    return {id(800), NoteDocument{{paragraph(text.join(u' '))}}};
}

Sticky stickyWithText(const QString& text, std::optional<bool> usesMarkdown) {
    Sticky sticky;
    sticky.text = text;
    sticky.usesMarkdown = usesMarkdown;
    return sticky;
}

// A reference to the client's own list, so it shows new events without a further call; a test that
// needs the old length must copy the number.
const QList<QJsonObject>& pending() { return AnalyticsClient::shared().pendingEvents(); }

// With the default id, two spaces count as the same space before and after a change.
Space space(QList<SpacePlacement> placements, int spaceID = 1) {
    Space space;
    space.id = id(spaceID);
    space.placements = std::move(placements);
    return space;
}

}  // namespace

class UsageContentEventsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void spaceChanges_data();
    void spaceChanges();
    void spaceChangeEventsAreSent();

    void wordCounts_data();
    void wordCounts();
    void formats_data();
    void formats();
    void noteSession_data();
    void noteSession();
    void noteSessionReplacedOrMissing();
    void longNoteSession();
    void stickySession_data();
    void stickySession();
    void stickySessionWithoutTyping();
};

void UsageContentEventsTest::initTestCase() {
    QCoreApplication::setOrganizationName(QStringLiteral("QuilloryTests"));
    QCoreApplication::setApplicationName(QStringLiteral("usage-content-events"));
    // Cleared before analytics is set up, so that settings left by an earlier run do not influence
    // this one.
    AppSettings().store().clear();
    // A set-up client keeps what it captures; nothing listens on this port and no test flushes.
    setUpAnalytics(AnalyticsService{QStringLiteral("test-key-") + QString(42, u'k'), QUrl(QStringLiteral("http://127.0.0.1:9"))});
    QVERIFY(AnalyticsClient::shared().isSetUp());
}

void UsageContentEventsTest::cleanupTestCase() {
    CrashReporter::uninstall();
    AppSettings().store().clear();
}

// Each row gives a space before and after a change and the events expected, in order.
void UsageContentEventsTest::spaceChanges_data() {
    QTest::addColumn<Space>("old");
    QTest::addColumn<Space>("now");
    QTest::addColumn<QList<AnalyticsEvent>>("events");
    using K = E::CardKind;
    using C = E::CardContainer;
    const auto created = [](K kind, C inside) -> AnalyticsEvent { return E::CardCreated{kind, inside}; };

    const Space withBoard = space({card(1, board())});
    QTest::newRow("note card added") << space({}) << space({card(2, note())})
                                     << QList<E>{created(K::note, C::space)};
    // The cards name card 1 as parent, so their container is the board. The events follow the
    // order of the placements.
    QTest::newRow("three cards into a board")
        << withBoard << space({card(1, board()), card(2, text(), 1), card(3, sticky({}), 1), card(4, note(), 1)})
        << QList<E>{created(K::title, C::board), created(K::sticky, C::board), created(K::note, C::board)};
    // The folder stands after its card in the list, yet the card is reported as inside it: the
    // parent is looked for in the whole new space, not just among earlier placements.
    QTest::newRow("folder and its first card together")
        << space({}) << space({card(2, text(), 1), card(1, folder())})
        << QList<E>{created(K::title, C::folder), created(K::folder, C::space)};
    // No card has number 77, so the note counts as lying in the space itself.
    QTest::newRow("parent not found") << space({}) << space({card(2, note(), 77)})
                                      << QList<E>{created(K::note, C::space)};
    // A note cannot hold cards, so its child is reported as created in the space.
    QTest::newRow("parent is no container") << space({card(1, note())}) << space({card(1, note()), card(2, text(), 1)})
                                            << QList<E>{created(K::title, C::space)};

    QTest::newRow("recoloured") << space({card(1, sticky(QStringLiteral("rose")))})
                                << space({card(1, sticky(QStringLiteral("mint")))})
                                << QList<E>{E::StickyColored{QStringLiteral("mint")}};
    QTest::newRow("first colour") << space({card(1, sticky({}))}) << space({card(1, sticky(QStringLiteral("mint")))})
                                  << QList<E>{E::StickyColored{QStringLiteral("mint")}};
    // A sticky without a colour is reported as "plain", not left out.
    QTest::newRow("colour removed") << space({card(1, sticky(QStringLiteral("rose")))}) << space({card(1, sticky({}))})
                                    << QList<E>{E::StickyColored{QStringLiteral("plain")}};
    QTest::newRow("colour kept, text edited") << space({card(1, sticky(QStringLiteral("rose")))})
                                              << space({card(1, sticky(QStringLiteral("rose")))}) << QList<E>{};
    // A colour the sticky already has when it appears is part of its creation and gives no event
    // of its own.
    QTest::newRow("new sticky with a colour") << space({}) << space({card(1, sticky(QStringLiteral("rose")))})
                                              << QList<E>{created(K::sticky, C::space)};
    // For the old space, id 1 means the note. The mint sticky therefore has no earlier colour to
    // differ from, and it is not new either. Had the second placement counted, rose to mint would
    // be reported.
    QTest::newRow("repeated id: first placement counts")
        << space({card(1, note()), card(1, sticky(QStringLiteral("rose")))})
        << space({card(1, sticky(QStringLiteral("mint")))}) << QList<E>{};

    const Space loose = space({card(1, note()), card(2, text()), card(3, sticky({})), card(4, note())});
    const Space piled = space({card(1, note(), {}, 50), card(2, text(), {}, 50), card(3, sticky({}), {}, 50),
                               card(4, note(), {}, 50)});
    // Cards piled in one change give one event with their number, not four events.
    QTest::newRow("four cards piled") << loose << piled << QList<E>{E::CardsGrouped{true, 4}};
    // Leaving a pile is not reported.
    QTest::newRow("unstacked") << piled << loose << QList<E>{};
    // Only card 1 changes its pile, from 50 to 51, so the count is 1 although three others are
    // still piled.
    QTest::newRow("moved to another pile")
        << piled << space({card(1, note(), {}, 51), card(2, text(), {}, 50), card(3, sticky({}), {}, 50),
                           card(4, note(), {}, 50)})
        << QList<E>{E::CardsGrouped{true, 1}};
    // A new card that starts in a pile is reported as created but not as grouped.
    QTest::newRow("created inside a pile") << piled << space(piled.placements + QList{card(5, note(), {}, 50)})
                                           << QList<E>{created(K::note, C::space)};

    // Creation comes first, then colour, then grouping. The new folder is outside the pile, so the
    // count is 2.
    QTest::newRow("all three, in order")
        << space({card(1, sticky(QStringLiteral("rose"))), card(2, note())})
        << space({card(1, sticky({}), {}, 50), card(2, note(), {}, 50), card(3, folder())})
        << QList<E>{created(K::folder, C::space), E::StickyColored{QStringLiteral("plain")}, E::CardsGrouped{true, 2}};
    // The ids 1 and 2 mark different spaces. The changes inside would otherwise give a creation, a
    // colour and a grouping event.
    QTest::newRow("switched to another space") << space({card(1, sticky(QStringLiteral("rose")))}, 1)
                                               << space({card(1, sticky({}), {}, 50), card(2, note())}, 2)
                                               << QList<E>{};
}

void UsageContentEventsTest::spaceChanges() {
    QFETCH(Space, old);
    QFETCH(Space, now);
    QFETCH(QList<AnalyticsEvent>, events);
    const QList<AnalyticsEvent> actual = spaceChangeEvents(old, now);
    // Compared first because the loop indexes both lists; a difference ends the test here. The
    // name is compared before the whole event as its mismatch is easier to read.
    QCOMPARE(actual.size(), events.size());
    for (qsizetype i = 0; i < events.size(); ++i) {
        QCOMPARE(actual[i].name(), events[i].name());
        QVERIFY2(actual[i] == events[i], qPrintable(QStringLiteral("event %1").arg(i)));
    }
}

void UsageContentEventsTest::spaceChangeEventsAreSent() {
    // Two changes at once: the sticky goes from rose to mint, and the four cards join pile 50.
    const Space before = space({card(1, note()), card(2, note()), card(3, note()), card(4, sticky(QStringLiteral("rose")))});
    const Space after = space({card(1, note(), {}, 50), card(2, note(), {}, 50), card(3, note(), {}, 50),
                               card(4, sticky(QStringLiteral("mint")), {}, 50)});
    const qsizetype already = AnalyticsClient::shared().pendingEvents().size();
    sendEventsForSpaceChange(before, after);
    // Skips the events that were already waiting, from earlier tests or otherwise.
    const auto sent = AnalyticsClient::shared().pendingEvents().mid(already);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0][u"event"].toString(), QStringLiteral("quillory_sticky_colored"));
    QCOMPARE(sent[0][u"properties"][u"color"].toString(), QStringLiteral("mint"));
    QCOMPARE(sent[1][u"event"].toString(), QStringLiteral("quillory_cards_grouped"));
    QCOMPARE(sent[1][u"properties"][u"into"].toString(), QStringLiteral("pile"));
    // Four cards are sent as the range "2-5", never as the number itself.
    QCOMPARE(sent[1][u"properties"][u"count"].toString(), QStringLiteral("2-5"));
    QCOMPARE(sent[1][u"properties"][u"event_id"].toInt(), 39);
    // Nothing the user wrote travels with the events.
    for (const auto& event : sent) {
        QVERIFY(!QJsonDocument(event).toJson().contains("private words"));
    }
}

void UsageContentEventsTest::wordCounts_data() {
    QTest::addColumn<QList<NoteBlock>>("blocks");
    QTest::addColumn<int>("words");
    QTest::newRow("nothing") << QList<NoteBlock>{} << 0;
    QTest::newRow("comma and two spaces") << QList{paragraph(QStringLiteral("Hello,  world"))} << 2;
    // The runs form "abcde fgh", two words; counted run by run they would be three.
    QTest::newRow("runs join without a space")
        << QList{block(NoteBlockKind::paragraph(),
                       {styled(QStringLiteral("abc"), NoteInlineStyle::bold), styled(QStringLiteral("de fgh"), {})})}
        << 2;
    // Header and rows both count: two header words, two in the first cell and none in the empty
    // one.
    NoteTable table;
    table.header = {QStringLiteral("One"), QStringLiteral("Two")};
    table.rows = {{QStringLiteral("two words"), QString()}};
    QTest::newRow("table cells") << QList{block(NoteBlockKind::table(table))} << 4;
    // The four are "int", "x", "=" and "1;", so a sign standing alone is a word too.
    QTest::newRow("code counts like text")
        << QList{block(NoteBlockKind::codeBlock(QStringLiteral("c")), {styled(QStringLiteral("int x = 1;"), {})})} << 4;
    // Joining the blocks without a break would make one word, "abcd".
    QTest::newRow("no joining across blocks") << QList{paragraph(QStringLiteral("ab")), paragraph(QStringLiteral("cd"))}
                                              << 2;
    // The five letters are parted by a line separator, a no-break space, a tab and a line break
    // with a space; each of these must end a word.
    QTest::newRow("line separator, no-break space, tab")
        << QList{paragraph(QStringLiteral("a\u2028b\u00A0c\td\n e"))} << 5;
    // Each letter takes two UTF-16 units, and the halves must not be taken for words of their own
    // or for gaps.
    QTest::newRow("letters beyond the first plane") << QList{paragraph(QStringLiteral("\U0001D49C \U0001D49D"))} << 2;
    QTest::newRow("media without runs") << QList{block(NoteBlockKind::divider()), block(NoteBlockKind::image(id(7)))}
                                        << 0;
}

void UsageContentEventsTest::wordCounts() {
    QFETCH(QList<NoteBlock>, blocks);
    QFETCH(int, words);
    QCOMPARE(countWordsInBlocks(blocks), words);
}

void UsageContentEventsTest::formats_data() {
    QTest::addColumn<QList<NoteBlock>>("blocks");
    QTest::addColumn<QList<E::NoteFormat>>("formats");
    using F = E::NoteFormat;
    const Url link = *Url::parse(QStringLiteral("https://example.com"));
    // One run can bring in several formats: the block gives the bullet, the run's style the bold
    // and its address the link.
    QTest::newRow("bullet with a bold link")
        << QList{block(NoteBlockKind::listItem(NoteListKind::bullet),
                       {styled(QStringLiteral("x"), NoteInlineStyle::bold, link)})}
        << QList{F::bullet, F::bold, F::link};
    QTest::newRow("plain paragraphs") << QList{paragraph(QStringLiteral("a")), paragraph(QStringLiteral("b"))}
                                      << QList<F>{};
    // A format used twice is listed once.
    QTest::newRow("two headings") << QList{block(NoteBlockKind::heading(1)), block(NoteBlockKind::heading(2))}
                                  << QList{F::heading};
    // The expected list comes from `allCases`, so a format added there makes this row fail until a
    // block using it is added here.
    QTest::newRow("everything, reported in order")
        << QList{block(NoteBlockKind::paragraph(),
                       {styled(QStringLiteral("s"), {NoteInlineStyle::highlight, NoteInlineStyle::code,
                                                     NoteInlineStyle::strikethrough, NoteInlineStyle::underline,
                                                     NoteInlineStyle::italic, NoteInlineStyle::bold}),
                        styled(QStringLiteral("n"), {}, *Url::parse(QStringLiteral("quillory-note://x")))}),
                 block(NoteBlockKind::divider()), block(NoteBlockKind::callout(QStringLiteral("note"))),
                 block(NoteBlockKind::quote()), block(NoteBlockKind::codeBlock()),
                 block(NoteBlockKind::linkCard(link)), block(NoteBlockKind::image(id(7))),
                 block(NoteBlockKind::table(NoteTable{})),
                 block(NoteBlockKind::listItem(NoteListKind::checklist)),
                 block(NoteBlockKind::listItem(NoteListKind::numbered)),
                 block(NoteBlockKind::listItem(NoteListKind::bullet)), block(NoteBlockKind::heading(3))}
        << [] {
               const auto all = allCases<F>();
               return QList<F>(all.begin(), all.end());
           }();
}

void UsageContentEventsTest::formats() {
    QFETCH(QList<NoteBlock>, blocks);
    QFETCH(QList<E::NoteFormat>, formats);
    QCOMPARE(usedNoteFormats(blocks), formats);
}

void UsageContentEventsTest::noteSession_data() {
    QTest::addColumn<int>("wordsAtOpen");
    QTest::addColumn<int>("wordsAtClose");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("wordsAdded");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("minutes");
    // 25 less 10 is 15 words added, in the range "6-20", and 90 seconds are one full minute.
    QTest::newRow("10 to 25 words over 90 s") << 10 << 25 << 90 << "6-20" << "21-100" << "1";
    // Minutes are rounded down: 40 seconds give 0, not 1.
    QTest::newRow("closed after 40 s") << 10 << 25 << 40 << "6-20" << "21-100" << "0";
    // A note that became shorter reports 0 words added, not a negative number.
    QTest::newRow("words removed") << 10 << 5 << 90 << "0" << "2-5" << "1";
    // 3700 seconds are 61 full minutes, which falls in "21-100".
    QTest::newRow("an hour and more") << 0 << 120 << 3700 << "100+" << "100+" << "21-100";
}

void UsageContentEventsTest::noteSession() {
    QFETCH(int, wordsAtOpen);
    QFETCH(int, wordsAtClose);
    QFETCH(int, seconds);
    QFETCH(QString, wordsAdded);
    QFETCH(QString, words);
    QFETCH(QString, minutes);
    qint64 now = 1'000'000;
    // The session reads its time in milliseconds from this variable by reference, so raising `now`
    // lets time pass without waiting.
    EditingSessions sessions([&now] { return now; });
    sessions.startNote(noteOfWords(wordsAtOpen));
    now += seconds * 1000;
    const qsizetype already = pending().size();
    sessions.endNote(noteOfWords(wordsAtClose));
    QCOMPARE(pending().size(), already + 1);
    QCOMPARE(pending().last()[u"event"].toString(), QStringLiteral("quillory_note_closed"));
    const QJsonObject properties = pending().last()[u"properties"].toObject();
    QCOMPARE(properties[u"words_added"].toString(), wordsAdded);
    QCOMPARE(properties[u"words"].toString(), words);
    QCOMPARE(properties[u"minutes"].toString(), minutes);
    // Plain paragraphs use no format, and the list is then present but empty.
    QCOMPARE(properties[u"formats"].toArray(), QJsonArray());
}

void UsageContentEventsTest::longNoteSession() {
    // A long note's words at its opening are counted on another thread; its close measures
    // against them all the same.
    QList<NoteBlock> blocks;
    // 5000 paragraphs of two words make 10,000 at the opening.
    for (int i = 0; i < 5000; ++i) blocks.append(paragraph(QStringLiteral("two words")));
    const Note opened{id(800), NoteDocument{blocks}};
    blocks.append(paragraph(QStringLiteral("ten more words typed in at the end of the note")));
    qint64 now = 0;
    EditingSessions sessions([&now] { return now; });
    sessions.startNote(opened);
    now += 90'000;
    const qsizetype already = pending().size();
    sessions.endNote(Note{id(800), NoteDocument{blocks}});
    QCOMPARE(pending().size(), already + 1);
    const QJsonObject properties = pending().last()[u"properties"].toObject();
    // The added paragraph has 11 words, hence "6-20". Closing before the opening count was known,
    // and taking it as 0, would give "100+".
    QCOMPARE(properties[u"words_added"].toString(), QStringLiteral("6-20"));
    QCOMPARE(properties[u"words"].toString(), QStringLiteral("100+"));
}

void UsageContentEventsTest::noteSessionReplacedOrMissing() {
    qint64 now = 0;
    EditingSessions sessions([&now] { return now; });
    const qsizetype already = pending().size();
    sessions.endNote(noteOfWords(3));  // no session: nothing
    QCOMPARE(pending().size(), already);

    // Opening B without closing A: one event, measured from B's start.
    sessions.startNote(noteOfWords(10));
    sessions.startNote(noteOfWords(3));
    sessions.endNote(noteOfWords(8));
    sessions.endNote(noteOfWords(8));  // the session is over
    QCOMPARE(pending().size(), already + 1);
    // From B's 3 words to 8 is 5 added. Measured from the first note's 10 words it would be "0".
    QCOMPARE(pending().last()[u"properties"][u"words_added"].toString(), QStringLiteral("2-5"));
}

// In the first row the opening text has three words, as "#" counts, and the edited text has four,
// as "#" is now a heading mark; so one word was added.
void UsageContentEventsTest::stickySession_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<bool>>("usesMarkdown");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("wordsAdded");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("formats");
    // A plain sticky is counted line by line ("#" is a word), the edited text as Markdown.
    QTest::newRow("plain, flag absent") << "# one two" << std::optional<bool>() << "# one two three four" << "1"
                                        << "2-5" << QStringList{"heading"};
    // Three words at the start and five at the end, as the asterisks are marks and not words: two
    // were added.
    QTest::newRow("plain, flag false") << "a b\n\nc" << std::optional<bool>(false) << "a b\n\nc d **e**" << "2-5"
                                       << "2-5" << QStringList{"bold"};
    // With the flag set the opening text is Markdown too and has two words, so the third is the
    // one added. Counted as plain text it would already have three, and nothing would be added.
    QTest::newRow("Markdown") << "# one two" << std::optional<bool>(true) << "# one two three" << "1" << "2-5"
                              << QStringList{"heading"};
    // Deleting the text still gives an event, with both counts at 0.
    QTest::newRow("emptied") << "one two" << std::optional<bool>() << "" << "0" << "0" << QStringList{};
}

void UsageContentEventsTest::stickySession() {
    QFETCH(QString, text);
    QFETCH(std::optional<bool>, usesMarkdown);
    QFETCH(QString, edited);
    QFETCH(QString, wordsAdded);
    QFETCH(QString, words);
    QFETCH(QStringList, formats);
    qint64 now = 0;
    EditingSessions sessions([&now] { return now; });
    sessions.startSticky(stickyWithText(text, usesMarkdown));
    // Only the last text before the end matters; this draft must not show in the counts.
    sessions.updateStickyText(QStringLiteral("an earlier draft"));
    sessions.updateStickyText(edited);
    now += 61'000;
    const qsizetype already = pending().size();
    sessions.endSticky();
    // The first call closed the session, so this one must not add a second event.
    sessions.endSticky();
    QCOMPARE(pending().size(), already + 1);
    QCOMPARE(pending().last()[u"event"].toString(), QStringLiteral("quillory_sticky_edited"));
    const QJsonObject properties = pending().last()[u"properties"].toObject();
    QCOMPARE(properties[u"words_added"].toString(), wordsAdded);
    QCOMPARE(properties[u"words"].toString(), words);
    QCOMPARE(properties[u"minutes"].toString(), QStringLiteral("1"));
    QCOMPARE(properties[u"formats"].toVariant().toStringList(), formats);
}

// A sticky that was opened but never typed in gives no event, and neither do calls outside a
// session.
void UsageContentEventsTest::stickySessionWithoutTyping() {
    qint64 now = 0;
    EditingSessions sessions([&now] { return now; });
    const qsizetype already = pending().size();
    // Text arriving before a start must be dropped, not kept for the session that begins below.
    sessions.updateStickyText(QStringLiteral("no session yet"));
    sessions.endSticky();
    sessions.startSticky(stickyWithText(QStringLiteral("one"), {}));
    sessions.endSticky();
    // A session replaced by a new start ends without an event.
    sessions.startSticky(stickyWithText(QStringLiteral("one"), {}));
    sessions.startSticky(stickyWithText(QStringLiteral("two"), {}));
    sessions.endSticky();
    // One check at the end covers the steps above, since none of them may add an event.
    QCOMPARE(pending().size(), already);
}

QUILLORY_TEST_CORE_MAIN(UsageContentEventsTest)
#include "tst_usage_content_events.moc"
