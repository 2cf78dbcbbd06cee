// A pinch over cards whose drawing costs the most (shapes with their soft shadows, boards with
// their dot maps, stickies with their text, pictures scaled into their cards, folders' backs and
// names, free texts) and over every card's chrome: each frame of the pinch draws them from pictures
// made once, laid by their nearest pixels, and the zoom settling draws them anew at its own scale.
// Note cards draw their words at the few steps the pinch passes, not at every frame's scale. Cards
// of one file share its picture, decoded once.
#include "BodyInWindow.h"
#include "WindowLibraryFixture.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "media/SpaceImageCard.h"
#include "media/SpaceLinkCard.h"
#include "model/Url.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "model/space/FolderGradient.h"
#include "storage/FileAssetStorage.h"
#include "storage/SpaceStorage.h"
#include "ui/kit/AssetImage.h"
#include "window/WindowBody.h"

#include <QGraphicsScene>
#include <QImage>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTest>
#include <algorithm>

using namespace quillory;

namespace {

constexpr int columns = 6;

enum class Cards { shapesAndBoards, picturesAndFolders, notesTextsAndFolders, picturesOfTwoFiles };

// In rows of six: shapes of every kind, plain and coloured, boards and stickies, each with words of
// its own; or pictures (of `pictures`, in turn), links where nothing answers, and folders, plain and
// coloured; or note cards (of `notes`, in turn), free texts and folders.
Space spaceOf(Cards cards, int count, const QList<QUuid>& pictures = {}, const QList<QUuid>& notes = {}) {
    Space space{uuid::random(), std::nullopt, QStringLiteral("Diagram"), {}};
    const QList<FolderGradient>& colours = FolderGradient::presets();
    for (int i = 0; i < count; ++i) {
        SpacePlacement card;
        if (cards == Cards::notesTextsAndFolders) {
            if (i % 3 == 0) {
                card.content.value = PlacedNote{notes[i / 3 % notes.size()], NoteCardStyle::document};
            } else if (i % 3 == 1) {
                card.content.value = PlacedText{QStringLiteral("Ideas for the launch %1").arg(i)};
            } else {
                Folder folder;
                folder.name = QStringLiteral("Folder %1").arg(i);
                if (i % 2 == 0) folder.color = colours[i % colours.size()].id;
                card.content.value = folder;
            }
        } else if (cards == Cards::picturesOfTwoFiles) {
            card.content.value = PlacedFile{pictures[i % pictures.size()]};
        } else if (cards == Cards::picturesAndFolders) {
            if (i % 6 == 4) {
                card.content.value = PlacedLink{*Url::parse(QStringLiteral("http://127.0.0.1:9/page/%1").arg(i))};
            } else if (i % 3 == 2) {
                Folder folder;
                folder.name = QStringLiteral("Folder %1").arg(i);
                if (i % 2 == 0) folder.color = colours[i % colours.size()].id;
                card.content.value = folder;
            } else {
                card.content.value = PlacedFile{pictures[i % pictures.size()]};
            }
        } else if (i % 4 == 3) {
            Sticky sticky;
            sticky.text = QStringLiteral("Call the printer %1\n- [ ] posters\n- [x] flyers").arg(i);
            if (i % 8 == 3) sticky.color = colours[i % colours.size()].id;
            card.content.value = sticky;
        } else if (i % 4 == 2) {
            card.content.value = Board{QStringLiteral("Board %1").arg(i), std::nullopt, {}};
        } else {
            DiagramShape shape;
            shape.kind = diagramShapeKinds[std::size_t(i) % diagramShapeKinds.size()];
            shape.text = QStringLiteral("Step %1").arg(i);
            if (i % 2 == 0) shape.color = colours[i % colours.size()].id;
            card.content.value = shape;
        }
        card.x = 280 * (i % columns);
        card.y = 220 * (i / columns);
        card.width = 240;
        card.height = 180;
        space.placements.append(card);
    }
    return space;
}

// Counts the paints a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The library's window shown over its canvas, whose paints are counted.
struct ShownCanvas {
    test::BodyInWindow shown;
    SpaceView& canvas;
    SpaceCanvasCardLayer& layer;
    QWidget* area;
    PaintCounter painted;

    ShownCanvas(ContentView& view, WindowLibrary& library)
        : shown(view, library, QSize(1400, 1000)),
          canvas(shown->spaceLevel()),
          layer(static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer())),
          area(canvas.viewport()) {
        area->installEventFilter(&painted);
    }
    // One step of a pinch about the middle of the canvas, as the window system delivers it.
    void pinch(Qt::NativeGestureType type, double value) {
        const QPointF middle(area->width() / 2.0, area->height() / 2.0);
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, middle, middle,
                                  area->mapToGlobal(middle), value, {});
        QCoreApplication::sendEvent(area, &event);
    }
};

