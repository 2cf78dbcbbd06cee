/*
 * Checks the parts of the feedback feature that work on plain values, with no panel on screen.
 * Text and JSON are decoded into dates and ideas, lists of ideas are filtered and ordered for the
 * tabs, the similar-title search and the shipped-since list, and database calls are encoded and
 * their answers read. Slots ending in _data fill a table, and Qt Test runs the slot of the same
 * name once per row. The decoding tests start from one valid JSON object and spoil a single key,
 * so a failure points at that key; the ordering tests build ideas directly and compare titles in
 * order.
 */
#include "feedback/FeedbackDatabase.h"
#include "feedback/FeedbackIdea.h"
#include "model/Dates.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quillory;

namespace {

// Written in lower case on purpose of the tests below: one row feeds it back in upper case, and
// the vote arguments are expected to carry it in upper case.
const QString someID = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// A complete object that decodes. The status is not open and the note is not empty, so a test that
// expects a fallback cannot pass on a value left over from here.
QJsonObject ideaJson() {
    return {{QStringLiteral("id"), someID},
            {QStringLiteral("title"), QStringLiteral("Dark mode")},
            {QStringLiteral("body"), QString()},
            {QStringLiteral("status"), QStringLiteral("planned")},
            {QStringLiteral("voted"), true},
            {QStringLiteral("team_note"), QStringLiteral("Soon")},
            {QStringLiteral("vote_count"), 4},
            {QStringLiteral("created_at"), QStringLiteral("2025-05-01T12:34:56Z")},
            {QStringLiteral("shipped_at"), QJsonValue::Null},
            {QStringLiteral("is_mine"), false}};
}

QByteArray arrayOf(const QJsonObject& object) { return QJsonDocument(QJsonArray{object}).toJson(); }

// Noon in UTC, so the results do not depend on the time zone of the machine running the tests.
QDateTime day(int year, int month, int dayOfMonth) { return QDateTime(QDate(year, month, dayOfMonth), QTime(12, 0), Qt::UTC); }

// Each call makes a fresh random id, so ideas with equal titles stay distinct. Fields without a
// parameter, such as voted, keep the defaults of the struct and have to be set afterwards.
FeedbackIdea idea(const QString& title, qint64 votes = 0, QDateTime created = day(2025, 1, 1),
                  FeedbackIdea::Status status = FeedbackIdea::Status::open, std::optional<QDateTime> shipped = {}) {
    FeedbackIdea made;
    made.id = QUuid::createUuid();
    made.title = title;
    made.voteCount = votes;
    made.createdAt = created;
    made.status = status;
    made.shippedAt = shipped;
    return made;
}

// Keeps the order of the list, so one comparison checks both which ideas came back and how they
// were sorted.
QStringList titles(const QList<FeedbackIdea>& ideas) {
    QStringList result;
    for (const FeedbackIdea& each : ideas) result.append(each.title);
    return result;
}

}  // namespace

class FeedbackIdeasTest : public QObject {
    Q_OBJECT
private slots:
    void internetDates_data();
    void internetDates();
    void decodesAnIdea();
    void decodingRules_data();
    void decodingRules();
    void oneBadIdeaFailsTheBoard();

    void tabs();
    void words_data();
    void words();
    void similarScores_data();
    void similarScores();
    void similarOrderAndLimit();
    void shippedSinceKeepsLaterVotedOnes();

    void argumentsAndAnswers();
    void sentences_data();
    void sentences();
};

