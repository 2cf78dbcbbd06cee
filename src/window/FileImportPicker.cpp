/*
 * Lets the user pick files or folders and hands them to the import as local URLs. When the view's
 * showingFileImporter turns on, the picker opens one dialog without blocking. The dialog ends
 * through accept() for files or acceptFolders() for folders, and both store the URLs before
 * closing, because the finished handler reads them, turns the flag off and starts the import.
 */
#include "window/FileImportPicker.h"

#include "window/ContentView.h"
#include "window/ImportSupport.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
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
    // These child widgets belong to Qt's own dialog, so the option above must be set first. Each
    // lookup is checked: one that finds nothing only leaves its part out.
    if (auto* buttons = findChild<QDialogButtonBox*>()) {
        folderButton_ = buttons->addButton(QStringLiteral("Import Folder"), QDialogButtonBox::ActionRole);
        folderButton_->setObjectName(QStringLiteral("importFolderButton"));
        connect(folderButton_, &QPushButton::clicked, this, &FileImportDialog::acceptFolders);
        // The box stacks its buttons in one column; it must be wide enough for the longest.
        buttons->setMinimumWidth(folderButton_->sizeHint().width());
    }
    // The button follows what is selected: the list and the tree share one selection.
    if (auto* list = findChild<QListView*>(QStringLiteral("listView")); list && list->selectionModel())
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileImportDialog::updateFolderButton);
    // A folder path typed by hand changes this text without a click in the list.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, &FileImportDialog::updateFolderButton);
    connect(this, &QFileDialog::directoryEntered, this, &FileImportDialog::updateFolderButton);
    updateFolderButton();
    resize(820, 500);
}

FileImportDialog::~FileImportDialog() = default;

QList<QUrl> FileImportDialog::selectedFolders() const {
    QList<QUrl> folders;
    const QString shown = directory().absolutePath();
    for (const QString& path : selectedFiles()) {
        const QFileInfo info(path);
        // With /home/a shown, a selected /home/a/Trip counts and /home/a itself does not.
        if (info.isDir() && info.absoluteFilePath() != shown) folders.append(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    return folders;
}

void FileImportDialog::updateFolderButton() {
    if (folderButton_) folderButton_->setEnabled(!selectedFolders().isEmpty());
}

void FileImportDialog::acceptFolders() {
    // Checked again here, since this can be called without the button.
    const QList<QUrl> folders = selectedFolders();
    if (!folders.isEmpty()) finishWith(folders);
}

void FileImportDialog::finishWith(const QList<QUrl>& urls) {
    // Stored before closing, as closing emits finished. QDialog::accept is called directly because
    // QFileDialog's own version would look at the selection again and enter a folder instead of
    // closing.
    picked_ = urls;
    QDialog::accept();
}

// When files and folders are selected together, "Open" takes the files and leaves the folders out.
void FileImportDialog::accept() {
    QList<QUrl> files;
    for (const QString& path : selectedFiles())
        if (QFileInfo(path).isFile()) files.append(QUrl::fromLocalFile(path));
    // A folder chosen with "Open" is entered, as the dialog always does.
    if (files.isEmpty()) {
        QFileDialog::accept();
        return;
    }
    finishWith(files);
}

FileImportPicker::FileImportPicker(ContentView& view, QWidget* parent) : QObject(parent), view_(view), parent_(parent) {
    connect(&view_, &ContentView::showingFileImporterChanged, this, &FileImportPicker::update);
}

void FileImportPicker::update() {
    // Runs when the flag turns off too, also from the finished handler below, and then does
    // nothing. An open dialog keeps a second one from appearing.
    if (!view_.showingFileImporter() || dialog_) return;
    dialog_ = new FileImportDialog(parent_);
    // The dialog deletes itself after closing; the QPointer then becomes null, so the next request
    // makes a new one.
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
