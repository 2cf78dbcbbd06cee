/*
 * Records where a process died and turns that record into a readable report afterwards. Installing
 * fills static buffers with the path and version, then registers one handler for several fatal
 * signals. The handler writes plain text: the signal number, the version, then raw backtrace
 * lines. Demangling and shortening of module paths wait until the report is collected, because
 * they allocate. Writer and reader depend on the same line layout, so a change to one has to be
 * matched in the other.
 */
#include "platform/CrashReporter.h"

#include "model/Files.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <csignal>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace quillory {

namespace {

constexpr std::array fatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int maxFrames = 64;

// Everything the handler touches is prepared beforehand: inside it only async-signal-safe
// calls are allowed (no allocation, no locks, no Qt).
char reportPath[4096];
char versionText[128];
// Indexed like fatalSignals, so each signal gets back exactly the action it had before.
struct sigaction previousActions[fatalSignals.size()];
bool installed = false;
alignas(16) char alternateStack[64 * 1024];

// A write may take only part of the text, so the loop goes on with the rest; on an error it gives
// up, leaving a shorter report.
void writeText(int fd, const char* text) {
    size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) return;
        text += written;
        length -= size_t(written);
    }
}

// Digits are filled in from the end of the buffer: 11 puts '1' at index 14, then '1' at 13, and
// the text starts there. The do-while makes 0 print as "0", and negating as unsigned keeps the
// smallest int from overflowing.
void writeNumber(int fd, int value) {
    char digits[16];
    int at = sizeof digits - 1;
    digits[at] = '\0';
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 && at > 1);
    if (value < 0) digits[--at] = '-';
    writeText(fd, digits + at);
}

void handleFatalSignal(int signal) {
    // An older report at this path is overwritten, and a newly created file is open to its owner
    // alone. When opening fails, the report is skipped but the signal still takes its course.
    const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeText(fd, "signal ");
        writeNumber(fd, signal);
        writeText(fd, "\nversion ");
        writeText(fd, versionText);
        writeText(fd, "\n");
        void* frames[maxFrames];
        const int count = ::backtrace(frames, maxFrames);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // Die of the same signal, so the system (and a debugger) still sees the real cause.
    struct sigaction fallback {};
    // The default action must be in place before the raise, or this handler would run again. The
    // signal is blocked while its handler runs, so the raised one is delivered on return.
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

// Cuts what doesn't fit and always ends with a zero byte; `size` must be at least 1, as it counts
// that byte.
void copyInto(char* target, size_t size, const QByteArray& bytes) {
    const size_t length = std::min(size - 1, size_t(bytes.size()));
    std::memcpy(target, bytes.constData(), length);
    target[length] = '\0';
}

// "/usr/lib/libfoo.so.1(_ZN3foo3barEv+0x1d) [0x7f12]" -> "libfoo.so.1: foo::bar()+0x1d".
// Only the module's file name is kept: its folder may name the user.
QString symbolised(const QString& line) {
    static const QRegularExpression pattern(QStringLiteral(R"(^(.*?)\((.*?)(\+0x[0-9a-fA-F]+)?\)\s*\[(0x[0-9a-fA-F]+)\]$)"));
    const auto match = pattern.match(line.trimmed());
    if (!match.hasMatch()) return QFileInfo(line.trimmed()).fileName();
    const QString module = QFileInfo(match.captured(1)).fileName();
    const QByteArray mangled = match.captured(2).toLatin1();
    const QString offset = match.captured(3);
    QString function = QString::fromLatin1(mangled);
    if (!mangled.isEmpty()) {
        int status = 0;
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
        if (status == 0 && demangled) function = QString::fromUtf8(demangled.get());
    }
    // Without a symbol the offset stands in for it, "/opt/app(+0x12ab) [0x55d0]" giving "app:
    // +0x12ab"; without an offset either, the absolute address does.
    if (function.isEmpty()) return module + QStringLiteral(": ") + (offset.isEmpty() ? match.captured(4) : offset);
    return module + QStringLiteral(": ") + function + offset;
}

}  // namespace

QString CrashReport::signalName() const {
    switch (signal) {
    case SIGSEGV: return QStringLiteral("SIGSEGV");
    case SIGBUS: return QStringLiteral("SIGBUS");
    case SIGILL: return QStringLiteral("SIGILL");
    case SIGFPE: return QStringLiteral("SIGFPE");
    case SIGABRT: return QStringLiteral("SIGABRT");
    default: return QStringLiteral("signal %1").arg(signal);
    }
}

void CrashReporter::install(const QString& path, const QString& version) {
    copyInto(reportPath, sizeof reportPath, QFile::encodeName(path));
    QString oneLine = version;
    // The report is read back line by line, so a line break in the version would turn its
    // remainder into a frame.
    oneLine.replace(u'\n', u' ').replace(u'\r', u' ');
    copyInto(versionText, sizeof versionText, oneLine.toUtf8());
    // A repeated install changes only the texts; registering again would save our own handler as
    // the previous action.
    if (installed) return;

    // The first backtrace() loads the unwinder, which allocates: never let that happen
    // inside the handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    // A stack overflow leaves no stack to run the handler on.
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = handleFatalSignal;
    // Without this flag the handler would run on the overflowed stack despite the alternate one.
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < fatalSignals.size(); ++i) {
        ::sigaction(fatalSignals[i], &action, &previousActions[i]);
    }
    installed = true;
}

void CrashReporter::uninstall() {
    if (!installed) return;
    for (size_t i = 0; i < fatalSignals.size(); ++i) {
        ::sigaction(fatalSignals[i], &previousActions[i], nullptr);
    }
    installed = false;
}

bool CrashReporter::isInstalled() { return installed; }

std::optional<CrashReport> CrashReporter::takePending(const QString& path) {
    if (!files::exists(path)) return std::nullopt;
    // Removal comes before parsing and doesn't depend on the read's success, so a malformed report
    // isn't met again at the next start.
    const auto bytes = files::read(path);
    (void)files::remove(path);
    if (!bytes) return std::nullopt;

    const QStringList lines = QString::fromUtf8(*bytes).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() < 2 || !lines[0].startsWith(u"signal ") || !lines[1].startsWith(u"version ")) {
        return std::nullopt;
    }
    CrashReport report;
    bool ok = false;
    // The number starts after the 7 characters of "signal ", the version after the 8 of "version
    // ".
    report.signal = lines[0].mid(7).toInt(&ok);
    if (!ok) return std::nullopt;
    report.version = lines[1].mid(8);
    for (qsizetype i = 2; i < lines.size() && report.frames.size() < maxFrames; ++i) {
        report.frames.append(symbolised(lines[i]));
    }
    return report;
}

}  // namespace quillory
