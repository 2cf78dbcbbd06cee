#pragma once

#include "storage/AssetError.h"
#include "storage/PDFMark.h"

#include <QByteArray>
#include <QList>
#include <expected>

namespace quillory {

// The marked copy of a PDF, written by qpdf: the original read (damaged cross-references
// mended, an empty user password undone) and written whole again with one annotation per mark
// added to its page's /Annots beside the page's own annotations: a highlight, underline or
// pinned note, each with its own appearance so that every viewer draws it as the reader does.
// Streams are copied as they are and object streams kept; the file's ID is derived from its
// content, or new where the original's is no pair of strings (encrypted files keep theirs and
// their encryption). Marks whose page the file lacks
// are left out. Fails with previewFailed for a file only a password opens or one qpdf cannot
// read, never with an exception.
std::expected<QByteArray, AssetError> writeMarkedCopy(const QByteArray& original, const QList<PDFMark>& marks);

}  // namespace quillory
