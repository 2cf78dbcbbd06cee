#pragma once

#include "support/TestSupport.h"
#include "window/WindowBody.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <memory>

namespace quillory::test {

// The window's body below a menu bar, as the main window holds it, shown with the body at `size`.
struct BodyInWindow {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    WindowBody* body = nullptr;

    BodyInWindow(ContentView& view, WindowLibrary& library, QSize size) {
        window->menuBar()->setNativeMenuBar(false);
        window->menuBar()->addMenu(QStringLiteral("File"));
        body = new WindowBody(view, library);
        window->setCentralWidget(body);
        window->resize(size);
        window->show();
        window->layout()->activate();
        window->resize(window->size() + size - body->size());
        window->layout()->activate();
    }
    bool exposed() const { return QTest::qWaitForWindowExposed(window.get()); }
    WindowBody* operator->() const { return body; }
    WindowBody& operator*() const { return *body; }
};

}  // namespace quillory::test
