#include "window/MainWindow.h"

#include "window/SignInGate.h"
#include "window/WindowLibrary.h"

#include <QShowEvent>

namespace quillory {

MainWindow::MainWindow(MainWindowEnvironment environment, QWidget* parent)
    : QMainWindow(parent),
      view_(std::make_unique<ContentView>(environment.content)),
      library_(std::make_unique<WindowLibrary>(*view_, environment.content.clock)),
      onAppear_(std::move(environment.onAppear)) {
    setWindowTitle(QStringLiteral("Quillory"));
    setObjectName(QStringLiteral("main"));
    body_ = new WindowBody(*view_, *library_, std::move(environment.body), this);
    // The sign-in gate lays its screen over the body while sign-in is needed.
    gate_ = new SignInGate(body_, environment.content.account, environment.content.feedback, this);
    // The profile sidebar counts and reveals the library this window loads.
    gate_->setLibraryRoot([view = view_.get()]() -> std::optional<QString> {
        const auto root = view->spaceStorage().rootDirectory();
        return root ? std::optional<QString>(*root) : std::nullopt;
    });
    setCentralWidget(gate_);
    resize(1200, 800);
}

MainWindow::~MainWindow() {
    // The body reads the state while it goes.
    delete takeCentralWidget();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    if (onAppear_) onAppear_();
    body_->startHandlers();
    if (!view_->didAttemptInitialLoad()) {
        view_->setDidAttemptInitialLoad(true);
        library_->loadLibrary();
    }
}

}  // namespace quillory
