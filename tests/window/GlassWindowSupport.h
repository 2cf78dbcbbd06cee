#pragma once

// Glass over words in the running window: stickies full of words, the same cards with other
// words, and the window over them below its menu bar, for grabs of the whole window before and
// after what lies behind the glass changed.
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"
#include "canvas/SpaceView.h"
#include "support/AnalyticsTestSupport.h"
#include "ui/kit/Appearance.h"

#include <QApplication>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <functional>
#include <memory>

namespace quillory::test {

inline const QString firstWords = QStringLiteral("Pick up the garden chairs and paint the fence before the rain comes back");
inline const QString otherWords = QStringLiteral("Call the harbour office about the winter mooring and the broken lamp");
// Words behind glass change it softly, a few levels a pixel at most (see sharpestChange).
inline constexpr int softSteps = 8;

// `columns` × `rows` stickies full of words from `corner` on the canvas, 300 × 150 each with
// 20 points between them.
inline QList<SpacePlacement> wordyStickies(const QString& words, QPointF corner, int columns, int rows) {
    QList<SpacePlacement> placements;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            SpacePlacement p;
            p.x = corner.x() + 320 * column;
            p.y = corner.y() + 170 * row;
            p.width = 300;
            p.height = 150;
            Sticky sticky;
            sticky.text = words + u' ' + words;
            p.content = PlacedContent{sticky};
            placements.append(p);
        }
    }
    return placements;
}

// The same cards with other words on those of `ids` (on every sticky when empty).
inline Space rewritten(Space space, const QString& words, const QSet<QUuid>& ids = {}) {
    for (SpacePlacement& p : space.placements)
        if (auto* sticky = std::get_if<Sticky>(&p.content.value); sticky && (ids.isEmpty() || ids.contains(p.id)))
            sticky->text = words + u' ' + words;
    return space;
}

inline QRect inWindow(const QWidget& widget, const QRect& rect) {
    return rect.translated(widget.mapTo(widget.window(), QPoint(0, 0)));
}

// The glass tests' window over words: a library in a folder of its own on a manual clock, in the
// light appearance.
struct GlassWindowFixture {
    ManualClock clock;
    QTemporaryDir folder;
    std::unique_ptr<AppSettings> settings;

    static void setUpProgram() {
        QVERIFY(keepAnalyticsEvents());
        QApplication::setCursorFlashTime(0);
    }
    // `stillMotion`: reduced motion, so that the surfaces' own motions (entries, bounces, a
    // magnifier's wiggle) hold still.
    void setUp(bool stillMotion) {
        KitClock::setCurrent(&clock);
        Appearance::current().setReduceMotion(stillMotion);
        Appearance::current().setDarkOverride(false);
    }
    void tearDown() {
        settings.reset();
        Appearance::current().setReduceMotion(false);
        Appearance::current().setDarkOverride(std::nullopt);
        KitClock::setCurrent(nullptr);
    }

    // Lets the window's clock and loop run a second.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            clock.advance(0.1);
            QCoreApplication::processEvents();
        }
    }

    // The window over one space of `placements`, seen from the canvas's origin at full size, the
    // menus the application gives it above the canvas, its canvas taking input; `prepare` sets
    // what else the settings hold. Null when it did not come up.
    std::unique_ptr<MainWindow> windowOverWords(const QList<SpacePlacement>& placements, QSize size = {1000, 760},
                                                const std::function<void(AppSettings&)>& prepare = {}) {
        settings = std::make_unique<AppSettings>(QDir(folder.path()).filePath(QStringLiteral("settings.ini")));
        settings->setHasCompletedOnboarding(true);
        if (prepare) prepare(*settings);
        Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), placements};
        space.viewport = SpaceViewport{0, 0, 1};
        if (!writeOneSpaceLibrary(folder.path(), space)) return nullptr;
        auto window = loadedWindow(folder.path(), *settings, clock, size);
        if (!window) return nullptr;
        window->menuBar()->addMenu(QStringLiteral("File"));
        if (!QTest::qWaitFor([&] { return window->body().spaceLevel().inputs().isReady; }, workWait)) return nullptr;
        return window;
    }
};

}  // namespace quillory::test
