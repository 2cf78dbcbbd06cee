#pragma once

#include "WindowTestSupport.h"
#include "account/Account.h"
#include "model/Uuid.h"
#include "window/MainWindow.h"
#include "window/NoteSurface.h"
#include "window/NoteTextEditor.h"
#include "window/WindowBody.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace quillory::test {

// An offscreen main window over a temporary library, onboarding done, on the given clock, with
// one note opened from its card in the note surface.
struct NoteWindow {
    QTemporaryDir folder;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<Account> account = std::make_unique<Account>();
    std::unique_ptr<MainWindow> window;
    NoteSurface* surface = nullptr;
    NoteTextEditor* editor = nullptr;
    std::shared_ptr<LinkPreviewFetcher> linkFetcher;  // none: link previews are never fetched

    // False when the window or the note did not come up. `prepare` runs before the window shows.
    bool open(const NoteDocument& document, ManualClock& clock, const std::function<void(MainWindow&)>& prepare = {}) {
        settings = std::make_unique<AppSettings>(QDir(folder.path()).filePath(QStringLiteral("settings.ini")));
        settings->setHasCompletedOnboarding(true);
        MainWindowEnvironment environment;
        environment.content.libraryDirectory = folder.path();
        environment.content.settings = settings.get();
        environment.content.clock = &clock;
        environment.content.account = account.get();
        environment.content.linkFetcher = linkFetcher;
        window = std::make_unique<MainWindow>(std::move(environment));
        window->resize(1000, 800);
        if (prepare) prepare(*window);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return false;
        ContentView& view = window->contentView();
        if (!QTest::qWaitFor([&] { return view.isStorageReady() && !view.isLoadingLibrary(); })) return false;
        const Note note{uuid::random(), document};
        view.setNotes({note});
        Space space = view.space();
        const SpacePlacement placed = card({PlacedNote{note.id}});
        space.placements.append(placed);
        view.setSpace(space);
        view.openCard(placed, std::nullopt);
        clock.advance(1);
        surface = window->body().noteSlot();
        if (!surface || !QTest::qWaitFor([&] { return surface->editor() && surface->editor()->isVisible(); })) return false;
        editor = qobject_cast<NoteTextEditor*>(surface->editor());
        return editor != nullptr;
    }
};

inline bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of `rect` in `image` close to `color`.
inline int countNear(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 30) {
    int count = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (near(image.pixelColor(x, y), color, tolerance)) ++count;
    return count;
}

}  // namespace quillory::test
