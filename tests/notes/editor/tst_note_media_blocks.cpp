/*
 * Loads small notes holding images, dividers, link cards and tables into a real editor, then
 * checks the widgets laid over the text and the document that results. Blocks are moved with
 * synthetic mouse events, and a replaceable runner stands in for the drag session, so enter, move
 * and drop events are sent from inside that callback and a whole move is over when the sending
 * call returns. Fades, slides and the settle after a move are stepped by hand on the test
 * environment's clock. The runner, link opener, haptics and running settle are shared by the whole
 * process, so every test has to leave them cleared.
 */
#include "NoteEditorTestSupport.h"
#include "model/WebUrl.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaBlocks.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteMoveSettle.h"
#include "notes/editor/NoteTableSupport.h"
#include "notes/tables/InstalledNoteTables.h"
#include "platform/HapticFeedback.h"
#include "platform/Workspace.h"
#include "storage/FileAssetStorage.h"
#include "storage/LinkPreviewStorage.h"
#include "support/KitTestEnvironment.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/AssetImage.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QFuture>
#include <QWheelEvent>

using namespace quillory;
using test::plain;

namespace {

// Takes the width before the alternative text, while NoteBlockKind::image() takes them the other
// way round. Without a width the block stores none.
NoteBlock imageBlock(const QUuid& id, std::optional<double> width = std::nullopt, const QString& alt = {}) {
    return NoteBlock{NoteBlockKind::image(id, alt, width), {}};
}
// The parse result is dereferenced unchecked, so the address must be one that Url::parse()
// accepts.
NoteBlock linkCardBlock(const QString& address) { return NoteBlock{NoteBlockKind::linkCard(*Url::parse(address)), {}}; }
NoteBlock dividerBlock() { return NoteBlock{NoteBlockKind::divider(), {}}; }
NoteBlock tableBlock(const NoteTable& table) { return NoteBlock{NoteBlockKind::table(table), {}}; }

// Returns the normalized form, and the same value serves both as the loaded table and as the
// expected one, so a comparison after a move sees no difference that normalizing alone would make.
NoteTable smallTable() {
    NoteTable table;
    table.header = {QStringLiteral("Name"), QStringLiteral("Count")};
    table.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::none};
    table.rows = {{QStringLiteral("Apples"), QStringLiteral("3")}, {QStringLiteral("Pears"), QStringLiteral("5")}};
    return table.normalized();
}

// The "quillory.imageWidth" of the first attachment character.
QVariant imageWidthAt(const NoteTextView& view) {
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (NoteAttachmentObject::attachment(it.fragment().charFormat()))
                return it.fragment().charFormat().property(NoteTextKey::imageWidth);
    return {};
}

// Makes the record alone and writes no picture file, so layout gets its pixel size while loading
// the picture from an empty store fails. The default name matters: the accessible name "Harbour"
// expected for an image without alternative text comes from it.
FileAsset imageAsset(const QUuid& id, int width, int height, const QString& name = QStringLiteral("Harbour.png")) {
    FileAsset asset;
    asset.id = id;
    asset.originalName = name;
    asset.contentType = QStringLiteral("public.png");
    asset.pixelWidth = width;
    asset.pixelHeight = height;
    return asset;
}

// A fetcher that counts its calls and answers at once.
class FakeFetcher final : public LinkPreviewFetcher {
public:
    // The future is already finished when it is returned, so a test needs no network and no timing
    // of its own. The count goes up for failing answers too.
    QFuture<LinkFetchResult> fetch(const Url&) override {
        ++calls;
        return QtFuture::makeReadyFuture(result);
    }
    int calls = 0;
    // Holds either a preview or an error. A test that wants a failed fetch assigns std::unexpected
    // before the card is created.
    LinkFetchResult result = LinkPreview{QStringLiteral("Fetched title"), std::nullopt, std::nullopt};
};

// A note editor in a window, with its own media context.
struct MediaEditor {
    // Members are destroyed in reverse order: the controller first, then the window, then this
    // reference to the context. Keep the context first so that it outlives the other two.
    std::shared_ptr<NoteMediaContext> context;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<NoteEditorController> controller;

