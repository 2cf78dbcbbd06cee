#pragma once

#include "WindowTestSupport.h"
#include "account/Account.h"
#include "model/Uuid.h"
#include "storage/FileAssetStorage.h"
#include "window/MainWindow.h"
#include "window/NoteSurface.h"
#include "window/NoteTextEditor.h"
#include "window/WindowBody.h"
#include "support/PixelTestSupport.h"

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
    SpacePlacement placement;  // the note's card
    std::shared_ptr<LinkPreviewFetcher> linkFetcher;  // none: link previews are never fetched

    // False when the window or the note did not come up. `prepare` runs before the window shows.
    bool open(const NoteDocument& document, ManualClock& clock, const std::function<void(MainWindow&)>& prepare = {}) {
        return open([document](MainWindow&) { return document; }, clock, prepare);
    }
    // The same with the note's document made once the library is loaded, so that it can refer to
    // files imported then.
    bool open(const std::function<NoteDocument(MainWindow&)>& makeDocument, ManualClock& clock,
              const std::function<void(MainWindow&)>& prepare = {}) {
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
        if (!QTest::qWaitFor([&] { return view.isStorageReady() && !view.isLoadingLibrary(); }, workWait)) return false;
        const Note note{uuid::random(), makeDocument(*window)};
        view.setNotes({note});
        Space space = view.space();
        placement = card({PlacedNote{note.id}});
        space.placements.append(placement);
        view.setSpace(space);
        view.openCard(placement, std::nullopt);
        clock.advance(1);
        surface = window->body().noteSlot();
        if (!surface || !QTest::qWaitFor([&] { return surface->editor() && surface->editor()->isVisible(); }, workWait))
            return false;
        editor = qobject_cast<NoteTextEditor*>(surface->editor());
        return editor != nullptr;
    }
};

// A picture of one colour written at `path`, imported into the window's library and listed among
// its files, for a note to show; none when it could not be.
inline std::optional<FileAsset> importPicture(MainWindow& window, const QString& path, QSize size, const QColor& colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path)) return std::nullopt;
    ContentView& view = window.contentView();
    const StorageResult<FileAsset> imported = view.assetStorage().importFile(path).result();
    if (!imported) return std::nullopt;
    view.setFileAssets({{imported->id, *imported}});
    return *imported;
}

}  // namespace quillory::test
