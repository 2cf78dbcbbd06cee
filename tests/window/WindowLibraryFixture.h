/*
 * Gives a window test a view and its library over files in a temporary folder, with settings and a
 * clock owned by the test. Set-up makes the folder, settings and clock before the view, which is
 * handed the folder's path and bare pointers to the other two. Loading is a separate step, so
 * files can be written in between. Making the view again keeps the folder, settings and clock.
 */
#pragma once

#include "support/ProcessWait.h"

#include "model/Files.h"
#include "platform/AppSettings.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/WindowLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace quillory::test {

// A window's library over a temporary folder on a manual clock; a test remakes the view to
// start the application again over the same files.
class WindowLibraryFixture {
protected:
    void setUpLibrary() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        settings_ = std::make_unique<AppSettings>(path(QStringLiteral("settings.ini")));
        clock_ = std::make_unique<ManualClock>();
        makeView();
    }
    // Users go before what they use: the library was built on the view, and the view points to the
    // settings. The clock stays until the next set-up replaces it.
    void tearDownLibrary() {
        library_.reset();
        view_.reset();
        settings_.reset();
        folder_.reset();
    }
    // A library past the first-run story, whose canvas moves on the test's clock.
    void setUpLibraryOnClock() {
        setUpLibrary();
        view_->setHasCompletedOnboarding(true);
        KitClock::setCurrent(clock_.get());
    }
    void tearDownLibraryOnClock() {
        KitClock::setCurrent(nullptr);
        tearDownLibrary();
    }
    void makeView() {
        // The old library refers to the old view, which the assignment below destroys, so it has
        // to go first.
        library_.reset();
        ContentViewEnvironment environment;
        environment.libraryDirectory = root();
        environment.settings = settings_.get();
        environment.clock = clock_.get();
        view_ = std::make_unique<ContentView>(environment);
        library_ = std::make_unique<WindowLibrary>(*view_, clock_.get());
    }
    void load() {
        QFuture<void> loading = library_->loadLibrary();
        // Waiting turns the event loop but leaves the manual clock still.
        QTRY_VERIFY_WITH_TIMEOUT(loading.isFinished(), workWait);
    }
    QString root() const { return folder_->path(); }
    QString path(const QString& name) const { return QDir(root()).filePath(name); }
    // A file that cannot be read gives an empty array, just as an empty file does.
    QByteArray bytes(const QString& name) const { return files::read(path(name)).value_or(QByteArray()); }
    void write(const QString& name, const QByteArray& content) {
        QVERIFY(QDir().mkpath(QFileInfo(path(name)).path()));
        QVERIFY(files::writeAtomically(path(name), content).has_value());
    }

    // Declared in order of need, so that destruction, which runs in reverse, also drops the
    // library and view first.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<ContentView> view_;
    std::unique_ptr<WindowLibrary> library_;
};

}  // namespace quillory::test
