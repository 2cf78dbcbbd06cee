#pragma once

#include <QDialog>

namespace quillory {

// The About box: the application's name and version, and OK. It is wide enough for its own title,
// which the window manager draws in its title bar beside the window's buttons.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* title = "About Quillory";
    // What a title bar takes besides the title: the window's icon and buttons, and margins.
    static constexpr int titleBarAllowance = 128;

    explicit AboutBox(QWidget* parent = nullptr);

    // The narrowest the box may be so that its title shows whole.
    static int widthForTitle(const QString& text);
};

}  // namespace quillory
