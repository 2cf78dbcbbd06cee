#include "window/FileImportPicker.h"

#include "model/Continuation.h"
#include "window/ContentView.h"
#include "window/ImportSupport.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace quillory {

namespace {

QString largeImportDetail(const QList<QUrl>& folders, qsizetype count) {
    const QString files = QString::number(count) + QStringLiteral(" files");
    const QString holder = folders.size() == 1 ? QStringLiteral("“") + QFileInfo(folders.first().toLocalFile()).fileName() +
                                                     QStringLiteral("” holds ")
                                               : QStringLiteral("The ") + QString::number(folders.size()) +
                                                     QStringLiteral(" folders hold ");
    return holder + files + QStringLiteral(" that Quillory can import. Each one becomes a card in this space.");
}

}  // namespace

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
        folderButton_ = buttons->addButton(QStringLiteral("Import Folder"), QDialogButtonBox::ActionRole);
        folderButton_->setObjectName(QStringLiteral("importFolderButton"));
        connect(folderButton_, &QPushButton::clicked, this, &FileImportDialog::acceptFolders);
        // The box stacks its buttons in one column; it must be wide enough for the longest.
        buttons->setMinimumWidth(folderButton_->sizeHint().width());
    }
    // The button follows what is selected: the list and the tree share one selection.
    if (auto* list = findChild<QListView*>(QStringLiteral("listView")); list && list->selectionModel())
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileImportDialog::updateFolderButton);
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, &FileImportDialog::updateFolderButton);
    connect(this, &QFileDialog::directoryEntered, this, &FileImportDialog::updateFolderButton);
    updateFolderButton();
    resize(820, 500);
}

FileImportDialog::~FileImportDialog() {
    if (stopCounting_) *stopCounting_ = true;
}

QList<QUrl> FileImportDialog::selectedFolders() const {
    QList<QUrl> folders;
    const QString shown = directory().absolutePath();
    for (const QString& path : selectedFiles()) {
        const QFileInfo info(path);
        if (info.isDir() && info.absoluteFilePath() != shown) folders.append(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    return folders;
}

void FileImportDialog::updateFolderButton() {
    if (folderButton_) folderButton_->setEnabled(!stopCounting_ && !selectedFolders().isEmpty());
}

void FileImportDialog::acceptFolders() {
    const QList<QUrl> folders = selectedFolders();
    if (folders.isEmpty() || stopCounting_) return;
    QStringList paths;
    for (const QUrl& folder : folders) paths.append(folder.toLocalFile());
    // A large tree takes a while to count: the dialog stays responsive, and closing it stops the count.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stopCounting_ = stop;
    updateFolderButton();
    setCursor(Qt::BusyCursor);
    thenOn(QtConcurrent::run([paths, stop] { return ImportSupport::importableFileCount(paths, *stop); }), this,
           [this, folders, stop](qsizetype count) {
               if (*stop) return;
               stopCounting_.reset();
               unsetCursor();
               updateFolderButton();
               if (count > largeImportFileCount) askBeforeImporting(folders, count);
               else finishWith(folders);
           });
}

void FileImportDialog::askBeforeImporting(const QList<QUrl>& folders, qsizetype count) {
    auto* question = new QMessageBox(QMessageBox::Question, QStringLiteral("Import Folder"),
                                     QStringLiteral("Import ") + QString::number(count) + QStringLiteral(" files?"),
                                     QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("largeImportQuestion"));
    question->setInformativeText(largeImportDetail(folders, count));
    QPushButton* import = question->addButton(QStringLiteral("Import"), QMessageBox::AcceptRole);
    question->addButton(QMessageBox::Cancel);
    question->setDefaultButton(import);
    question->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel leaves the picker open for another choice.
    connect(question, &QMessageBox::finished, this, [this, question, import, folders] {
        if (question->clickedButton() == import) finishWith(folders);
    });
    question->open();
}

void FileImportDialog::finishWith(const QList<QUrl>& urls) {
    picked_ = urls;
    QDialog::accept();
}

void FileImportDialog::done(int result) {
    if (stopCounting_) *std::exchange(stopCounting_, nullptr) = true;
    unsetCursor();
    QFileDialog::done(result);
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
    finishWith(files);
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
