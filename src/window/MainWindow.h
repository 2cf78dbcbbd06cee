#pragma once

#include "window/ContentView.h"
#include "window/WindowBody.h"

#include <QMainWindow>
#include <functional>
#include <memory>

namespace quillory {

class SignInGate;
class WindowLibrary;

// What the main window is made with besides its library state.
struct MainWindowEnvironment {
    ContentViewEnvironment content;
    WindowBodyEnvironment body;
    // Run each time the window comes on screen, before the first library load starts: the
    // application hangs its delegate's closures on the window here.
    std::function<void()> onAppear;
};

// The application's one main window: its library state, the library behind it and its body.
// Its first appearance starts the library load; later ones only run the appear hook.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowEnvironment environment = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    ContentView& contentView() { return *view_; }
    WindowLibrary& library() { return *library_; }
    WindowBody& body() { return *body_; }
    SignInGate& signInGate() { return *gate_; }
    void setAppearHook(std::function<void()> hook) { onAppear_ = std::move(hook); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<ContentView> view_;
    std::unique_ptr<WindowLibrary> library_;
    WindowBody* body_;
    SignInGate* gate_;
    std::function<void()> onAppear_;
};

}  // namespace quillory
