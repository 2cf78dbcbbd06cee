#include "ImportViewFixture.h"

#include "model/Files.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "window/ImportSupport.h"

#include <QTest>

using namespace quillory;

// Texts imported through the window become the notes they always became, however the import
// reads them: front matter, picture lines found and not found, line ends of every kind and
// links between the notes of one run, in texts long enough to be read and let go in stretches.
class ImportSameNotesTest : public test::ImportViewFixture {
    Q_OBJECT

private slots:
    void init() { startView(); }
    void cleanup() { stopView(); }
    void importedNotesAreTheDecodedTexts_data();
    void importedNotesAreTheDecodedTexts();
};

namespace {

// One section of a package's documentation, in `lineEnd`; now and then with the picture, embed
// and wiki-link lines a user's notes have.
QByteArray section(int i, const QByteArray& lineEnd) {
    QByteArray text = "## Release " + QByteArray::number(i) + "\n\nChanges to `fs`, *streams* and [the site](https://example.org/" +
                      QByteArray::number(i) + ").\nA second line\\\nwith a break, caf\xC3\xA9.\n\n"
                      "- item\r  - nested\n1. one\n> quoted\n\n```js\nconst x = [[1]];\n```\n\n"
                      "| a | b |\n| --- | --- |\n| 1 | 2 |\n\n";
    if (i % 50 == 0)
        text += "![Cat](images/cat.png)\n"
                "  ![Lost](<images/missing%20one.png> \"gone\")  \n"
                "![[Cat photo.png|300]]\n"
                "![web](https://example.org/a.png)\n\n"
                "See [[Other]], [[Other|the other note]], [[ghost]] and [[Guide]].\n\n";
    if (lineEnd != "\n") text.replace("\n", lineEnd);
    return text;
}

QByteArray longGuide() {
    QByteArray text = "\xEF\xBB\xBF---\r\ntitle: Guide\r\n---\r\n\r\n# Welcome\r\n\r\n";
    for (int i = 0; text.size() < (5 << 20); ++i) text += section(i, i % 3 == 0 ? "\r\n" : "\n");
    return text;
}

// The import before it kept a file's bytes: the whole text decoded, its front matter dropped,
// its answered picture lines rewritten, then read.
NoteDocument fromDecodedText(const QByteArray& bytes, const QString& title, const ContentView::FileAssets& assets) {
    const QString text = ImportSupport::normaliseImportedText(ImportSupport::decodeImportedText(bytes).value_or(QString()));
    const auto references = ImportSupport::pictureReferences(text);
    QHash<qsizetype, QUuid> answers;
    for (const auto& reference : references)
        for (const FileAsset& asset : assets)
            if (asset.originalName == QFileInfo(reference.source).fileName()) answers.insert(reference.line, asset.id);
    return ImportSupport::blocksFromImportedLines(ImportSupport::applyPictureAnswers(text, answers, references), title);
}

// Wiki links as they were made: every text block rebuilt run by run, the whole normalised when
// a run changed.
NoteDocument linked(const NoteDocument& document, const QHash<QString, QUuid>& titles, const QUuid& id) {
    bool changed = false;
    NoteDocument result;
    for (const NoteBlock& block : document.blocks) {
        if (block.kind.isMedia() || block.kind.is<NoteBlockKind::CodeBlock>()) {
            result.blocks.append(block);
            continue;
        }
        NoteBlock rewritten{block.kind, {}};
        for (const NoteRun& run : block.runs)
            rewritten.runs.append(ImportSupport::rewriteWikiLinksInRun(run, titles, id, changed));
        result.blocks.append(rewritten);
    }
    return changed ? result.normalized() : document;
}

}  // namespace

void ImportSameNotesTest::importedNotesAreTheDecodedTexts_data() {
    QTest::addColumn<QByteArray>("guide");
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<bool>("bytesKept");  // the guide's, so that its whole text is never held decoded
    QTest::newRow("long documentation") << longGuide() << QByteArray("Back to [[Guide]] and [[welcome]].\n") << true;
    QTest::newRow("picture lines first and last, CR LF")
        << QByteArray("![Cat](images/cat.png)\r\ntext\r\n![[Cat photo.png]]") << QByteArray("x") << true;
    QTest::newRow("picture line ends in a lone CR")
        << QByteArray("a\n![Cat](images/cat.png)\r") << QByteArray("---\n---\n![Cat](images/cat.png)\r \nb") << true;
    QTest::newRow("a mark after the front matter") << QByteArray("---\na: b\n---\n\xEF\xBB\xBF# Head\nbody\n")
                                                   << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\ry\n") << true;
    QTest::newRow("front matter and nothing else")
        << QByteArray("---\r\na: b\r\n---\r\n\r\n") << QByteArray("\n\n") << false;
    QTest::newRow("lone CR line ends") << QByteArray("# T\r![Cat](images/cat.png)\rmore") << QByteArray("- a\r- b") << true;
    QTest::newRow("a picture first, a mark opening the next line")
        << QByteArray("![Cat](images/cat.png)\n\xEF\xBB\xBF![Cat](images/cat.png)\n") << QByteArray("z") << true;
    // Its "\r\n" made "\n" first, the text holds one line end there, not two.
    QTest::newRow("a CR before a CR LF") << QByteArray("a\r\r\nb\n") << QByteArray("---\n---\nc\r\r\r\nd") << false;
    QTest::newRow("not UTF-8") << QByteArray("caf\x8E\n![Cat](images/cat.png)\nSee [[Other]].\n") << QByteArray("y")
                               << false;
}

void ImportSameNotesTest::importedNotesAreTheDecodedTexts() {
    QFETCH(QByteArray, guide);
    QFETCH(QByteArray, other);
    QFETCH(bool, bytesKept);
    picture(QStringLiteral("Docs/images/cat.png"));
    picture(QStringLiteral("Docs/media/Cat photo.png"));
    const QString guideFile = writeFile(QStringLiteral("Docs/Guide.md"), guide);
    const QString otherFile = writeFile(QStringLiteral("Docs/Other.md"), other);
    QCOMPARE(!ImportSupport::readImportedFile(guideFile)->utf8.isEmpty(), bytesKept);

    importAndWait({guideFile, otherFile});
    QCOMPARE(view_->notes().size(), 2);
    const QList<QByteArray> texts{guide, other};
    const QStringList titles{QStringLiteral("Guide"), QStringLiteral("Other")};
    QList<NoteDocument> read;
    QHash<QString, QUuid> table;
    for (qsizetype i = 0; i < 2; ++i) {
        read.append(fromDecodedText(texts[i], titles[i], view_->fileAssets()));
        table.insert(read[i].title().value_or(QStringLiteral("Untitled Note")).toLower(), view_->notes()[i].id);
    }
    for (qsizetype i = 0; i < 2; ++i) table.insert(titles[i].toLower(), view_->notes()[i].id);

    for (qsizetype i = 0; i < 2; ++i) {
        const Note& note = view_->notes()[i];
        const NoteDocument expected = linked(read[i], table, note.id);
        QCOMPARE(note.document, expected);
        const auto stored = files::read(QDir(path(QStringLiteral("Library/Notes"))).filePath(uuid::text(note.id) + ".md"));
        QVERIFY(stored);
        QCOMPARE(*stored, NoteMarkdown::markdownUtf8(expected));
    }
}

QTEST_MAIN(ImportSameNotesTest)
#include "tst_import_same_notes.moc"
