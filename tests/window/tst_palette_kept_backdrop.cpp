// While the palette stands open, what the window drew under it is kept and laid down again: the
// keys typed into it draw nothing of the canvas below, nor of the dim layer, and read and blur
// nothing behind the palette's glass; the opening motion blurs what lies behind once. The screen
// shows what drawing the whole window afresh shows, also after the window changed size.
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceSelectionBar.h"
#include "model/Uuid.h"
#include "support/PaintCount.h"
#include "support/TestSupport.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/ScaleFade.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

using namespace quillory;

namespace {

GlassBackdrop* backdropOf(SearchPalette& palette) {
    return palette.findChild<GlassBackdrop*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

class PaletteKeptBackdropTest : public QObject {
    Q_OBJECT

private:
    std::optional<test::OnboardedLibrary> library_;
    std::unique_ptr<MainWindow> window_;
    SpaceView* canvas_ = nullptr;
    SearchOverlay* overlay_ = nullptr;
    SearchUnderlay* underlay_ = nullptr;
    SearchPalette* palette_ = nullptr;

    // Runs the kit's clock through every motion of the moment, a frame at a time.
    void settle() {
        for (int frame = 0; frame < 30; ++frame) {
            library_->clock.advance(1.0 / 60);
            QCoreApplication::processEvents();
        }
    }
    // The screen caught up with what the window asked to be painted equals `whole`.
    void screenEquals(const std::function<QImage()>& whole, const QString& when) {
        QScreen* screen = window_->screen();
        int difference = 0;
        const bool same = QTest::qWaitFor([&] {
            const QImage shown = screen->grabWindow(window_->winId()).toImage(), drawn = whole();
            difference = shown.size() == drawn.size() ? test::largestDifference(shown, drawn, shown.rect()) : 256;
            return difference <= 1;
        });
        if (!same) QFAIL(qPrintable(QStringLiteral("%1: the screen is %2 apart from the window drawn whole").arg(when).arg(difference)));
    }

    // Opens the palette and runs its opening motion to the end.
    void open() {
        palette_ = test::openSearchPalette(*window_);
        QVERIFY(palette_);
        overlay_ = window_->body().searchOverlay();
        underlay_ = window_->findChild<SearchUnderlay*>();
        QVERIFY(underlay_);
        settle();
        QTRY_VERIFY(!ScaleFadeEffect::of(overlay_) && !ScaleFadeEffect::of(palette_));
        QTRY_VERIFY(underlay_->keepsPicture());
    }
    // The window drawn whole, what lies under the layer and the palette's glass drawn afresh.
    QImage drawnAfresh() {
        underlay_->forget();
        return window_->grab().toImage();
    }

private slots:
    void initTestCase() {
        QVERIFY(test::keepAnalyticsEvents());
        // A steady text cursor: a blinking one would differ between two pictures by the wall clock.
        QApplication::setCursorFlashTime(0);
    }

    // Text cards in a row under where the palette stands.
    void init() {
        library_.emplace();
        Space home{uuid::random(), std::nullopt, QStringLiteral("Home"), {}};
        const QStringList titles{QStringLiteral("Garden plan"), QStringLiteral("Garden tools"), QStringLiteral("Gardening log"),
                                 QStringLiteral("Grocery list"), QStringLiteral("Guest rooms"), QStringLiteral("Harbour walk")};
        for (qsizetype i = 0; i < titles.size(); ++i) {
            SpacePlacement placed = test::card({PlacedText{titles[i]}}, std::nullopt, 40 + 280 * double(i));
            placed.y = 60;
            home.placements.append(placed);
        }
        SpaceIndex index;
        index.entries.append(SpaceEntry{home.id, home.name, SpaceEntry::fileName(home.id), std::nullopt, std::nullopt});
        index.activeID = home.id;
        const SpaceStorage storage{library_->path()};
        QVERIFY(storage.saveSpace(home, index.entries[0].file).has_value());
        QVERIFY(storage.saveIndex(index).has_value());
        window_ = test::loadedWindow(library_->path(), library_->settings, library_->clock, QSize(900, 700));
        QVERIFY(window_);
        canvas_ = window_->findChild<SpaceView*>();
        QVERIFY(canvas_);
    }
    void cleanup() {
        window_.reset();
        canvas_ = nullptr;
        library_.reset();
    }

    // Keys that bring rows, narrow them, empty the list and bring it back: the palette's list is
    // painted for each, the canvas under it never.
    void aKeyDrawsNothingOfTheCanvas() {
        open();
        if (QTest::currentTestFailed()) return;
        const QRect under = QRect(canvas_->viewport()->mapTo(window_.get(), QPoint()), canvas_->viewport()->size());
        QVERIFY(under.intersects(QRect(palette_->mapTo(window_.get(), QPoint()), palette_->size())));
        test::PaintCount canvasPaints(*canvas_->viewport());
        test::PaintCount listPaints(*palette_->list()->viewport());
        test::PaintCount palettePaints(*palette_);
        QList<qsizetype> rows;
        for (const QString& key : {QStringLiteral("g"), QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("<"),
                                   QStringLiteral("<"), QStringLiteral("<"), QStringLiteral("h")}) {
            const int listBefore = listPaints.paints, paletteBefore = palettePaints.paints;
            if (key == u"<") QTest::keyClick(palette_->queryField(), Qt::Key_Backspace);
            else QTest::keyClicks(palette_->queryField(), key);
            settle();
            QTRY_VERIFY(listPaints.paints > listBefore || palettePaints.paints > paletteBefore);
            rows.append(palette_->model().rows().size());
        }
        // The rows did come and go.
        QVERIFY(rows.first() > rows.last() && rows.last() > 0);
        QVERIFY2(canvasPaints.paints == 0, qPrintable(QStringLiteral("%1 paints of the canvas for %2 keys").arg(canvasPaints.paints).arg(rows.size())));
        screenEquals([&] { return drawnAfresh(); }, QStringLiteral("after the keys"));
    }

    // The opening motion draws the canvas in its first frame only; a frame mid-flight shows what
    // drawing the window afresh at that moment shows (the motion's own look is unchanged).
    void theOpeningDrawsTheCanvasOnce() {
        test::PaintCount canvasPaints(*canvas_->viewport());
        QTest::mouseClick(window_->body().searchButton(), Qt::LeftButton);
        // What the press painted came before the layer; its frames start now.
        canvasPaints.paints = 0;
        overlay_ = window_->body().searchOverlay();
        QVERIFY(overlay_);
        palette_ = &overlay_->palette();
        underlay_ = window_->findChild<SearchUnderlay*>();
        QVERIFY(underlay_);
        // Frames of the motion, each painted before the next.
        int frames = 0, midFlight = 0;
        while (ScaleFadeEffect::of(overlay_) && frames < 40) {
            library_->clock.advance(1.0 / 60);
            QCoreApplication::processEvents();
            QTest::qWait(5);
            ++frames;
            if (frames == 5 && ScaleFadeEffect::of(palette_)) {
                const double opacity = ScaleFadeEffect::of(palette_)->opacity();
                QVERIFY2(opacity > 0.05 && opacity < 0.95, qPrintable(QString::number(opacity)));
                midFlight = canvasPaints.paints;
                screenEquals([&] { return drawnAfresh(); }, QStringLiteral("mid-flight"));
                if (QTest::currentTestFailed()) return;
                // The sample's fresh drawing painted the canvas: not the motion's.
                canvasPaints.paints = midFlight;
            }
        }
        QVERIFY(frames >= 6);
        QVERIFY(!ScaleFadeEffect::of(overlay_));
        QVERIFY2(canvasPaints.paints <= 1, qPrintable(QStringLiteral("%1 paints of the canvas in %2 frames").arg(canvasPaints.paints).arg(frames)));
    }

    // A bar over the canvas (the selection's count) goes as the palette covers the canvas: the
    // picture kept below shows the window as drawn afresh, not the bar caught on its way out.
    void aBarOverTheCanvasIsNotKeptMidFade() {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::mouseClick(canvas_->viewport(), Qt::LeftButton, {}, QPoint(20, canvas_->viewport()->height() - 20));
        QVERIFY(QTest::qWaitFor([&] {
            if (canvas_->inputs().isReady) return true;
            library_->clock.advance(0.05);
            return false;
        }));
        QTest::keyClick(window_.get(), Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(canvas_->state().selectedIDs.size(), qsizetype(6));
        settle();
        auto* bar = window_->findChild<SpaceSelectionBar*>();
        QVERIFY(bar);
        QTRY_VERIFY(bar->isShown() && bar->isVisible());
        QCOMPARE(bar->countText(), SpaceSelectionBar::countText(6));
        open();
        if (QTest::currentTestFailed()) return;
        QVERIFY(!bar->isVisible());
        // What the screen shows now, the picture laid down, before drawing afresh takes it again.
        const QImage shown = window_->screen()->grabWindow(window_->winId()).toImage();
        const QImage fresh = drawnAfresh();
        QCOMPARE(shown.size(), fresh.size());
        const int difference = test::largestDifference(shown, fresh, shown.rect());
        QVERIFY2(difference <= 1, qPrintable(QStringLiteral("the kept picture is %1 apart from the window drawn afresh").arg(difference)));
    }

    // Kept or drawn afresh, the window looks the same: at rest, and after the window changed size
    // under the open palette (the picture is taken again at the new size).
    void theKeptPictureShowsTheWindowAsDrawnAfresh() {
        open();
        if (QTest::currentTestFailed()) return;
        QTest::keyClicks(palette_->queryField(), QStringLiteral("gar"));
        settle();
        QTRY_VERIFY(underlay_->keepsPicture());
        const auto fresh = [&] { return drawnAfresh(); };
        screenEquals(fresh, QStringLiteral("at rest"));
        window_->resize(1000, 720);
        QTRY_COMPARE(overlay_->size(), window_->body().size());
        settle();
        QTRY_VERIFY(underlay_->keepsPicture());
        screenEquals(fresh, QStringLiteral("after a resize"));
    }

    // Keys that change the rows' words but not how many there are: the rows are drawn again over
    // the palette's glass as it was kept: nothing behind it is blurred, and the dim layer with the
    // palette's shadow is not painted.
    void aKeyDrawsOnlyTheRowsOverTheGlass() {
        open();
        if (QTest::currentTestFailed()) return;
        QTest::keyClicks(palette_->queryField(), QStringLiteral("gar"));
        settle();
        const int rows = int(palette_->model().rows().size());
        QVERIFY(rows >= 3);
        const QSize size = palette_->size();
        GlassBackdrop* backdrop = backdropOf(*palette_);
        QVERIFY(backdrop);
        const int blurs = backdrop->blursMade();
        QTRY_VERIFY(palette_->keepsGlass());
        test::PaintCount dimPaints(*overlay_);
        test::PaintCount listPaints(*palette_->list()->viewport());
        for (const QString& key : {QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("<"), QStringLiteral("<")}) {
            const int before = listPaints.paints;
            if (key == u"<") QTest::keyClick(palette_->queryField(), Qt::Key_Backspace);
            else QTest::keyClicks(palette_->queryField(), key);
            settle();
            QTRY_VERIFY(listPaints.paints > before);
            QCOMPARE(int(palette_->model().rows().size()), rows);
            QCOMPARE(palette_->size(), size);
        }
        QCOMPARE(backdrop->blursMade() - blurs, 0);
        QCOMPARE(dimPaints.paints, 0);
        QVERIFY(palette_->keepsGlass());
        screenEquals([&] { return drawnAfresh(); }, QStringLiteral("after the keys"));
    }

    // The opening motion's frames do not blur what lies behind the glass at every frame: once as
    // the motion starts, once as it ends, and once more at most as the palette stands.
    void theOpeningBlursOnce() {
        QTest::mouseClick(window_->body().searchButton(), Qt::LeftButton);
        overlay_ = window_->body().searchOverlay();
        QVERIFY(overlay_);
        palette_ = &overlay_->palette();
        GlassBackdrop* backdrop = backdropOf(*palette_);
        QVERIFY(backdrop);
        int frames = 0;
        while (ScaleFadeEffect::of(overlay_) && frames < 40) {
            library_->clock.advance(1.0 / 60);
            QCoreApplication::processEvents();
            QTest::qWait(5);
            ++frames;
        }
        QVERIFY(frames >= 10);
        QVERIFY(!ScaleFadeEffect::of(overlay_));
        QVERIFY2(backdrop->blursMade() <= 3,
                 qPrintable(QStringLiteral("%1 blurs in %2 frames").arg(backdrop->blursMade()).arg(frames)));
    }
};

QTEST_MAIN(PaletteKeptBackdropTest)
#include "tst_palette_kept_backdrop.moc"
