#pragma once

#include "WindowTestSupport.h"

#include "account/Account.h"
#include "canvas/SpaceView.h"
#include "platform/AppSettings.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace quillory::test {

// The main window over a temporary library of spaces "Space 1", "Space 2", … on a manual clock,
// with Reduce Motion off. A test class derives from it beside QObject and calls the set-up and
// tear-down from its init() and cleanup().
class MainWindowFixture {
protected:
    void setUpWindow() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        clock_ = std::make_unique<ManualClock>();
        KitClock::setCurrent(clock_.get());
        account_ = std::make_unique<Account>();
        Appearance::current().setReduceMotion(false);
    }
    void tearDownWindow() {
        window_.reset();
        account_.reset();
        KitClock::setCurrent(nullptr);
        clock_.reset();
        settings_.reset();
        folder_.reset();
        spaces_.clear();
    }
    // Writes the library, its spaces holding `placements`, and makes the window, not yet shown.
    void makeWindow(int spaces, const QList<SpacePlacement>& placements = {}, bool onboarded = true) {
        const QString root = folder_->path();
        settings_ = std::make_unique<AppSettings>(QDir(root).filePath(QStringLiteral("settings.ini")));
        settings_->setHasCompletedOnboarding(onboarded);
        const auto written = writeSpaces(root, spaces, placements);
        QVERIFY(written);
        spaces_ = *written;

        MainWindowEnvironment environment;
        environment.content.libraryDirectory = root;
        environment.content.settings = settings_.get();
        environment.content.clock = clock_.get();
        environment.content.account = account_.get();
        window_ = std::make_unique<MainWindow>(std::move(environment));
        window_->resize(1000, 700);
    }
    void showAndLoad() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTRY_VERIFY_WITH_TIMEOUT(view().isStorageReady() && !view().isLoadingLibrary(), workWait);
        // The canvas shows a space before it takes input: wait until it takes it.
        QTRY_VERIFY_WITH_TIMEOUT(body().spaceLevel().inputs().isReady, workWait);
    }
    ContentView& view() { return window_->contentView(); }
    WindowBody& body() { return window_->body(); }

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<Account> account_;
    std::unique_ptr<MainWindow> window_;
    QList<Space> spaces_;
};

}  // namespace quillory::test
