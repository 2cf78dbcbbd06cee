#include "model/note/NoteCharacters.h"

#include "model/Text.h"

#include <QTextBoundaryFinder>
#include <unicode/uchar.h>

namespace quillory::notetext {

namespace {

// Below U+0300 no character joins its neighbour in a cluster, except CR LF.
constexpr char16_t firstJoiningUnit = 0x300;

}  // namespace

bool isSimple(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= firstJoiningUnit) return false;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') return false;
    }
    return true;
}

Characters::Characters(QStringView text) : text_(text) {
    if (isSimple(text)) {
        count_ = text.size();
        return;
    }
    offsets_.reserve(size_t(text.size()) + 1);
    offsets_.push_back(0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) offsets_.push_back(end);
    count_ = qsizetype(offsets_.size()) - 1;
}

char32_t Characters::scalar(qsizetype i) const {
    return text::firstScalar(text_.sliced(offset(i)));
}

bool isPunctuation(char32_t scalar) {
    switch (u_charType(UChar32(scalar))) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        return true;
    default:
        return false;
    }
}

bool isLetterOrNumber(char32_t scalar) { return text::isAlphabetic(scalar) || text::isNumeric(scalar); }

bool isHorizontalSpace(char16_t unit) {
    return unit == u'\t' || u_charType(UChar32(unit)) == U_SPACE_SEPARATOR;
}

qsizetype leadingWhiteSpace(QStringView text) {
    if (isSimple(text)) {
        qsizetype i = 0;
        while (i < text.size() && text::isWhiteSpace(char32_t(text[i].unicode()))) ++i;
        return i;
    }
    const Characters chars(text);
    qsizetype i = 0;
    while (i < chars.size() && text::isWhiteSpace(chars.scalar(i))) ++i;
    return chars.offset(i);
}

qsizetype trailingWhiteSpace(QStringView text) {
    if (isSimple(text)) {
        qsizetype i = text.size();
        while (i > 0 && text::isWhiteSpace(char32_t(text[i - 1].unicode()))) --i;
        return text.size() - i;
    }
    const Characters chars(text);
    qsizetype i = chars.size();
    while (i > 0 && text::isWhiteSpace(chars.scalar(i - 1))) --i;
    return text.size() - chars.offset(i);
}

QStringView trimmedWhiteSpace(QStringView text) {
    const qsizetype lead = leadingWhiteSpace(text);
    if (lead == text.size()) return text.first(0);
    const QStringView rest = text.sliced(lead);
    return rest.first(rest.size() - trailingWhiteSpace(rest));
}

QStringView trimmedSpacesAndTabs(QStringView text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    return text.sliced(begin, end - begin);
}

QStringView trimmedHorizontal(QStringView text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isHorizontalSpace(text[begin].unicode())) ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1].unicode())) --end;
    return text.sliced(begin, end - begin);
}

}  // namespace quillory::notetext
