#pragma once

#include <QByteArray>
#include <QList>
#include <QStringView>

namespace quillory {

// The one folding of search, shared by the index, matching, the snippet search and the
// palette: decomposed, case-folded without a locale, nonspacing marks dropped, recomposed
// (NFC), as UTF-8. "Café" and "CAFE" both give "cafe"; "ß" gives "ss", "ﬁ" "fi", "İ" "i";
// "ø" has no decomposition and stays "ø".
QByteArray searchFolded(QStringView text);

// The same folding with, for every folded byte, the UTF-16 offset in the source of the
// user-perceived character it came from, so a find in the folded bytes maps back to the text.
struct FoldedText {
    QByteArray bytes;
    QList<qsizetype> sourceOffsets;  // one per byte of `bytes`

    // The source range [start, end) of the characters that folded into bytes [from, from + length);
    // `sourceSize` closes the last character.
    std::pair<qsizetype, qsizetype> sourceRange(qsizetype from, qsizetype length, qsizetype sourceSize) const;
};
FoldedText searchFoldedWithOffsets(QStringView text);

}  // namespace quillory