    // With inWindow the text view becomes a child of a plain window; without it the view is shown
    // as a top-level widget that has no parent. The second form exists for the move that has
    // nowhere to put an overlay.
    explicit MediaEditor(const NoteDocument& loaded, QHash<QUuid, FileAsset> assets = {},
                         std::shared_ptr<LinkPreviewStorage> links = nullptr, bool inWindow = true,
                         QSize size = {760, 700}, std::shared_ptr<FileAssetStorage> files = nullptr) {
        context = std::make_shared<NoteMediaContext>(std::move(files), std::move(links));
        // The records go in before the controller is built, so they are there from the moment the
        // document is loaded.
        context->assets = std::move(assets);
        controller = std::make_unique<NoteEditorController>(loaded, context, NoteEditorStyle::note());
        NoteTextView& text = view();
        if (inWindow) {
            window = std::make_unique<QWidget>();
            window->resize(size);
            text.setParent(window.get());
            text.setGeometry(QRect(QPoint(0, 0), size));
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        } else {
            text.resize(size);
            text.show();
            QVERIFY(QTest::qWaitForWindowExposed(&text));
        }
        place();
    }
    ~MediaEditor() {
        // The running settle is reached through a static and not through this editor, so one still
        // in flight would carry over into the next test. It is finished while the view it animates
        // still exists.
        if (NoteMoveSettle* settle = NoteMoveSettle::current()) settle->finish();
        // A QWidget deletes its children. Taking the text view out first keeps the window from
        // deleting a view that is reached through the controller.
        if (window) controller->textView()->setParent(nullptr);
    }
    NoteTextView& view() const { return *controller->textView(); }
    NoteMediaHosting& hosting() const { return *view().mediaHosting(); }
    void place() const {
        // The size itself is not used; asking for it brings the text layout up to date. Pending
        // events run next, and the hosted views are placed last, from the finished layout. Call
        // place() after an edit or a scroll before reading any hosted geometry.
        view().document()->documentLayout()->documentSize();
        QCoreApplication::processEvents();
        hosting().place();
    }
    // Lists attachments in document order, so an index means a position in the text and not a
    // fixed block. After a move the same index can name another attachment; tests that follow one
    // block keep its pointer instead.
    QList<NoteAttachment*> attachments() const {
        QList<NoteAttachment*> found;
        for (QTextBlock block = view().document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (NoteAttachment* a = NoteAttachmentObject::attachment(it.fragment().charFormat())) found.append(a);
        return found;
    }
    // An index past the end gives viewFor() a null attachment, because QList::value() returns a
    // default value there.
    NoteMediaHostingView* hostingOf(int index) const { return hosting().viewFor(attachments().value(index)); }
    NoteDocument read() const {
        // Edits reach lastEmitted() through a document change that may still be pending. Without
        // the flush the returned document could lack the latest edit.
        controller->flushDocumentChange();
        return controller->lastEmitted();
    }
    // A point of the viewport at the vertical middle of paragraph `index`, offset by `dy`.
    QPoint paragraphPoint(int index, double dy = 0) const {
        // The index counts paragraphs from 0 and includes the media blocks, since each of those
        // has a paragraph of its own. In One, divider, Two the divider is paragraph 1.
        const QTextBlock block = view().document()->findBlockByNumber(index);
        const QRectF frame = view().document()->documentLayout()->blockBoundingRect(block);
        // The layout answers in document coordinates, so the scroll value is taken off to reach
        // the viewport. A negative dy lands in the upper half of the paragraph, which means the
        // gap before it, and a positive dy means the gap after it.
        return QPointF(frame.left() + 20, frame.center().y() + dy - view().verticalScrollBar()->value()).toPoint();
    }
};

void sendMouseAt(QWidget* widget, QEvent::Type type, const QPointF& global, Qt::MouseButton button,
                 Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
    // The local position is worked out anew from the screen position for each event. That keeps a
    // drag true to the pointer when the widget moves or grows between two events, as it does while
    // an image is being resized.
    const QPointF local = widget->mapFromGlobal(global);
    const QPointF scene = widget->window()->mapFromGlobal(global);
    QMouseEvent event(type, local, scene, global, button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& local, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
    // Starts from a position inside the widget, so the screen position follows the widget if it
    // has moved since the last event. Use sendMouseAt() where the pointer's path on screen
    // matters.
    const QPointF global = widget->mapToGlobal(local);
    const QPointF scene = widget->window()->mapFromGlobal(global);
    QMouseEvent event(type, local, scene, global, button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Delivers one drag of `data` over the text view: an enter at the first point, moves through
// the rest, and a drop at the last. Returns whether the drop was accepted.
bool dragOver(NoteTextView& view, const QMimeData& data, const QList<QPoint>& points, bool drop = true) {
    QWidget* target = view.viewport();
    // The list must not be empty. Drag events go to the viewport, which is the widget that
    // receives them in a scroll area.
    QDragEnterEvent enter(points.first(), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    // The loop begins with the first point again, so a list with one point still gives a move
    // before the drop. The last point serves both as the last move and as the place of the drop.
    for (const QPoint& point : points) {
        QDragMoveEvent move(point, Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
    }
    // Without a drop no leave event is sent either: the drag is left hovering, with its drop line
    // showing, for the caller to inspect or end.
    if (!drop) return false;
    QDropEvent dropped(points.last(), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

// Starts a block move by pressing on `hosting` at `at` and dragging by `travel`; the installed
// runner gets the session.
void pressAndDrag(NoteMediaHostingView* hosting, QPointF at, QPointF travel) {
    QWidget* block = hosting->block();
    // The points are local to the block, not to the hosting view's parent. The press only arms the
    // move; the runner is called from within the mouse move below, so any drop and the document
    // edit have happened when that call returns.
    sendMouse(block, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(block, QEvent::MouseMove, at + travel, Qt::NoButton, Qt::LeftButton);
    // The block gets its release after the session, so its widget must have survived the runner. A
    // test whose runner removes the block has to send its events itself and leave this one out.
    sendMouse(block, QEvent::MouseButtonRelease, at + travel, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

class NoteMediaBlocksTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before init() and before any note with a table is loaded.
    void initTestCase() { InstalledNoteTables::install(); }

    void init() {
        // A fresh environment, and with it a fresh clock, is made for each data row as well as
        // each test, so animation time left over from one cannot reach the next. The haptic
        // recorder is a plain member that lives on, hence the explicit clear.
        kit_ = std::make_unique<test::KitTestEnvironment>();
        HapticPerformer::setCurrent(&haptics_);
        haptics_.performed.clear();
    }
    void cleanup() {
        // Runners and openers are lambdas that capture locals of the test by reference. Those
        // locals are gone by now, so the callbacks are replaced before anything can call them. Qt
        // Test runs cleanup() after a failed check too.
        NoteMediaDragSource::setRunner({});
        workspace::setOpener({});
        HapticPerformer::setCurrent(nullptr);
        kit_.reset();
    }

    // MARK: Hosting

    void hostsEveryBlockOverItsCharacter() {
        const QUuid id = QUuid::createUuid();
        // The window is just 320 high so that there is something to scroll: the last step needs a
        // scroll bar that can reach 40.
        MediaEditor editor(test::document({plain("Above"), imageBlock(id, 300), dividerBlock(),
                                           linkCardBlock("https://example.com/a"), plain("Below")}),
                           {{id, imageAsset(id, 600, 300)}}, nullptr, true, QSize(760, 320));
        const QList<NoteAttachment*> attachments = editor.attachments();
        QCOMPARE(attachments.size(), 3);
        for (NoteAttachment* attachment : attachments) {
            NoteMediaHostingView* hosting = editor.hosting().viewFor(attachment);
            QVERIFY(hosting);
            // The link is kept in both directions. The hosting finds the view for an attachment,
            // and the attachment points back at the same view.
            QCOMPARE(attachment->hostingView.data(), hosting);
            QCOMPARE(hosting->parentWidget(), editor.view().viewport());
            QVERIFY(hosting->isVisible());
            QCOMPARE(hosting->geometry(), editor.hosting().characterRect(attachment)->toRect());
        }
        // The asset measures 600 by 300 pixels and the block asks for a width of 300, so the
        // height is 300 * 300 / 600 = 150.
        QCOMPARE(editor.hostingOf(0)->size(), QSize(300, 150));
        QVERIFY(qobject_cast<NoteImageBlock*>(editor.hostingOf(0)->block()));
        QVERIFY(qobject_cast<NoteDividerBlock*>(editor.hostingOf(1)->block()));
        QVERIFY(qobject_cast<NoteLinkCardBlock*>(editor.hostingOf(2)->block()));
        // Scrolling carries the views with the text; a pass with nothing changed sets no frame.
        const int set = editor.hosting().framesSet();
        editor.hosting().place();
        QCOMPARE(editor.hosting().framesSet(), set);
        editor.view().verticalScrollBar()->setValue(40);
        editor.place();
        // characterRect() answers in document coordinates, while a view's geometry is relative to
        // the viewport. They agree in the loop above because the scroll value is 0 there; after
        // scrolling by 40 the view sits 40 higher.
        QCOMPARE(editor.hostingOf(0)->geometry(), editor.hosting().characterRect(attachments[0])->translated(0, -40).toRect());
    }

    // MARK: Image

    void imageHandleResizes_data() {
        // The block starts 300 wide. "asked" is the width the handle passes on and "written" the
        // one that ends up in the text: a travel of -250 asks for 300 - 250 = 50, and 80 is
        // written because that is the least width.
        QTest::addColumn<double>("travel");
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("written");
        QTest::newRow("wider") << 100.0 << 400.0 << 400.0;
        QTest::newRow("narrower than the least") << -250.0 << 50.0 << 80.0;
    }
    void imageHandleResizes() {
        QFETCH(double, travel);
        QFETCH(double, asked);
        QFETCH(double, written);
        const QUuid id = QUuid::createUuid();
        MediaEditor editor(test::document({plain("Text"), imageBlock(id, 300), plain("More")}),
                           {{id, imageAsset(id, 800, 400)}});
        bool moved = false;
        // Pressing near the handle could also be taken for the start of a block move. The runner
        // does nothing but record whether that happened.
        NoteMediaDragSource::setRunner([&](QDrag&) {
            moved = true;
            return Qt::IgnoreAction;
        });
        QList<std::pair<double, bool>> asks;
        // The context's own function is copied first and then called from the wrapper, so the test
        // sees each request and the resize still takes effect.
        const auto resize = editor.context->resizeImage;
        editor.context->resizeImage = [&](NoteAttachment* a, double width, bool final) {
            asks.append({width, final});
            resize(a, width, final);
        };
        NoteMediaHostingView* hosting = editor.hostingOf(0);
        QCOMPARE(hosting->width(), 300);
        auto* image = qobject_cast<NoteImageBlock*>(hosting->block());
        // The pointer's travel on screen, wherever the growing block puts its handle meanwhile.
        const QPointF handle = image->mapToGlobal(QPointF(image->width() - 10, image->height() / 2.0));
        // The handle is grabbed 10 in from the right edge at mid height, and the positions that
        // follow are on screen, all measured from this one point.
        sendMouseAt(image, QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
        sendMouseAt(image, QEvent::MouseMove, handle + QPointF(travel / 2, 0), Qt::NoButton, Qt::LeftButton);
        // Placing between the two moves gives the block its intermediate width, so the second move
        // reaches a widget that has changed since the press. The travel must still count from the
        // press: 300 + 100 = 400, with the first half not added twice.
        editor.place();
        sendMouseAt(image, QEvent::MouseMove, handle + QPointF(travel, 0), Qt::NoButton, Qt::LeftButton);
        QVERIFY(image->showsHandle());
        QCOMPARE(asks.last(), std::pair(asked, false));
        // The least width is applied by resizeImage and not by the handle. The recorded request is
        // still 50 in the second row, while the live width is already held at 80.
        QCOMPARE(editor.attachments()[0]->liveWidth, std::optional(std::max(asked, 80.0)));
        sendMouseAt(image, QEvent::MouseButtonRelease, handle + QPointF(travel, 0), Qt::LeftButton, Qt::NoButton);
        // The release repeats the last width with the final flag set. That turns the live width
        // into the stored one: liveWidth is cleared and the imageWidth property is written.
        QCOMPARE(asks.last(), std::pair(asked, true));
        QVERIFY(!moved);  // the press in the handle's strip never starts a move
        QVERIFY(!editor.attachments()[0]->liveWidth);
        QCOMPARE(imageWidthAt(editor.view()).toDouble(), written);
        editor.place();
        QCOMPARE(editor.hostingOf(0)->width(), int(written));
    }

    void imageMenuNameAndOpening_data() {
        // An empty string in "menu" stands for a separator. The name comes from the alternative
        // text if there is one, then from the file name without its extension, and is a fixed
        // phrase when the record is missing.
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QString>("name");
        QTest::newRow("record, alt text") << true << "A boat" << QStringList{"Open", "", "Remove from Note"} << "A boat";
        QTest::newRow("record, no alt") << true << "" << QStringList{"Open", "", "Remove from Note"} << "Harbour";
        QTest::newRow("missing record") << false << "" << QStringList{"Remove from Note"} << "Image unavailable";
    }
    void imageMenuNameAndOpening() {
        QFETCH(bool, hasRecord);
        QFETCH(QString, alt);
        QFETCH(QStringList, menu);
        QFETCH(QString, name);
        const QUuid id = QUuid::createUuid();
        QHash<QUuid, FileAsset> assets;
        if (hasRecord) assets.insert(id, imageAsset(id, 600, 300));
        MediaEditor editor(test::document({plain("Text"), imageBlock(id, std::nullopt, alt)}), assets);
        QList<QUuid> opened;
        editor.context->openImage = [&](const FileAsset& asset) { opened.append(asset.id); };
        QList<NoteAttachment*> removed;
        // Replacing the function means the block is recorded but stays in the text, so the
        // attachment and the image widget can still be used further down.
        editor.context->removeAttachment = [&](NoteAttachment* a) { removed.append(a); };
        auto* image = qobject_cast<NoteImageBlock*>(editor.hostingOf(0)->block());
        QCOMPARE(image->accessibleName(), name);
        // Without a record there are no pixel sizes to work from, and the block stores no width,
        // so it takes a fixed placeholder size.
        if (!hasRecord) QCOMPARE(editor.hostingOf(0)->size(), QSize(320, 160));
        QObject owner;
        const QList<QAction*> actions = image->menuActions(&owner);
        QStringList titles;
        for (QAction* action : actions) titles.append(action->isSeparator() ? QString() : action->text());
        QCOMPARE(titles, menu);
        // "Remove from Note" is the last entry in every row, with or without a record, so the same
        // call fits them all.
        actions.last()->trigger();
        QCOMPARE(removed, QList<NoteAttachment*>{editor.attachments()[0]});
        // Opening needs the record, because openImage is given the asset. For a missing one the
        // double click must do nothing.
        QTest::mouseDClick(image, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(opened, hasRecord ? QList<QUuid>{id} : QList<QUuid>{});
    }

    void imageThatFailsToLoadOffersRetry() {
        QTemporaryDir root;
        const QUuid id = QUuid::createUuid();
        // The storage points at an empty folder. The record is known but its picture is not there,
        // so the load fails and the block has to offer a retry.
        auto files = std::make_shared<FileAssetStorage>(root.path());
        MediaEditor editor(test::document({plain("Text"), imageBlock(id, 300)}), {{id, imageAsset(id, 600, 400)}}, nullptr,
                           true, {760, 700}, files);
        auto* image = qobject_cast<NoteImageBlock*>(editor.hostingOf(0)->block());
        QVERIFY(image && image->image());
        AssetImage& picture = *image->image();
        QTRY_VERIFY_WITH_TIMEOUT(picture.loader().failure(), test::workWait);
        // One request so far: a failed load is not tried again by itself. The second request has
        // to come from the click below.
        QCOMPARE(picture.loader().storeRequests(), 1);
        const QRectF retry = picture.retryRect();
        QVERIFY(!retry.isEmpty() && image->rect().contains(retry.toRect()));
        test::saveGrab(*image, QStringLiteral("note_media_image_failure"));
        // The click is sent to the block while the retry rectangle belongs to the picture inside
        // it, so its centre is mapped from one to the other.
        QTest::mouseClick(image, Qt::LeftButton, {}, picture.mapTo(image, retry.center().toPoint()));
        QCOMPARE(picture.loader().storeRequests(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(picture.loader().failure(), test::workWait);
    }

    // MARK: Link card

    void linkCardPreview_data() {
        // "fetches" is the exact number of calls expected and "savedAfter" tells whether a preview
        // file exists at the end. The title falls back to the address whenever there is no
        // preview, which covers both the failed fetch and the file link.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("fetchFails");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("savedAfter");
        QTest::newRow("cached") << "https://example.com/a" << true << false << 0 << "Cached title" << true;
        QTest::newRow("miss fetches and saves") << "https://example.com/a" << false << false << 1 << "Fetched title" << true;
        QTest::newRow("failed fetch saves nothing")
            << "https://example.com/a" << false << true << 1 << "https://example.com/a" << false;
        QTest::newRow("file link never fetched") << "file:///etc/hosts" << false << false << 0 << "file:///etc/hosts" << false;
    }
    void linkCardPreview() {
        QFETCH(QString, address);
        QFETCH(bool, cached);
        QFETCH(bool, fetchFails);
        QFETCH(int, fetches);
        QFETCH(QString, title);
        QFETCH(bool, savedAfter);
        QTemporaryDir root;
        auto fetcher = std::make_shared<FakeFetcher>();
        if (fetchFails) fetcher->result = std::unexpected(LinkFetchError{LinkFetchError::Kind::failed, "offline"});
        auto links = std::make_shared<LinkPreviewStorage>(root.path(), fetcher);
        const Url url = *Url::parse(address);
        // The save is finished before the editor exists, so the card finds the preview when it
        // first looks and must not call the fetcher.
        if (cached) links->save(LinkPreview{QStringLiteral("Cached title"), std::nullopt, std::nullopt}, url).waitForFinished();
        MediaEditor editor(test::document({plain("Text"), linkCardBlock(address)}), {}, links);
        auto* card = qobject_cast<NoteLinkCardBlock*>(editor.hostingOf(0)->block());
        QVERIFY(card);
        // A failed fetch never yields a preview, so its row passes this wait at once. The file
        // link skips it, having neither a cached preview nor a fetch to wait for.
        if (cached || fetches) QTRY_VERIFY_WITH_TIMEOUT(card->preview() || fetchFails, test::workWait);
        QTest::qWait(0);
        // Rows that did not wait above may still have work pending. A turn of the event loop, a
        // finished storage request and the events after it come before the counts and the file are
        // read.
        links->fileURL(url).waitForFinished();
        QCoreApplication::processEvents();
        QCOMPARE(fetcher->calls, fetches);
        QCOMPARE(card->titleText(), title);
        // The folder name and fileName() together form the path on disk. Checking the file itself
        // shows that the preview was stored and not merely displayed.
        const QString file = QDir(root.path()).filePath(QStringLiteral("LinkPreviews/") + LinkPreviewStorage::fileName(url));
        QCOMPARE(QFile::exists(file), savedAfter);
        QCOMPARE(card->toolTip(), address);
    }

    void linkCardClickCopyAndNames() {
        // No preview storage is given, so the card's title is its address, and no fetch can
        // replace it during the test.
        MediaEditor editor(test::document({plain("Text"), linkCardBlock("https://example.com/page"),
                                           linkCardBlock("file:///etc/hosts")}));
        QList<QUrl> opened;
        // Records the address in place of launching a browser, and returns true as a successful
        // opener would.
        workspace::setOpener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        auto* web = qobject_cast<NoteLinkCardBlock*>(editor.hostingOf(0)->block());
        auto* file = qobject_cast<NoteLinkCardBlock*>(editor.hostingOf(1)->block());
        QCOMPARE(web->accessibleName(), QStringLiteral("example.com"));
        QCOMPARE(web->accessibleDescription(), QStringLiteral("Opens example.com in your browser"));
        QCOMPARE(web->titleText(), QStringLiteral("https://example.com/page"));
        QTest::mouseClick(web, Qt::LeftButton, {}, QPoint(200, 40));
        QTest::mouseClick(file, Qt::LeftButton, {}, QPoint(200, 40));
        // Both cards were clicked, yet one address arrives: a file link does not open on a click.
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/page"))});
        QObject owner;
        QStringList titles;
        for (QAction* action : web->menuActions(&owner)) titles.append(action->isSeparator() ? QString() : action->text());
        QCOMPARE(titles, (QStringList{"Open in Browser", "Copy Link", "", "Remove from Note"}));
        web->copyLink();
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        // The whole list of formats is compared, so a copied link must be plain text alone, with
        // no URL or rich text version beside it.
        QCOMPARE(copied->formats(), QStringList{QStringLiteral("text/plain")});
        QCOMPARE(copied->text(), QStringLiteral("https://example.com/page"));
    }

    void dividerIsOneCentredLine() {
        // The block is tested without an editor or a context. The pixel positions below equal
        // widget positions when the device pixel ratio is 1.
        NoteDividerBlock divider;
        divider.resize(700, 28);
        QCOMPARE(divider.accessibleName(), QStringLiteral("Divider"));
        const QImage picture = divider.grab().toImage();
        QList<int> rows;
        // The top pixel of the middle column supplies the background colour, which works because
        // the line is nowhere near row 0.
        const QRgb background = picture.pixel(350, 0);
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixel(350, y) != background) rows.append(y);
        QCOMPARE(rows, QList<int>{13});  // rows 0 ... 27: the middle one
        // Checking columns 0 and 699 of a block 700 wide shows that the line runs from edge to
        // edge without a margin.
        QVERIFY(picture.pixel(0, 13) != background && picture.pixel(699, 13) != background);
    }

    // MARK: Starting a move

    void moveStartsPastFourPoints_data() {
        // The limit itself does not count as a drag: the travel has to be greater than 4. The two
        // rows sit on either side of it so that a change from "greater" to "at least" would show.
        QTest::addColumn<double>("travel");
        QTest::addColumn<bool>("starts");
        QTest::newRow("exactly four") << 4.0 << false;
        QTest::newRow("five") << 5.0 << true;
    }
    void moveStartsPastFourPoints() {
        QFETCH(double, travel);
        QFETCH(bool, starts);
        MediaEditor editor(test::document({plain("Text"), dividerBlock(), plain("More")}));
        NoteMediaHostingView* hosting = editor.hostingOf(0);
        QList<QStringList> sessions;
        NoteMediaDragSource::setRunner([&](QDrag& drag) {
            sessions.append(drag.mimeData()->formats());
            // During the session the block is the moving one and fades.
            [&] {
                // These checks sit in a lambda of their own because QCOMPARE and QVERIFY contain a
                // bare return, which a runner that returns a drop action cannot hold. A failure
                // leaves the inner lambda and is still recorded.
                QCOMPARE(editor.context->movingAttachment.data(), editor.attachments()[0]);
                // The fade runs on the test clock and so can be stepped during the session. After
                // 0.06 s it is under way; after 0.16 s it has arrived at 0.3.
                kit_->clock.advance(0.06);
                QVERIFY(hosting->alpha() < 1 && hosting->alpha() > 0.3);
                kit_->clock.advance(0.1);
                QCOMPARE(hosting->alpha(), 0.3);
                QCOMPARE(drag.mimeData()->data(QString::fromLatin1(noteMediaMoveType)), QByteArray("move"));
            }();
            return Qt::IgnoreAction;
        });
        pressAndDrag(hosting, QPointF(100, 14), QPointF(0, travel));
        QCOMPARE(sessions.size(), starts ? 1 : 0);
        if (starts) QCOMPARE(sessions[0], QStringList{QString::fromLatin1(noteMediaMoveType)});
        // However the session ended, nothing is moving and the block is whole again.
        QVERIFY(!editor.context->movingAttachment);
        // The clock is not advanced between the end of the session and this check, so the block
        // returns to full opacity at once, without fading back.
        QCOMPARE(hosting->alpha(), 1.0);
    }

    void tableMovesFromItsCornerAndForwardsClicks() {
        MediaEditor editor(test::document({plain("Text"), NoteBlock{NoteBlockKind::divider(), {}}, plain("More")}));
        NoteAttachment* attachment = editor.attachments()[0];
        // A table block's rules: the corner grip alone moves it.
        attachment->setMedia(NoteMedia{NoteMedia::Table{smallTable()}});
        NoteMediaHostingView hosting(attachment, nullptr);
        hosting.resize(300, 120);
        int menus = 0, selects = 0, sessions = 0;
        attachment->showTableMenu = [&] { ++menus; };
        attachment->selectCellText = [&] { ++selects; };
        NoteMediaDragSource::setRunner([&](QDrag&) {
            ++sessions;
            return Qt::IgnoreAction;
        });
        // The grip is in the bottom right corner. A point 10 in from both edges is inside it; one
        // 30 from the right edge is already outside, though at the same height.
        QVERIFY(!hosting.allowsMove(QPointF(150, 60)));
        QVERIFY(!hosting.allowsMove(QPointF(270, 110)));
        QVERIFY(hosting.allowsMove(QPointF(290, 110)));
        // The travel of 30 is far beyond the limit for starting a move, so the place of the press
        // alone decides between no session here and one session below.
        pressAndDrag(&hosting, QPointF(150, 60), QPointF(30, 0));
        QCOMPARE(sessions, 0);
        pressAndDrag(&hosting, QPointF(290, 110), QPointF(-30, 0));
        QCOMPARE(sessions, 1);
        // A left press with Control and a right press both ask for the table's menu, which makes
        // two. The plain presses of the drags above must not have added to the count.
        sendMouse(hosting.block(), QEvent::MouseButtonPress, QPointF(50, 50), Qt::LeftButton, Qt::LeftButton,
                  Qt::ControlModifier);
        sendMouse(hosting.block(), QEvent::MouseButtonPress, QPointF(50, 50), Qt::RightButton, Qt::RightButton);
        QCOMPARE(menus, 2);
        QTest::mouseDClick(hosting.block(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(selects, 1);
    }

    // MARK: Drop target and line

    void dropTargetIsAParagraphBoundary() {
        MediaEditor editor(test::document({plain("First"), plain("Second"), plain("Third")}));
        NoteTextView& view = editor.view();
        // Goes from a viewport point back to document coordinates, which is what dropTarget()
        // expects. The first value of its result is the text offset.
        const auto at = [&](int paragraph, double dy) { return view.dropTarget(view.documentPoint(editor.paragraphPoint(paragraph, dy))).first; };
        QCOMPARE(at(0, -3), 0);
        // Offsets count one separator for each paragraph. "First" takes 5 + 1, so the gap after it
        // is 6; "Second" adds 6 + 1, so the next gap is 13. No offset inside a paragraph is ever
        // expected.
        QCOMPARE(at(0, 3), 6);
        QCOMPARE(at(1, 3), 13);
        // A point below all text still gives a valid target, the end of the document, so a block
        // can be dropped in the empty space under a short note.
        QCOMPARE(view.dropTarget(QPointF(20, view.document()->documentLayout()->documentSize().height() + 50)).first,
                 view.textLength());
        QCOMPARE(view.dropTarget(QPointF(20, 2)).first, 0);
    }

    void dropLineFollowsThePointerAndTicksOncePerCrossing() {
        MediaEditor editor(test::document({plain("First"), dividerBlock(), plain("Second"), plain("Third")}));
        NoteTextView& view = editor.view();
        QWidget* seenLine = nullptr;
        QList<std::optional<int>> offsets;
        NoteMediaDragSource::setRunner([&](QDrag& drag) {
            // The gap before "Second" is at 8: "First" and its separator take 6, the divider and
            // its separator 2. It is also the divider's own lower edge, and the line is shown
            // there all the same.
            dragOver(view, *drag.mimeData(), {editor.paragraphPoint(2, -4)}, false);
            seenLine = editor.hosting().dropLine();
            offsets.append(editor.hosting().dropOffset());
            // The drag has entered at -4. The moves to -3 and -2 stay in the same gap, 2 crosses
            // the middle, 3 and 4 stay below it, and the final -4 crosses back, so the offset ends
            // at 8 again.
            for (double dy : {-3.0, -2.0, 2.0, 3.0, 4.0, -4.0}) {
                QDragMoveEvent move(editor.paragraphPoint(2, dy), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
                QApplication::sendEvent(view.viewport(), &move);
                // Wrapped in a lambda because QVERIFY returns without a value, which the runner
                // cannot do. Each move must be accepted, even when the line stays where it is.
                [&] { QVERIFY(move.isAccepted()); }();
            }
            offsets.append(editor.hosting().dropOffset());
            QDragLeaveEvent leave;
            QApplication::sendEvent(view.viewport(), &leave);
            offsets.append(editor.hosting().dropOffset());
            return Qt::IgnoreAction;
        });
        pressAndDrag(editor.hostingOf(0), QPointF(100, 14), QPointF(0, 20));
        // The pointer was taken during the session and is tested for null alone. The line may have
        // been destroyed since, so do not read anything through it here.
        QVERIFY(seenLine);
        QCOMPARE(offsets, (QList<std::optional<int>>{8, 8, std::nullopt}));
        // Two crossings of the third paragraph's middle, one sound each.
        QCOMPARE(haptics_.performed, (QList<HapticPattern>{HapticPattern::alignment, HapticPattern::alignment}));
        QVERIFY(!editor.hosting().dropLine());
    }

    void dropLineSlidesUnlessMotionIsReduced_data() {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("slides") << false;
        QTest::newRow("jumps") << true;
    }
    void dropLineSlidesUnlessMotionIsReduced() {
        QFETCH(bool, reduce);
        Appearance::current().setReduceMotion(reduce);
        MediaEditor editor(test::document({plain("First"), plain("Second"), plain("Third")}));
        NoteTextView& view = editor.view();
        // The arguments are the text offset of the gap and the height in the view at which to
        // draw. The first call has no earlier position to slide from.
        view.showDropLine(0, 100);
        QWidget* line = editor.hosting().dropLine();
        QVERIFY(line);
        const int startY = line->y();
        QCOMPARE(line->height(), 6);
        QCOMPARE(line->x(), 2);  // the dot's centre at the text's left edge
        view.showDropLine(6, 140);
        if (!reduce) {
            // Asking for another gap starts the slide but moves nothing until the clock runs. It
            // is part way after 0.05 s and has covered the full 140 - 100 = 40 by 0.15 s.
            QCOMPARE(line->y(), startY);
            kit_->clock.advance(0.05);
            QVERIFY(line->y() > startY && line->y() < startY + 40);
            kit_->clock.advance(0.1);
        }
        QCOMPARE(line->y(), startY + 40);
        // A gap is told apart by its offset, not its height. With offset 6 repeated, the new
        // height of 180 is ignored and the line does not follow small changes of position.
        view.showDropLine(6, 180);  // the same gap: nothing moves
        kit_->clock.advance(0.2);
        QCOMPARE(line->y(), startY + 40);
        view.hideDropLine();
    }

    // MARK: Moving

    void movingTheTopBlockToTheEnd() {
        // The divider is moved past a heading and a quote because those carry paragraph styles:
        // neither may lose its style or hand it to the divider.
        MediaEditor editor(test::document({dividerBlock(), test::textBlock(NoteBlockKind::heading(2), "Title"),
                                           test::textBlock(NoteBlockKind::quote(), "Quoted")}));
        const NoteDocument before = editor.read();
        NoteAttachment* attachment = editor.attachments()[0];
        editor.view().moveMediaBlock(attachment, editor.view().textLength());
        const NoteDocument after = editor.read();
        QCOMPARE(after, test::document({test::textBlock(NoteBlockKind::heading(2), "Title"),
                                        test::textBlock(NoteBlockKind::quote(), "Quoted"), dividerBlock()}));
        // The same attachment object is in the text after the move. Views and callbacks that hold
        // its pointer stay valid, which a copy would break.
        QCOMPARE(editor.attachments(), QList<NoteAttachment*>{attachment});
        // A move takes text out in one place and puts it in at another, yet a single undo must
        // restore the whole document.
        editor.view().undo();
        QCOMPARE(editor.read(), before);
    }

    void movingUpKeepsWidthAndTables() {
        const QUuid id = QUuid::createUuid();
        MediaEditor editor(test::document({plain("One"), tableBlock(smallTable()), plain("Two"), imageBlock(id, 200)}),
                           {{id, imageAsset(id, 400, 200)}});
        // Both pointers are taken before the first move, because moving the image to the top
        // changes the order of the list and index 0 would then be the image.
        NoteAttachment* image = editor.attachments()[1];
        NoteAttachment* table = editor.attachments()[0];
        editor.view().moveMediaBlock(image, 0);
        editor.view().moveMediaBlock(table, editor.view().textLength());
        QCOMPARE(editor.read(), test::document({imageBlock(id, 200), plain("One"), plain("Two"), tableBlock(smallTable())}));
    }

    // Text that reached a block's paragraph moves with the block, whole and in its order.
    void movedBlockCarriesTheTextBesideIt_data() {
        QTest::addColumn<bool>("up");
        QTest::newRow("down to the end") << false;
        QTest::newRow("up to the start") << true;
    }
    void movedBlockCarriesTheTextBesideIt() {
        QFETCH(bool, up);
        MediaEditor editor(test::document({plain("One"), dividerBlock(), plain("Two")}));
        NoteAttachment* divider = editor.attachments()[0];
        QTextCursor beside(editor.view().document());
        // One past the attachment's character is still in its own paragraph. The plain format is
        // passed explicitly so that the typed text cannot take on the format that carries the
        // attachment.
        beside.setPosition(*editor.view().attachmentPosition(divider) + 1);
        beside.insertText(QStringLiteral("beside"), QTextCharFormat());
        NoteMediaDragSource::setRunner([&](QDrag& drag) {
            // Upwards the pointer is in the upper half of "One", giving the gap at the start;
            // downwards it is in the lower half of "Two", giving the end of the note.
            dragOver(editor.view(), *drag.mimeData(), {up ? editor.paragraphPoint(0, -5) : editor.paragraphPoint(2, 5)});
            return Qt::MoveAction;
        });
        pressAndDrag(editor.hostingOf(0), QPointF(100, 14), QPointF(0, up ? -30 : 30));
        // When the document is read back, the text beside the divider becomes a paragraph of its
        // own directly after it. In both directions the pair stays together and in that order.
        const NoteDocument moved = up ? test::document({dividerBlock(), plain("beside"), plain("One"), plain("Two")})
                                      : test::document({plain("One"), plain("Two"), dividerBlock(), plain("beside")});
        QCOMPARE(editor.read(), moved);
        QCOMPARE(editor.attachments(), QList<NoteAttachment*>{divider});
    }

    void dropOnOwnEdgesChangesNothing() {
        MediaEditor editor(test::document({plain("One"), dividerBlock(), plain("Two")}));
        const NoteDocument before = editor.read();
        bool accepted = false;
        NoteMediaDragSource::setRunner([&](QDrag& drag) {
            // The upper half of the divider's own paragraph means the gap before it, where it
            // already is. The drop is accepted, as it belongs to the note, but it makes no edit
            // and starts no settle.
            accepted = dragOver(editor.view(), *drag.mimeData(), {editor.paragraphPoint(1, -5)});
            return Qt::MoveAction;
        });
        pressAndDrag(editor.hostingOf(0), QPointF(100, 14), QPointF(0, 10));
        QVERIFY(accepted);
        QVERIFY(!NoteMoveSettle::current());
        QCOMPARE(editor.read(), before);
    }

    void markerWithoutMovingBlockAndFilesAreOrdinaryDrops() {
        MediaEditor editor(test::document({plain("One"), dividerBlock(), plain("Two")}));
        const NoteDocument before = editor.read();
        QMimeData marker;
        // The right format with no session behind it: no block is marked as moving in the context,
        // so the marker alone must neither draw a line nor change the text.
        marker.setData(QString::fromLatin1(noteMediaMoveType), "move");
        dragOver(editor.view(), marker, {editor.paragraphPoint(0, -5)});
        QVERIFY(!editor.hosting().dropLine());
        QCOMPARE(editor.read(), before);
        // A file from outside goes to the controller's drop, with no line drawn.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("picture.png"));
        QImage(4, 4, QImage::Format_ARGB32).save(path);
        QStringList imported;
        // Stands in for the import and reports back without an asset, so that the request ends.
        // The name of the file is enough to show that the drop reached the controller.
        editor.controller->importImage = [&](const QString& file, std::function<void(const FileAsset*, const QString&)> done) {
            imported.append(QFileInfo(file).fileName());
            done(nullptr, QString());
        };
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(editor.paragraphPoint(0), Qt::CopyAction, &files, Qt::LeftButton, {});
        QApplication::sendEvent(editor.view().viewport(), &enter);
        QVERIFY(!editor.hosting().dropLine());
        QDropEvent drop(editor.paragraphPoint(0), Qt::CopyAction, &files, Qt::LeftButton, {});
        QApplication::sendEvent(editor.view().viewport(), &drop);
        // The import may start after the drop event has returned, so the result is waited for and
        // not compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(imported, QStringList{QStringLiteral("picture.png")}, test::workWait);
    }

    // MARK: Settle

    void settleRunsOnTheClock_data() {
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<double>("duration");
        QTest::newRow("animated") << false << 0.38;
        QTest::newRow("reduced motion") << true << 0.15;
    }
    void settleRunsOnTheClock() {
        QFETCH(bool, reduce);
        QFETCH(double, duration);
        Appearance::current().setReduceMotion(reduce);
        MediaEditor editor(test::document({plain("One"), plain("Two"), plain("Three"), dividerBlock(), plain("End")}));
        // Worked out before the session begins, while the paragraphs are in their first positions.
        // The drag passes "Two" on its way, so the drop line is already up when the pointer
        // reaches the top.
        const QPoint dropPoint = editor.paragraphPoint(0, -5);
        NoteMediaDragSource::setRunner([&](QDrag& drag) {
            dragOver(editor.view(), *drag.mimeData(), {editor.paragraphPoint(1), dropPoint});
            return Qt::MoveAction;
        });
        pressAndDrag(editor.hostingOf(0), QPointF(100, 14), QPointF(0, -30));
        // The move is made at once; the overlay shows it settling.
        QCOMPARE(editor.read(), test::document({dividerBlock(), plain("One"), plain("Two"), plain("Three"), plain("End")}));
        NoteMoveSettle* settle = NoteMoveSettle::current();
        QVERIFY(settle);
        // A QPointer, because the settle disposes of its overlay when it ends and the test has to
        // notice that without touching a deleted widget.
        const QPointer<QWidget> overlay = settle->overlay();
        QVERIFY(overlay && overlay->isVisible());
        if (!reduce) {
            QVERIFY(editor.view().graphicsEffect());  // hidden under the overlay
            const QRect bandStart = settle->band()->geometry();
            kit_->clock.advance(0.1);
            // Mid-flight: the passed paragraphs have gone most of the way down, the block up.
            const int bandTravel = settle->band()->y() - bandStart.y();
            // The three paragraphs the divider passed slide down to make room for it. Strictly
            // between 0 and 28 means that they have set off and not yet arrived.
            QVERIFY2(bandTravel > 0 && bandTravel < 28, qPrintable(QString::number(bandTravel)));
            QVERIFY(settle->shadowOpacity() > 0 && settle->shadowOpacity() < 0.25);
            // Brings the total to 0.1 + 0.27 = 0.37 s, just short of 0.38, so the settle must
            // still be running. The step of 0.02 below takes it past the end; with reduced motion
            // the totals are 0.14 and 0.16 against 0.15.
            kit_->clock.advance(duration - 0.1 - 0.01);
        } else {
            kit_->clock.advance(duration - 0.01);
        }
        QCOMPARE(NoteMoveSettle::current(), settle);
        kit_->clock.advance(0.02);
        QVERIFY(!NoteMoveSettle::current());
        // The overlay may be deleted only when events are next handled, so this waits for it,
        // while the settle itself must be gone at once.
        QTRY_VERIFY(!overlay);
        QVERIFY(!editor.view().graphicsEffect());
    }

    void keyPressEndsTheSettleAndIsTyped() {
        MediaEditor editor(test::document({plain("One"), plain("Two"), dividerBlock(), plain("End")}));
        NoteMediaDragSource::setRunner([&](QDrag& drag) {
            dragOver(editor.view(), *drag.mimeData(), {editor.paragraphPoint(0, -5)});
            return Qt::MoveAction;
        });
        pressAndDrag(editor.hostingOf(0), QPointF(100, 14), QPointF(0, -30));
        QVERIFY(NoteMoveSettle::current());
        editor.view().setFocus();
        // textLength() counts the last paragraph's separator too, so the end of the text is one
        // less. Here the divider takes 2 and the words 4 each, 14 in all, and the cursor goes to
        // 13, right after "End".
        editor.view().setSelectedRange({editor.view().textLength() - 1, 0});
        // A single key does both things: it ends the settle and still reaches the text, so the "x"
        // is not lost.
        QTest::keyClick(&editor.view(), Qt::Key_X);
        QVERIFY(!NoteMoveSettle::current());
        QCOMPARE(editor.read(), test::document({dividerBlock(), plain("One"), plain("Two"), plain("Endx")}));
    }

    // The left button, a key or the wheel end the settle at once; another button lets it run.
    void settleEndsOnTheLeftButtonAKeyOrTheWheel_data() {
        // "input" is a plain number that selects a case in the switch of the test; a new row needs
        // a case of its own, as every other value falls through to the key press.
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("ends");
        QTest::newRow("left button") << 0 << true;
        QTest::newRow("right button") << 1 << false;
        QTest::newRow("middle button") << 2 << false;
        QTest::newRow("wheel") << 3 << true;
        QTest::newRow("key") << 4 << true;
    }
    void settleEndsOnTheLeftButtonAKeyOrTheWheel() {
        QFETCH(int, input);
        QFETCH(bool, ends);
        MediaEditor editor(test::document({plain("One"), plain("Two"), dividerBlock(), plain("End")}));
        NoteMediaDragSource::setRunner([&](QDrag& drag) {
            dragOver(editor.view(), *drag.mimeData(), {editor.paragraphPoint(0, -5)});
            return Qt::MoveAction;
        });
        pressAndDrag(editor.hostingOf(0), QPointF(100, 14), QPointF(0, -30));
        // The drag above finishes with a left release after the drop, and the settle is still
        // there. It is a press that ends it, not a release.
        const QPointer<NoteMoveSettle> settle = NoteMoveSettle::current();
        QVERIFY(settle);
        QWidget* target = editor.view().viewport();
        const QPoint at(40, 10);
        switch (input) {
        case 0: QTest::mousePress(target, Qt::LeftButton, {}, at); break;
        case 1: QTest::mousePress(target, Qt::RightButton, {}, at); break;
        case 2: QTest::mousePress(target, Qt::MiddleButton, {}, at); break;
        case 3: {
            // An angle of -120 is one notch of an ordinary wheel, turned towards the user.
            QWheelEvent wheel(at, target->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
            break;
        }
        // Shift types nothing, so the key press alone is enough to end the settle, whether or not
        // it edits the text.
        default: QTest::keyClick(&editor.view(), Qt::Key_Shift); break;
        }
        QCOMPARE(NoteMoveSettle::current() == nullptr, ends);
        if (!ends) {
            // The right and middle buttons leave the settle to run its course, and 0.5 s is more
            // than the 0.38 it takes.
            kit_->clock.advance(0.5);
            QVERIFY(!NoteMoveSettle::current());
        }
    }

    // However a move's session ends, even after the block's view went away during it (its
    // paragraph left the text), no block stays marked as moving and no drop line stays.
    void sessionEndClearsTheMarkWhenTheViewWent() {
        MediaEditor editor(test::document({plain("One"), dividerBlock(), plain("Two")}));
        NoteAttachment* divider = editor.attachments()[0];
        QPointer<NoteMediaHostingView> hosting = editor.hostingOf(0);
        NoteMediaDragSource::setRunner([&](QDrag& drag) {
            // Leaves the drag hovering with its line shown, so there is something to clear when
            // the session ends without a drop.
            dragOver(editor.view(), *drag.mimeData(), {editor.paragraphPoint(0, -5)}, false);
            editor.view().removeAttachment(divider);
            editor.place();
            // Deferred deletions normally wait for the event loop, so they are delivered by hand.
            // The view is thereby destroyed while its own mouse move is still being handled, and
            // whatever runs after the runner must not touch it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return Qt::IgnoreAction;
        });
        QWidget* block = hosting->block();
        // The press and the move are sent one by one because pressAndDrag() would go on to send a
        // release to a block that no longer exists.
        sendMouse(block, QEvent::MouseButtonPress, QPointF(100, 14), Qt::LeftButton, Qt::LeftButton);
        sendMouse(block, QEvent::MouseMove, QPointF(100, 44), Qt::NoButton, Qt::LeftButton);
        QVERIFY(!hosting);
        QCOMPARE(editor.controller->context().movingAttachment.data(), nullptr);
        QVERIFY(!editor.view().mediaHosting()->dropLine());
        QCOMPARE(editor.read(), test::document({plain("One"), plain("Two")}));
    }

    void secondMoveEndsTheFirst() {
        MediaEditor editor(test::document({plain("One"), plain("Two"), dividerBlock(), plain("End"), dividerBlock()}));
        NoteMediaDragSource::setRunner([&](QDrag& drag) {
            dragOver(editor.view(), *drag.mimeData(), {editor.paragraphPoint(0, -5)});
            return Qt::MoveAction;
        });
        pressAndDrag(editor.hostingOf(0), QPointF(100, 14), QPointF(0, -30));
        const QPointer<NoteMoveSettle> first = NoteMoveSettle::current();
        QVERIFY(first);
        // The first move has changed the layout, so the views are placed again before the second
        // block is pressed. Index 1 is now the divider at the end of the note, the first one
        // having gone to the top.
        editor.place();
        pressAndDrag(editor.hostingOf(1), QPointF(100, 14), QPointF(0, -30));
        // At most one settle runs at a time: starting the second ends and deletes the first. The
        // document is right either way, because each edit is made at the drop and not at the end
        // of its animation.
        QTRY_VERIFY(!first);
        QVERIFY(NoteMoveSettle::current());
        QCOMPARE(editor.read(), test::document({dividerBlock(), dividerBlock(), plain("One"), plain("Two"), plain("End")}));
    }

    void withoutSuperviewTheBlockMovesWithoutOverlay() {
        // The last argument shows the text view as a window of its own. With no parent widget
        // there is no place for an overlay, so the move has to work without the settle.
        MediaEditor editor(test::document({plain("One"), plain("Two"), dividerBlock()}), {}, nullptr, false);
        NoteMediaDragSource::setRunner([&](QDrag& drag) {
            dragOver(editor.view(), *drag.mimeData(), {editor.paragraphPoint(0, -5)});
            return Qt::MoveAction;
        });
        pressAndDrag(editor.hostingOf(0), QPointF(100, 14), QPointF(0, -30));
        QVERIFY(!NoteMoveSettle::current());
        QCOMPARE(editor.read(), test::document({dividerBlock(), plain("One"), plain("Two")}));
    }

    // MARK: Selection and tables

    void selectionSkipsTheTable() {
        MediaEditor editor(test::document({plain("Before the table"), tableBlock(smallTable()), plain("After it")}));
        NoteTextView& view = editor.view();
        editor.place();
        view.setSelectedRange({0, view.textLength() - 1});
        // The area asked about is 2000 high, far more than this note needs, so no rectangle is
        // left out for being beyond the visible part.
        const QRectF visible(0, 0, view.viewport()->width(), 2000);
        const QList<QRectF> rects = editor.hosting().selectionRects(visible);
        QTextDocument* text = view.document();
        const auto frameOf = [&](int index) { return text->documentLayout()->blockBoundingRect(text->findBlockByNumber(index)); };
        const auto inside = [&](const QRectF& frame) {
            // A rectangle belongs to a paragraph if its centre lies in the paragraph's frame. The
            // expected 1, 0 and 1, together with a total of 2, also rule out stray rectangles
            // between paragraphs.
            return std::count_if(rects.cbegin(), rects.cend(), [&](const QRectF& r) { return frame.contains(r.center()); });
        };
        QCOMPARE(inside(frameOf(0)), 1);
        QCOMPARE(inside(frameOf(2)), 1);
        QCOMPARE(inside(frameOf(1)), 0);
        QCOMPARE(rects.size(), 2);
        // As painted: the selection tint beside the first paragraph's text, none beside the table.
        view.viewport()->repaint();
        const QImage grab = editor.window->grab().toImage();
        test::saveGrab(*editor.window, QStringLiteral("note_media_table_selection"));
        const QColor tint = grab.pixelColor(view.viewport()->mapTo(editor.window.get(), rects[0].center().toPoint()));
        const QRect tableView = editor.hosting().views()[0]->geometry();
        const QPoint besideTable = view.viewport()->mapTo(editor.window.get(), QPoint(tableView.right() + 20, tableView.center().y()));
        QVERIFY(tint != grab.pixelColor(besideTable));
        // The reference point has the same x near the top of the viewport. Equal colours there and
        // beside the table mean that the selection paints nothing next to the table.
        QCOMPARE(grab.pixelColor(besideTable), grab.pixelColor(view.viewport()->mapTo(editor.window.get(), QPoint(tableView.right() + 20, 5))));
    }

    void deletingTheTableParagraphRemovesItsViewAndUndoBringsItBack() {
        MediaEditor editor(test::document({plain("One"), tableBlock(smallTable()), plain("Two")}));
        NoteAttachment* table = editor.attachments()[0];
        const QPointer<NoteMediaHostingView> hosting = editor.hosting().viewFor(table);
        QVERIFY(hosting);
        editor.view().removeAttachment(table);
        editor.place();
        // The view goes away only after events have been handled, hence the wait. The QPointer
        // turns null when that has happened.
        QTRY_VERIFY(!hosting);
        QVERIFY(editor.hosting().views().isEmpty());
        editor.view().undo();
        editor.place();
        QCOMPARE(editor.hosting().views().size(), 1);
        // Undo restores the very same attachment object, while its earlier view has been deleted.
        // The hosting must therefore make a new view for an attachment it has already seen.
        QCOMPARE(editor.hosting().views()[0]->attachment(), table);
        QVERIFY(editor.hosting().views()[0]->isVisible());
    }

private:
    // Held by pointer so that init() can build a new environment for each test and cleanup() can
    // end it before the next.
    std::unique_ptr<test::KitTestEnvironment> kit_;
    // Registered by address in init() and taken out again in cleanup(), so the shared performer
    // does not keep pointing at it between tests.
    HapticRecorder haptics_;
};

// The class with Q_OBJECT is declared in a .cpp file, so the output of moc has to be included
// here, after the class is complete; without it the meta-object would be undefined when linking.
QUILLORY_TEST_MAIN(NoteMediaBlocksTest)
#include "tst_note_media_blocks.moc"
