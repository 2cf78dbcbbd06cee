/*
 * Exercises the export of notes to Markdown on disk: how a title becomes a file name, when a note
 * becomes a single file or a folder with assets, how name clashes are resolved, and what remains
 * after a failure. Each test gets a fresh temporary folder from init() and exports into the "out"
 * folder inside it. Picture sources are written to a sibling folder, so a listing of the output
 * shows just what the exporter made. The functions ending in _data supply rows to the test of the
 * same name, which Qt Test runs once per row.
 */
#include "NoteBuilders.h"
#include "model/Files.h"
#include "model/Uuid.h"
#include "model/note/NoteExporter.h"
#include "model/note/NoteLinks.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace quillory;
using namespace quillory::test;

namespace {

const QUuid pictureA = QUuid::fromString(u"A0000000-0000-4000-8000-00000000000A"_qs);
const QUuid pictureB = QUuid::fromString(u"B0000000-0000-4000-8000-00000000000B"_qs);

// A folder that cannot be listed gives an empty list, so a comparison with an expected listing
// fails instead of reading a missing value.
QStringList listing(const QString& folder) { return files::listFolder(folder).value_or(QStringList()); }
QString readText(const QString& path) { return QString::fromUtf8(files::read(path).value_or(QByteArray())); }

}  // namespace

class NoteExportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void fileName_data();
    void fileName();
    void fileNamesStayWithinTheByteLimit();
    void documentsWithoutPictures_data();
    void documentsWithoutPictures();
    void takenNamesGetNumbers();
    void documentWithPictures();
    void assetNames_data();
    void assetNames();
    void failedCopyLeavesNoDocumentFolder();
    void exportStopsAtTheFirstFailure();
    void markdown_data();
    void markdown();

private:
    // Owns the folder on disk. Replacing the pointer in init() deletes the previous test's files,
    // so no name taken in one test or row affects the next.
    std::unique_ptr<QTemporaryDir> temp_;
    QString dir_;
    // Writes a source picture and returns its path for use in an ExportDocument image. Write
    // errors are ignored here.
    QString picture(const QString& name, const QByteArray& bytes) const {
        const QString path = temp_->path() + u"/sources/"_qs + name;
        (void)files::createFolder(temp_->path() + u"/sources"_qs);
        (void)files::writeAtomically(path, bytes);
        return path;
    }
};

void NoteExportTest::init() {
    temp_ = std::make_unique<QTemporaryDir>();
    dir_ = temp_->path() + u"/out"_qs;
    // A failed check in init() makes Qt Test skip the test function, so no test runs without its
    // output folder.
    QVERIFY(files::createFolder(dir_));
}

void NoteExportTest::fileName_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    const QString letters = QString(100, u'x');
    // Forbidden characters become spaces, then runs of spaces collapse and the ends are trimmed:
    // the colon and the space after it leave one space, and the final question mark leaves
    // nothing.
    QTest::newRow("forbidden characters") << u"Q3: plan/goals?"_qs << u"Q3 plan goals"_qs;
    QTest::newRow("empty") << u""_qs << u"Fallback"_qs;
    QTest::newRow("only dots") << u"..."_qs << u"Fallback"_qs;
    // Every character turns into a space and trimming leaves nothing, so the fallback is used.
    QTest::newRow("only forbidden") << u"/:*?\"<>|\\"_qs << u"Fallback"_qs;
    QTest::newRow("white space collapses") << u"  a\tb  "_qs << u"a b"_qs;
    QTest::newRow("line breaks") << u"a\r\nb\u2028c"_qs << u"a b c"_qs;
    QTest::newRow("leading dot") << u".hidden"_qs << u"hidden"_qs;
    QTest::newRow("trailing dot") << u"Notes."_qs << u"Notes"_qs;
    QTest::newRow("80 characters") << letters << letters.left(80);
    // The first 80 characters are 79 letters and a space. Trimming must therefore also happen
    // after the cut, which leaves 79.
    QTest::newRow("cut leaves a trailing space") << QString(79, u'y') + u" zz"_qs << QString(79, u'y');
    QTest::newRow("other characters pass") << u"#1 % & it's Ünïcødé 日本"_qs << u"#1 % & it's Ünïcødé 日本"_qs;
    // The zero-width joiner is replaced by a space like a forbidden character, which splits the
    // sequence into its two emoji.
    QTest::newRow("joined emoji come apart") << u"\U0001F469\u200D\U0001F4BB"_qs << u"\U0001F469 \U0001F4BB"_qs;
    // Length is counted in visible characters, not code units: 70 letters plus 10 accented ones
    // make 80, although each accented one takes two code units. A cut by code units would keep
    // fewer of them.
    QTest::newRow("combining marks count once") << QString(70, u'x') + QString(20, u'e').replace(u"e"_qs, u"e\u0301"_qs)
                                                << QString(70, u'x') + QString(10, u'e').replace(u"e"_qs, u"e\u0301"_qs);
}

