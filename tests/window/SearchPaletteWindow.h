#pragma once

#include "support/ProcessWait.h"

#include "platform/AppSettings.h"
#include "storage/PdfWorker.h"
#include "search/SearchPalette.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"
#include "window/MainWindow.h"
#include "window/SearchOverlay.h"
#include "window/WindowBody.h"

#include <QDir>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace quillory::test {

// A library folder whose settings are past the welcome, with the kit's clock moved by hand while
// it lives.
struct OnboardedLibrary {
    QTemporaryDir folder;
    AppSettings settings{QDir(folder.path()).filePath(QStringLiteral("settings.ini"))};
    ManualClock clock;

    OnboardedLibrary() {
        settings.setHasCompletedOnboarding(true);
        KitClock::setCurrent(&clock);
    }
    ~OnboardedLibrary() { KitClock::setCurrent(nullptr); }
    OnboardedLibrary(const OnboardedLibrary&) = delete;
    OnboardedLibrary& operator=(const OnboardedLibrary&) = delete;
    QString path() const { return folder.path(); }
};

// A main window over the library in `folder`, shown at `size` and done loading; null when it
// did not get there within `timeout` milliseconds. Its PDFs are read under `pdfWorker`'s limits
// when given.
inline std::unique_ptr<MainWindow> loadedWindow(const QString& folder, AppSettings& settings, KitClock& clock,
                                                QSize size, int timeout = workWait,
                                                PdfWorkerOptions pdfWorker = {}) {
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = folder;
    environment.content.pdfWorker = std::move(pdfWorker);
    environment.content.settings = &settings;
    environment.content.clock = &clock;
    auto window = std::make_unique<MainWindow>(std::move(environment));
    window->resize(size);
    window->show();
    const ContentView& view = window->contentView();
    if (!QTest::qWaitForWindowExposed(window.get()) ||
        !QTest::qWaitFor([&] { return view.isStorageReady() && !view.isLoadingLibrary(); }, timeout))
        return nullptr;
    return window;
}

// The search palette, opened with a click on the window's search button once its index is
// built; null when it did not open.
inline SearchPalette* openSearchPalette(MainWindow& window) {
    WindowBody& body = window.body();
    if (!body.searchButton()) return nullptr;
    QTest::mouseClick(body.searchButton(), Qt::LeftButton);
    const ContentView& view = window.contentView();
    if (!QTest::qWaitFor([&] { return body.searchOverlay() && !view.isBuildingSearch(); }, workWait)) return nullptr;
    return &body.searchOverlay()->palette();
}

// The titles of the results the palette lists once `query` is typed into its emptied field.
inline QStringList foundTitles(SearchPalette& palette, const QString& query) {
    palette.queryField()->clear();
    QTest::keyClicks(palette.queryField(), query);
    QStringList titles;
    for (const PaletteRow& row : palette.model().rows())
        if (row.result()) titles.append(row.result()->entry.title);
    return titles;
}

}  // namespace quillory::test
