#pragma once

#include "WindowTestSupport.h"
#include "support/ProcessWait.h"

#include "platform/AppSettings.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/FileImportPicker.h"
#include "window/WindowLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QListView>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace quillory::test {

// The base of the import and export tests: a window's state over a loaded library of one empty
// space in a temporary folder, with the real library actions, a manual clock and a Downloads
// folder of its own. A test class calls `startView` from its `init` and `stopView` from its
// `cleanup`.
class ImportViewFixture : public QObject {
protected:
    void startView() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        QVERIFY(QDir().mkpath(downloads()));
        settings_ = std::make_unique<AppSettings>(path(QStringLiteral("settings.ini")));
        clock_ = std::make_unique<ManualClock>();
        ContentViewEnvironment environment;
        environment.libraryDirectory = path(QStringLiteral("Library"));
        environment.settings = settings_.get();
        environment.clock = clock_.get();
        view_ = std::make_unique<ContentView>(std::move(environment));
        view_->setDownloadsFolderSource([folder = downloads()] { return std::optional(folder); });
        library_ = std::make_unique<WindowLibrary>(*view_, clock_.get());
        QVERIFY(loadOneSpace(*view_));
    }

    void stopView() {
        picker_.reset();
        pickerWindow_.reset();
        library_.reset();
        view_.reset();
        settings_.reset();
        folder_.reset();
    }

    QString path(const QString& relative) const { return QDir(folder_->path()).filePath(relative); }
    QString downloads() const { return path(QStringLiteral("Downloads")); }

    // Writes the bytes; the file's folders are made.
    QString writeFile(const QString& relative, const QByteArray& bytes) const {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) out.write(bytes);
        return file;
    }

    // A PNG picture of that size; its folders are made.
    QString picture(const QString& relative, int width = 40, int height = 30) const {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(file, "PNG");
        return file;
    }

    // One import run through the window's entry point, waited for to its end.
    void importAndWait(const QStringList& paths, std::optional<QPointF> point = QPointF(0, 0),
                       const std::optional<QUuid>& parent = std::nullopt) {
        QList<QUrl> urls;
        for (const QString& file : paths) urls.append(QUrl::fromLocalFile(file));
        QFuture<void> run = view_->importFiles(urls, point, parent);
        QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), workWait);
        QVERIFY(!view_->isImportingFile());
    }

    // Shows the window's picker over a window of its own, in the folder `shown`.
    FileImportDialog* openPicker(const QString& shown) {
        picker_.reset();
        pickerWindow_ = std::make_unique<QWidget>();
        pickerWindow_->resize(900, 600);
        picker_ = std::make_unique<FileImportPicker>(*view_, pickerWindow_.get());
        pickerWindow_->show();
        view_->beginFileImport(QPointF(7, 8), std::nullopt);
        if (!QTest::qWaitFor([this] { return picker_->dialog() && picker_->dialog()->isVisible(); })) return nullptr;
        picker_->dialog()->setDirectory(shown);
        return picker_->dialog();
    }

    // Clicks the row of `entry` in the picker's list once the picker lists it.
    void clickRow(FileImportDialog& dialog, const QString& entry) {
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(list);
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        QVERIFY(model);
        // The dialog lists a folder off its own thread.
        QTRY_VERIFY_WITH_TIMEOUT(model->index(entry).isValid() && !list->visualRect(model->index(entry)).isEmpty(),
                                 workWait);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(entry)).center());
    }

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<ContentView> view_;
    std::unique_ptr<WindowLibrary> library_;
    std::unique_ptr<QWidget> pickerWindow_;
    std::unique_ptr<FileImportPicker> picker_;
};

}  // namespace quillory::test
