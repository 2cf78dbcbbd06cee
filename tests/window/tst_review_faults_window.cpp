/*
 * Drives a library window through three cases: a long paste into a text card, a reload while a
 * card is open, and covered canvas levels that must vanish from assistive technology. Each case
 * builds its own LibraryWindow, and two of them attach Level objects to its view, so that mouse,
 * keyboard and accessibility queries meet the real card layer. State is changed through the view
 * or by input, then read back from the canvas, the view or the reloaded library. Reduced motion is
 * switched on around each case; the reload case turns it off for itself.
 */
#include "WindowTestSupport.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceInlineEditorHost.h"
#include "canvas/cards/SpaceTextCard.h"
#include "model/Text.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "window/SpaceLevelCanvas.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace quillory;

namespace {

using test::card;
using test::folderCard;

// One canvas level of the window, shown, with the real card layer.
struct Level {
    SpaceView canvas;
    // Borrowed: the canvas is given the owning pointer in the constructor, so this one is good
    // only as long as the canvas keeps that layer.
    SpaceCanvasCardLayer* layer;

    Level(ContentView& view, const std::optional<QUuid>& container) {
        auto made = makeSpaceCardLayer();
        // The cast is unchecked and relies on makeSpaceCardLayer() building a
        // SpaceCanvasCardLayer. The address is taken before the move below, after which `made` no
        // longer holds it.
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.setCardLayer(std::move(made));
        canvas.resize(1200, 800);
        SpaceLevelCanvas::install(view, container, canvas);
        canvas.show();
        settle();
    }
    // Gives queued work, and the work that it queues in turn, several passes of the event loop. It
    // does not wait: a timer or another thread that needs longer has to be polled for instead.
    static void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
    // Maps the card's centre from scene to viewport coordinates, which is what a click sent to the
    // viewport needs. The id must belong to a card of this level, since the card is dereferenced
    // directly.
    QPoint centreOf(const QUuid& id) const { return canvas.mapFromScene(layer->card(id)->sceneBoundingRect().center()); }
    QAccessibleInterface* accessible() { return QAccessible::queryAccessibleInterface(&canvas); }
    QAccessibleInterface* accessible(const QUuid& id) { return QAccessible::queryAccessibleInterface(layer->card(id)); }
};

// Runs the event loop until the load's future finishes, for at most test::workWait. A finished
// future is not enough: the view must also report its storage ready, or the result is false.
bool reload(test::LibraryWindow& window) {
    QFuture<void> loading = window.library->loadLibrary();
    return QTest::qWaitFor([&] { return loading.isFinished(); }, test::workWait) && window.view->isStorageReady();
}

}  // namespace

class ReviewFaultsWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The appearance is shared by the whole process, so cleanup() sets the flag back to false even
    // when a case stopped early at a failed check.
    void init() { Appearance::current().setReduceMotion(true); }
    void cleanup() { Appearance::current().setReduceMotion(false); }

    // A text card takes a long paste and the typing after it, and the library keeps all of it.
    void textCardKeepsEverythingTyped() {
        test::LibraryWindow w;
        SpacePlacement label = card({PlacedText{QStringLiteral("Start ")}});
        label.width = 300;
        label.textScale = 0.1;
        QVERIFY(w.start({label}));
        Level level(*w.view, std::nullopt);
        level.canvas.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&level.canvas));

        QTest::mouseClick(level.canvas.viewport(), Qt::LeftButton, {}, level.centreOf(label.id));
        QTest::keyClick(level.canvas.viewport(), Qt::Key_Return);
        Level::settle();
        // Used only up to the next Return, which ends the editing.
        const InlineEditorItem* editor = inlineEditorOf(*level.layer->card(label.id));
        QVERIFY(editor && editor->textEditor());
        QVERIFY(editor->textEditor()->hasFocus());

        QString pasted;
        const QStringList words{QStringLiteral("Köln "), QStringLiteral("plan "), QStringLiteral("👨‍👩‍👧 "),
                                QStringLiteral("e\u0301t\u00E9 ")};
        // One round of the four words is 5 + 5 + 2 + 4 = 16 graphemes, the joined family emoji
        // counting as one, so 125 rounds give exactly 2000. The prefix below keeps that length if
        // the words are changed and the loop overshoots. Length in UTF-16 units is larger, so a
        // limit or cut made in units would show up here.
        for (int i = 0; text::graphemeCount(pasted) < 2000; ++i) pasted += words[i % words.size()];
        pasted = text::graphemePrefix(pasted, 2000);
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(level.canvas.viewport(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(level.canvas.viewport(), QStringLiteral(" and more"));
        const QString typed = QStringLiteral("Start ") + pasted + QStringLiteral(" and more");
        // Comparing the draft before it is committed tells text lost during input from text lost
        // in saving.
        QCOMPARE(editor->textEditor()->draft(), typed);
        QTest::keyClick(level.canvas.viewport(), Qt::Key_Return);
        Level::settle();

        QVERIFY(!level.canvas.state().editingTitleID);
        QCOMPARE(w.placement(label.id).content.as<PlacedText>()->text, typed);
        // With nothing left unsaved, the comparison after the reload tests the stored text.
        QCOMPARE(w.view->savedSpace(), w.view->space());
        QVERIFY(reload(w));
        QVERIFY(w.exists(label.id));
        QCOMPARE(w.placement(label.id).content.as<PlacedText>()->text, typed);
    }

    // A reload closes the opened card with its geometry.
    void reloadForgetsTheOpenedCard() {
        Appearance::current().setReduceMotion(false);  // the surface grows from the card's geometry
        test::LibraryWindow w;
        QVERIFY(w.start({}));
        const Note note{uuid::random(), {}};
        // The note goes into the view before the placement that refers to it by id, and both are
        // there before the card is opened.
        w.view->setNotes({note});
        const SpacePlacement placed = card({PlacedNote{note.id, NoteCardStyle::document}});
        Space space = w.view->space();
        space.placements = {placed};
        w.view->setSpace(space);
        const SpaceCardGeometry geometry{QRectF(40, 40, 240, 160), 1};
        w.view->openCard(placed, geometry);
        QTRY_COMPARE(w.view->openedCard(), std::optional(geometry));
        QCOMPARE(w.view->openedPlacement(), std::optional(placed));

        QVERIFY(reload(w));
        // Geometry, placement and editor flag have to go together; any one left over would still
        // describe a card opened before the load.
        QCOMPARE(w.view->openedCard(), std::nullopt);
        QCOMPARE(w.view->openedPlacement(), std::nullopt);
        QVERIFY(!w.view->isShowingEditor());
    }

    // A level under an open folder or behind the editor is hidden from assistive technology, cards included.
    void coveredLevelsAreHiddenFromAccessibility() {
        test::LibraryWindow w;
        const SpacePlacement folder = folderCard(QStringLiteral("Trips"));
        const SpacePlacement inside = card({Sticky{}}, folder.id);
        const SpacePlacement outside = card({Sticky{}}, std::nullopt, 400);
        QVERIFY(w.start({folder, inside, outside}));
        Level top(*w.view, std::nullopt);
        // Both levels share one view and differ only in their container, so a single change of the
        // open folders must hide one and leave the other reachable.
        Level opened(*w.view, folder.id);
        const auto hidden = [](QAccessibleInterface* element) { return element && element->state().invisible; };
        QVERIFY(!top.canvas.isHiddenFromAccessibility());
        QVERIFY(!hidden(top.accessible()));
        QVERIFY(top.accessible()->childCount() > 0);
        QVERIFY(!hidden(top.accessible(outside.id)));

        w.view->setOpenFolderIDs({folder.id});
        QTRY_VERIFY(top.canvas.isHiddenFromAccessibility());
        QVERIFY(hidden(top.accessible()));
        // No children means the cards cannot be reached by walking down from the canvas. The
        // card's own interface is checked as well, because it can be queried without going through
        // its parent.
        QCOMPARE(top.accessible()->childCount(), 0);
        QVERIFY(hidden(top.accessible(outside.id)));
        QVERIFY(!opened.canvas.isHiddenFromAccessibility());
        QVERIFY(!hidden(opened.accessible()));

        w.view->setOpenFolderIDs({});
        QTRY_VERIFY(!top.canvas.isHiddenFromAccessibility());
        QVERIFY(!hidden(top.accessible()));
        QVERIFY(!hidden(top.accessible(outside.id)));

        // The note editor over the canvas covers it too.
        w.view->setShowingEditor(true);
        QTRY_VERIFY(top.canvas.isHiddenFromAccessibility());
        w.view->setShowingEditor(false);
        QTRY_VERIFY(!top.canvas.isHiddenFromAccessibility());
    }
};

QTEST_MAIN(ReviewFaultsWindowTest)
#include "tst_review_faults_window.moc"
