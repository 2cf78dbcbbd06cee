#pragma once

// The environment a user's first start of Quillory has, set before the application object exists.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quillory::test {

// A fresh home and runtime folder, no service, not under the test runner.
inline void prepareUsersEnvironment() {
    static QTemporaryDir home(QDir::temp().filePath(QStringLiteral("quillory-journey-XXXXXX")));
    const QString root = home.path();
    const auto folder = [&](const char* name) {
        const QString path = QDir(root).filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        return path;
    };
    qputenv("HOME", root.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", folder(".config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", folder(".local/share").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", folder(".cache").toLocal8Bit());
    const QString runtime = folder("run");
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    for (const char* name : {"QUILLORY_UNDER_TEST", "QUILLORY_SERVICE_URL", "QUILLORY_SERVICE_KEY",
                             "QUILLORY_SITE_URL", "DBUS_SESSION_BUS_ADDRESS"})
        qunsetenv(name);
}

}  // namespace quillory::test
