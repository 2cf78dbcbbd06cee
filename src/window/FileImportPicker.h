#pragma once

#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QUrl>

class QPushButton;

namespace quillory {

class ContentView;

// The window's file picker for imports. A file dialog picks either files or one folder, never
// both in one mode: this one picks several files with "Open", and the folders selected in it
// with "Import Folder", which stays disabled while no folder is selected.
class FileImportDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit FileImportDialog(QWidget* parent = nullptr);
    ~FileImportDialog() override;

    // What the dialog was accepted with.
    QList<QUrl> pickedUrls() const { return picked_; }

    // The folders selected in the list or typed in, never the folder the dialog shows.
    QList<QUrl> selectedFolders() const;

    // Takes the selected folders, as a drop of them would. Does nothing while no folder is selected.
    void acceptFolders();

protected:
    void accept() override;

private:
    void updateFolderButton();
    void finishWith(const QList<QUrl>& urls);

    QPushButton* folderButton_ = nullptr;
    QList<QUrl> picked_;
};

// Shows the picker whenever the window asks for it (`showingFileImporter`) and hands its choice to
// the window's import. Lives as a child of `parent`.
class FileImportPicker : public QObject {
    Q_OBJECT

public:
    FileImportPicker(ContentView& view, QWidget* parent);

    FileImportDialog* dialog() const { return dialog_; }

private:
    void update();

    ContentView& view_;
    QWidget* parent_;
    QPointer<FileImportDialog> dialog_;
};

}  // namespace quillory
