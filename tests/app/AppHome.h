#pragma once

// The built application started as from a desktop, each start in a home of its own.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace quillory::test {

using namespace Qt::StringLiterals;

// Whether the process runs (a zombie no longer does).
inline bool isRunning(qint64 pid) {
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// A home of its own for each app started here: its library, its runtime folder and a
// "gsettings" that stands in for the desktop's and tells where its monitor runs.
struct AppHome {
    QTemporaryDir home;
    QString runtime;
    QString bin;

    AppHome() {
        runtime = home.filePath(u"runtime"_s);
        bin = home.filePath(u"bin"_s);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(bin);
        QFile script(QDir(bin).filePath(u"gsettings"_s));
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\n"
                         "if [ \"$1\" = monitor ]; then echo $$ > \"" + home.filePath(u"monitor.pid"_s).toUtf8() + "\"; exec sleep 600; fi\n"
                         "echo true\n");
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
    }

    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& runtimeFolder = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home.path());
        environment.remove(u"XDG_DATA_HOME"_s);
        environment.remove(u"XDG_CONFIG_HOME"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeFolder.isEmpty() ? runtime : runtimeFolder);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"PATH"_s, bin + u':' + environment.value(u"PATH"_s));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(qEnvironmentVariable("QUILLORY_APP_PATH"), arguments);
        return process;
    }

    bool isServing() const { return QFile::exists(QDir(runtime).filePath(u"quillory-instance"_s)); }

    // The library's folder, as the app names it from this home.
    QString library() const { return home.filePath(u".local/share/Quillory/Quillory"_s); }

    // The process the library's lock file names; 0 without one.
    qint64 lockHolder() const {
        QDirIterator found(home.path(), {u".quillory.lock"_s}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        if (!found.hasNext()) return 0;
        QFile lock(found.next());
        return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
    }

    // A private runtime folder beside the first.
    QString otherRuntime(const QString& name) const {
        const QString folder = home.filePath(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return folder;
    }
};

inline void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(10'000);
}


}  // namespace quillory::test
