#pragma once

#include "storage/MediaProbe.h"
#include "storage/PdfPageGeometry.h"
#include "storage/StorageError.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QPdfDocument;

namespace quillory {

// The PDF engine's (QtPdf's) part of measuring and drawing pages. Only the worker process
// calls these: the engine never runs inside the application.

// The PDF at `path` open in QtPdf, handed over only once qpdf has read it soundly
// (PdfStructure): protectedPDF or unsupportedFile otherwise, also for a file without pages.
// `pages`, when given, receives the page boxes qpdf read.
StorageResult<std::unique_ptr<QPdfDocument>> openPDF(const QString& path, std::vector<PdfPageGeometry>* pages = nullptr);

// What importing the PDF at `path` records: its page count, first page and thumbnail.
// unsupportedFile, protectedPDF or previewFailed.
StorageResult<MediaProbe> inspectPDF(const QString& path);

// Page `page` of the document, on white, its longer side exactly `pixelLength` pixels, as
// PNG. The page size honours the page's rotation. Fails with previewFailed, also for a page
// with no visible area.
StorageResult<QByteArray> renderPDFPagePNG(QPdfDocument& document, int page, int pixelLength);

// `clip` of the page drawn `pageSize` pixels large (a clip of the whole page is drawn without
// clipping), opaque on white.
QImage drawPagePicture(QPdfDocument& document, int page, QSize pageSize, const QRect& clip);

// Whether QtPdf draws a clipped picture shrunk by (length − 1) / length, as 6.4 does; found once
// per process by drawing a known page.
bool clippedPicturesShrink();

}  // namespace quillory