// An invalid QDateTime in the expected column means the text must be refused.
void FeedbackIdeasTest::internetDates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime base(QDate(2025, 5, 1), QTime(12, 34, 56), Qt::UTC);
    QTest::newRow("whole seconds") << "2025-05-01T12:34:56Z" << base;
    QTest::newRow("milliseconds") << "2025-05-01T12:34:56.789Z" << base.addMSecs(789);
    // Digits beyond milliseconds are cut: .789012 reads as 789 ms.
    QTest::newRow("microseconds and offset") << "2025-05-01T12:34:56.789012+00:00" << base.addMSecs(789);
    // The fraction is a decimal part of a second, not a count of milliseconds, so .5 gives 500 and
    // not 5.
    QTest::newRow("one digit") << "2025-05-01T12:34:56.5Z" << base.addMSecs(500);
    QTest::newRow("east of UTC") << "2025-05-01T14:34:56+02:00" << base;
    // An offset behind UTC is added to reach UTC: 07:04:56 plus 5:30 is 12:34:56. The row above
    // subtracts instead, 14:34:56 minus 2:00.
    QTest::newRow("west of UTC") << "2025-05-01T07:04:56-05:30" << base;
    // From here on the format is strict: date, capital T, time and a zone with a colon or a
    // capital Z are all needed, and nothing may follow.
    QTest::newRow("bare date") << "2025-05-01" << QDateTime();
    QTest::newRow("no zone") << "2025-05-01T12:34:56" << QDateTime();
    QTest::newRow("compact offset") << "2025-05-01T12:34:56+0200" << QDateTime();
    QTest::newRow("space") << "2025-05-01 12:34:56Z" << QDateTime();
    QTest::newRow("lower case") << "2025-05-01t12:34:56z" << QDateTime();
    QTest::newRow("empty fraction") << "2025-05-01T12:34:56.Z" << QDateTime();
    // Right in form but not in the calendar, so the digits have to be checked as a date as well.
    QTest::newRow("no such day") << "2025-02-30T12:34:56Z" << QDateTime();
    // ISO 8601 has a use for hour 24 as the end of a day, but it is refused here, both as a time
    // and as an offset.
    QTest::newRow("hour 24") << "2025-05-01T24:00:00Z" << QDateTime();
    QTest::newRow("offset hour 24") << "2025-05-01T12:34:56+24:00" << QDateTime();
    QTest::newRow("trailing space") << "2025-05-01T12:34:56Z " << QDateTime();
}

void FeedbackIdeasTest::internetDates() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const auto read = dates::parseInternetDateTime(text);
    // Both sides reduce to "was it readable", so refused rows end here and the value is compared
    // only when there is one.
    QCOMPARE(read.has_value(), expected.isValid());
    // QDateTime compares moments in time, so this holds whichever zone the parser returns its
    // result in.
    if (read) QCOMPARE(*read, expected);
}

void FeedbackIdeasTest::decodesAnIdea() {
    const auto read = FeedbackIdea::fromJson(ideaJson());
    QVERIFY(read);
    QCOMPARE(read->id, QUuid::fromString(someID));
    QCOMPARE(read->title, QStringLiteral("Dark mode"));
    QCOMPARE(read->body, QString());
    QCOMPARE(read->status, FeedbackIdea::Status::planned);
    QCOMPARE(read->teamNote, std::optional<QString>(QStringLiteral("Soon")));
    QCOMPARE(read->voteCount, qint64(4));
    QCOMPARE(read->createdAt, QDateTime(QDate(2025, 5, 1), QTime(12, 34, 56), Qt::UTC));
    // A JSON null for shipped_at becomes an empty optional, not an error.
    QVERIFY(!read->shippedAt);
    QVERIFY(read->voted);
    QVERIFY(!read->isMine);
}

