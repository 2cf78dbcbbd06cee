/*
 * Checks how the text of a sticky becomes a NoteDocument. Plain text is split at line feeds into
 * paragraphs, and Markdown is parsed when the sticky's usesMarkdown is true. The plain rows
 * compare whole documents with one that linesDocument builds from the expected lines, while the
 * Markdown test looks at single blocks.
 */
#include "model/space/Sticky.h"
#include "model/space/StickyDocument.h"
#include "support/TestSupport.h"

#include <QtTest/QtTest>

using namespace quillory;

namespace {

// The document of these lines, each a plain paragraph (no run for an empty one), normalised.
NoteDocument linesDocument(const QStringList& lines) {
    NoteDocument document;
    for (const QString& line : lines) {
        NoteBlock block{NoteBlockKind::paragraph(), {}};
        if (!line.isEmpty()) block.runs.append(NoteRun{line, {}, std::nullopt});
        document.blocks.append(block);
    }
    // Documents are compared as a whole, so the expected one has to be in normal form as well.
    return document.normalized();
}

}  // namespace

class StickyDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void plainText_data();
    void plainText();
    void markdownOnlyWhenTheStickySaysSo();
};

void StickyDocumentTest::plainText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Empty text still gives one empty paragraph, not a document without blocks.
    QTest::newRow("empty") << QString() << QStringList{QString()};
    QTest::newRow("one line") << u"a"_qs << QStringList{u"a"_qs};
    QTest::newRow("line feed") << u"a\nb"_qs << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("blank line kept") << u"a\n\nb"_qs << QStringList{u"a"_qs, QString(), u"b"_qs};
    QTest::newRow("line feed first") << u"\na"_qs << QStringList{QString(), u"a"_qs};
    // A line feed ends one line and starts another, so one at the end leaves an empty paragraph
    // after it.
    QTest::newRow("line feed last") << u"a\n"_qs << QStringList{u"a"_qs, QString()};
    // A carriage return with its line feed is one character of the line.
    QTest::newRow("CR LF") << u"a\r\nb"_qs << QStringList{u"a\r\nb"_qs};
    // The pair stays in the first line as its last character, and the line feed after it does the
    // splitting.
    QTest::newRow("CR LF, then LF") << u"a\r\n\nb"_qs << QStringList{u"a\r\n"_qs, u"b"_qs};
    QTest::newRow("LF, then CR LF") << u"a\n\r\nb"_qs << QStringList{u"a"_qs, u"\r\nb"_qs};
    QTest::newRow("lone CR") << u"a\rb"_qs << QStringList{u"a\rb"_qs};
    // Plain text reads as it stands.
    QTest::newRow("Markdown marks") << u"# a\n- [ ] b"_qs << QStringList{u"# a"_qs, u"- [ ] b"_qs};
}

void StickyDocumentTest::plainText() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(plainStickyDocument(text), linesDocument(lines));
    Sticky sticky;
    sticky.text = text;
    // A sticky whose flag is left as constructed must read the same as one set to false and as the
    // direct call.
    QCOMPARE(stickyDocument(sticky), linesDocument(lines));
    sticky.usesMarkdown = false;
    QCOMPARE(stickyDocument(sticky), linesDocument(lines));
}

void StickyDocumentTest::markdownOnlyWhenTheStickySaysSo() {
    Sticky sticky;
    sticky.text = u"# Plan\n- [x] milk"_qs;
    sticky.usesMarkdown = true;
    const NoteDocument document = stickyDocument(sticky);
    // The size comes first because the checks below index both blocks.
    QCOMPARE(document.blocks.size(), 2);
    QCOMPARE(document.blocks[0].kind, NoteBlockKind::heading(1));
    QCOMPARE(document.blocks[1].kind, NoteBlockKind::listItem(NoteListKind::checklist, 0, true));
    // The list marker and its tick box live in the block's kind, with [x] as true, and are gone
    // from the text.
    QCOMPARE(document.blocks[1].plainText(), u"milk"_qs);
}

QUILLORY_TEST_CORE_MAIN(StickyDocumentTest)
#include "tst_sticky_document.moc"
