#include "window/MainWindow.h"

namespace quillory {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quillory"));
    setObjectName(QStringLiteral("main"));
    resize(1200, 800);
    setMinimumSize(640, 480);
}

}  // namespace quillory
