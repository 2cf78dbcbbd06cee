/*
 * Checks the small services the model builds on: UUID text, grapheme and white space handling,
 * JSON reading and writing, dates, URLs and file operations. Tests with a _data partner run once
 * for each row of its table; the others hold their cases inline. Each file test works in a
 * QTemporaryDir of its own, removed when the test ends, so no files pass from one to the next. Two
 * of them provoke a failing write through underFileSizeLimit, which changes a limit of the whole
 * process and puts it back.
 */
#include "model/Dates.h"
#include "model/Files.h"
#include "model/Json.h"
#include "model/JsonWriter.h"
#include "model/Text.h"
#include "model/Url.h"
#include "model/Uuid.h"
#include "model/WebUrl.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace quillory;

class BaseServicesTest : public QObject {
    Q_OBJECT

private slots:
    void uuidRoundTrip_data();
    void uuidRoundTrip();
    void graphemes_data();
    void graphemes();
    void characterClasses();
    void trimming_data();
    void trimming();
    void fieldReaders_data();
    void fieldReaders();
    void integerFields_data();
    void integerFields();
    void writer();
    void writerRefusesNonFinite();
    void dates();
    void urls_data();
    void urls();
    void percentEncoding();
    void webUrls_data();
    void webUrls();
    void atomicWriteKeepsOldFileOnFailure();
    void atomicWriteInPieces();
    void refusingWriteAndMove();
    void listingAndFolders();
};

void BaseServicesTest::uuidRoundTrip_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper") << "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" << true;
    QTest::newRow("lower") << "e621e1f8-c36c-495a-93fc-0c247a3e6e5f" << true;
    QTest::newRow("mixed") << "e621E1F8-c36c-495A-93fc-0C247A3E6E5F" << true;
    // The braces that QUuid::toString writes by default are refused here.
    QTest::newRow("braces") << "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}" << false;
    QTest::newRow("no hyphens") << "E621E1F8C36C495A93FC0C247A3E6E5F" << false;
    // The length is still 36, so counting characters is not enough; the hyphens must stand in
    // their places.
    QTest::newRow("hyphen moved") << "E621E1F-8C36C-495A-93FC-0C247A3E6E5F" << false;
    QTest::newRow("not hex") << "G621E1F8-C36C-495A-93FC-0C247A3E6E5F" << false;
    // The text is taken as it is, without trimming.
    QTest::newRow("trailing space") << "E621E1F8-C36C-495A-93FC-0C247A3E6E5F " << false;
    QTest::newRow("empty") << "" << false;
}

void BaseServicesTest::uuidRoundTrip() {
    QFETCH(QString, input);
    QFETCH(bool, valid);
    const auto id = uuid::parse(input);
    QCOMPARE(id.has_value(), valid);
    // Reading accepts either case and writing gives upper case, so the round trip ends at the
    // upper-case input.
    if (valid) QCOMPARE(uuid::text(*id), input.toUpper());

    const QUuid fresh = uuid::random();
    QVERIFY(!fresh.isNull());
    QCOMPARE(uuid::parse(uuid::text(fresh)), fresh);
    QCOMPARE(uuid::parse(uuid::text(fresh).toLower()), fresh);
}

void BaseServicesTest::graphemes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    // Counted in graphemes, not in UTF-16 units: a cut at 1 can keep many units.
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<QString>("prefix");
    const QString eAcute = QStringLiteral("e\u0301");
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");           // thumbs up, medium skin tone
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");             // France
    // Three emoji joined by two zero width joiners: eight UTF-16 units that count as one grapheme.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QTest::newRow("ascii") << "hello" << 5 << 3 << "hel";
    QTest::newRow("combining marks") << eAcute + eAcute + "x" << 3 << 1 << eAcute;
    QTest::newRow("skin tone") << thumbs + "a" << 2 << 1 << thumbs;
    // Four regional indicators in a row have to be paired from the start; a cut at 1 keeps two of
    // them.
    QTest::newRow("flags") << flag + flag << 2 << 1 << flag;
    QTest::newRow("zwj family") << family + "!" << 2 << 1 << family;
    // The cut at 2 keeps three units, as the carriage return and its line feed are not parted.
    QTest::newRow("crlf is one") << "a\r\nb" << 3 << 2 << "a\r\n";
    // One letter with 200 combining marks is a single cluster of 201 units. Code that examines a
    // limited stretch of the text has to look further until the cluster ends.
    const QString zalgo = "a" + QString(200, QChar(0x0301));
    QTest::newRow("cluster longer than the first look") << zalgo + "b" << 2 << 1 << zalgo;
    QTest::newRow("cut past end") << "ab" << 2 << 9 << "ab";
    QTest::newRow("empty") << "" << 0 << 3 << "";
}

