#include "model/Text.h"

#include <QTextBoundaryFinder>
#include <unicode/uchar.h>

namespace quillory::text {

void forEachGrapheme(QStringView text, const std::function<bool(QStringView)>& visit) {
    if (text.isEmpty()) return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        if (!visit(text.mid(start, end - start))) return;
        start = end;
    }
}

qsizetype graphemeCount(QStringView text) {
    qsizetype count = 0;
    forEachGrapheme(text, [&](QStringView) { ++count; return true; });
    return count;
}

qsizetype graphemeOffset(QStringView text, qsizetype index) {
    if (index <= 0) return 0;
    // Every character takes a unit at least: a text of no more units holds them all.
    if (text.size() <= index) return text.size();
    // The boundary finder analyses all the text it is given up front, so cutting a short
    // prefix off a long text looks only at a growing window. A boundary found before the
    // window's end is final: the rules decide a break from the characters around it, and
    // the window holds everything up to it.
    for (qsizetype window = qMin(text.size(), index * 4 + 16);; window = qMin(text.size(), window * 2)) {
        qsizetype offset = 0, seen = 0;
        forEachGrapheme(text.first(window), [&](QStringView g) {
            offset += g.size();
            return ++seen < index;
        });
        if (window == text.size() || (seen == index && offset < window)) return offset;
    }
}

QString graphemePrefix(QStringView text, qsizetype count) {
    return text.first(graphemeOffset(text, count)).toString();
}

QString graphemeSuffix(QStringView text, qsizetype count) {
    const qsizetype total = graphemeCount(text);
    if (count >= total) return text.toString();
    return text.sliced(graphemeOffset(text, total - count)).toString();
}

char32_t firstScalar(QStringView text) {
    if (text.isEmpty()) return 0;
    const char16_t first = text[0].unicode();
    if (QChar::isHighSurrogate(first) && text.size() > 1 && QChar::isLowSurrogate(text[1].unicode()))
        return QChar::surrogateToUcs4(first, text[1].unicode());
    return first;
}

bool isWhiteSpace(char32_t scalar) { return u_hasBinaryProperty(UChar32(scalar), UCHAR_WHITE_SPACE); }
bool isAlphabetic(char32_t scalar) { return u_hasBinaryProperty(UChar32(scalar), UCHAR_ALPHABETIC); }
bool isNumeric(char32_t scalar) {
    return u_getIntPropertyValue(UChar32(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetterMarkOrNumber(char32_t scalar) {
    return (U_GET_GC_MASK(UChar32(scalar)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isWhiteSpace(QStringView character) { return !character.isEmpty() && isWhiteSpace(firstScalar(character)); }
bool isAlphabetic(QStringView character) { return !character.isEmpty() && isAlphabetic(firstScalar(character)); }
bool isNumeric(QStringView character) { return !character.isEmpty() && isNumeric(firstScalar(character)); }

QString trimmed(QStringView text) {
    // White_Space scalars are all in the BMP, so a UTF-16 unit scan is exact.
    qsizetype begin = 0, end = text.size();
    while (begin < end && isWhiteSpace(char32_t(text[begin].unicode()))) ++begin;
    while (end > begin && isWhiteSpace(char32_t(text[end - 1].unicode()))) --end;
    return text.sliced(begin, end - begin).toString();
}

QString canonical(QStringView text) {
    return text.toString().normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(QStringView a, QStringView b) {
    return a == b || canonical(a) == canonical(b);
}

}  // namespace quillory::text
