#include "ImportViewFixture.h"

#include "model/Files.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "window/ImportSupport.h"

#include <QTest>

using namespace quillory;

// A Markdown file imported through the window becomes the same note, stored as the same bytes,
// whether the reader takes the file's bytes as they are or the decoded text.
class ImportTextBytesTest : public test::ImportViewFixture {
    Q_OBJECT

private slots:
    void init() { startView(); }
    void cleanup() { stopView(); }
    void importedNoteIsTheDecodedText_data();
    void importedNoteIsTheDecodedText();
};

namespace {

QByteArray longNote() {
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += QByteArray("## Part ") + QByteArray::number(i) + "\n\nSome *words* and `code`, caf\xC3\xA9.\n\n"
                "- one\n  - two\n1. three\n> quoted\n\n```sh\nls -l\n```\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\n";
    return text;
}

// What the import made of a file before its bytes could be kept: the whole text decoded, its
// front matter dropped and its line ends unified, then read.
NoteDocument fromDecodedText(const QByteArray& bytes, const QString& title) {
    const QString text = ImportSupport::normaliseImportedText(ImportSupport::decodeImportedText(bytes).value_or(QString()));
    return ImportSupport::blocksFromImportedLines(ImportSupport::applyPictureAnswers(text, {}, {}), title);
}

}  // namespace

void ImportTextBytesTest::importedNoteIsTheDecodedText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("bytesKept");
    QTest::newRow("Markdown") << QByteArray("Plain *words*\n\n- a\n- [x] b\n\n| x | y |\n|---|---|\n| 1 | 2 |\n") << true;
    QTest::newRow("begins with a heading") << QByteArray("# Own title\nText\n") << true;
    QTest::newRow("CR LF and lone CR") << QByteArray("a\r\nb\r\n\r\n- c\rd\r\n```\r\ncode\r\n```\r\n") << true;
    QTest::newRow("CR before CR LF") << QByteArray("a\r\r\nb\n") << false;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF# Marked\ntext") << true;
    QTest::newRow("rule later, not first") << QByteArray("text\n---\nmore\n---\n") << true;
    QTest::newRow("long") << longNote() << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("front matter") << QByteArray("---\r\ntitle: A\r\n---\r\n\r\n# Hello\n") << true;
    QTest::newRow("front matter after a mark") << QByteArray("\xEF\xBB\xBF --- \t\ntitle: A\n---\nBody\n") << true;
    QTest::newRow("unclosed front matter") << QByteArray("---\nno end\n") << true;
    QTest::newRow("picture line") << QByteArray("Text\n![Cat](cat.png)\n") << true;
    QTest::newRow("web picture") << QByteArray("![w](https://x.org/a.png)\n") << true;
    QTest::newRow("Mac OS Roman") << QByteArray("caf\x8E!\n- item\n") << false;
    QTest::newRow("cut sequence at the end") << QByteArray("# T\nabc\xC3") << false;
    QTest::newRow("encoded surrogate") << QByteArray("a\xED\xA0\x80z\n") << false;
    QTest::newRow("overlong form") << QByteArray("a\xC0\xAFz\n") << false;
    QTest::newRow("UTF-16 with mark") << QByteArray("\xFF\xFE#\0 \0H\0i\0\n\0", 12) << false;
}

void ImportTextBytesTest::importedNoteIsTheDecodedText() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, bytesKept);
    const QString file = writeFile(QStringLiteral("Ideas.md"), bytes);
    const auto read = ImportSupport::readImportedFile(file);
    QVERIFY(read);
    QCOMPARE(!read->utf8.isEmpty(), bytesKept);

    importAndWait({file});
    QCOMPARE(view_->notes().size(), 1);
    const Note& note = view_->notes().first();
    const NoteDocument expected = fromDecodedText(bytes, QStringLiteral("Ideas"));
    QCOMPARE(note.document, expected);
    // Written in pieces as the writer goes: the same bytes as the whole text written at once.
    const auto stored = files::read(QDir(path(QStringLiteral("Library/Notes"))).filePath(uuid::text(note.id) + ".md"));
    QVERIFY(stored);
    QCOMPARE(*stored, NoteMarkdown::markdownUtf8(expected));
    QCOMPARE(NoteStorage{path(QStringLiteral("Library"))}.load(note.id), std::optional(note));
}

QTEST_MAIN(ImportTextBytesTest)
#include "tst_import_text_bytes.moc"
