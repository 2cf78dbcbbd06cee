/*
 * Exports and prints the open note through the menu or the view, then checks the files, the
 * notices or errors, and the analytics events. prepare() connects a new window to this test: it
 * points the Downloads folder at a temporary one, builds the menu bar and binds the print and PDF
 * commands to the view. Exports finish later, so the tests wait for a notice or an error, and they
 * clear the last one before starting the next so that an old result cannot end the wait. Events
 * are counted from a position noted beforehand, because the list is shared by all tests.
 */
#include "NoteWindowSupport.h"
#include "app/AppDelegate.h"
#include "app/MenuCommands.h"
#include "notes/editor/NoteCodeBlockHeaders.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteMedia.h"
#include "notes/editor/NoteTextView.h"
#include "platform/AppSettings.h"
#include "platform/PrintOperation.h"
#include "storage/FileAssetStorage.h"
#include "storage/LinkPreview.h"
#include "support/AnalyticsTestSupport.h"
#include "support/KitTestEnvironment.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "window/ContentViewExports.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace quillory;

namespace {

// Makes a paragraph of one unstyled run; an empty string gives a paragraph without any text.
NoteBlock plain(const QString& words) { return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{words, {}, {}}}}; }

// Counts the fetches a link card would cause.
class CountingFetcher final : public LinkPreviewFetcher {
public:
    int calls = 0;
    // Answers at once with a failure, so no network is used and the link never gets a preview;
    // what remains to check is the number of calls.
    QFuture<LinkFetchResult> fetch(const Url&) override {
        ++calls;
        return QtFuture::makeReadyFuture(LinkFetchResult(std::unexpected(LinkFetchError{LinkFetchError::Kind::timedOut, {}})));
    }
};

// Returns -1 for a file that cannot be loaded, which no real page count can equal.
int pdfPages(const QString& path) {
    QPdfDocument pdf;
    if (pdf.load(path) != QPdfDocument::Error::None) return -1;
    return pdf.pageCount();
}

// Searches the bar's menus at every depth for an action with exactly this text, including the "…"
// where the title has one. Null if there is none.
QAction* menuAction(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->findChildren<QAction*>())
        if (action->text() == title) return action;
    return nullptr;
}

}  // namespace

