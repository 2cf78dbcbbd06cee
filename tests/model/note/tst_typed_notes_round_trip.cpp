#include "NoteBuilders.h"
#include "model/note/NoteMarkdown.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QUuid>
#include <array>

using namespace quillory;
using namespace quillory::test;

namespace {

// Pieces of typed text: words, white space, every mark of the dialect, and characters that
// join their neighbours (combining marks, joiners, variation selectors, number signs).
const QStringView textPieces[]{
    u"a", u"b", u"x", u"Z", u"word", u"\u00E9", u"\u6F22", u"\u00DF", u"\u0434", u"1", u"2", u"0", u"\u0661",
    u" ", u" ", u" ", u"  ", u"\t", u"\u00A0", u"\u2028", u"\u3000",
    u"\\", u"`", u"``", u"*", u"**", u"_", u"__", u"~", u"~~", u"=", u"==", u"<", u">", u"[", u"]", u"(", u")",
    u"#", u"-", u"+", u"|", u"!", u"&", u".", u":", u"\"", u"'", u"1.", u"3)", u"<b>", u"</b>", u"<br>", u"<u>",
    u"```", u"---", u"> ", u"- ", u"# ", u"[!NOTE]", u"https://x.y", u"<https://e.com>", u"[t](https://e.com)",
    u"\u0301", u"\u0301", u"\u200D", u"\uFE0F", u"\u0600", u"\u0601", u"\u0605", u"\u20E3",
    u"#\uFE0F\u20E3", u"1\uFE0F\u20E3", u"\U0001F469", u"\U0001F44D\U0001F3FD", u"\U0001F1FA\U0001F1F8", u"\u0001"};

// A vowel sign of a script that the boundary finder parts by its own syllable rules, where the
// script's text runs on: how it joins a neighbour depends on the text before it. Tried only on
// request (QUILLORY_TYPED_NOTES_TAILORED=1).
const QStringView tailoredPieces[]{u"\u1030", u"\u1000\u1030"};

const QStringView linkAddresses[]{
    u"https://example.com/a", u"https://example.com/a_(b)", u"http://x.y/p?q=1&r=*",
    u"quillory-note://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69", u"https://e.com/a%60b", u"https://e.com/a\\"};

constexpr std::array<NoteInlineStyle, 6> allStyles{B, I, U, S, C, H};

// Documents as the editor makes them: blocks of any kind, runs of any style and link, text
// typed from the pieces above.
class TypedNotes {
public:
    TypedNotes(quint32 seed, bool tailored) : random_(seed), tailored_(tailored) {}

    NoteDocument next() {
        NoteDocument document;
        const int blocks = int(random_.bounded(1, 7));
        for (int b = 0; b < blocks; ++b) document.blocks.append(nextBlock());
        return document;
    }

private:
    bool chance(int percent) { return int(random_.bounded(100)) < percent; }
    template <class List>
    auto pick(const List& list) {
        return *(std::begin(list) + random_.bounded(quint32(std::size(list))));
    }

    QString text(int most) {
        QString text;
        const int pieces = int(random_.bounded(1, most + 1));
        for (int p = 0; p < pieces; ++p) text += tailored_ && chance(3) ? pick(tailoredPieces) : pick(textPieces);
        return text;
    }

    NoteRun nextRun() {
        NoteInlineStyle style;
        for (const NoteInlineStyle member : allStyles)
            if (chance(20)) style |= member;
        std::optional<Url> link;
        if (chance(15)) link = url(pick(linkAddresses).toString());
        return run(text(6), style, link);
    }

    QList<NoteRun> runs() {
        QList<NoteRun> runs;
        const int count = int(random_.bounded(1, 7));
        for (int r = 0; r < count; ++r) runs.append(nextRun());
        return runs;
    }

    NoteBlock nextBlock() {
        using K = NoteBlockKind;
        const int kind = int(random_.bounded(100));
        if (kind < 35) return block(K::paragraph(), runs());
        if (kind < 45) return block(K::heading(int(random_.bounded(1, 4))), runs());
        if (kind < 60) {
            const auto list = pick(std::array{NoteListKind::bullet, NoteListKind::numbered, NoteListKind::checklist});
            return block(K::listItem(list, int(random_.bounded(0, 6)), chance(50)), runs());
        }
        if (kind < 68) return block(K::quote(), runs());
        if (kind < 73) return block(K::callout(pick(std::array{u"NOTE"_qs, u"tip"_qs})), runs());
        if (kind < 83) {
            const std::optional<QString> language = chance(50) ? std::optional(u"js"_qs) : std::nullopt;
            return block(K::codeBlock(language), chance(10) ? QList<NoteRun>{} : QList<NoteRun>{run(text(8))});
        }
        if (kind < 88) return block(K::paragraph());
        if (kind < 92) return divider();
        if (kind < 96) {
            QByteArray bytes(16, '\0');
            random_.fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
            const QUuid id = QUuid::fromRfc4122(bytes);
            return image(id, chance(50) ? u"alt ]\\ text"_qs : QString(),
                         chance(50) ? std::optional(double(random_.bounded(1, 900))) : std::nullopt);
        }
        return block(K::linkCard(url(u"https://example.com/card"_qs)));
    }

