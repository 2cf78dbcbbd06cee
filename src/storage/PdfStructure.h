#pragma once

#include "storage/AssetError.h"
#include "storage/PdfPageGeometry.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <vector>

namespace quillory {

class QpdfFile;

// What qpdf makes of a PDF before the renderer may see it: the page tree walked without loops,
// every page a dictionary with its boxes and rotation, and every page's content (forms
// included) inflated as far as `contentLimit` without being kept. The renderer spins or
// swallows memory on exactly these (a page tree that lists itself, a content stream that
// inflates to gigabytes), so a file passes on to it only when this read succeeds.
struct PdfStructure {
    static constexpr qint64 contentLimit = qint64(256) << 20;  // decoded bytes of one content stream

    std::vector<PdfPageGeometry> pages;  // in page order
    bool repaired = false;               // qpdf mended damage on the way

    // protectedPDF for a file only a password opens; unsupportedFile for anything else that
    // does not read as described above.
    static std::expected<PdfStructure, AssetError> readFile(const QString& path);
    static std::expected<PdfStructure, AssetError> read(const QByteArray& bytes);
    static std::expected<PdfStructure, AssetError> read(QpdfFile& file);
};

}  // namespace quillory