// The open note taken out of the running window: printed, written as PDF and as Markdown into
// the test's Downloads folder, and its code blocks' bars as the window shows them.
class NoteExportWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }
    void init() {
        kit_ = std::make_unique<test::KitTestEnvironment>(true);
        QVERIFY(downloads_.isValid());
    }
    // The panel runner goes first because a test's runner refers to that test's locals. The window
    // follows, then the delegate its menu was built with, and the kit with the clock last.
    void cleanup() {
        print_operation::setPanelRunner({});
        note_.reset();
        delegate_.reset();
        kit_.reset();
        // The temporary folder is shared by all tests, so it is emptied after each one; otherwise
        // a leftover "Untitled Note.pdf" would change the number in the next test's file name.
        // QDir::exists() is true only for folders, so "Trip notes" is removed with its contents
        // and a PDF as a single file.
        for (const QString& name : QDir(downloads_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(downloads_.filePath(name)).exists() ? (void)QDir(downloads_.filePath(name)).removeRecursively()
                                                     : (void)QFile::remove(downloads_.filePath(name));
    }

    void pdfExportNamesAndCounts() {
        // A divider and an empty paragraph hold no words to take a title from, which leads to the
        // name "Untitled Note".
        openNote(NoteDocument{{NoteBlock{NoteBlockKind::divider(), {}}, plain(QString())}});
        ContentView& view = note_->window->contentView();
        QAction* exportPDF = menuAction(note_->window->menuBar(), QStringLiteral("Export Note as PDF"));
        QVERIFY(exportPDF && exportPDF->isEnabled());
        // Taken before the first export, so only events from here on are counted.
        const qsizetype events = AnalyticsClient::shared().pendingEvents().size();

        // Through the menu, as the user does: an untitled note twice.
        exportPDF->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(view.exportNotice(), test::workWait);
        QCOMPARE(view.exportNotice()->message, QStringLiteral("Saved “Untitled Note” to Downloads"));
        // Without this the next wait would end at once on the first export's notice.
        view.setExportNotice(std::nullopt);
        exportPDF->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(view.exportNotice(), test::workWait);
        const QString second = downloads_.filePath(QStringLiteral("Untitled Note 2.pdf"));
        // The first file is kept and the second export takes the next free name.
        QCOMPARE(view.exportNotice()->message, QStringLiteral("Saved “Untitled Note 2” to Downloads"));
        QCOMPARE(view.exportNotice()->urls, QList<QUrl>{QUrl::fromLocalFile(second)});
        QVERIFY(QFile::exists(downloads_.filePath(QStringLiteral("Untitled Note.pdf"))));
        // Opens the file as a PDF, so an empty or broken file would fail here.
        QCOMPARE(pdfPages(second), 1);
        QCOMPARE(test::eventNamesSince(events).count(QStringLiteral("quillory_notes_exported")), 2);
        // The toast names the file.
        QTRY_VERIFY(std::ranges::any_of(note_->window->findChildren<QLabel*>(), [](QLabel* label) {
            return label->isVisible() && label->text().contains(QStringLiteral("Untitled Note 2"));
        }));
        QVERIFY(!test::saveGrab(*note_->window, QStringLiteral("note-export-toast")).isEmpty());
    }

    void pdfExportFailures() {
        // A slash cannot be part of a file name; with nothing else in the title, the export falls
        // back to the untitled name.
        openNote(NoteDocument{{plain(QStringLiteral("///"))}});
        ContentView& view = note_->window->contentView();
        view.exportOpenNoteAsPDF().waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(view.exportNotice(), test::workWait);
        QVERIFY(QFile::exists(downloads_.filePath(QStringLiteral("Untitled Note.pdf"))));

        // A folder that cannot take the file.
        const qsizetype events = AnalyticsClient::shared().pendingEvents().size();
        view.setExportNotice(std::nullopt);
        // Neither "gone" nor the folder inside it exists, so the write itself fails.
        view.setDownloadsFolderSource([this] { return std::optional(downloads_.filePath(QStringLiteral("gone/deeper"))); });
        view.exportOpenNoteAsPDF();
        QTRY_COMPARE_WITH_TIMEOUT(view.exportError(), std::optional<QString>(QStringLiteral("Nothing was saved to Downloads.")), test::workWait);
        QVERIFY(!view.exportNotice());
        view.setExportError(std::nullopt);
        // An empty answer means that no Downloads folder is known, which has its own message,
        // different from a failed write.
        view.setDownloadsFolderSource([] { return std::optional<QString>(); });
        view.exportOpenNoteAsPDF();
        QTRY_COMPARE_WITH_TIMEOUT(view.exportError(), std::optional<QString>(QStringLiteral("Your Downloads folder could not be found.")), test::workWait);
        // A PDF export that failed is not counted, unlike the Markdown export, which is counted
        // when it is requested.
        QCOMPARE(test::eventNamesSince(events).count(QStringLiteral("quillory_notes_exported")), 0);
    }

    void nothingWithoutAnEditorOnScreen() {
        openNote(NoteDocument{{plain(QStringLiteral("Hidden"))}});
        ContentView& view = note_->window->contentView();
        QStringList printed;
        // Stands in for the print panel: it notes the job's name and reports false, so no dialog
        // opens. It holds a reference to a local list, which is why cleanup() removes it.
        print_operation::setPanelRunner([&](QPrinter& printer, QWidget*, std::function<void(bool)> done) {
            printed.append(printer.docName());
            done(false);
        });
        QAction* print = menuAction(note_->window->menuBar(), QStringLiteral("Print Note…"));
        QAction* exportPDF = menuAction(note_->window->menuBar(), QStringLiteral("Export Note as PDF"));
        note_->editor->view().hide();
        // The same action objects are asked before and after, so their state has to follow the
        // editor without the menu being built again.
        QVERIFY(!print->isEnabled() && !exportPDF->isEnabled());
        const qsizetype events = AnalyticsClient::shared().pendingEvents().size();
        view.exportOpenNoteAsPDF().waitForFinished();
        view.printOpenNote().waitForFinished();
        // Lets events that are already queued run, so a notice posted late would still be seen by
        // the next check.
        QTest::qWait(0);
        QVERIFY(!view.exportNotice() && !view.exportError() && printed.isEmpty());
        // The folder starts out empty for each test, so any file here would come from this export.
        QVERIFY(QDir(downloads_.path()).isEmpty());
        QCOMPARE(test::eventNamesSince(events).count(QStringLiteral("quillory_notes_exported")), 0);

        note_->editor->view().show();
        QVERIFY(print->isEnabled() && exportPDF->isEnabled());
        print->trigger();
        // The job takes its name from the note's title, and the single entry shows that the
        // earlier call with the hidden editor never reached the panel.
        QTRY_COMPARE_WITH_TIMEOUT(printed, QStringList{QStringLiteral("Hidden")}, test::workWait);
    }

    void linkCardPrintsFromTheCacheOnly() {
        note_ = std::make_unique<test::NoteWindow>();
        auto fetcher = std::make_shared<CountingFetcher>();
        // Set before open(), because the card on screen asks for its preview as soon as it is
        // shown.
        note_->linkFetcher = fetcher;
        const Url link = *Url::parse(QStringLiteral("https://example.com/not-cached"));
        QVERIFY(note_->open(NoteDocument{{plain(QStringLiteral("Links")), NoteBlock{NoteBlockKind::linkCard(link), {}}}},
                            kit_->clock, [&](MainWindow& window) { prepare(window); }));
        QTRY_COMPARE(fetcher->calls, 1);  // the card on screen fetches for itself
        ContentView& view = note_->window->contentView();
        auto made = view.makeOpenNotePrintView();
        // Polled instead of blocked on, so that the event loop keeps running while the print view
        // is made.
        QTRY_VERIFY_WITH_TIMEOUT(made.isFinished(), test::workWait);
        QVERIFY(made.result());
        // Still the one call made by the card on screen: building the print view asked for
        // nothing.
        QCOMPARE(fetcher->calls, 1);
        QCOMPARE(made.result()->title, QStringLiteral("Links"));
        const QTextBlock card = made.result()->print.view->document()->findBlockByNumber(1);
        // The card keeps its full height of 92 in print although it has no preview to show.
        QCOMPARE(qRound(card.layout()->lineAt(0).height()), 92);
    }

    void markdownExport() {
        // Two blocks of one picture; text typed a moment before the export.
        note_ = std::make_unique<test::NoteWindow>();
        const QString picturePath = note_->folder.filePath(QStringLiteral("Pier.png"));
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(picturePath));
        std::optional<FileAsset> asset;
        // The picture is imported while the window is being set up, because the asset has to be in
        // that window's own storage. Waiting for the result means the asset is known once open()
        // returns.
        QVERIFY(note_->open(NoteDocument{{plain(QStringLiteral("Trip"))}}, kit_->clock, [&](MainWindow& window) {
            prepare(window);
            const StorageResult<FileAsset> imported = window.contentView().assetStorage().importFile(picturePath).result();
            if (imported) asset = *imported;
        }));
        QVERIFY(asset);
        ContentView& view = note_->window->contentView();
        // Tells the view about the asset, so that the id in the picture blocks can be resolved.
        view.setFileAssets({{asset->id, *asset}});
        NoteEditorController& controller = note_->editor->controller();
        NoteTextView* text = controller.textView();
        text->setSelectedRange({4, 0});
        const NoteMedia pier = *NoteMedia::of(NoteBlockKind::image(asset->id));
        // The same picture twice: the note gets two blocks that refer to one asset.
        text->insertMedia({pier, pier}, controller.sharedContext());
        text->setFocus();
        // Puts the caret back after "Trip", 4 characters in, so the typing extends the title line
        // and not the text near the pictures.
        text->setSelectedRange({4, 0});
        QTest::keyClicks(text, QStringLiteral(" notes"));
        // Too short for the edit to be emitted, so the export has to fetch it; the file name "Trip
        // notes" shows that it did.
        kit_->clock.advance(0.1);

        const qsizetype events = AnalyticsClient::shared().pendingEvents().size();
        view.exportOpenNoteAsMarkdown();
        QTRY_VERIFY_WITH_TIMEOUT(view.exportNotice(), test::workWait);
        QCOMPARE(view.exportNotice()->message, QStringLiteral("Saved “Trip notes” to Downloads"));
        // A note with pictures becomes a folder of its own, with the text and an "assets" folder
        // in it.
        const QString markdown = downloads_.filePath(QStringLiteral("Trip notes/Trip notes.md"));
        QFile file(markdown);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).startsWith(QStringLiteral("Trip notes")));
        // Both blocks share one asset, so the picture is written once.
        QCOMPARE(QDir(downloads_.filePath(QStringLiteral("Trip notes/assets"))).entryList(QDir::Files).size(), 1);
        QCOMPARE(test::eventNamesSince(events).count(QStringLiteral("quillory_notes_exported")), 1);

        // A failed write says why; the request was counted all the same.
        view.setExportNotice(std::nullopt);
        const QString blocked = downloads_.filePath(QStringLiteral("blocked"));
        // Opening for writing creates the empty file, and the temporary QFile closes it at the end
        // of the statement.
        QVERIFY(QFile(blocked).open(QIODevice::WriteOnly));  // a file where the folder should be
        view.setDownloadsFolderSource([blocked] { return std::optional(blocked); });
        const qsizetype later = AnalyticsClient::shared().pendingEvents().size();
        view.exportOpenNoteAsMarkdown();
        QTRY_VERIFY_WITH_TIMEOUT(view.exportError(), test::workWait);
        QVERIFY(view.exportError()->startsWith(QStringLiteral("Nothing was saved to Downloads. ")));
        // The fixed sentence with its trailing space is 32 characters long, so anything longer
        // means that a reason follows.
        QVERIFY(view.exportError()->size() > 32);
        QCOMPARE(test::eventNamesSince(later).count(QStringLiteral("quillory_notes_exported")), 1);
    }

    void codeBlockBarInTheWindow() {
        openNote(NoteDocument{{plain(QStringLiteral("Snippets")),
                               NoteBlock{NoteBlockKind::codeBlock(QStringLiteral("swift")),
                                         {NoteRun{QStringLiteral("let greeting = \"hello\"\nprint(greeting)"), {}, {}}}}}});
        NoteTextView* text = note_->editor->controller().textView();
        NoteCodeBlockHeaders* headers = text->existingCodeBlockHeaders();
        QVERIFY(headers);
        // Bars are made as the layout settles, so the first one is waited for.
        QTRY_COMPARE(headers->views().size(), 1);
        NoteCodeBlockHeader* bar = headers->views()[0];
        // Once the editor has settled at its width, over the box.
        QTRY_VERIFY(text->viewport()->rect().contains(bar->geometry()));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->languageButton()->accessibleName(), QStringLiteral("Language: Swift"));
        // At the box's top right.
        const QRectF box = headers->blocks()[0].frame.translated(0, -text->verticalScrollBar()->value());
        // The bar must sit inside the corner, less than 16 from the edge. For a box whose right
        // edge is at 700, the bar's right edge lies between 684 and 700.
        QVERIFY(bar->geometry().right() < box.right() && bar->geometry().right() > box.right() - 16);
        QVERIFY(bar->geometry().top() > box.top() && bar->geometry().top() < box.top() + 16);
        QVERIFY(!test::saveGrab(*note_->window, QStringLiteral("code-block-bar")).isEmpty());

        // With the pointer over the block, the copy button.
        QMouseEvent move(QEvent::MouseMove, box.center(), text->viewport()->mapToGlobal(box.center()), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // Sent straight to the viewport, so the check does not depend on where the real pointer
        // is.
        QCoreApplication::sendEvent(text->viewport(), &move);
        QTRY_VERIFY(bar->copyButton()->isVisible());
        QCOMPARE(bar->copyButton()->accessibleName(), QStringLiteral("Copy code as Markdown"));
        QVERIFY(!test::saveGrab(*note_->window, QStringLiteral("code-block-bar-hover")).isEmpty());
    }

