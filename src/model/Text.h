#pragma once

#include <QString>
#include <QStringView>
#include <functional>

// Text measured the way a reader sees it: user-perceived characters (extended grapheme
// clusters), and character classes taken from a character's first Unicode scalar.
namespace quillory::text {

// Number of user-perceived characters.
qsizetype graphemeCount(QStringView text);

// The first `count` user-perceived characters (all of the text when it has fewer).
QString graphemePrefix(QStringView text, qsizetype count);

// The last `count` user-perceived characters.
QString graphemeSuffix(QStringView text, qsizetype count);

// UTF-16 offset where the grapheme with the given index starts (text.size() past the end).
qsizetype graphemeOffset(QStringView text, qsizetype index);

// Calls `visit` with each user-perceived character in order; stops when it returns false.
void forEachGrapheme(QStringView text, const std::function<bool(QStringView)>& visit);

// The first Unicode scalar of the text, or 0 when it is empty.
char32_t firstScalar(QStringView text);

// Unicode White_Space, Alphabetic, and Numeric_Type other than None.
bool isWhiteSpace(char32_t scalar);
bool isAlphabetic(char32_t scalar);
bool isNumeric(char32_t scalar);
// Unicode general categories L, M and N: letters, marks and numbers of any script.
bool isLetterMarkOrNumber(char32_t scalar);

// The same classes of a user-perceived character (its first scalar).
bool isWhiteSpace(QStringView character);
bool isAlphabetic(QStringView character);
bool isNumeric(QStringView character);

// Removes White_Space characters (newlines included) from both ends.
QString trimmed(QStringView text);

// Canonical composition (NFC), the form in which texts are compared.
QString canonical(QStringView text);
bool canonicallyEqual(QStringView a, QStringView b);

}  // namespace quillory::text
