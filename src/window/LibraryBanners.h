#pragma once

#include "ui/kit/TintedTextButton.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace quillory {

class ClampedText;
class ContentView;
class EdgeSlide;
class WindowLibrary;

// The two banners at the top of the window, drawn from the window's state. The library warning
// (parts of a loaded library that could not be read) offers "Show in Folder" and "Dismiss"; the
// error banner (a failed load or save) offers "Show in Folder" and "Retry Load" while the library
// is not loaded, else only "Retry Save". Both lie 16 points from the top, centred, one over the
// other with the error in front; nothing shows while a load runs.
class LibraryBanners : public QWidget {
    Q_OBJECT
public:
    static constexpr int topInset = 16;
    static constexpr int warningMaxWidth = 700;
    static constexpr int errorMaxWidth = 660;

    LibraryBanners(ContentView& view, WindowLibrary& library, QWidget* parent = nullptr);

    bool showsWarning() const;
    bool showsError() const;
    QString warningText() const;
    QString errorText() const;
    // The rows while shown (the warning also while it slides in), else none.
    QWidget* warningRow() const;
    QWidget* errorRow() const;
    // The titles of the buttons each row offers now, left to right.
    QStringList warningButtons() const;
    QStringList errorButtons() const;
    // The button of that title in the rows, for a click; none when not offered.
    QAbstractButton* button(const QString& title) const;
    const EdgeSlide& warningSlide() const { return *warningSlide_; }

    // The buttons' actions.
    void revealInFolder(const QList<QUrl>& urls);
    void dismissLibraryWarning();
    void openLibraryFolder();
    void retryLibrary();

    // Takes the window's width and sizes itself: as wide as the window, as high as its rows.
    void place(int windowWidth);

private:
    void refresh();
    void layoutRows();

    ContentView& view_;
    WindowLibrary& library_;
    QWidget* warning_;
    ClampedText* warningLabel_;
    EdgeSlide* warningSlide_;
    QWidget* error_;
    ClampedText* errorLabel_;
    QAbstractButton* errorShow_;
    QAbstractButton* errorRetry_;
    int windowWidth_ = 0;
};

}  // namespace quillory
