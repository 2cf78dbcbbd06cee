#include "app/DisplayCheck.h"
#include "model/Log.h"
#include "window/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (const auto message = quillory::missingDisplayMessage()) {
        quillory::logLine(*message);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));

    quillory::MainWindow window;
    window.show();
    return app.exec();
}