// Two pictures imported into the library at `root`, made under `path`.
QList<QUuid> importTwoPictures(const QString& root, const std::function<QString(const QString&)>& path) {
    QList<QUuid> pictures;
    FileAssetStorage files(root);
    for (int i = 0; i < 2; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 120, 140, 220));
        QPainter(&image).fillRect(QRect(80, 60, 300, 200), QColor::fromHsv(i * 120 + 60, 180, 160));
        const QString source = path(QStringLiteral("picture-%1.png").arg(i));
        if (!image.save(source)) return {};
        const auto imported = files.importFile(source).result();
        if (!imported) return {};
        pictures.append(imported->id);
    }
    return pictures;
}

}  // namespace

class PinchPicturesTest : public QObject, private test::WindowLibraryFixture {
    Q_OBJECT
private slots:
    void init() { setUpLibraryOnClock(); }
    void cleanup() { tearDownLibraryOnClock(); }

    void aPinchDrawsEachCardsContentOnceAndTheSettleAnew_data();
    void aPinchDrawsEachCardsContentOnceAndTheSettleAnew();

private:
    // Writes `space` as the library's one space, the active one.
    bool saveAsOnlySpace(const Space& space) {
        SpaceIndex index;
        index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
        index.activeID = space.id;
        return view_->spaceStorage().saveSpace(space, index.entries.last().file).has_value() &&
               view_->spaceStorage().saveIndex(index).has_value();
    }
};

void PinchPicturesTest::aPinchDrawsEachCardsContentOnceAndTheSettleAnew_data() {
    QTest::addColumn<Cards>("cards");
    QTest::newRow("shapes, boards and stickies") << Cards::shapesAndBoards;
    QTest::newRow("pictures, links and folders") << Cards::picturesAndFolders;
    QTest::newRow("notes, free texts and folders") << Cards::notesTextsAndFolders;
    QTest::newRow("pictures of two files") << Cards::picturesOfTwoFiles;
}