void NoteExportTest::fileName() {
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(exportFileName(title, u"Fallback"_qs), expected);
}

void NoteExportTest::fileNamesStayWithinTheByteLimit() {
    const QString cjk = QString(100, QChar(0x65E5));  // 3 bytes each
    const QString name = exportFileName(cjk, u"F"_qs);
    // The byte limit bites before the limit of 80 characters: 79 characters take 237 bytes, and an
    // 80th would make 240, over 239.
    QCOMPARE(name, cjk.left(79));
    QString emoji;
    for (int i = 0; i < 80; ++i) emoji += u"\U0001F600"_qs;  // 4 bytes each
    QVERIFY(exportFileName(emoji, u"F"_qs).toUtf8().size() <= 239);
    // The longest name still takes a number and an extension within 255 bytes.
    const QTemporaryDir temp;
    const QString path = NoteExporter{temp.path()}.exportDocument({emoji, doc({paragraph(u"x"_qs)}), {}}).value();
    QVERIFY(files::exists(path));
    // The same title again forces a numbered name. Even from a full 239 bytes, adding " 2.md"
    // gives 244, which still fits.
    QVERIFY(NoteExporter{temp.path()}.exportDocument({emoji, doc({paragraph(u"x"_qs)}), {}}));
}

void NoteExportTest::documentsWithoutPictures_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::newRow("forbidden") << u"Q3: plan/goals?"_qs << u"Q3 plan goals.md"_qs;
    QTest::newRow("dots") << u"..."_qs << u"Untitled.md"_qs;
    QTest::newRow("hidden") << u".hidden"_qs << u"hidden.md"_qs;
}

void NoteExportTest::documentsWithoutPictures() {
    QFETCH(QString, title);
    QFETCH(QString, file);
    // The picture is referenced but not supplied in the image list. The note then stays a single
    // file, and a placeholder replaces the image along with its alt text.
    const NoteDocument document = doc({heading(1, u"Plan"_qs), image(pictureA, u"chart"_qs)});
    const auto path = NoteExporter{dir_}.exportDocument({title, document, {}});
    QVERIFY(path);
    QCOMPARE(*path, dir_ + u'/' + file);
    QCOMPARE(listing(dir_), QStringList{file});
    QCOMPARE(readText(*path), u"# Plan\n\n*[image unavailable]*\n"_qs);
}

void NoteExportTest::takenNamesGetNumbers() {
    const NoteExporter exporter{dir_};
    const ExportDocument plan{u"Plan"_qs, doc({paragraph(u"x"_qs)}), {}};
    QCOMPARE(exporter.exportAll({plan, plan}).value(), (QStringList{dir_ + u"/Plan.md"_qs, dir_ + u"/Plan 2.md"_qs}));
    // A separate call continues the numbering because the names already in the folder count, not
    // just those of the current batch.
    QCOMPARE(exporter.exportDocument(plan).value(), dir_ + u"/Plan 3.md"_qs);

    // A plain file named like the folder takes the folder's name; Plan.md does not.
    QVERIFY(files::writeNew(dir_ + u"/Sketch"_qs, "x"));
    const QString source = picture(u"a.png"_qs, "png");
    const ExportDocument sketch{u"Sketch"_qs, doc({image(pictureA)}), {{pictureA, u"a.png"_qs, source}}};
    QCOMPARE(exporter.exportDocument(sketch).value(), dir_ + u"/Sketch 2"_qs);
    // The document inside takes the numbered name of its folder, not the bare title.
    QCOMPARE(listing(dir_ + u"/Sketch 2"_qs), (QStringList{u"Sketch 2.md"_qs, u"assets"_qs}));
    const ExportDocument planWithPicture{u"Plan"_qs, doc({image(pictureA)}), {{pictureA, u"a.png"_qs, source}}};
    QCOMPARE(exporter.exportDocument(planWithPicture).value(), dir_ + u"/Plan"_qs);
}

