#pragma once

#include "storage/AssetError.h"
#include "storage/PDFMark.h"

#include <QByteArray>
#include <QList>
#include <expected>

namespace quillory {

// The marked copy of a PDF: the original's bytes unchanged, followed by one incremental update
// that adds one annotation per mark (with its own appearance, so every viewer draws it) and
// rewrites each marked page with its /Annots extended. The update's cross-reference section is
// of the original's kind (table or stream). Marks whose page the file lacks are left out.
// Fails with previewFailed for an encrypted original or one whose pages cannot be read.
std::expected<QByteArray, AssetError> writeMarkedCopy(const QByteArray& original, const QList<PDFMark>& marks);

// A PDF text string: literal for printable ASCII, UTF-16BE with its byte-order mark otherwise.
QByteArray pdfTextString(const QString& text);

}  // namespace quillory
