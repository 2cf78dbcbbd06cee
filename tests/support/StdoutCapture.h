#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace quillory::test {

// Everything written to standard output while it lives: the system's diagnostics lines.
class StdoutCapture {
public:
    StdoutCapture() {
        file_.open();
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(file_.handle(), STDOUT_FILENO);
    }
    // Unread output (a test that failed before reading it) goes on to standard output, so that
    // the failure's own lines are not lost.
    ~StdoutCapture() {
        if (saved_ < 0) return;
        restore();
        QFile reader(file_.fileName());
        if (!reader.open(QIODevice::ReadOnly)) return;
        const QByteArray unread = reader.readAll();
        std::fwrite(unread.constData(), 1, size_t(unread.size()), stdout);
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Restores standard output and returns what was written.
    QString text() {
        restore();
        QFile reader(file_.fileName());
        return reader.open(QIODevice::ReadOnly) ? QString::fromUtf8(reader.readAll()) : QString();
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

}  // namespace quillory::test