private:
    // Runs on each new window as it is opened. The folder is redirected first, so that no export
    // can write to the user's own Downloads.
    void prepare(MainWindow& window) {
        window.contentView().setDownloadsFolderSource([this] { return std::optional(downloads_.path()); });
        AppDelegateEnvironment environment;
        environment.underTests = true;
        delegate_ = std::make_unique<AppDelegate>(std::move(environment));
        buildMenuBar(*window.menuBar(), *delegate_, {});
        ContentView* view = &window.contentView();
        // The commands keep a bare pointer to this window's view, so every window gets a new
        // delegate and cleanup() drops both together.
        delegate_->commands.printNote = [view] { view->printOpenNote(); };
        delegate_->commands.exportNoteAsPDF = [view] { view->exportOpenNoteAsPDF(); };
    }
    // For tests that need only a document. Those that must set a fetcher or import a file
    // beforehand build the NoteWindow themselves and call prepare() from their own callback.
    void openNote(const NoteDocument& document) {
        note_ = std::make_unique<test::NoteWindow>();
        QVERIFY(note_->open(document, kit_->clock, [this](MainWindow& window) { prepare(window); }));
    }

    std::unique_ptr<test::KitTestEnvironment> kit_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<test::NoteWindow> note_;
    // Created once with the test object and removed with it; cleanup() empties it between tests.
    QTemporaryDir downloads_;
};

QTEST_MAIN(NoteExportWindowTest)
#include "tst_note_export_window.moc"