void NoteExportTest::documentWithPictures() {
    const NoteDocument document =
        doc({paragraph(u"Look:"_qs), image(pictureA, u"one"_qs, 320), image(pictureB, u"two"_qs), image(pictureA)});
    const ExportDocument exported{u"Trip"_qs, document,
                                  {{pictureA, u"my photo (1).png"_qs, picture(u"a.png"_qs, "AAA")},
                                   {pictureB, u"photo.png"_qs, picture(u"b.png"_qs, "BBB")}}};
    // Neither "missing" nor "out" exists yet, so the exporter has to create the whole path.
    const auto path = NoteExporter{temp_->path() + u"/missing/out"_qs}.exportDocument(exported);
    QVERIFY(path);
    QCOMPARE(*path, temp_->path() + u"/missing/out/Trip"_qs);
    // Picture A appears twice in the note but is copied once, and both references point to that
    // file. The copy keeps its spaces and parentheses on disk; only the link is percent-encoded.
    // The width of 320 leaves no trace in the Markdown.
    QCOMPARE(listing(*path + u"/assets"_qs), (QStringList{u"my photo (1).png"_qs, u"photo.png"_qs}));
    QCOMPARE(files::read(*path + u"/assets/my photo (1).png"_qs).value(), QByteArray("AAA"));
    QCOMPARE(readText(*path + u"/Trip.md"_qs),
             u"Look:\n\n![one](assets/my%20photo%20%281%29.png)\n\n![two](assets/photo.png)\n\n"
             "![](assets/my%20photo%20%281%29.png)\n"_qs);
}

void NoteExportTest::assetNames_data() {
    QTest::addColumn<QStringList>("filenames");
    QTest::addColumn<QStringList>("expected");
    // Names that differ only in letter case count as taken, since they would collide on a
    // case-insensitive file system. The number goes before the extension, and each name keeps its
    // own case.
    QTest::newRow("letter case") << QStringList{u"photo.png"_qs, u"Photo.PNG"_qs, u"PHOTO.png"_qs}
                                 << QStringList{u"photo.png"_qs, u"Photo 2.PNG"_qs, u"PHOTO 3.png"_qs};
    // The leading dot is stripped from ".png", so "png" becomes the whole name and no extension
    // remains.
    QTest::newRow("empty") << QStringList{u""_qs, u".png"_qs} << QStringList{u"Image"_qs, u"png"_qs};
    QTest::newRow("forbidden") << QStringList{u"a:b.jpg"_qs} << QStringList{u"a b.jpg"_qs};
    QTest::newRow("no extension") << QStringList{u"scan"_qs, u"scan"_qs} << QStringList{u"scan"_qs, u"scan 2"_qs};
}

void NoteExportTest::assetNames() {
    QFETCH(QStringList, filenames);
    QFETCH(QStringList, expected);
    QList<ExportDocument::Image> images;
    for (const QString& name : filenames) images.append({uuid::random(), name, {}});
    // Repeats the first id under another filename. The result must not grow, and the first entry's
    // name must win. Each row needs at least one filename for first() to be valid.
    images.append({images.first().id, u"second entry of an id.png"_qs, {}});
    const auto names = NoteExporter::assetFileNames(images);
    QCOMPARE(names.size(), filenames.size());
    for (qsizetype i = 0; i < filenames.size(); ++i) QCOMPARE(names.value(images.at(i).id), expected.at(i));
}

