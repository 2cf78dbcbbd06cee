// The running window, its menu bar above the canvas: every glass opened over words the user can
// read (the canvas menus, the space switcher's panel, the basics checklist, a sticky lying over
// another card, the note's formatting bar, the PDF mark editor) shows them blurred. Grabs of the
// whole window before and after the words behind change: through glass the change is a soft wash,
// where sharp words seen through a clear fill change it at every stroke's edge.
#include "../storage/MediaFixtures.h"
#include "GlassWindowSupport.h"
#include "NoteWindowSupport.h"
#include "PDFWindowSupport.h"

#include "canvas/SpaceCreationCluster.h"
#include "canvas/SpaceCreationMenu.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteFormattingBar.h"
#include "notes/editor/NoteTextView.h"
#include "onboarding/BasicsChecklistView.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFMarkEditor.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/PDFReaderToolbar.h"
#include "search/SpaceSwitcher.h"
#include "support/PixelTestSupport.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "window/BasicsChecklistOverlay.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QWheelEvent>

using namespace quillory;
using namespace quillory::test;

namespace {

// Stickies full of words over the whole view of a 1000 × 760 window seen from the canvas's origin.
QList<SpacePlacement> wordyField(const QString& words) { return wordyStickies(words, {-640, -500}, 4, 6); }

// The point of the canvas's view that shows the canvas point `point`.
QPoint viewportAt(const SpaceView& canvas, QPointF point) {
    const QPointF origin = canvas.worldPoint({0, 0});
    const QPointF unit = canvas.worldPoint({1, 1}) - origin;
    return QPointF((point.x() - origin.x()) / unit.x(), (point.y() - origin.y()) / unit.y()).toPoint();
}

// Within glass of corner `radius`: clear of its corners and its hairline.
QRect insideGlass(const QRect& glass, double radius) {
    const int side = int(std::ceil(radius * 1.3)), edge = 3;
    return glass.adjusted(side, edge, -side, -edge);
}

// A two-finger scroll of `delta` points over `widget`, as the window system delivers it.
void scroll(QWidget* widget, QPoint delta) {
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent event(at, widget->mapToGlobal(at), delta, delta * 2, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(widget, &event);
}

// A page of lines of words from its top to its bottom.
fixtures::PdfPage wordyPage() {
    QByteArray content = "BT /F1 14 Tf 72 770 Td 17 TL";
    for (int line = 0; line < 44; ++line) content += " (Orchard ledger: pears, quinces and the late plums of row " + QByteArray::number(line) + ") ' ";
    content += " ET";
    return {"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>", content};
}

}  // namespace

class GlassSurfacesWindowTest : public QObject, GlassWindowFixture {
    Q_OBJECT