// Each row replaces or removes one key of the valid object. The failure column holds either the
// name of the field at fault or, for dates, the whole message.
void FeedbackIdeasTest::decodingRules_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");  // undefined: the key is removed
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("failure");
    const QJsonValue removed(QJsonValue::Undefined);
    // A status this code does not know still decodes and counts as open, so one new word from the
    // service does not fail the board. The match is exact, which is why "Shipped" lands there too.
    QTest::newRow("archived status") << "status" << QJsonValue("archived") << true << "";
    QTest::newRow("empty status") << "status" << QJsonValue("") << true << "";
    QTest::newRow("capitalised status") << "status" << QJsonValue("Shipped") << true << "";
    // The leniency covers unknown words only. A status of the wrong type, null included, is an
    // error.
    QTest::newRow("numeric status") << "status" << QJsonValue(3) << false << "status";
    QTest::newRow("null status") << "status" << QJsonValue(QJsonValue::Null) << false << "status";
    QTest::newRow("null note") << "team_note" << QJsonValue(QJsonValue::Null) << true << "";
    QTest::newRow("no note") << "team_note" << removed << true << "";
    // An empty note stays a note that is present and empty; null or a missing key gives no note at
    // all.
    QTest::newRow("empty note") << "team_note" << QJsonValue("") << true << "";
    QTest::newRow("numeric note") << "team_note" << QJsonValue(1) << false << "team_note";
    QTest::newRow("no shipped_at") << "shipped_at" << removed << true << "";
    QTest::newRow("shipped_at") << "shipped_at" << QJsonValue("2025-06-01T00:00:00.5Z") << true << "";
    // The flags have no default: a missing is_mine or voted is an error, unlike a missing
    // team_note or shipped_at.
    QTest::newRow("no is_mine") << "is_mine" << removed << false << "is_mine";
    QTest::newRow("no voted") << "voted" << removed << false << "voted";
    QTest::newRow("null title") << "title" << QJsonValue(QJsonValue::Null) << false << "title";
    // Counts must be whole JSON numbers. 4.5 is not rounded and "4" in quotes is not converted.
    QTest::newRow("fractional count") << "vote_count" << QJsonValue(4.5) << false << "vote_count";
    QTest::newRow("count as text") << "vote_count" << QJsonValue("4") << false << "vote_count";
    QTest::newRow("upper-case id") << "id" << QJsonValue(someID.toUpper()) << true << "";
    // QUuid::fromString accepts braces by itself, so the decoder has to be stricter than Qt for
    // this row to hold.
    QTest::newRow("braced id") << "id" << QJsonValue(u'{' + someID + u'}') << false << "id";
    QTest::newRow("short id") << "id" << QJsonValue(someID.chopped(1)) << false << "id";
    QTest::newRow("milliseconds") << "created_at" << QJsonValue("2025-05-01T12:34:56.789Z") << true << "";
    QTest::newRow("bare date") << "created_at" << QJsonValue("2025-05-01") << false << "Not a date: 2025-05-01";
    QTest::newRow("bad shipped_at") << "shipped_at" << QJsonValue("May 1") << false << "Not a date: May 1";
}

void FeedbackIdeasTest::decodingRules() {
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, decodes);
    QFETCH(QString, failure);
    QJsonObject object = ideaJson();
    if (value.isUndefined()) object.remove(key);
    else object.insert(key, value);
    const auto read = FeedbackIdea::fromJson(object);
    // A mismatch ends the test here, so the code below can rely on read matching the row.
    QCOMPARE(read.has_value(), decodes);
    if (!read) {
        // Either match will do, because type errors are told by field and bad dates by message.
        // The full error text is printed when neither fits.
        QVERIFY2(read.error().field == failure || read.error().message == failure, qPrintable(read.error().text()));
        return;
    }
    // Only rows that decoded get this far. The base object says planned, so open can only come
    // from the fallback.
    if (key == u"status") QCOMPARE(read->status, FeedbackIdea::Status::open);
    // A removed key arrives as an undefined value, which is not a string, so it expects no note
    // just as null does. An empty string expects an empty note.
    if (key == u"team_note") QCOMPARE(read->teamNote, value.isString() ? std::optional(value.toString()) : std::nullopt);
    if (key == u"shipped_at") QCOMPARE(read->shippedAt.has_value(), value.isString());
    // The only created_at row that decodes is the one with .789 seconds.
    if (key == u"created_at") QCOMPARE(read->createdAt.time().msec(), 789);
}

// A list decodes completely or not at all: one faulty idea makes the whole read fail instead of
// being skipped.
void FeedbackIdeasTest::oneBadIdeaFailsTheBoard() {
    QJsonObject bad = ideaJson();
    bad.remove(QStringLiteral("is_mine"));
    const QByteArray board = QJsonDocument(QJsonArray{ideaJson(), bad}).toJson();
    const auto read = FeedbackIdea::listFromJson(board);
    QVERIFY(!read);
    // The path counts from zero, so the second idea is [1], and the index comes before the field
    // name.
    QCOMPARE(read.error().field, QStringLiteral("[1].is_mine"));

    QJsonObject badDate = ideaJson();
    badDate.insert(QStringLiteral("created_at"), QStringLiteral("2025-05-01"));
    QCOMPARE(FeedbackIdea::listFromJson(arrayOf(badDate)).error().message, QStringLiteral("Not a date: 2025-05-01"));

    // An empty array is a success with no ideas, which keeps an empty board apart from a failed
    // read.
    QCOMPARE(FeedbackIdea::listFromJson("[]").value(), QList<FeedbackIdea>());
    QVERIFY(!FeedbackIdea::listFromJson(QJsonDocument(ideaJson()).toJson()));  // an object is no board
    // Valid JSON whose element is not an object fails as well, as does text that is not JSON at
    // all.
    QVERIFY(!FeedbackIdea::listFromJson("[1]"));
    QVERIFY(!FeedbackIdea::listFromJson("<html>"));
}

