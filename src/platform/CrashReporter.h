#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quillory {

// What a fatal signal leaves behind: no user content, only where the process was.
struct CrashReport {
    int signal = 0;
    QString version;
    // Symbolised frames, innermost first: "module: function+offset" (module file names only).
    QStringList frames;

    QString signalName() const;
    bool operator==(const CrashReport&) const = default;
};

// Writes a crash report when the process dies of a fatal signal (segmentation fault, bus
// error, illegal instruction, arithmetic fault, abort), then lets the signal take its course.
class CrashReporter {
public:
    // Installs the handlers (again, with the new path and version, when already installed).
    static void install(const QString& reportPath, const QString& version);
    // Puts back the handlers that were there before install.
    static void uninstall();
    static bool isInstalled();

    // Reads and removes a report left by an earlier run; none when there is none (a file
    // that is not a report is removed too).
    static std::optional<CrashReport> takePending(const QString& reportPath);
};

}  // namespace quillory