void NoteExportTest::failedCopyLeavesNoDocumentFolder() {
    // The first picture can be copied and the second has no source file, so the failure comes with
    // work already done that must be removed.
    const ExportDocument exported{u"Trip"_qs, doc({image(pictureA), image(pictureB)}),
                                  {{pictureA, u"a.png"_qs, picture(u"a.png"_qs, "AAA")},
                                   {pictureB, u"b.png"_qs, temp_->path() + u"/nowhere.png"_qs}}};
    QVERIFY(!NoteExporter{dir_}.exportDocument(exported));
    QVERIFY(listing(dir_).isEmpty());
}

void NoteExportTest::exportStopsAtTheFirstFailure() {
    const ExportDocument good{u"One"_qs, doc({paragraph(u"1"_qs)}), {}};
    const ExportDocument bad{u"Two"_qs, doc({image(pictureA)}), {{pictureA, u"a.png"_qs, temp_->path() + u"/nowhere"_qs}}};
    const ExportDocument third{u"Three"_qs, doc({paragraph(u"3"_qs)}), {}};
    QVERIFY(!NoteExporter{dir_}.exportAll({good, bad, third}));
    // Documents are exported in order: the one before the failure stays, the failing one leaves no
    // folder, and the third is never written.
    QCOMPARE(listing(dir_), QStringList{u"One.md"_qs});
}

void NoteExportTest::markdown_data() {
    QTest::addColumn<NoteDocument>("document");
    QTest::addColumn<QString>("expected");
    const Url meeting = noteLinkURL(QUuid::fromString(u"C0000000-0000-4000-8000-00000000000C"_qs));
    const QString br = QString(QChar(0x2028));
    // A link to another note loses its target and keeps its text in double brackets, escaped so
    // that Markdown shows them literally.
    QTest::newRow("note link") << doc({paragraph({run(u"See "_qs), run(u"Meeting"_qs, {B, C}, meeting)})})
                               << u"See **\\[\\[Meeting\\]\\]**\n"_qs;
    // Adjacent code blocks share one fence, and a note link inside code is plain text without
    // brackets or escapes.
    QTest::newRow("note link in code") << doc({code(u"x"_qs), block(NoteBlockKind::codeBlock(), {run(u"M"_qs, {}, meeting)})})
                                       << u"```\nx\nM\n```\n"_qs;
    QTest::newRow("web link") << doc({paragraph({run(u"site"_qs, {}, url(u"https://example.com"_qs))})})
                              << u"[site](https://example.com)\n"_qs;
    // Paragraphs holding only white space or line separators are dropped, so one blank line
    // separates a and b.
    QTest::newRow("blank paragraphs") << doc({paragraph(u"a"_qs), paragraph(u"  "_qs), paragraph(br + br), paragraph(u"b"_qs)})
                                      << u"a\n\nb\n"_qs;
    // A Markdown heading must stay on one line, so the line separator becomes a space.
    QTest::newRow("heading line break") << doc({heading(2, u"a"_qs + br + u"b"_qs)}) << u"## a b\n"_qs;
    // Text that resembles an image reference but has letters that are not hexadecimal stays
    // ordinary text, with its brackets escaped.
    QTest::newRow("no UUID") << doc({paragraph(u"![x](quillory-file://ZZZZZZZZ-0000-4000-8000-00000000000A)"_qs)})
                             << u"!\\[x\\](quillory-file://ZZZZZZZZ-0000-4000-8000-00000000000A)\n"_qs;
}

void NoteExportTest::markdown() {
    QFETCH(NoteDocument, document);
    QFETCH(QString, expected);
    QCOMPARE(NoteExporter::exportMarkdown(document, {{pictureA, u"a.png"_qs}}), expected);
    // The pattern itself: 36 characters of digits and hyphens that are no UUID are unavailable.
    const QString notAUUID = u"![x](quillory-file://000000000000000000000000000000000000)"_qs;
    // The pattern matches on shape alone, so a match does not prove that the id is valid; that has
    // to be decided after matching.
    QVERIFY(NoteExporter::imageReferencePattern().match(notAUUID).hasMatch());
}

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file,
// not in a header.
QUILLORY_TEST_CORE_MAIN(NoteExportTest)
#include "tst_note_export.moc"