// One board serves the three tabs, with ties in votes and creation time placed to show how each
// tab breaks them.
void FeedbackIdeasTest::tabs() {
    using S = FeedbackIdea::Status;
    const QList<FeedbackIdea> board{
        idea("older five", 5, day(2025, 1, 1)),
        idea("shipped many", 50, day(2025, 1, 2), S::shipped, day(2025, 3, 1)),
        idea("newer five", 5, day(2025, 1, 3)),
        idea("same instant A", 1, day(2025, 1, 4), S::planned),
        idea("same instant B", 1, day(2025, 1, 4), S::building),
        idea("shipped undated", 9, day(2025, 1, 5), S::shipped),
        idea("shipped last week", 1, day(2025, 1, 6), S::shipped, day(2025, 4, 24)),
        idea("shipped last month", 1, day(2025, 1, 7), S::shipped, day(2025, 4, 1)),
    };
    // Most votes first, then the newer idea: of the two with five votes, 3 January comes before 1
    // January. A and B tie on both and keep their board order. Shipped ideas are left out, even
    // the one with 50 votes.
    QCOMPARE(titles(feedbackTabIdeas(FeedbackTab::top, board)),
             (QStringList{"newer five", "older five", "same instant A", "same instant B"}));
    // Ordered by creation time alone, newest first. Shipped ideas are missing here too, and equal
    // times again keep the board order.
    QCOMPARE(titles(feedbackTabIdeas(FeedbackTab::new_, board)),
             (QStringList{"same instant A", "same instant B", "newer five", "older five"}));
    // Ordered by shipping date, latest first: 24 April, 1 April, 1 March. An idea shipped without
    // a date goes last, although its 9 votes beat both April ones.
    QCOMPARE(titles(feedbackTabIdeas(FeedbackTab::shipped, board)),
             (QStringList{"shipped last week", "shipped last month", "shipped many", "shipped undated"}));
    for (FeedbackTab tab : allCases<FeedbackTab>()) QVERIFY(feedbackTabIdeas(tab, {}).isEmpty());
    QCOMPARE(rawValue(FeedbackTab::new_), QStringLiteral("New"));
}

// Words are lower-cased, split at punctuation, symbols and spaces, and dropped when they are stop
// words or a single character. A plural s comes off longer words only.
void FeedbackIdeasTest::words_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("stop words and punctuation") << "Add a way to export, please!" << QStringList{"export"};
    QTest::newRow("plural") << "Exports" << QStringList{"export"};
    QTest::newRow("short word keeps its s") << "bus" << QStringList{"bus"};
    // Only one s is taken, with no real stemming: "buses" becomes "buse". That does no harm as
    // long as text and titles go through the same steps.
    QTest::newRow("four characters") << "buses" << QStringList{"buse"};
    QTest::newRow("stop word") << "is Ok" << QStringList{"ok"};
    // The s comes off before the stop words are checked: "ables" turns into "able" and is dropped.
    QTest::newRow("stop word after the s") << "ables" << QStringList{};
    QTest::newRow("one character") << "x" << QStringList{};
    // The apostrophe splits the word into "don" and "t", and "t" is too short to keep.
    QTest::newRow("typographic apostrophe") << "don’t" << QStringList{"don"};
    QTest::newRow("repeats kept") << "dark dark mode" << QStringList{"dark", "dark", "mode"};
    QTest::newRow("numbers and emoji") << "PDF 2🙂export" << QStringList{"pdf", "export"};
    // A decomposed é is one character: it neither splits the word nor counts twice.
    QTest::newRow("decomposed accent") << QString::fromUtf8("cafe\u0301s") << QStringList{QStringLiteral("caf\u00e9")};
    // Three UTF-16 units but two characters, so the s stays. The result comes back in composed
    // form, as the single character é.
    QTest::newRow("counts characters, not units") << QString::fromUtf8("e\u0301s") << QStringList{QString::fromUtf8("\u00e9s")};
    QTest::newRow("other scripts") << "Заметки 日本語" << QStringList{"заметки", "日本語"};
}

