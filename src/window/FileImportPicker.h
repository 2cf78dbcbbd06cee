#pragma once

#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QUrl>

namespace quillory {

class ContentView;

// The window's file picker for imports. A file dialog picks either files or one folder, never
// both in one mode: this one picks several files with "Open", and the folders selected in it (or
// the folder it shows) with "Import Folder".
class FileImportDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit FileImportDialog(QWidget* parent = nullptr);

    // What the dialog was accepted with.
    QList<QUrl> pickedUrls() const { return picked_; }

    // Takes the folders selected in the list, or the shown folder when none is, and accepts.
    void acceptFolders();

protected:
    void accept() override;

private:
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