void BaseServicesTest::graphemes() {
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(int, cutAt);
    QFETCH(QString, prefix);
    // The local variable text does not get in the way of the namespace: a name before :: is looked
    // up among namespaces, types and templates.
    QCOMPARE(text::graphemeCount(text), count);
    QCOMPARE(text::graphemePrefix(text, cutAt), prefix);
    QStringList pieces;
    // The callback returns true each time and must then receive the whole text, piece by piece and
    // without gaps, which the join below confirms.
    text::forEachGrapheme(text, [&](QStringView g) { pieces << g.toString(); return true; });
    QCOMPARE(pieces.size(), count);
    QCOMPARE(pieces.join(QString()), text);
    // The empty text has no pieces, and calling last() on an empty list is not allowed.
    if (count > 0) QCOMPARE(text::graphemeSuffix(text, 1), pieces.last());
}

void BaseServicesTest::characterClasses() {
    QVERIFY(text::isAlphabetic(U'é'));
    QVERIFY(text::isAlphabetic(U'\u0915'));          // Devanagari KA
    QVERIFY(text::isAlphabetic(U'\u0301') == false);  // a lone combining acute is not Alphabetic
    QVERIFY(text::isAlphabetic(QStringView(u"\u093F")));  // a vowel sign is Alphabetic, QChar::isLetter misses it
    QVERIFY(text::isNumeric(U'7'));
    QVERIFY(text::isNumeric(U'\u4E09'));  // Han "three" has a numeric type
    QVERIFY(text::isNumeric(U'\u2167'));  // Roman numeral eight
    QVERIFY(!text::isNumeric(U'x'));
    QVERIFY(text::isWhiteSpace(U'\u3000'));
    QVERIFY(!text::isWhiteSpace(U'\u200B'));  // zero width space is not White_Space
    // The emoji is stored as a surrogate pair, and both halves must be combined into one scalar.
    QCOMPARE(text::firstScalar(u"\U0001F600x"), char32_t(0x1F600));
    // An empty view has no first character to classify, so the answer is false.
    QVERIFY(!text::isAlphabetic(QStringView()));
}

void BaseServicesTest::trimming_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    // White space between the letters stays; just the two ends are cut.
    QTest::newRow("spaces and newlines") << " \t\n a b \r\n" << "a b";
    QTest::newRow("next line") << QStringLiteral("\u0085x\u0085") << "x";
    QTest::newRow("no-break space") << QStringLiteral("\u00A0x\u00A0") << "x";
    QTest::newRow("line separator") << QStringLiteral("\u2028x\u2029") << "x";
    QTest::newRow("ideographic space") << QStringLiteral("\u3000x y\u3000") << "x y";
    QTest::newRow("zero width space stays") << QStringLiteral("\u200Bx") << QStringLiteral("\u200Bx");
    QTest::newRow("only white") << QStringLiteral(" \u3000\n") << "";
}

void BaseServicesTest::trimming() {
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(text::trimmed(text), trimmed);
}

// Three readers meet the same field. The required one fails unless a value of the right type is
// there. The optional one takes a missing field or null as absent but fails on a wrong type. The
// lenient one turns each of these cases into no value.
void BaseServicesTest::fieldReaders_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("requiredOk");
    QTest::addColumn<bool>("strictOk");
    QTest::addColumn<bool>("present");  // what strict and lenient give when they succeed
    QTest::newRow("missing") << QByteArray("{}") << false << true << false;
    QTest::newRow("null") << QByteArray(R"({"name":null})") << false << true << false;
    QTest::newRow("wrong type") << QByteArray(R"({"name":5})") << false << false << false;
    QTest::newRow("good") << QByteArray(R"({"name":"Ada"})") << true << true << true;
}

