#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>

namespace quillory {

// searchFolded's bytes for texts that are mostly ASCII, as a library's are: an ASCII character
// is folded on its own, and only the stretches of other characters (with the character before
// each, which a mark may belong to) go through the whole Unicode folding. A library holds tens
// of megabytes of such text, all folded each time the palette opens.
QByteArray searchFoldedText(QStringView text);
// The same, appended to `out`.
void appendSearchFolded(QByteArray& out, QStringView text);
// The same for text held in Latin-1, as most notes' text is, without widening it first.
void appendSearchFolded(QByteArray& out, QLatin1StringView text);

}  // namespace quillory