    // The window over one space of `placements`, seen from the canvas's origin at full size, active.
    std::unique_ptr<MainWindow> windowWith(const QList<SpacePlacement>& placements,
                                           const std::function<void(AppSettings&)>& prepare = {}) {
        auto window = windowOverWords(placements, {1000, 760}, [&](AppSettings& shown) {
            shown.setShowsBasicsChecklist(false);
            if (prepare) prepare(shown);
        });
        if (!window) return nullptr;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
        settle();
        return window;
    }
    // The one visible canvas menu panel; null when there is none or more.
    static SpaceMenuPanel* shownMenuPanel(SpaceView& canvas) {
        SpaceMenuPanel* shown = nullptr;
        for (SpaceMenuPanel* panel : canvas.findChildren<SpaceMenuPanel*>()) {
            if (!panel->isVisible()) continue;
            if (shown) return nullptr;
            shown = panel;
        }
        return shown;
    }
    // Grabs the window, lets `change` change what lies behind the glass in `area`, grabs it again,
    // and checks the change shows softly there, and at all.
    void changesSoftly(QWidget& window, const QRect& area, const QString& name, const std::function<void()>& change) {
        QVERIFY(!area.isEmpty());
        const QImage before = window.grab().toImage();
        test::saveGrab(window, QStringLiteral("glass-surfaces-") + name);
        change();
        settle();
        const QImage after = window.grab().toImage();
        test::saveGrab(window, QStringLiteral("glass-surfaces-") + name + QStringLiteral("-changed"));
        const int sharpest = sharpestChange(before, after, area);
        QVERIFY2(sharpest <= softSteps, qPrintable(QStringLiteral("words show through the glass of %1: steps of %2")
                                                       .arg(name).arg(sharpest)));
        // The glass shows what lies behind it: read again, it changed too.
        QVERIFY(test::largestDifference(before, after, area) > 0);
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init() { setUp(true); }
    void cleanup() { tearDown(); }

    // Glass laid over the canvas, opened as the user opens it.
    void canvasGlassBlursTheWords_data() {
        QTest::addColumn<QString>("surface");
        QTest::newRow("right-click creation menu") << QStringLiteral("creation");
        QTest::newRow("+ menu") << QStringLiteral("plus");
        QTest::newRow("card menu") << QStringLiteral("card");
        QTest::newRow("space switcher") << QStringLiteral("switcher");
        QTest::newRow("basics checklist") << QStringLiteral("checklist");
    }
    void canvasGlassBlursTheWords() {
        QFETCH(QString, surface);
        auto window = windowWith(wordyField(firstWords), [&](AppSettings& settings) {
            if (surface != u"checklist") return;
            settings.setShowsBasicsChecklist(true);
            settings.setBasicsChecklistCollapsed(false);
        });
        QVERIFY(window);
        ContentView& view = window->contentView();
        SpaceView& canvas = window->body().spaceLevel();
        QWidget* area = canvas.viewport();
        QRect glass;
        if (surface == u"creation" || surface == u"card") {
            // On empty canvas between two columns of cards, or on a card's words.
            const QPoint click = viewportAt(canvas, surface == u"creation" ? QPointF(-330, -160) : QPointF(-420, -120));
            QTest::mousePress(area, Qt::RightButton, {}, click);
            QTest::mouseRelease(area, Qt::RightButton, {}, click);
            QVERIFY(surface == u"creation" ? canvas.state().rightClickPoint.has_value() : canvas.state().cardMenu.has_value());
        } else if (surface == u"plus") {
            QAbstractButton& plus = canvas.creationCluster().button();
            QTest::mouseClick(&plus, Qt::LeftButton, {}, plus.rect().center());
            QVERIFY(canvas.state().isCreationMenuPresented);
        } else if (surface == u"switcher") {
            SpaceSwitcher* switcher = window->body().switcher();
            QVERIFY(switcher);
            QTest::mouseClick(switcher->pill(), Qt::LeftButton, {}, switcher->pill()->rect().center());
            QTRY_VERIFY(switcher->panel()->isVisible());
        }
        settle();
        if (surface == u"switcher") {
            QWidget* panel = window->body().switcher()->panel();
            glass = inWindow(*panel, panel->rect());
        } else if (surface == u"checklist") {
            BasicsChecklistOverlay* overlay = window->body().checklistOverlay();
            QVERIFY(overlay && overlay->isVisible());
            QWidget* card = overlay->checklist()->card();
            QTRY_VERIFY(card->isVisible());
            glass = inWindow(*card, card->rect());
        } else {
            SpaceMenuPanel* panel = shownMenuPanel(canvas);
            QVERIFY(panel);
            glass = inWindow(*panel, panel->panelRect());
        }
        // The words lie behind the glass, over the canvas below the menu bar.
        QVERIFY(inWindow(*area, area->rect()).contains(glass));
        changesSoftly(*window, insideGlass(glass, 20), surface, [&] { view.setSpace(rewritten(view.space(), otherWords)); });
    }

    // A sticky over another card's words: its material shows them blurred.
    void stickyMaterialBlursTheCardBeneath() {
        QList<SpacePlacement> cards = wordyField(firstWords).mid(0, 1);
        cards[0].x = -400;
        cards[0].y = -300;
        SpacePlacement top = cards[0];
        top.id = uuid::random();
        top.x = -330;
        top.y = -240;
        Sticky tea;
        tea.text = QStringLiteral("Tea");
        top.content = PlacedContent{tea};
        cards.append(top);
        auto window = windowWith(cards);
        QVERIFY(window);
        ContentView& view = window->contentView();
        SpaceView& canvas = window->body().spaceLevel();
        auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
        QTRY_VERIFY(layer.card(cards[0].id) && layer.card(top.id));
        settle();
        // Below the top sticky's own word, where it lies over the lower one's.
        const QRectF overlap = QRectF(top.x, top.y + 50, top.width, top.height - 50)
                                   .intersected(QRectF(cards[0].x, cards[0].y, cards[0].width, cards[0].height));
        const QRect onScreen(viewportAt(canvas, overlap.topLeft()), viewportAt(canvas, overlap.bottomRight()));
        const QRect area = inWindow(*canvas.viewport(), onScreen).adjusted(16, 4, -16, -4);
        changesSoftly(*window, area, QStringLiteral("sticky"),
                      [&] { view.setSpace(rewritten(view.space(), otherWords, {cards[0].id})); });
    }

    // The formatting bar over the note's lines, which scroll beneath it.
    void formattingBarBlursTheNote() {
        QStringList lines;
        for (int i = 1; i <= 60; ++i) lines << QStringLiteral("%1. Prune the pear trees, mulch the quinces and net the plums").arg(i);
        test::NoteWindow note;
        QVERIFY(note.open(NoteMarkdown::parse(lines.join(QStringLiteral("\n\n"))), clock,
                          [](MainWindow& window) { window.menuBar()->addMenu(QStringLiteral("File")); }));
        MainWindow& window = *note.window;
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        NoteEditorView& view = note.editor->view();
        NoteTextView& text = *view.controller().textView();
        // A word selected with the keys: the bar comes.
        QTest::mouseClick(text.viewport(), Qt::LeftButton, {}, QPoint(view.margin() + 40, 140));
        for (int i = 0; i < 6; ++i) QTest::keyClick(&text, Qt::Key_Right, Qt::ShiftModifier);
        settle();
        NoteFormattingBar* bar = view.formattingBar();
        QVERIFY(bar && bar->isVisible());
        const QRect glass = inWindow(*bar, bar->rect());
        changesSoftly(window, insideGlass(glass, bar->height() / 2.0), QStringLiteral("formatting-bar"),
                      [&] { scroll(text.viewport(), QPoint(0, -51)); });
        QVERIFY(bar->isVisible());
    }

    // The mark editor over a page of words: where it holds nothing of its own (beside its kind's
    // title, beside its swatches) it shows them blurred.
    void markEditorBlursThePage() {
        auto pdf = test::windowWithPDF(clock, QStringLiteral("Ledger.pdf"), fixtures::pdfPages({wordyPage()}));
        QVERIFY(pdf);
        MainWindow& window = *pdf->window;
        window.menuBar()->addMenu(QStringLiteral("File"));
        PDFAssetPreview* page = openReader(window, clock, true);
        QVERIFY(page);
        settle();
        // A note pinned near the page's top: its card opens below it, over the lines.
        QTest::mouseClick(page->toolbar()->noteButton(), Qt::LeftButton);
        QVERIFY(page->model().isPlacingNote());
        QWidget* viewport = page->model().pdfView()->viewport();
        const QRectF sheet = page->model().pdfView()->pageRect(0);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, (sheet.topLeft() + QPointF(sheet.width() / 2, 40)).toPoint());
        QTRY_VERIFY(page->markEditor() && page->markEditor()->isVisible());
        PDFMarkEditor& editor = *page->markEditor();
        settle();
        const QRect glass = inWindow(editor, editor.cardRect().toRect());
        // The page's lines are drawn (by the reader's worker) beside the card and behind it.
        const QRect beside = inWindow(*viewport, QRect(0, glass.top() - viewport->mapTo(&window, QPoint()).y(), 
                                                        glass.left() - viewport->mapTo(&window, QPoint()).x() - 8, glass.height()));
        QTRY_VERIFY_WITH_TIMEOUT(sharpestStep(window.grab().toImage(), beside) > 100, 20000);
        settle();
        const QImage shown = window.grab().toImage();
        test::saveGrab(window, QStringLiteral("glass-surfaces-mark-editor"));
        // Beside the title (16 from the card's edges, 30 high) and beside the four swatches below it.
        const QRect title = QRect(glass.left() + 80, glass.top() + 18, 150, 26);
        const QRect swatches = QRect(glass.left() + 170, glass.top() + 62, 96, 22);
        for (const QRect& clear : {title, swatches}) {
            const int sharpest = sharpestStep(shown, clear);
            QVERIFY2(sharpest <= softSteps, qPrintable(QStringLiteral("the page's words show through the card: steps of %1")
                                                           .arg(sharpest)));
        }
    }
};

QUILLORY_TEST_MAIN(GlassSurfacesWindowTest)
#include "tst_glass_surfaces_window.moc"