void FeedbackIdeasTest::words() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(similarityWords(text), expected);
}

// The score is the share of the text's words that find a match in the title, and half is enough.
void FeedbackIdeasTest::similarScores_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("similar");
    QTest::newRow("half the words") << "dark mode" << "Add a dark theme" << true;
    // "please" is dropped before counting, so this is still one of two, not one of three.
    QTest::newRow("stop words do not count") << "dark mode please" << "Add a dark theme" << true;
    // A word may match the start of a title word, but needs three letters for it: "ex" fails and
    // "exp" in the next row matches "export".
    QTest::newRow("two-letter prefix is no match") << "ex sync" << "Export modes" << false;
    QTest::newRow("prefix of three") << "exp sync" << "Export" << true;
    // The prefix works one way only: the title word has to begin with the typed word, and "export"
    // does not begin with "exporting".
    QTest::newRow("title word shorter than the text's") << "exporting sync" << "Export" << false;
    // Repeats count each time: both "dark" match and "mode" does not, giving 2/3.
    QTest::newRow("two of three") << "dark dark mode" << "Dark" << true;
    QTest::newRow("one of three") << "dark mode sync" << "Dark" << false;
    // No words are left to score, so even identical text finds nothing.
    QTest::newRow("only stop words") << "a to the" << "a to the" << false;
}

void FeedbackIdeasTest::similarScores() {
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(bool, similar);
    // With one idea in the list the limit of 3 never cuts anything, so the size is 0 or 1 and
    // shows the threshold alone.
    QCOMPARE(similarIdeas(text, {idea(title)}, 3).size(), similar ? 1 : 0);
}

void FeedbackIdeasTest::similarOrderAndLimit() {
    const QList<FeedbackIdea> board{
        idea("Dark", 1),                 // 1/2
        idea("Dark mode", 0),            // 2/2
        idea("Mode of dark", 7),         // 2/2, more votes
        idea("A dark sidebar", 9),       // 1/2, most votes
        idea("Quiet mode", 3),           // 1/2
        idea("Sync", 100),               // none
    };
    // The score comes first and votes only settle ties: the two full matches lead with 7 and 0
    // votes, then the half match with 9. "Sync" never appears, since 100 votes cannot make up for
    // no matching word.
    QCOMPARE(titles(similarIdeas("dark mode", board, 3)), (QStringList{"Mode of dark", "Dark mode", "A dark sidebar"}));
    QCOMPARE(titles(similarIdeas("dark mode", board, 10)),
             (QStringList{"Mode of dark", "Dark mode", "A dark sidebar", "Quiet mode", "Dark"}));
    // A limit of zero, a text of stop words and an empty board each give an empty list, not an
    // error.
    QVERIFY(similarIdeas("dark mode", board, 0).isEmpty());
    QVERIFY(similarIdeas("a to the", board, 3).isEmpty());
    QVERIFY(similarIdeas("dark", {}, 3).isEmpty());
}

void FeedbackIdeasTest::shippedSinceKeepsLaterVotedOnes() {
    using S = FeedbackIdea::Status;
    const QDateTime seen = day(2025, 4, 1);
    // Each rejected idea misses a single condition: later than the given moment, dated, voted for,
    // or status shipped. "not shipped" has a date but is still being built, so a date alone is not
    // enough.
    QList<FeedbackIdea> board{
        idea("after", 0, day(2025, 1, 1), S::shipped, seen.addSecs(1)),
        idea("exactly then", 0, day(2025, 1, 1), S::shipped, seen),
        idea("undated", 0, day(2025, 1, 1), S::shipped),
        idea("not voted", 0, day(2025, 1, 1), S::shipped, seen.addDays(2)),
        idea("not shipped", 0, day(2025, 1, 1), S::building, seen.addDays(2)),
        idea("also after", 0, day(2025, 1, 1), S::shipped, seen.addDays(3)),
    };
    for (FeedbackIdea& each : board) each.voted = each.title != u"not voted";
    // The comparison is strictly later: one second after is in, the same moment is out. The ideas
    // kept stay in board order.
    QCOMPARE(titles(shippedSince(board, seen)), (QStringList{"after", "also after"}));
}