void BaseServicesTest::fieldReaders() {
    QFETCH(QByteArray, json);
    QFETCH(bool, requiredOk);
    QFETCH(bool, strictOk);
    QFETCH(bool, present);
    const QJsonObject object = *json::parseObject(json);
    const QString key = QStringLiteral("name");

    const auto required = json::required<QString>(object, key);
    QCOMPARE(required.has_value(), requiredOk);
    // The error names the field, so a caller can tell which one could not be read.
    if (!requiredOk) QCOMPARE(required.error().field, key);

    const auto strict = json::optional<QString>(object, key);
    QCOMPARE(strict.has_value(), strictOk);
    // There are two layers: the outer one says whether reading succeeded, the inner one whether
    // the field held a value.
    if (strictOk) QCOMPARE(strict->has_value(), present);
    else QCOMPARE(strict.error().field, key);

    QCOMPARE(json::lenient<QString>(object, key).has_value(), present);
}

void BaseServicesTest::integerFields_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qint64>("value");
    QTest::newRow("integer") << QByteArray(R"({"n":3})") << true << qint64(3);
    // A number is judged by its value, not its spelling: 2.0 is a whole number, 2.5 is not and is
    // refused rather than rounded.
    QTest::newRow("integral with fraction part") << QByteArray(R"({"n":2.0})") << true << qint64(2);
    QTest::newRow("fraction") << QByteArray(R"({"n":2.5})") << false << qint64(0);
    QTest::newRow("negative") << QByteArray(R"({"n":-1})") << true << qint64(-1);
    QTest::newRow("text") << QByteArray(R"({"n":"2"})") << false << qint64(0);
    QTest::newRow("bool") << QByteArray(R"({"n":true})") << false << qint64(0);
    // 1e300 is whole but far beyond qint64, and converting such a double to an integer is
    // undefined in C++, so it has to be refused first.
    QTest::newRow("too big") << QByteArray(R"({"n":1e300})") << false << qint64(0);
}

void BaseServicesTest::integerFields() {
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(qint64, value);
    const auto read = json::required<qint64>(*json::parseObject(json), QStringLiteral("n"));
    QCOMPARE(read.has_value(), readable);
    if (readable) QCOMPARE(*read, value);
    // A bool is never read from a number, nor a number from a bool.
    QVERIFY(!json::lenient<bool>(*json::parseObject(R"({"b":1})"), QStringLiteral("b")));
}

void BaseServicesTest::writer() {
    const QUuid id = *uuid::parse(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    JsonWriter w;
    // The keys are out of alphabetical order on purpose of the check: the output must keep the
    // order of the calls, where a QJsonObject would sort them.
    w.beginObject()
        .field(u"zeta", 1)
        .field(u"alpha", QStringLiteral("a/b \"q\"\n\u00E9"))
        .field(u"id", id)
        .field(u"half", 0.5)
        .field(u"whole", 2.0)
        .field(u"tiny", 0.1)
        .field(u"absent", std::optional<QString>())
        .field(u"flag", true)
        .key(u"list").beginArray().integer(1).string(u"x").null().endArray()
        .key(u"empty").beginObject().endObject()
        .endObject();
    const auto out = w.finish();
    QVERIFY(out.has_value());
    // The slash is escaped, the accented letter stays as its two UTF-8 bytes, 2.0 loses its
    // fraction, the UUID turns upper case, and the absent optional leaves no key behind.
    QCOMPARE(*out, QByteArray("{\"zeta\":1,\"alpha\":\"a\\/b \\\"q\\\"\\n\xC3\xA9\","
                              "\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"half\":0.5,\"whole\":2,"
                              "\"tiny\":0.1,\"flag\":true,\"list\":[1,\"x\",null],\"empty\":{}}"));
    // What we write parses back to the same values.
    const QJsonObject back = *json::parseObject(*out);
    QCOMPARE(back.value(u"alpha").toString(), QStringLiteral("a/b \"q\"\n\u00E9"));
    // 0.1 has no exact binary form, so the short text written for it must still read back as the
    // same number.
    QCOMPARE(back.value(u"tiny").toDouble(), 0.1);
}

void BaseServicesTest::writerRefusesNonFinite() {
    JsonWriter w;
    // JSON has no form for NaN or infinity. The chain of calls goes on after the bad number, and
    // the failure shows in finish(), so its result must be checked before use.
    w.beginArray().number(1).number(std::numeric_limits<double>::quiet_NaN()).endArray();
    QVERIFY(!w.finish().has_value());
    JsonWriter inf;
    inf.beginObject().field(u"x", std::numeric_limits<double>::infinity()).endObject();
    QVERIFY(!inf.finish().has_value());
}

void BaseServicesTest::dates() {
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    QCOMPARE(dates::referenceSeconds(reference), 0.0);
    // Instants before the reference are negative, and milliseconds survive as the fraction.
    QCOMPARE(dates::referenceSeconds(reference.addMSecs(-1500)), -1.5);
    QCOMPARE(dates::fromReferenceSeconds(86400.25), reference.addMSecs(86400250));

    const QDateTime when(QDate(2026, 3, 1), QTime(9, 30, 0, 700), Qt::UTC);
    // The 700 milliseconds are cut off, not rounded up to the next second.
    QCOMPARE(dates::iso8601(when), QStringLiteral("2026-03-01T09:30:00Z"));
    QCOMPARE(dates::parseIso8601(u"2026-03-01T09:30:00Z"), QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));
    // The reader takes one form: a T between date and time and a Z at the end. A space, a numeric
    // offset or a month 13 gives no value.
    QVERIFY(!dates::parseIso8601(u"2026-03-01 09:30:00Z"));
    QVERIFY(!dates::parseIso8601(u"2026-03-01T09:30:00+01:00"));
    QVERIFY(!dates::parseIso8601(u"2026-13-01T09:30:00Z"));

    // In JSON a date is a number of seconds from the reference, so 0 is the reference itself and a
    // text is not a date.
    QCOMPARE(json::lenient<QDateTime>(*json::parseObject(R"({"d":0})"), QStringLiteral("d")), reference);
    QVERIFY(!json::lenient<QDateTime>(*json::parseObject(R"({"d":"2026"})"), QStringLiteral("d")));
}

