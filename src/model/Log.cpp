/*
 * Writes a line as UTF-8 and flushes, so a reader of piped output sees it at once.
 */
#include "model/Log.h"

#include <cstdio>

namespace quillory {

void logLine(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace quillory
