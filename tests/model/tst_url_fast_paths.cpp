// URL reading decides the common shapes without the platform's URL reader: what it accepts and
// what it tells about a URL must stay what the platform's reader and the full authority parse
// said.
#include "model/Url.h"
#include "model/WebUrl.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <QUrl>

using namespace quillory;

namespace {

bool isHex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The reading as it was: the text checks, then the platform's tolerant reader judges.
bool referenceAccepts(const QString& text) {
    if (text.isEmpty()) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c <= 0x20 || c == 0x7F || QChar::isSpace(c)) return false;
        if (c == u'%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) return false;
    }
    return QUrl(text, QUrl::TolerantMode).isValid();
}

// The web check as it was: scheme, then the authority read for the host, the user and the password.
bool referenceIsWeb(const Url& url) {
    const auto scheme = url.scheme();
    if (!scheme) return false;
    if (scheme->compare(u"http", Qt::CaseInsensitive) != 0 && scheme->compare(u"https", Qt::CaseInsensitive) != 0)
        return false;
    const auto host = url.host();
    return host && !host->isEmpty() && !url.user() && !url.password();
}

QStringList handPickedInputs() {
    return {
        // Ordinary web addresses.
        "https://example.com", "https://example.com/", "http://example.com/a/b?c=d&e=f#g", "HTTPS://EXAMPLE.COM/A",
        "https://www.example.co.uk/path/to/page.html", "https://example.com/search?q=a+b&x=%20y",
        "https://a.b.c.d.e.f.example.com", "https://example.com?query", "https://example.com#fragment",
        "https://example.com/a(b)c", "https://example.com/~user/", "https://example.com/a;b=c,d",
        "https://example.com/!$&'()*+,;=:@", "https://x.y/[a]", "https://x.y/a\\b", "https://x.y/a{b}|c^d`e",
        "https://x.y/\"quoted\"", "https://x.y/<a>", "https://x.y/a%zz", "https://x.y/%41%42", "https://x.y/%",
        "https://x.y/%4", "https://x.y/a#b#c", "https://x.y/a?b?c", "https://x.y?a/b", "https://x.y#a/b",
        // Ports.
        "https://example.com:443/", "http://example.com:0", "http://example.com:65535", "http://example.com:65536",
        "http://example.com:99999", "http://example.com:123456", "http://example.com:", "http://example.com:/a",
        "http://example.com:8a", "http://example.com:-1", "http://example.com:+80", "http://example.com:8:8",
        "http://example.com:00080", "http://example.com:000000080", "http://example.com:18446744073709617151",
        "http://:80", "http://:", 
        // Hosts of every kind.
        "http://localhost", "http://a", "http://1", "http://123", "http://1.2.3.4", "http://1.2.3.4:8080/x",
        "http://256.256.256.256", "http://1.2.3", "http://0x7f.0.0.1", "http://01.02.03.04", "http://1.2.3.4.5",
        "http://1password.com", "http://a1.b2", "http://example.123", "http://123.example", "http://ex-ample.com",
        "http://-example.com", "http://example-.com", "http://ex--ample.com", "http://xn--nxasmq6b.com",
        "http://xn--a.com", "http://xn--.com", "http://ab--cd.com", "http://a-b-c.d-e", "http://example.com.",
        "http://.example.com", "http://example..com", "http://.", "http://..", "http://a.", "http://foo_bar.com",
        "http://foo~bar.com", "http://foo!bar.com", "http://foo$bar.com", "http://foo*bar.com", "http://foo+bar.com",
        "http://foo=bar.com", "http://foo&bar.com", "http://foo'bar.com", "http://foo(bar).com", "http://foo,bar",
        "http://foo;bar", "http://foo%2ebar.com", "http://%65xample.com", "http://%31%30.%30.%30.%31",
        "http://ex%zzample.com", "http://EXAMPLE.COM", "http://ExAmPlE.cOm", "http://straße.de", "http://bücher.de",
        "http://例子.测试", "http://пример.рф", "http://example.com\u3002org", "http://ｅｘａｍｐｌｅ.com",
        "http://xn--bcher-kva.de", "http://a\u200db.com", "http://a\u00adb.com",
        QStringLiteral("http://") + QString(63, u'a') + QStringLiteral(".com"),
        QStringLiteral("http://") + QString(64, u'a') + QStringLiteral(".com"),
        QStringLiteral("http://") + QStringList(QList<QString>(50, QStringLiteral("abcd"))).join(u'.'),
        QStringLiteral("http://") + QStringList(QList<QString>(60, QStringLiteral("abcd"))).join(u'.'),
        // IPv6 and future addresses.
        "http://[::1]", "http://[::1]:8080/", "http://[2001:db8::1]/a", "http://[2001:db8::1", "http://2001:db8::1",
        "http://[::ffff:1.2.3.4]", "http://[fe80::1%25eth0]", "http://[v1.abc]", "http://[vz.abc]", "http://[]",
        "http://[::1]x", "http://[::1]:", "http://[::1]:99999", "http://[:::1]", "http://[1:2:3:4:5:6:7:8:9]",
        // User information.
        "http://user@example.com", "http://user:pass@example.com", "http://:pass@example.com", "http://@example.com",
        "http://a@b@example.com", "http://user:@example.com", "http://us%20er@example.com", "http://user@",
        "http://user@[::1]", "http://user@example.com:80",
        // Other schemes and shapes.
        "ftp://example.com/file", "file:///tmp/a.txt", "file://localhost/tmp", "file:/tmp/a", "mailto:a@b.com",
        "mailto:", "tel:+1-555", "urn:isbn:0451450523", "data:text/plain,hello", "javascript:alert(1)",
        "quillory-note://6F9619FF-8B86-D011-B42D-00C04FC964FF", "quillory-note://6f9619ff-8b86-d011-b42d-00c04fc964ff",
        "quillory-note://12345678-1234-1234-1234-123456789012", "quillory-note:///x", "a:", "a:b", "a+b.c-d://x.y",
        "1http://example.com", "ht_tp://example.com", "-http://x.y", "+a://x.y", ".a://x.y", "http:example.com",
        "http:/example.com", "http:///example.com", "http:////example.com", "http://", "http:", "//example.com",
        "//", "///", "/path", "path", "path/to", "a/b:c", "a:b/c", "?q", "#f", "example.com", "example.com:80",
        "c:\\windows", "C:/Users", ":", "::", ":a", "a::b", "http://example.com/a b", "http://exa mple.com",
        "http://example.com/\t", "http://example.com/\u00e9", "http://example.com/\u00a0", "https://x.y/\u2028",
        "http://example.com/\U0001F600", "http://x.y/\u007f", "http://x.y/a\u0000b",
        QString(QChar(0xD800)) + QStringLiteral("http://x.y"), QStringLiteral("http://x.y/") + QChar(0xDC00),
        QStringLiteral("http://x") + QChar(0xD800) + QStringLiteral(".y"), "", " ", "%", "%41", "http%3A//x.y",
    };
}

