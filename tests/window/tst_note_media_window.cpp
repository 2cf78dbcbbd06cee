/*
 * Brings up a real window, opens a note in it and judges what is drawn mainly by counting pixels
 * of known colours in grabs. The link preview is stored before the window exists, a first plain
 * note gets the window running so that the picture can be imported, and a second note that refers
 * to both is then opened through its card. Clock steps carry the transitions forward, while
 * loading is waited for in real time. At the end a mouse drag is played by hand, with a runner
 * that sends the drag events itself.
 */
#include "NoteWindowSupport.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMediaBlocks.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteTextView.h"
#include "platform/AppSettings.h"
#include "storage/FileAssetStorage.h"
#include "storage/LinkPreviewStorage.h"
#include "support/KitTestEnvironment.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/AssetImage.h"
#include "ui/kit/Colors.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDrag>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace quillory;

namespace {

NoteBlock plain(const QString& words) { return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{words, {}, {}}}}; }

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named: a buffer has no file suffix for Qt to take it from.
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture with a strong colour in its middle, to find it in a grab.
QImage picture(const QColor& colour) {
    QImage image(480, 240, QImage::Format_ARGB32);
    image.fill(QColor(250, 240, 200));
    QPainter painter(&image);
    // The patch covers the middle half each way, x 120 to 359 and y 60 to 179. That is 28,800
    // pixels at full size, so a count above 1000 still holds when the picture is drawn much
    // smaller.
    painter.fillRect(QRect(120, 60, 240, 120), colour);
    return image;
}

}  // namespace

