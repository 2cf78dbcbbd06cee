// The active space's cards on screen while the rest of the library still loads: placed where the
// space was left and drawn, but taking no edit until the library is ready.
#include "BodyInWindow.h"
#include "WindowLibraryFixture.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "storage/FileAssetStorage.h"
#include "storage/SpaceStorage.h"
#include "window/WindowBody.h"

#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

using namespace quillory;

class EarlyCardsTest : public QObject, private test::WindowLibraryFixture {
    Q_OBJECT
private slots:
    void init() { setUpLibraryOnClock(); }
    void cleanup() { tearDownLibraryOnClock(); }

    void cardsShowBeforeTheLibraryIsReadyAndTakeNoEdit_data();
    void cardsShowBeforeTheLibraryIsReadyAndTakeNoEdit();
};

void EarlyCardsTest::cardsShowBeforeTheLibraryIsReadyAndTakeNoEdit_data() {
    QTest::addColumn<bool>("savedViewport");
    QTest::newRow("fitted") << false;
    QTest::newRow("where it was left") << true;
}

void EarlyCardsTest::cardsShowBeforeTheLibraryIsReadyAndTakeNoEdit() {
    QFETCH(bool, savedViewport);
    // Three note cards on the active space; many more notes on another, read after it is shown.
    const NoteStorage notes{root()};
    Space work{uuid::random(), std::nullopt, QStringLiteral("Work"), {}};
    Space home{uuid::random(), std::nullopt, QStringLiteral("Home"), {}};
    for (int i = 0; i < 203; ++i) {
        const Note note{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Note %1\n\nSome text.").arg(i))};
        QVERIFY(notes.save(note).has_value());
        SpacePlacement card;
        card.content.value = PlacedNote{note.id, NoteCardStyle::document};
        card.x = 1000 + 300 * (i % 3);
        card.y = 500;
        card.width = 240;
        card.height = 160;
        (i < 3 ? work : home).placements.append(card);
    }
    if (savedViewport) work.viewport = SpaceViewport{1400, 580, 0.8};
    SpaceIndex index;
    for (const Space& space : {work, home}) {
        index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
        QVERIFY(view_->spaceStorage().saveSpace(space, index.entries.last().file).has_value());
    }
    index.activeID = work.id;
    QVERIFY(view_->spaceStorage().saveIndex(index).has_value());

    test::BodyInWindow shown(*view_, *library_, QSize(1000, 700));
    QVERIFY(shown.exposed());
    WindowBody& body = *shown;
    SpaceView& canvas = body.spaceLevel();
    auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
    const auto grab = [&] { return test::grabInWindow(*canvas.viewport()); };
    const QImage empty = grab();

    // The load is held once the space is on screen: the file records it reads last wait behind
    // work of the test's own on the file store.
    QSemaphore gate;
    bool held = false;
    const auto release = qScopeGuard([&] { gate.release(1); });
    connect(view_.get(), &ContentView::savedSpaceChanged, this, [&] {
        if (held || !view_->savedSpace() || view_->savedSpace()->id != work.id) return;
        held = true;
        (void)view_->assetStorage().perform([&gate] { gate.acquire(); });
    });
    QFuture<void> loading = library_->loadLibrary();

    const auto cardAt = [&](int i) { return layer.card(work.placements[i].id); };
    QTRY_VERIFY(held && cardAt(0) && cardAt(1) && cardAt(2));
    QTRY_COMPARE(canvas.state().restoredSpaceID, std::optional<QUuid>(work.id));
    QVERIFY(!view_->isStorageReady());
    QVERIFY(!loading.isFinished());
    if (savedViewport) {
        QCOMPARE(canvas.state().zoom.scale, 0.8);
        QVERIFY(std::abs(canvas.currentViewport().centerX - 1400) < 1);
    }
    // Every card is in view and drawn.
    const QImage early = grab();
    for (int i = 0; i < 3; ++i) {
        const QRect area = canvas.mapFromScene(cardAt(i)->sceneBoundingRect()).boundingRect();
        QVERIFY2(canvas.viewport()->rect().contains(area.center()), qPrintable(QString::number(i)));
        const QRect inner = area.adjusted(area.width() / 4, area.height() / 4, -area.width() / 4, -area.height() / 4);
        QVERIFY(early.copy(inner) != empty.copy(inner));
    }
    // Nothing the user does reaches the cards yet: a click (which opens a note card once ready), a
    // double click, a secondary click.
    const QPoint middle = canvas.mapFromScene(cardAt(1)->sceneBoundingRect().center());
    QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseDClick(canvas.viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseClick(canvas.viewport(), Qt::RightButton, {}, middle);
    QCoreApplication::processEvents();
    QVERIFY(canvas.state().selectedIDs.isEmpty());
    QVERIFY(!canvas.state().focusedPlacementID.has_value());
    QVERIFY(!canvas.state().cardMenu.has_value());
    QVERIFY(!view_->isShowingEditor());
    QVERIFY(!view_->openedPlacement().has_value());
    // Nor is the viewport placed by the opening taken into the space before the library is ready.
    QCOMPARE(view_->space().viewport, work.viewport);
    const SpaceViewport placed = canvas.currentViewport();

    gate.release(1);
    QTRY_VERIFY_WITH_TIMEOUT(loading.isFinished(), test::workWait);
    QVERIFY(view_->isStorageReady());
    QCOMPARE(view_->notes().size(), 203);
    // The view stays where it was, and the space now holds that viewport.
    QTRY_VERIFY(view_->space().viewport.has_value());
    QVERIFY(std::abs(view_->space().viewport->centerX - placed.centerX) < 1e-6);
    QVERIFY(std::abs(view_->space().viewport->scale - placed.scale) < 1e-9);
    // The cards take the pointer and the keyboard again.
    QTRY_VERIFY(cardAt(1)->acceptedMouseButtons() & Qt::LeftButton);
    QVERIFY(cardAt(1)->acceptHoverEvents());
    QVERIFY(cardAt(1)->flags() & QGraphicsItem::ItemIsFocusable);
}

QTEST_MAIN(EarlyCardsTest)
#include "tst_early_cards.moc"
