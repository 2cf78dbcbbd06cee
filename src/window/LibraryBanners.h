#pragma once

#include <QWidget>

class QLabel;

namespace quillory {

class ContentView;
class Pill;
class WindowLibrary;

// The banners at the top of the window: a library warning with "Show in Folder", and the error
// banner after a failed load or save with "Retry Load". Hidden when neither applies.
class LibraryBanners : public QWidget {
    Q_OBJECT
public:
    LibraryBanners(ContentView& view, WindowLibrary& library, QWidget* parent = nullptr);

    bool showsWarning() const;
    bool showsError() const;
    QString warningText() const;
    QString errorText() const;
    // The banners' buttons, as a click runs them.
    void showWarningInFolder();
    void retryLoad();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ContentView& view_;
    WindowLibrary& library_;
    QWidget* warning_;
    QLabel* warningLabel_;
    QWidget* error_;
    QLabel* errorLabel_;
};

// Opens the folders holding `urls` in the file manager (the desktop's "Show in Folder").
void revealInFileManager(const QList<QUrl>& urls);

}  // namespace quillory
