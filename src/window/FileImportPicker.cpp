#include "window/FileImportPicker.h"

#include "window/ContentView.h"
#include "window/ImportSupport.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

namespace quillory {

FileImportDialog::FileImportDialog(QWidget* parent) : QFileDialog(parent) {
    setObjectName(QStringLiteral("fileImportDialog"));
    setWindowTitle(QStringLiteral("Import"));
    // The platform dialogs cannot take an extra button; ours can.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters(ImportSupport::pickerNameFilters());
    setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    if (auto* buttons = findChild<QDialogButtonBox*>()) {
        QPushButton* folders = buttons->addButton(QStringLiteral("Import Folder"), QDialogButtonBox::ActionRole);
        folders->setObjectName(QStringLiteral("importFolderButton"));
        connect(folders, &QPushButton::clicked, this, &FileImportDialog::acceptFolders);
        // The box stacks its buttons in one column; it must be wide enough for the longest.
        buttons->setMinimumWidth(folders->sizeHint().width());
    }
    resize(820, 500);
}

void FileImportDialog::acceptFolders() {
    QList<QUrl> folders;
    for (const QString& path : selectedFiles())
        if (QFileInfo(path).isDir() && QFileInfo(path).absoluteFilePath() != directory().absolutePath())
            folders.append(QUrl::fromLocalFile(path));
    if (folders.isEmpty()) folders.append(QUrl::fromLocalFile(directory().absolutePath()));
    picked_ = folders;
    QDialog::accept();
}

void FileImportDialog::accept() {
    QList<QUrl> files;
    for (const QString& path : selectedFiles())
        if (QFileInfo(path).isFile()) files.append(QUrl::fromLocalFile(path));
    // A folder chosen with "Open" is entered, as the dialog always does.
    if (files.isEmpty()) {
        QFileDialog::accept();
        return;
    }
    picked_ = files;
    QDialog::accept();
}

FileImportPicker::FileImportPicker(ContentView& view, QWidget* parent) : QObject(parent), view_(view), parent_(parent) {
    connect(&view_, &ContentView::showingFileImporterChanged, this, &FileImportPicker::update);
}

void FileImportPicker::update() {
    if (!view_.showingFileImporter() || dialog_) return;
    dialog_ = new FileImportDialog(parent_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &QDialog::finished, this, [this](int result) {
        const QList<QUrl> urls = dialog_ ? dialog_->pickedUrls() : QList<QUrl>();
        view_.setShowingFileImporter(false);
        // A cancelled pick imports nothing and shows nothing.
        if (result == QDialog::Accepted && !urls.isEmpty()) view_.handleFileImporterResult(urls);
    });
    dialog_->open();
}

}  // namespace quillory