void BaseServicesTest::urls_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("scheme");  // "-" for none
    QTest::addColumn<QString>("host");    // "-" for none
    QTest::addColumn<QString>("decodedHost");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "https://example.com/a" << true << "https" << "example.com" << "example.com" << "-" << "-";
    QTest::newRow("case kept") << "HTTP://Example.com" << true << "HTTP" << "Example.com" << "Example.com" << "-" << "-";
    // The port belongs to neither host nor user.
    QTest::newRow("user") << "http://user@host:8080/x" << true << "http" << "host" << "host" << "user" << "-";
    QTest::newRow("user and password") << "ftp://u:p@h" << true << "ftp" << "h" << "h" << "u" << "p";
    // %41 is the letter A. host() gives the text as written and decodedHost() the decoded form.
    QTest::newRow("encoded host") << "http://ex%41mple.com" << true << "http" << "ex%41mple.com" << "exAmple.com" << "-" << "-";
    QTest::newRow("empty host") << "http://" << true << "http" << "" << "" << "-" << "-";
    QTest::newRow("no scheme") << "example.com" << true << "-" << "-" << "-" << "-" << "-";
    QTest::newRow("file") << "file:///tmp/a%20b" << true << "file" << "" << "" << "-" << "-";
    QTest::newRow("space inside") << "http://a b" << false << "" << "" << "" << "" << "";
    QTest::newRow("broken escape") << "http://a/%zz" << false << "" << "" << "" << "" << "";
    QTest::newRow("empty") << "" << false << "" << "" << "" << "" << "";
}

void BaseServicesTest::urls() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto url = Url::parse(text);
    QCOMPARE(url.has_value(), valid);
    // Invalid rows fill the columns below with blanks that are not read.
    if (!valid) return;
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, decodedHost);
    QFETCH(QString, user);
    QFETCH(QString, password);
    const auto orDash = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("-"); };
    // The text comes back unchanged; parsing does not tidy case or escapes.
    QCOMPARE(url->text(), text);
    QCOMPARE(orDash(url->scheme()), scheme);
    QCOMPARE(orDash(url->host()), host);
    QCOMPARE(orDash(url->decodedHost()), decodedHost);
    QCOMPARE(orDash(url->user()), user);
    QCOMPARE(orDash(url->password()), password);
}

void BaseServicesTest::percentEncoding() {
    QCOMPARE(percentEncodePath(u"my photo (1).png"), QStringLiteral("my%20photo%20(1).png"));
    // These characters may stand in a path as they are, the slash included, so a whole path can be
    // passed at once.
    QCOMPARE(percentEncodePath(u"a/b:c@d~e_f-g.h!$&'*+,;="), QStringLiteral("a/b:c@d~e_f-g.h!$&'*+,;="));
    // The accented letter becomes its two UTF-8 bytes. A # or ? would end the path, and % is
    // encoded too, so text that is already encoded would be encoded twice.
    QCOMPARE(percentEncodePath(u"\u00E9#?%[]"), QStringLiteral("%C3%A9%23%3F%25%5B%5D"));
    const Url file = Url::fromLocalFile(QStringLiteral("/tmp/a b.txt"));
    QVERIFY(file.isFile());
    // The space is encoded in the URL and has to come back as a space in the path.
    QCOMPARE(file.localPath(), QStringLiteral("/tmp/a b.txt"));
}