    QRandomGenerator random_;
    bool tailored_ = false;
};

// The document normalised, each text block's runs in the nearest form that a written text
// carries (a style that changes inside a character changes after it).
NoteDocument nearestWritable(const NoteDocument& document) {
    NoteDocument nearest = document.normalized();
    for (NoteBlock& block : nearest.blocks)
        if (!block.kind.isMedia() && !block.kind.is<NoteBlockKind::CodeBlock>() && !block.runs.isEmpty())
            block.runs = NoteMarkdown::markableRuns(block.runs);
    return nearest;
}

QString blockTexts(const NoteDocument& document) {
    QStringList texts;
    for (const NoteBlock& block : document.blocks) texts.append(block.plainText());
    return texts.join(u'\n');
}

// Non-ASCII as code points, so that a failure shows what joined what.
QString shown(const QString& text) {
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x20 && c < 0x7F) out += QChar(char16_t(c));
        else if (c == u'\n') out += u"\\n\n"_qs;
        else out += QStringLiteral("\\u{%1}").arg(quint32(c), 0, 16);
    }
    return out;
}

qint64 setting(const char* name, qint64 fallback) {
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? value : fallback;
}

}  // namespace

// Notes typed in the editor are saved and read back as they were, whatever they hold.
class TypedNotesRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void trailingWhiteSpaceTakesTheMarksOnIt_data();
    void trailingWhiteSpaceTakesTheMarksOnIt();
    void cornersOfTheWrittenFormReadBack_data();
    void cornersOfTheWrittenFormReadBack();
    void generatedNotesReadBackAsSaved();
};

void TypedNotesRoundTripTest::trailingWhiteSpaceTakesTheMarksOnIt_data() {
    QTest::addColumn<NoteDocument>("document");
    QTest::addColumn<NoteDocument>("normalized");
    // A space with a mark on it is white space however the two are styled: trimmed at a block's
    // end in memory as on disk.
    QTest::newRow("combining mark in bold after a space")
        << doc({paragraph({run(u"a "_qs), run(u"\u0301"_qs, B)})}) << doc({paragraph(u"a"_qs)});
    QTest::newRow("joiner in italic after a space")
        << doc({paragraph({run(u"a "_qs), run(u"\u200D"_qs, I)})}) << doc({paragraph(u"a"_qs)});
    QTest::newRow("marks of two styles after a space")
        << doc({paragraph({run(u"a"_qs, B), run(u" "_qs), run(u"\u0301"_qs, I), run(u"\uFE0F"_qs, H)})})
        << doc({paragraph({run(u"a"_qs, B)})});
    QTest::newRow("mark on a leading space, in a heading")
        << doc({block(NoteBlockKind::heading(2), {run(u" "_qs), run(u"\u0301x"_qs, U)})})
        << doc({block(NoteBlockKind::heading(2), {run(u"x"_qs, U)})});
    QTest::newRow("linked mark after a space in a list item")
        << doc({block(NoteBlockKind::listItem(NoteListKind::bullet, 0, false),
                      {run(u"i "_qs), run(u"\u0301"_qs, {}, url(u"https://e.com"_qs))})})
        << doc({bullet(0, u"i"_qs)});
}

void TypedNotesRoundTripTest::trailingWhiteSpaceTakesTheMarksOnIt() {
    QFETCH(NoteDocument, document);
    QFETCH(NoteDocument, normalized);
    QCOMPARE(document.normalized(), normalized);
    const QString written = NoteMarkdown::markdown(document);
    QCOMPARE(NoteMarkdown::parse(written), normalized);
}