// Addresses put together at random from pieces of every kind, so combinations no list thinks of
// are compared too.
QStringList generatedInputs() {
    const QStringList schemes{"", "http:", "https:", "http:", "https:", "HTTP:", "ftp:", "file:", "quillory-note:", "a:", "1a:", "x-y.z+w:",
                              "mailto:", ":"};
    const QStringList slashes{"//", "//", "//", "/", "", "///"};
    const QStringList users{"", "", "", "user@", "user:pw@", "@", ":@", "a@b@", "%41@"};
    const QStringList hosts{"example.com", "a", "a.b", "1.2.3.4", "256.1.1.1", "-a.com", "a-.com", "a--b.com", "xn--abc",
                            "a_b.com", "[::1]", "[::1", "::1", "", ".", "a..b", "a.", ".a", "123", "EXAMPLE.com", "ex%41.com",
                            "%zz", "bücher.de", "例子.com", "a~b", "a!b", "a*b", "0x10.1", "1.2.3", "a.123", "123.a"};
    const QStringList ports{"", "", "", ":80", ":0", ":65535", ":65536", ":", ":abc", ":1:2", ":99999999999", ":080"};
    const QStringList paths{"", "/", "/a/b", "/a b", "/a%20b", "/a%2", "/ü", "/[x]", "/a:b", "//x", "/a\\b", "/{}|^`",
                            "/\"<>", "?q=1", "#f", "?a#b", "/a?b#c", "/%", "/%%41"};
    QRandomGenerator random(13);
    const auto pick = [&random](const QStringList& list) { return list[random.bounded(list.size())]; };
    QStringList result;
    for (int i = 0; i < 10000; ++i)
        result.append(pick(schemes) + pick(slashes) + pick(users) + pick(hosts) + pick(ports) + pick(paths));
    return result;
}

}  // namespace

class UrlFastPathsTest : public QObject {
    Q_OBJECT
private slots:
    void sameAsThePlatformReader_data();
    void sameAsThePlatformReader();
    void generatedAddresses();
};

void UrlFastPathsTest::sameAsThePlatformReader_data() {
    QTest::addColumn<QString>("text");
    for (const QString& text : handPickedInputs()) QTest::newRow(qUtf8Printable(text.isEmpty() ? "(empty)" : text)) << text;
}

// Each address is accepted or refused as before, and an accepted one is a web address, and
// tells its parts, as before.
void UrlFastPathsTest::sameAsThePlatformReader() {
    QFETCH(QString, text);
    const auto url = Url::parse(text);
    QCOMPARE(url.has_value(), referenceAccepts(text));
    if (!url) return;
    QCOMPARE(url->text(), text);
    QCOMPARE(isWebURL(*url), referenceIsWeb(*url));
}

void UrlFastPathsTest::generatedAddresses() {
    int accepted = 0;
    int web = 0;
    for (const QString& text : generatedInputs()) {
        const auto url = Url::parse(text);
        if (url.has_value() != referenceAccepts(text)) QFAIL(qPrintable(QStringLiteral("read differently: ") + text));
        if (!url) continue;
        ++accepted;
        if (isWebURL(*url) != referenceIsWeb(*url)) QFAIL(qPrintable(QStringLiteral("web check differs: ") + text));
        web += isWebURL(*url) ? 1 : 0;
    }
    // The mix holds plenty of each outcome.
    QVERIFY2(accepted > 2000 && accepted < 9000, qPrintable(QString::number(accepted)));
    QVERIFY2(web > 100, qPrintable(QString::number(web)));
}

QTEST_GUILESS_MAIN(UrlFastPathsTest)
#include "tst_url_fast_paths.moc"