void BaseServicesTest::webUrls_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("strict");   // "-" for none
    QTest::addColumn<QString>("lenient");  // with a missing scheme allowed
    QTest::newRow("plain") << "https://x.com" << "https://x.com" << "https://x.com";
    // White space around the address is trimmed before parsing, while white space inside it makes
    // both modes refuse.
    QTest::newRow("surrounding spaces") << " https://x.com/a \n" << "https://x.com/a" << "https://x.com/a";
    QTest::newRow("bare host") << "example.com" << "-" << "https://example.com";
    QTest::newRow("case kept") << "HTTP://Example.com" << "HTTP://Example.com" << "HTTP://Example.com";
    // Leniency covers a missing scheme, not a foreign one.
    QTest::newRow("ftp") << "ftp://x" << "-" << "-";
    QTest::newRow("space inside") << "a b" << "-" << "-";
    QTest::newRow("no-break space inside") << QStringLiteral("https://a\u00A0b") << "-" << "-";
    // An address with a user name is refused in both modes, though Url::parse accepts it.
    QTest::newRow("user") << "http://user@host" << "-" << "-";
    QTest::newRow("no host") << "http://" << "-" << "-";
    QTest::newRow("only spaces") << "   " << "-" << "-";
}

void BaseServicesTest::webUrls() {
    QFETCH(QString, text);
    QFETCH(QString, strict);
    QFETCH(QString, lenient);
    const auto orDash = [](const std::optional<Url>& u) { return u ? u->text() : QStringLiteral("-"); };
    QCOMPARE(orDash(webURLFromText(text, false)), strict);
    QCOMPARE(orDash(webURLFromText(text, true)), lenient);
}

namespace {

// What `work` returns while files may grow to at most `bytes`; a write past it fails instead of
// ending the process.
template <class Work>
auto underFileSizeLimit(rlim_t bytes, Work work) {
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write call returns an error that the code under test can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Just the soft limit is lowered. The hard limit stays, so an ordinary process may raise the
    // soft one again afterwards.
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    // The limit holds for the whole process, so work should do little beyond the write under test.
    // It must return a value and not throw, since the lines that restore the old state run after
    // it.
    auto result = work();
    // The limit goes back before the handler, so the signal is still ignored for as long as the
    // low limit holds.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

}  // namespace

void BaseServicesTest::atomicWriteKeepsOldFileOnFailure() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("space.json"));
    QVERIFY(files::writeAtomically(path, "old").has_value());
    // Unlike writeNew, an atomic write replaces a file that is already there.
    QVERIFY(files::writeAtomically(path, "new").has_value());
    QCOMPARE(*files::read(path), QByteArray("new"));

    // A file-size limit makes the write fail part way, even for root; the old file must stay whole.
    const auto failed = underFileSizeLimit(16, [&] { return files::writeAtomically(path, QByteArray(4096, 'x')); });
    QVERIFY(!failed.has_value());
    QCOMPARE(*files::read(path), QByteArray("new"));
    // listFolder reports hidden files too, so a single name here shows that the failed write left
    // no temporary file behind.
    const auto listing = files::listFolder(dir.path());
    QCOMPARE(*listing, QStringList{QStringLiteral("space.json")});
}

