/*
 * Runs imports through the window and checks what the view reports. One test clicks through the
 * picker with a folder of notes. The other runs once per data row: it makes a target, puts a
 * symbolic link to it in another folder, imports the link alone, then compares the summary, the
 * error and the number of placements with the row.
 */
#include "ImportViewFixture.h"

#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "window/FileImportPicker.h"
#include "window/ImportSupport.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace quillory;

// What the user picks or drops comes in as a drop of it would: a large folder without a question,
// and a link given itself as the file it leads to.
class ImportFitThreeTest : public test::ImportViewFixture {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row too, so the seven link rows each get
    // their own start and stop of the view.
    void init() { startView(); }
    void cleanup() { stopView(); }

    void largeFolderComesInWithoutAQuestion();
    void linkGivenItself_data();
    void linkGivenItself();
};

void ImportFitThreeTest::largeFolderComesInWithoutAQuestion() {
    for (int i = 1; i <= 501; ++i) writeFile(QStringLiteral("Pick/Big/%1.txt").arg(i), "x");
    // A guarded pointer, since closing may delete the dialog: it then turns null, and the message
    // box check below stops there instead of reading a dead object.
    QPointer<FileImportDialog> dialog = openPicker(path(QStringLiteral("Pick")));
    QVERIFY(dialog);
    auto* importFolder = dialog->findChild<QPushButton*>(QStringLiteral("importFolderButton"));
    QVERIFY(importFolder);
    QVERIFY(!importFolder->isEnabled());
    clickRow(*dialog, path(QStringLiteral("Pick/Big")));
    QVERIFY(importFolder->isEnabled());
    QSignalSpy summary(view_.get(), &ContentView::importSummaryChanged);
    QTest::mouseClick(importFolder, Qt::LeftButton);
    // The picker closes with the folder at once: nothing stands between the click and the import.
    QVERIFY(!view_->showingFileImporter());
    QVERIFY(!dialog || !dialog->findChild<QMessageBox*>());
    // Counts only a signal that arrives during the wait. The flag is polled next, so that the text
    // is compared once the import has ended.
    QVERIFY(summary.wait(test::workWait));
    QTRY_VERIFY_WITH_TIMEOUT(!view_->isImportingFile(), test::workWait);
    QCOMPARE(view_->importSummary(), std::optional(QStringLiteral("Imported 501 notes, 1 folder")));
}

void ImportFitThreeTest::linkGivenItself_data() {
    QTest::addColumn<QString>("target");    // what the link leads to, made by the test
    QTest::addColumn<QString>("summary");   // empty: nothing comes in
    QTest::addColumn<int>("skipped");
    QTest::newRow("a note") << "note" << "Imported 1 note" << 0;
    QTest::newRow("a picture") << "picture" << "Imported 1 file" << 0;
    QTest::newRow("a link to a picture") << "chain" << "Imported 1 file" << 0;
    QTest::newRow("a folder") << "folder" << "" << 1;
    QTest::newRow("nothing") << "missing" << "" << 1;
    QTest::newRow("a pipe") << "pipe" << "" << 1;
    QTest::newRow("a file of another kind") << "zip" << "" << 1;
}

void ImportFitThreeTest::linkGivenItself() {
    QFETCH(QString, target);
    QFETCH(QString, summary);
    QFETCH(int, skipped);
    QString real;
    if (target == u"note") real = writeFile(QStringLiteral("Elsewhere/real.md"), "# Real\n\nWords.\n");
    else if (target == u"picture") real = picture(QStringLiteral("Elsewhere/real.png"));
    else if (target == u"chain") {
        real = path(QStringLiteral("Elsewhere/middle.png"));
        // The link's target comes first, its own path second. The chain is then Shortcut.png to
        // middle.png to real.png.
        QVERIFY(QFile::link(picture(QStringLiteral("Elsewhere/real.png")), real));
    } else if (target == u"folder") {
        real = QFileInfo(picture(QStringLiteral("Elsewhere/Folder/inside.png"))).absolutePath();
    } else if (target == u"missing") {
        real = path(QStringLiteral("Elsewhere/gone.png"));
    } else if (target == u"pipe") {
        QVERIFY(QDir().mkpath(path(QStringLiteral("Elsewhere"))));
        real = path(QStringLiteral("Elsewhere/pipe.png"));
        // Opening a pipe for reading blocks until a writer comes, and none does here, so an import
        // that opened it would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(real).constData(), 0600), 0);
    } else {
        real = writeFile(QStringLiteral("Elsewhere/archive.zip"), "x");
    }
    QVERIFY(QDir().mkpath(path(QStringLiteral("Desk"))));
    // The link takes its target's suffix: real.md gives "Shortcut.md", and a folder without one
    // gives "Shortcut.". The missing file and the pipe both end in .png, so their names alone look
    // like pictures.
    const QString link = path(QStringLiteral("Desk/Shortcut.") + QFileInfo(real).suffix());
    QVERIFY(QFile::link(real, link));

    importAndWait({link});
    // An empty summary in the row stands for no summary at all, not for an empty text.
    QCOMPARE(view_->importSummary(), summary.isEmpty() ? std::nullopt : std::optional(summary));
    QCOMPARE(view_->importError(), skipped ? std::optional(ImportSupport::skippedSentence(skipped)) : std::nullopt);
    QCOMPARE(view_->space().placements.size(), summary.isEmpty() ? 0 : 1);
    if (target == u"note") {
        QCOMPARE(view_->notes().size(), 1);
        QCOMPARE(view_->notes().first().document.blocks.last().plainText(), QStringLiteral("Words."));
    }
    // The link itself is left where it was.
    QVERIFY(QFileInfo(link).isSymLink());
}

QUILLORY_TEST_MAIN(ImportFitThreeTest)
#include "tst_import_fit_three.moc"