void FeedbackIdeasTest::argumentsAndAnswers() {
    const QUuid id = QUuid::fromString(someID);
    QCOMPARE(feedbackdb::boardArguments(), QByteArray("{}"));
    // Compared byte for byte, so key order, the lack of spaces and the upper-case id are all part
    // of the check.
    QCOMPARE(feedbackdb::encode(feedbackdb::VoteArguments{id, false}),
             "{\"feedback_id\":\"" + someID.toUpper().toLatin1() + "\",\"voted\":false}");
    // An empty body is still sent, while the two versions are left out altogether when they have
    // no value.
    QCOMPARE(feedbackdb::encode(feedbackdb::PostArguments{"idea", "T", "", {}, {}}),
             QByteArray(R"({"kind":"idea","title":"T","body":""})"));
    // The raw string needs its own delimiter because the version text contains a closing bracket
    // followed by a quote, which would end a plain R"( )" early.
    QCOMPARE(feedbackdb::encode(feedbackdb::PostArguments{"problem", "T", "B", QStringLiteral("1.0 (2)"), QStringLiteral("Debian")}),
             QByteArray(R"json({"kind":"problem","title":"T","body":"B","app_version":"1.0 (2)","system_version":"Debian"})json"));

    // The answer has to be one bare whole number. Blanks around it are fine; fractions, quotes,
    // brackets, null and anything after the number are refused.
    QCOMPARE(feedbackdb::readVoteCount("7"), std::optional<qint64>(7));
    QCOMPARE(feedbackdb::readVoteCount(" 12 \n"), std::optional<qint64>(12));
    for (const QByteArray& body : {QByteArray(""), QByteArray("7.5"), QByteArray("\"7\""), QByteArray("[7]"),
                                   QByteArray("7,8"), QByteArray("{\"count\":7}"), QByteArray("null"), QByteArray("7]")})
        QVERIFY2(!feedbackdb::readVoteCount(body), body.constData());
}

void FeedbackIdeasTest::sentences_data() {
    QTest::addColumn<DatabaseCallProblem>("problem");
    QTest::addColumn<QString>("sentence");
    // The sentence handed in by the caller is the fallback for refusals that have no sentence of
    // their own.
    const QString perCall = feedbackdb::voteSentence;
    QTest::newRow("signed out") << DatabaseCallProblem::signedOut() << "Sign in again, then try once more.";
    QTest::newRow("offline") << DatabaseCallProblem::offline()
                             << "Quillory can’t reach the internet. Try again when you’re online.";
    QTest::newRow("daily limit") << DatabaseCallProblem::refused("daily_limit")
                                 << "That’s ten for today. Thanks for all of them. Try again tomorrow.";
    // The refusal code is matched exactly, with no trimming or change of case, so near misses get
    // the fallback.
    QTest::newRow("case differs") << DatabaseCallProblem::refused("Daily_limit") << perCall;
    QTest::newRow("trailing blank") << DatabaseCallProblem::refused("daily_limit ") << perCall;
    QTest::newRow("empty") << DatabaseCallProblem::refused("") << perCall;
    QTest::newRow("other") << DatabaseCallProblem::refused("permission denied") << perCall;
}

void FeedbackIdeasTest::sentences() {
    QFETCH(DatabaseCallProblem, problem);
    QFETCH(QString, sentence);
    QCOMPARE(feedbackdb::problemSentence(problem, feedbackdb::voteSentence), sentence);
}

// The test class sits in a .cpp file, so the output of moc has to be included after it for the
// slots to be found.
QUILLORY_TEST_CORE_MAIN(FeedbackIdeasTest)
#include "tst_feedback_ideas.moc"