void BaseServicesTest::atomicWriteInPieces() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.md"));
    QVERIFY(files::writeAtomically(path, "old").has_value());
    // The returned writer keeps a reference to the list, so the list must outlive the call that
    // uses it.
    const auto pieces = [](QList<bool>& answers) {
        return [&answers](const files::PieceSink& write) {
            for (int i = 0; i < 4; ++i) answers.append(write(QByteArray(3000, char('a' + i))));
        };
    };
    QList<bool> answers;
    QVERIFY(files::writeAtomically(path, pieces(answers)).has_value());
    QCOMPARE(answers, (QList<bool>{true, true, true, true}));
    // The pieces land in one file in the order they were written, with nothing between them.
    QCOMPARE(*files::read(path), QByteArray(3000, 'a') + QByteArray(3000, 'b') + QByteArray(3000, 'c') + QByteArray(3000, 'd'));

    // A piece that cannot be written is answered false, the rest too, and the old file stays whole.
    QVERIFY(files::writeAtomically(path, "old").has_value());
    // The list still holds the four answers of the first write.
    answers.clear();
    // Two pieces make 18000 bytes and fit under 20000; the third would reach 27000. The writer
    // ignores the answers and carries on, and the write as a whole must fail all the same.
    const auto failed = underFileSizeLimit(20000, [&] {
        return files::writeAtomically(path, [&answers](const files::PieceSink& write) {
            for (int i = 0; i < 4; ++i) answers.append(write(QByteArray(9000, 'x')));
        });
    });
    QVERIFY(!failed.has_value());
    QVERIFY(answers.first());
    QCOMPARE(answers.last(), false);
    QCOMPARE(*files::read(path), QByteArray("old"));
    QCOMPARE(*files::listFolder(dir.path()), QStringList{QStringLiteral("note.md")});
}

void BaseServicesTest::refusingWriteAndMove() {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    QVERIFY(files::writeNew(a, "first").has_value());
    // writeNew creates but does not replace: the second call fails with its own code, and the
    // first content stays.
    const auto again = files::writeNew(a, "second");
    QVERIFY(!again.has_value());
    QCOMPARE(again.error().code, int(FileError::writeFileExists));
    QCOMPARE(*files::read(a), QByteArray("first"));

    QVERIFY(files::writeNew(b, "target").has_value());
    const auto moved = files::move(a, b);
    QVERIFY(!moved.has_value());
    QCOMPARE(moved.error().code, int(FileError::writeFileExists));
    // A refused move leaves both sides as they were.
    QCOMPARE(*files::read(a), QByteArray("first"));
    QCOMPARE(*files::read(b), QByteArray("target"));

    // An empty folder as the target is not replaced either.
    const QString folder = dir.filePath(QStringLiteral("folder")), empty = dir.filePath(QStringLiteral("empty"));
    // Missing parent folders are created on the way, here folder before inner.
    QVERIFY(files::createFolder(folder + QStringLiteral("/inner")).has_value());
    QVERIFY(files::createFolder(empty).has_value());
    // A plain POSIX rename replaces an empty folder with the moved one, so this refusal does not
    // come by itself from the system call.
    QVERIFY(!files::move(folder, empty).has_value());
    QVERIFY(files::isFolder(folder + QStringLiteral("/inner")));

    const QString c = dir.filePath(QStringLiteral("c"));
    QVERIFY(files::move(a, c).has_value());
    QVERIFY(!files::exists(a));
    QCOMPARE(*files::read(c), QByteArray("first"));

    // A missing file is an error with its own code, distinct from a file that is empty.
    const auto missing = files::read(dir.filePath(QStringLiteral("nope")));
    QVERIFY(!missing.has_value());
    QCOMPARE(missing.error().code, int(FileError::readNoSuchFile));
}

void BaseServicesTest::listingAndFolders() {
    QTemporaryDir dir;
    QVERIFY(files::createFolder(dir.filePath(QStringLiteral("x/y/z"))).has_value());
    // Creating a folder that exists already counts as success, so callers need not check first.
    QVERIFY(files::createFolder(dir.filePath(QStringLiteral("x/y/z"))).has_value());
    QVERIFY(files::writeNew(dir.filePath(QStringLiteral(".hidden")), "").has_value());
    QVERIFY(files::writeNew(dir.filePath(QStringLiteral("b.md")), "").has_value());
    // The listing has names without paths, in sorted order, hidden files included, and does not
    // descend: x is there, but not y or z.
    QCOMPARE(*files::listFolder(dir.path()), (QStringList{".hidden", "b.md", "x"}));
    // A missing folder is an error, not an empty listing.
    QVERIFY(!files::listFolder(dir.filePath(QStringLiteral("missing"))).has_value());
    // The folder still holds y/z, so removal takes the whole tree.
    QVERIFY(files::remove(dir.filePath(QStringLiteral("x"))).has_value());
    QVERIFY(!files::exists(dir.filePath(QStringLiteral("x"))));
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code is included
// after it, where it can see the class.
QUILLORY_TEST_CORE_MAIN(BaseServicesTest)
#include "tst_base_services.moc"
