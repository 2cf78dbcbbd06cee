#include "model/note/NoteCharacters.h"

#include "model/Text.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <unicode/uchar.h>

namespace quillory::notetext {

namespace {

// Below U+0300 no character joins its neighbour in a cluster, except CR LF.
constexpr char16_t firstJoiningUnit = 0x300;

}  // namespace

bool isSimple(QStringView text) {
    // Blocks of units tested without a branch each, so that the test vectorises: it runs on
    // every text the reader sees.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    constexpr qsizetype block = 32;
    for (qsizetype at = 0; at < size; at += block) {
        const qsizetype end = std::min(size, at + block);
        bool joining = false, carriageReturn = false;
        for (qsizetype i = at; i < end; ++i) {
            joining |= units[i] >= firstJoiningUnit;
            carriageReturn |= units[i] == u'\r';
        }
        if (joining) return false;
        if (carriageReturn)
            for (qsizetype i = at; i < end; ++i)
                if (units[i] == u'\r' && i + 1 < size && units[i + 1] == u'\n') return false;
    }
    return true;
}

Characters::Characters(QStringView text) : Characters(text, isSimple(text)) {}

Characters::Characters(QStringView text, bool simple) : text_(text) {
    if (simple) {
        count_ = text.size();
        return;
    }
    offsets_.reserve(size_t(text.size()) + 1);
    offsets_.push_back(0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) offsets_.push_back(end);
    count_ = qsizetype(offsets_.size()) - 1;
}

// Cluster rules join a mark by the one scalar beside it: a prepended character joins what
// follows, an extending one what comes before. The mark stands after a letter, as in "<b>": a
// mark of a script the boundary finder tailors then joins as the general rules say, where in
// that script's own run it would stand apart.
bool joinsMarkAfter(QStringView text) {
    if (text.isEmpty() || text.back().unicode() < firstJoiningUnit) return false;
    const qsizetype last = text.size() > 1 && text.back().isLowSurrogate() ? 2 : 1;
    const QString probe = text.last(last).toString() + QStringLiteral("<a");
    return Characters(probe, false).offset(1) != last;
}

bool joinsMarkBefore(QStringView text) {
    if (text.isEmpty() || text.front().unicode() < firstJoiningUnit) return false;
    const qsizetype first = text.size() > 1 && text.front().isHighSurrogate() ? 2 : 1;
    const QString probe = QStringLiteral("a>") + text.first(first).toString();
    return Characters(probe, false).offset(2) != 2;
}

char32_t Characters::scalarAt(qsizetype offset) const { return text::firstScalar(text_.sliced(offset)); }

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

bool isHorizontalSpaceOutsideAscii(char16_t unit) {
    return u_charType(UChar32(unit)) == U_SPACE_SEPARATOR;
}

bool isWhiteSpaceOutsideAscii(char32_t scalar) { return text::isWhiteSpace(scalar); }

// The scans below stop early without building the text's characters: a unit below U+0300
// that is not white space starts a character of its own (only CR LF joins below it, and both
// are white space), and it ends the white space before it; a unit from U+0300 on may join, so
// the whole text's characters decide there.
qsizetype leadingWhiteSpace(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() < firstJoiningUnit && isWhiteSpace(text[i].unicode())) ++i;
    if (i == text.size() || text[i].unicode() < firstJoiningUnit) return i;
    const Characters chars(text);
    i = 0;
    while (i < chars.size() && text::isWhiteSpace(chars.scalar(i))) ++i;
    return chars.offset(i);
}

qsizetype trailingWhiteSpace(QStringView text) {
    qsizetype i = text.size();
    while (i > 0 && text[i - 1].unicode() < firstJoiningUnit && isWhiteSpace(text[i - 1].unicode())) --i;
    if (i == 0) return text.size();
    // A unit below U+0300 that is no white space ends a character whose first scalar is no
    // white space either: no white space takes such a unit into its character.
    if (text[i - 1].unicode() < firstJoiningUnit) return text.size() - i;
    const Characters chars(text);
    i = chars.size();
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
