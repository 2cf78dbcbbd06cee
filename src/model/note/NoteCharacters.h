#pragma once

#include <QString>
#include <QStringView>
#include <vector>

// Character handling shared by the note model: user-perceived characters (grapheme clusters)
// with a fast path for the common text in which every UTF-16 unit is a cluster of its own,
// and the character classes the Markdown dialect tests.
namespace quillory::notetext {

class Characters {
public:
    explicit Characters(QStringView text);
    // For a text whose `isSimple` the caller knows.
    Characters(QStringView text, bool simple);

    qsizetype size() const { return count_; }
    QStringView text() const { return text_; }
    // UTF-16 offset of character i; size() gives the text's length.
    qsizetype offset(qsizetype i) const { return offsets_.empty() ? i : offsets_[size_t(i)]; }
    QStringView at(qsizetype i) const { return slice(i, i + 1); }
    QStringView slice(qsizetype from, qsizetype to) const {
        return text_.sliced(offset(from), offset(to) - offset(from));
    }
    // The character when it is a single UTF-16 unit, else 0: markers compare with this.
    Q_ALWAYS_INLINE char16_t unit(qsizetype i) const {
        if (offsets_.empty()) return text_[i].unicode();
        const qsizetype at = offsets_[size_t(i)];
        return offsets_[size_t(i) + 1] - at == 1 ? text_[at].unicode() : char16_t(0);
    }
    // The first Unicode scalar of character i: its class.
    char32_t scalar(qsizetype i) const {
        // Simple text holds no surrogate: its units are its scalars.
        return offsets_.empty() ? char32_t(text_[i].unicode()) : scalarAt(offsets_[size_t(i)]);
    }

private:
    char32_t scalarAt(qsizetype offset) const;

    QStringView text_;
    qsizetype count_ = 0;
    std::vector<qsizetype> offsets_;  // empty on the fast path
};

// True when every UTF-16 unit of the text is a character of its own.
bool isSimple(QStringView text);

// Whether a mark written right after the text would join its last character: a prepended
// sign (U+0600 to U+0605, say) takes in whatever follows it but a control character.
bool joinsMarkAfter(QStringView text);
// Whether a mark written right before the text would take its first character in: a
// combining mark, or any character that extends the one before it.
bool joinsMarkBefore(QStringView text);

// Unicode general categories P* and S*.
bool isPunctuation(char32_t scalar);
bool isLetterOrNumber(char32_t scalar);
// Unicode space separators (Zs) and the tab: what "horizontal white space" trimming removes.
bool isHorizontalSpaceOutsideAscii(char16_t unit);
inline bool isHorizontalSpace(char16_t unit) {
    if (unit < 0x80) return unit == u' ' || unit == u'\t';
    return isHorizontalSpaceOutsideAscii(unit);
}
// The White_Space property, with ASCII answered here: readers test it on every character.
bool isWhiteSpaceOutsideAscii(char32_t scalar);
inline bool isWhiteSpace(char32_t scalar) {
    if (scalar < 0x80) return scalar == U' ' || (scalar >= U'\t' && scalar <= U'\r');
    return isWhiteSpaceOutsideAscii(scalar);
}
// isPunctuation, with ASCII answered here: every ASCII character of P* and S* is one of the
// 32 punctuation marks.
inline bool isPunctuationFast(char32_t scalar) {
    if (scalar < 0x80)
        return (scalar >= 0x21 && scalar <= 0x2F) || (scalar >= 0x3A && scalar <= 0x40) ||
               (scalar >= 0x5B && scalar <= 0x60) || (scalar >= 0x7B && scalar <= 0x7E);
    return isPunctuation(scalar);
}

// Lengths in UTF-16 units of the leading and trailing characters whose first scalar is
// White_Space (the whole length when the text is all white space).
qsizetype leadingWhiteSpace(QStringView text);
qsizetype trailingWhiteSpace(QStringView text);
// Removes White_Space characters from both ends, by user-perceived characters.
QStringView trimmedWhiteSpace(QStringView text);
// Removes spaces and tabs only.
QStringView trimmedSpacesAndTabs(QStringView text);
// Removes Zs characters and tabs, but no line breaks.
QStringView trimmedHorizontal(QStringView text);

}  // namespace quillory::notetext
