/*
 * Starts the application and returns 1 without a display, the launch's own error if it fails, or
 * the event loop's result.
 */
#include "app/DisplayCheck.h"
#include "app/Launch.h"
#include "model/Log.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Has to precede QApplication, whose constructor ends the process when it can't reach a
    // display.
    if (const auto message = quillory::missingDisplayMessage()) {
        quillory::logLine(*message);
        return 1;
    }
    QApplication app(argc, argv);
    const auto running = quillory::launchQuillory();
    if (!running) return running.error();
    return app.exec();
}