void TypedNotesRoundTripTest::cornersOfTheWrittenFormReadBack_data() {
    QTest::addColumn<NoteDocument>("document");
    QTest::addColumn<NoteDocument>("expected");
    const QString lineBreak(QChar(0x2028));
    QTest::newRow("code ending in a number sign before italic code")
        << doc({paragraph({run(u"_\u0600"_qs, C), run(u"_b>"_qs, I | C), run(u"\b`"_qs, I), run(u"<b"_qs)})})
        << doc({paragraph({run(u"_\u0600"_qs, C), run(u"_b>"_qs, I | C), run(u"\b`"_qs, I), run(u"<b"_qs)})});
    // The code run's mark sits on the space before it: the mark after it is no longer parted
    // from that space by backticks, and goes with it too.
    QTest::newRow("marks after a space, one of them code")
        << doc({paragraph({run(u"x"_qs, B), run(u" \uFE0F"_qs), run(u"\u0302"_qs, C | H), run(u"\u0302"_qs, H), run(u"3"_qs, I)})})
        << doc({paragraph({run(u"x"_qs, B), run(u" \uFE0F\u0302\u0302"_qs), run(u"3"_qs, I)})});
    QTest::newRow("struck text starting with a tilde under a mark")
        << doc({paragraph({run(u"~\uFE0Fx"_qs, S)})}) << doc({paragraph({run(u"~\uFE0Fx"_qs, S)})});
    QTest::newRow("a lone paragraph of white space") << doc({paragraph({run(u" \t"_qs)})}) << NoteDocument{};
    QTest::newRow("break between a backslash after a number sign and a joiner")
        << doc({checklist(0, u"1.-\u0600\\"_qs + lineBreak + u"\u200D"_qs, true)})
        << doc({checklist(0, u"1.-\u0600\\"_qs + lineBreak + u"\u200D"_qs, true)});
    // A backtick of an address is written "%60": the address's own "%60" stays apart from it.
    const Url encoded = url(u"https://e.com/a%60b`c"_qs);
    QTest::newRow("address holding %60 beside code spans")
        << doc({paragraph({run(u"a`"_qs, C), run(u" "_qs), run(u"link"_qs, {}, encoded), run(u" "_qs), run(u"b"_qs, C)})})
        << doc({paragraph({run(u"a`"_qs, C), run(u" "_qs), run(u"link"_qs, {}, encoded), run(u" "_qs), run(u"b"_qs, C)})});
}

void TypedNotesRoundTripTest::cornersOfTheWrittenFormReadBack() {
    QFETCH(NoteDocument, document);
    QFETCH(NoteDocument, expected);
    const QString written = NoteMarkdown::markdown(document);
    QCOMPARE(NoteMarkdown::parse(written), expected);
    QCOMPARE(NoteMarkdown::markdown(expected), written);
}

// Seeded, so a failure names the document that shows it. QUILLORY_TYPED_NOTES sets how many
// documents are tried (100000 for a long run), QUILLORY_TYPED_NOTES_SEED the first seed.
void TypedNotesRoundTripTest::generatedNotesReadBackAsSaved() {
    const qint64 count = setting("QUILLORY_TYPED_NOTES", 2000);
    const qint64 firstSeed = setting("QUILLORY_TYPED_NOTES_SEED", 121);
    const bool tailored = setting("QUILLORY_TYPED_NOTES_TAILORED", 0) != 0;
    qint64 moved = 0, failures = 0;
    for (qint64 n = 0; n < count; ++n) {
        const quint32 seed = quint32(firstSeed + n);
        const NoteDocument document = TypedNotes(seed, tailored).next();
        const QString written = NoteMarkdown::markdown(document);
        const NoteDocument read = NoteMarkdown::parse(written);
        const NoteDocument normal = document.normalized();
        const NoteDocument nearest = nearestWritable(document);
        // Every character stays. Each block comes back as typed, or, where no written form
        // carries its runs (a style that changes inside a character), as the nearest runs one does.
        qsizetype differing = -1;
        bool kept = read.blocks.size() == normal.blocks.size();
        for (qsizetype b = 0; kept && b < read.blocks.size(); ++b) {
            kept = read.blocks[b].plainText() == normal.blocks[b].plainText() &&
                   (read.blocks[b] == normal.blocks[b] || read.blocks[b] == nearest.blocks[b]);
            if (!kept) differing = b;
            if (read.blocks[b] != normal.blocks[b]) ++moved;
        }
        const bool stable = kept && NoteMarkdown::markdown(read) == written;
        if (stable) continue;
        // The first few are shown whole; the count tells how common the fault is.
        if (++failures <= 10) {
            const auto at = [differing](const NoteDocument& d) {
                return differing >= 0 && differing < d.blocks.size() ? shown(describe(d.blocks[differing])) : u"-"_qs;
            };
            qWarning().noquote()
                << QStringLiteral("%1 for seed %2, block %3\ntyped:   %4\nnearest: %5\nread:    %6\nwritten:\n%7")
                       .arg(kept ? u"a second save writes other text"_qs : u"read back different"_qs,
                            QString::number(seed), QString::number(differing), at(normal), at(nearest), at(read),
                            shown(written))
                << (kept ? u"written again:\n"_qs + shown(NoteMarkdown::markdown(read)) : QString());
        }
    }
    QVERIFY2(failures == 0, qPrintable(QStringLiteral("%1 of %2 typed notes changed on saving").arg(failures).arg(count)));
    qInfo("%lld typed notes from seed %lld read back as saved; in %lld blocks a style moved to a character's edge", count,
          firstSeed, moved);
}

QUILLORY_TEST_CORE_MAIN(TypedNotesRoundTripTest)
#include "tst_typed_notes_round_trip.moc"
