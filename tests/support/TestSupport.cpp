#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

namespace quillory::test {

void prepareEnvironment() {
    // Qt's test locations lie under the home folder, which every run of the same test would share
    // (a second copy, another checkout's suite): each test process gets a home of its own.
    static QTemporaryDir home(QDir::temp().filePath(QStringLiteral("quillory-test-home-XXXXXX")));
    if (home.isValid()) qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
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

}  // namespace quillory::test