// The media blocks in the running window: a note with a picture, a cached link card and a
// divider in the note surface, and a block being dragged over the text.
class NoteMediaWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(true); }
    // Runs after a failed check too. The runner goes first because its lambda refers to locals of
    // the test that are gone by now, and the window goes before the kit whose clock it was opened
    // with.
    void cleanup() {
        NoteMediaDragSource::setRunner({});
        note_.reset();
        kit_.reset();
    }

    void noteShowsPictureCardAndDividerAndTheDropLine() {
        note_ = std::make_unique<test::NoteWindow>();
        // The library gets a picture and a cached preview first; the note refers to both.
        const QString picturePath = note_->folder.filePath(QStringLiteral("Harbour.png"));
        QVERIFY(picture(QColor(200, 40, 40)).save(picturePath));
        const Url link = *Url::parse(QStringLiteral("https://example.com/article"));
        QImage pagePicture(180, 180, QImage::Format_ARGB32);
        pagePicture.fill(QColor(40, 90, 200));
        // Waiting here puts the preview in place before a window can look for it, so the card's
        // title does not depend on timing.
        LinkPreviewStorage(note_->folder.path())
            .save(LinkPreview{QStringLiteral("A cached article title"), std::nullopt, png(pagePicture)}, link)
            .waitForFinished();
        std::optional<FileAsset> asset;
        QVERIFY(note_->open(NoteDocument{{plain(QStringLiteral("Before the picture"))}}, kit_->clock,
                            [&](MainWindow& window) {
                                const StorageResult<FileAsset> imported =
                                    window.contentView().assetStorage().importFile(picturePath).result();
                                // A failed check in this lambda would leave only the lambda, so a
                                // failed import is passed out as an empty asset and caught after
                                // the open.
                                if (imported) asset = *imported;
                            }));
        QVERIFY(asset);
        ContentView& view = note_->window->contentView();
        view.setFileAssets({{asset->id, *asset}});
        // A second note, opened after the records are in, shows the picture.
        const NoteDocument document{{plain(QStringLiteral("Before the picture")),
                                     NoteBlock{NoteBlockKind::image(asset->id, {}, 360.0), {}},
                                     NoteBlock{NoteBlockKind::linkCard(link), {}}, NoteBlock{NoteBlockKind::divider(), {}},
                                     plain(QStringLiteral("After the divider"))}};
        const Note note{uuid::random(), document};
        view.setNotes({note});
        // Works on a copy of the space, so the placements already there are kept when it is set
        // back with one more.
        Space space = view.space();
        const SpacePlacement placed = test::card({PlacedNote{note.id}}, std::nullopt, 600);
        space.placements.append(placed);
        view.setSpace(space);
        view.closeNote();
        // The close gets a full second of clock time before the next open, so that the two do not
        // overlap.
        kit_->clock.advance(1);
        view.openCard(placed, std::nullopt);
        kit_->clock.advance(1);
        // Closing deleted the first note's surface; the second note has one of its own.
        note_->surface = note_->window->body().noteSlot();
        QVERIFY(note_->surface);
        QTRY_VERIFY(note_->surface->editor() && note_->surface->editor()->isVisible());
        auto* editor = qobject_cast<NoteTextEditor*>(note_->surface->editor());
        QVERIFY(editor);
        NoteTextView* text = editor->controller().textView();
        // Three of the five blocks are media; the two paragraphs stay plain text. The views are
        // expected in document order: picture, card, divider.
        QTRY_COMPARE(text->mediaHosting()->views().size(), 3);
        const QList<NoteMediaHostingView*> views = text->mediaHosting()->views();
        auto* image = qobject_cast<NoteImageBlock*>(views[0]->block());
        auto* card = qobject_cast<NoteLinkCardBlock*>(views[1]->block());
        QVERIFY(image && image->image() && card && qobject_cast<NoteDividerBlock*>(views[2]->block()));
        // The picture arrives some time after its block does, hence a wait with the longer limit.
        // Grabbing before it is there would find no red.
        QTRY_VERIFY_WITH_TIMEOUT(!image->image()->loader().image().isNull(), test::workWait);
        QTRY_VERIFY(card->preview());
        kit_->clock.advance(1);  // the picture's fade-in
        QCOMPARE(card->titleText(), QStringLiteral("A cached article title"));

        QWidget& surface = *note_->surface;
        const QImage grab = surface.grab().toImage();
        QVERIFY(!test::saveGrab(surface, QStringLiteral("note_media_window")).isEmpty());
        // Gives a widget's rectangle in the surface's coordinates, which are those of the grab.
        // The widget must be inside the surface for mapTo to work.
        const auto inSurface = [&](QWidget* widget) { return QRect(widget->mapTo(&surface, QPoint(0, 0)), widget->size()); };
        // The picture's red middle, the card's picture column in blue, and a separator line.
        QVERIFY(test::countNear(grab, inSurface(views[0]), QColor(200, 40, 40), 40) > 1000);
        QVERIFY(test::countNear(grab, inSurface(views[1]), QColor(40, 90, 200), 40) > 1000);
        const QRect divider = inSurface(views[2]);
        // Compares two rows of the divider instead of expecting a set colour: with its top at 300,
        // row 313 should be on the line and row 304 on bare background. Widget positions are used
        // as pixel positions, so the grab must have one pixel to a unit.
        const QColor middle = grab.pixelColor(divider.center().x(), divider.top() + 13);
        const QColor above = grab.pixelColor(divider.center().x(), divider.top() + 4);
        QVERIFY2(middle != above, "the divider's line shows");

        // A drag of the picture over the text shows the drop line.
        QImage during;
        // Stays empty unless the runner ran and found a drop line, which is what the check after
        // the drag relies on.
        QRect lineRect;
        // Stands in for the drag loop, which would otherwise wait for real pointer input. It sends
        // enter, move and leave in the order Qt does, and returns IgnoreAction so that nothing
        // counts as dropped.
        NoteMediaDragSource::setRunner([&](QDrag& drag) {
            const QTextBlock last = text->document()->lastBlock();
            const QRectF frame = text->document()->documentLayout()->blockBoundingRect(last);
            // Layout positions count from the top of the document, so the scroll offset is taken
            // off to get a viewport point. A last paragraph from 500 to 520 with the text scrolled
            // by 100 gives 510 + 4 - 100 = 414, just below the paragraph's middle.
            const QPoint point(60, int(frame.center().y() + 4 - text->verticalScrollBar()->value()));
            QDragEnterEvent enter(point, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(text->viewport(), &enter);
            QDragMoveEvent move(point, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(text->viewport(), &move);
            kit_->clock.advance(0.2);
            during = surface.grab().toImage();
            test::saveGrab(surface, QStringLiteral("note_media_window_drag"));
            // Grab and rectangle are both taken before the leave event, since the line is expected
            // to be gone after it.
            if (QWidget* line = text->mediaHosting()->dropLine()) lineRect = inSurface(line);
            QDragLeaveEvent leave;
            QApplication::sendEvent(text->viewport(), &leave);
            return Qt::IgnoreAction;
        });
        QWidget* block = views[0]->block();
        const QPointF at(60, 60);
        const QPointF global = block->mapToGlobal(at);
        // Press, move and release as Qt reports them: a move names no button of its own but still
        // has the left one held, and a release no longer lists it. The 12 pixels down exceed Qt's
        // default drag distance of 10.
        for (const auto& [type, offset, button, buttons] :
             {std::tuple{QEvent::MouseButtonPress, 0.0, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseMove, 12.0, Qt::NoButton, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseButtonRelease, 12.0, Qt::LeftButton, Qt::MouseButtons()}}) {
            const QPointF where = global + QPointF(0, offset);
            QMouseEvent event(type, block->mapFromGlobal(where), block->window()->mapFromGlobal(where), where, button,
                              buttons, {});
            // Delivered at once, with no event loop in between, so the drag has to have run by the
            // time this loop ends.
            QApplication::sendEvent(block, &event);
        }
        QVERIFY(!lineRect.isEmpty());
        QVERIFY(test::countNear(during, lineRect, AppAccent(false), 40) > 100);
        QVERIFY(!text->mediaHosting()->dropLine());
        // The ignored drag must leave the picture at full opacity.
        QCOMPARE(views[0]->alpha(), 1.0);
    }

private:
    // Declared before the window so that it is also destroyed after it.
    std::unique_ptr<test::KitTestEnvironment> kit_;
    std::unique_ptr<test::NoteWindow> note_;
};

QUILLORY_TEST_MAIN(NoteMediaWindowTest)
#include "tst_note_media_window.moc"
