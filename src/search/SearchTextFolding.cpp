#include "search/SearchTextFolding.h"

#include "model/SearchFolding.h"

#include <cstring>

namespace quillory {

QByteArray searchFoldedText(QStringView text) {
    QByteArray folded;
    appendSearchFolded(folded, text);
    return folded;
}

void appendSearchFolded(QByteArray& out, QStringView text) {
    // Room for one byte a unit, which every ASCII character takes; a stretch that folds longer
    // makes more room for itself and what follows.
    qsizetype at = out.size();
    out.resize(at + text.size());
    const char16_t* units = text.utf16();
    const qsizetype count = text.size();
    qsizetype i = 0;
    while (i < count) {
        qsizetype other = i;
        while (other < count && units[other] < 0x80) ++other;
        // The ASCII character right before other characters goes with them: a combining mark
        // after it changes it (e and U+0301 fold to e; a letter may compose with its mark).
        const qsizetype plainEnd = other < count && other > i ? other - 1 : other;
        char* to = out.data() + at;
        for (qsizetype k = i; k < plainEnd; ++k) {
            const char16_t c = units[k];
            *to++ = char(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
        }
        at += plainEnd - i;
        if (other == count) break;
        qsizetype end = other;
        while (end < count && units[end] >= 0x80) ++end;
        // Folding never joins what lies on both sides of an ASCII character: it is a starter that
        // composes with nothing before it and holds no mark.
        const QByteArray stretch = searchFolded(text.sliced(plainEnd, end - plainEnd));
        const qsizetype needed = at + stretch.size() + (count - end);
        if (needed > out.size()) out.resize(needed);
        std::memcpy(out.data() + at, stretch.constData(), size_t(stretch.size()));
        at += stretch.size();
        i = end;
    }
    out.resize(at);
}

}  // namespace quillory