void PinchPicturesTest::aPinchDrawsEachCardsContentOnceAndTheSettleAnew() {
    QFETCH(Cards, cards);
    QList<QUuid> pictures;
    if (cards == Cards::picturesAndFolders || cards == Cards::picturesOfTwoFiles) {
        pictures = importTwoPictures(root(), [this](const QString& name) { return path(name); });
        QCOMPARE(pictures.size(), 2);
    }
    QList<QUuid> notes;
    if (cards == Cards::notesTextsAndFolders) {
        const NoteStorage storage{root()};
        for (int i = 0; i < 8; ++i) {
            const Note note{uuid::random(),
                            NoteMarkdown::parse(QStringLiteral("# Meeting %1\n\nWe talked about the plan for the *next "
                                                               "quarter*.\n\n- check the budget\n- book the room")
                                                    .arg(i))};
            QVERIFY(storage.save(note).has_value());
            notes.append(note.id);
        }
    }
    const Space diagram = spaceOf(cards, 24, pictures, notes);
    QVERIFY(saveAsOnlySpace(diagram));

    const int beforeShown = cardDrawings().contents;
    const int loadsBefore = AssetImageLoader::loadsStarted();
    ShownCanvas window(*view_, *library_);
    QVERIFY(window.shown.exposed());
    auto& [shown, canvas, layer, area, painted] = window;
    QFuture<void> loading = library_->loadLibrary();
    QTRY_VERIFY_WITH_TIMEOUT(loading.isFinished() && view_->isStorageReady(), test::workWait);
    // Runs the clock until the window has painted once more, and all it shows has settled.
    const auto nextFrame = [&] {
        const int before = painted.paints;
        return QTest::qWaitFor(
            [&] {
                if (painted.paints > before && !layer.isBuilding()) return true;
                clock_->advance(0.02);
                return false;
            },
            test::workWait);
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (view_->space().id == diagram.id && !view_->isChangingLibrary() &&
                canvas.state().restoredSpaceID == diagram.id && layer.shownCards() == diagram.placements.size() &&
                !layer.isBuilding())
                return true;
            clock_->advance(0.05);
            return false;
        },
        test::workWait));
    // Pictures shown, faded in; links done asking.
    const auto picturesShown = [&] {
        for (QGraphicsItem* item : canvas.scene()->items()) {
            if (auto* card = dynamic_cast<SpaceImageCard*>(item))
                if (card->loader().image().isNull() || card->loader().imageOpacity() < 1) return false;
            if (auto* card = dynamic_cast<SpaceLinkCard*>(item))
                if (card->isLoading()) return false;
        }
        return true;
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (picturesShown()) return true;
            clock_->advance(0.05);
            return false;
        },
        test::workWait));
    if (cards == Cards::picturesOfTwoFiles) {
        // The cards shown at once ask for their file's picture together: each file is read and
        // decoded once.
        const int loads = AssetImageLoader::loadsStarted() - loadsBefore;
        QVERIFY2(loads <= 2, qPrintable(QStringLiteral("%1 loads for 2 files").arg(loads)));
    }
    area->update();
    QVERIFY(nextFrame());
    QCOMPARE(cardDetail(canvas.state().zoom.scale), SpaceCardDetail::full);
    // Every card drawn at rest draws its content itself.
    const int drawnAtRest = cardDrawings().contents - beforeShown;
    QVERIFY2(drawnAtRest >= 12, qPrintable(QString::number(drawnAtRest)));
    const int inView = int(diagram.placements.size());

    const auto pinch = [&window](Qt::NativeGestureType type, double value) { window.pinch(type, value); };
    // A pinch in and out by a few hundredths, a frame each step.
    pinch(Qt::BeginNativeGesture, 0);
    const int pinchStart = cardDrawings().contents;
    const int blendedBefore = cardDrawings().blendedScalings;
    const double steps[] = {0.02, 0.02, -0.01, 0.02, -0.02, 0.03, -0.01, 0.01};
    int framesMakingPictures = 0;
    QList<double> scales;
    cardDrawings().wordScales.clear();
    for (double step : steps) {
        const double before = canvas.transform().m11();
        const int stampsBefore = cardDrawings().stamps;
        pinch(Qt::ZoomNativeGesture, step);
        QVERIFY(nextFrame());
        QVERIFY(canvas.transform().m11() != before);
        if (!scales.contains(canvas.transform().m11())) scales.append(canvas.transform().m11());
        if (cardDrawings().stamps > stampsBefore) ++framesMakingPictures;
    }
    const int duringPinch = cardDrawings().contents - pinchStart;
    // Pictures drawn to a frame's size lay their nearest pixels, not blends of four: the settle
    // draws them anew at their own scale.
    QCOMPARE(cardDrawings().blendedScalings - blendedBefore, 0);
    // Each card's content at most once, for its picture (a folder's back and its name and count
    // apiece); not once a frame.
    const auto folders = std::ranges::count_if(
        diagram.placements, [](const SpacePlacement& card) { return card.content.kind() == PlacedContent::Kind::folder; });
    QVERIFY2(duringPinch <= inView + folders,
             qPrintable(QStringLiteral("%1 drawn for %2 cards").arg(duringPinch).arg(inView)));
    // The pictures (contents and chrome alike) are made in the frame that first needs their step,
    // and the pinch above stays within two steps: not every frame.
    QVERIFY2(framesMakingPictures <= 2, qPrintable(QStringLiteral("%1 of %2 frames made pictures")
                                                       .arg(framesMakingPictures)
                                                       .arg(std::size(steps))));
    if (cards == Cards::picturesOfTwoFiles) {
        // The pinch stays within one step of the pictures: the cards of one file share its
        // picture, made once for all of them.
        QVERIFY2(duringPinch <= 2, qPrintable(QStringLiteral("%1 pictures made for 2 files").arg(duringPinch)));
    }
    if (cards == Cards::notesTextsAndFolders) {
        // The pinch passes eight scales within three steps of a thirty-second of a doubling: the
        // note cards' words are drawn at those steps, not at each scale.
        QCOMPARE(scales.size(), 8);
        const QList<double> wordScales = cardDrawings().wordScales;
        QVERIFY2(!wordScales.isEmpty() && wordScales.size() <= 3,
                 qPrintable(QStringLiteral("words drawn at %1 scales").arg(wordScales.size())));
    }

    // Settled, the cards draw their content again at the zoom they rest at.
    pinch(Qt::EndNativeGesture, 0);
    const int pinchEnd = cardDrawings().contents;
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (cardDrawings().contents - pinchEnd >= inView / 2) return true;
            clock_->advance(0.05);
            return false;
        },
        test::workWait));
    QCOMPARE(cardDetail(canvas.state().zoom.scale), SpaceCardDetail::full);
}

QTEST_MAIN(PinchPicturesTest)
#include "tst_pinch_pictures.moc"
