#pragma once

#include <QMainWindow>

namespace quillory {

// The application's one main window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace quillory
