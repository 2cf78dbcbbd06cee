/*
 * Checks that the main window comes up titled and can be grabbed to an image file, and that the
 * missing-display message depends on the process environment, which the second test changes and
 * then puts back.
 */
#include "app/DisplayCheck.h"
#include "support/TestSupport.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QImage>

using namespace quillory;

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void opensTitledAndGrabs() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillory"));
        const QString path = test::saveGrab(window, QStringLiteral("main-window"));
        const QImage image(path);
        QVERIFY(!image.isNull());
        // Compares image pixels with the window's logical units, so the saved grab must hold one
        // pixel per unit.
        QCOMPARE(image.size(), window.size());
    }

    void missingDisplayIsOneClearLine() {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM"), display = qgetenv("DISPLAY"),
                         wayland = qgetenv("WAYLAND_DISPLAY");
        qunsetenv("QT_QPA_PLATFORM");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        const auto message = missingDisplayMessage();
        qputenv("DISPLAY", ":99");
        const auto withDisplay = missingDisplayMessage();
        // Put back before the checks below, because a failing QVERIFY returns from the test at
        // once and would skip these lines.
        qputenv("QT_QPA_PLATFORM", platform);
        qputenv("DISPLAY", display);
        qputenv("WAYLAND_DISPLAY", wayland);
        QVERIFY(message.has_value());
        QVERIFY(message->contains(QStringLiteral("xvfb-run")));
        QVERIFY(!message->contains(u'\n'));
        QVERIFY(!withDisplay.has_value());
    }
};

QUILLORY_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
