/*
 * Gives a test process an environment of its own and turns widgets into pictures that tests can
 * keep or compare. The environment has to be set before the application object is made, since Qt
 * chooses its platform plugin then. Grabs are saved as PNG files in the output folder or handed
 * back as images, which can be compared channel by channel.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace quillory::test {

void prepareEnvironment() {
    // Qt's test locations lie under the home folder, which every run of the same test would share
    // (a second copy, another checkout's suite): each test process gets a home of its own.
    static QTemporaryDir home(QDir::temp().filePath(QStringLiteral("quillory-test-home-XXXXXX")));
    // The folder is static, so it outlasts this call and is removed at normal process exit.
    if (home.isValid()) qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    // A platform the caller has set wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUILLORY_UNDER_TEST", "1");
}

QString outputFolder() {
    QString folder = qEnvironmentVariable("QUILLORY_TEST_OUTPUT");
    if (folder.isEmpty()) folder = QDir::temp().filePath(QStringLiteral("quillory-test-output"));
    QDir().mkpath(folder);
    return folder;
}

QString saveGrab(QWidget& widget, const QString& name) {
    const QString path = QDir(outputFolder()).filePath(name + QStringLiteral(".png"));
    widget.grab().save(path, "PNG");
    return path;
}

QImage grabInWindow(QWidget& widget) {
    QWidget* window = widget.window();
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal ratio = whole.devicePixelRatio();
    // Grabs count device pixels: at ratio 2, a child at (60, 40) sized 300x160 is cut from (120,
    // 80) at 600x320.
    const QRect area(widget.mapTo(window, QPoint(0, 0)) * ratio, widget.size() * ratio);
    QImage part = whole.copy(area);
    part.setDevicePixelRatio(ratio);
    return part;
}

int largestDifference(const QImage& a, const QImage& b, const QRect& area) {
    int largest = 0;
    // In image pixels; where nothing overlaps, the result is 0.
    const QRect inside = area.intersected(a.rect()).intersected(b.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Channels aren't summed: (200, 10, 10) against (190, 40, 10) gives 30. Alpha is
            // ignored.
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

}  // namespace quillory::test
