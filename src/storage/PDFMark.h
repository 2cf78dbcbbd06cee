#pragma once

#include "model/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>

namespace quillory {

// What a mark in the PDF reader is. The texts are its stored form and its usage-event value.
enum class PDFMarkKind { highlight, underline, note };
inline constexpr std::array<const char*, 3> pdfMarkKindNames{"highlight", "underline", "note"};

// A mark's colour; the texts are the stored form, in the order the reader offers them.
enum class PDFMarkColor { yellow, green, blue, pink };
inline constexpr std::array<const char*, 4> pdfMarkColorNames{"yellow", "green", "blue", "pink"};

QString pdfMarkKindText(PDFMarkKind kind);
std::optional<PDFMarkKind> pdfMarkKind(QStringView text);
QString pdfMarkColorText(PDFMarkColor color);
std::optional<PDFMarkColor> pdfMarkColor(QStringView text);

// One highlight, underline or pinned note on one page, in the page's own coordinates (points).
struct PDFMark {
    static constexpr qsizetype maxTextLength = 5000;  // user-perceived characters

    QUuid id;
    PDFMarkKind kind = PDFMarkKind::highlight;
    qint64 page = 1;  // 1-based
    QList<QRectF> rects;
    PDFMarkColor color = PDFMarkColor::yellow;
    QString text;
    // Seconds since 2001-01-01T00:00:00Z, kept as read so that a rewritten file keeps its fraction.
    double createdAt = 0;

    QDateTime createdDate() const;
    void setCreatedDate(const QDateTime& date);
    // The union of the rectangles, starting from the first; the zero rectangle without any.
    QRectF bounds() const;

    bool operator==(const PDFMark&) const = default;
};

// marks.json as read: the marks that survived, and whether the file was clean. A file that is
// not clean is set aside by the store before anything overwrites it.
struct PDFMarksRead {
    QList<PDFMark> marks;
    bool clean = false;
};

// Reads the bytes of a marks.json leniently: elements that do not decode or fail the checks
// (page below 1, no rectangles, a rectangle that is not finite or has no area, a repeated id)
// are dropped and make the file unclean; a colour, text or date that cannot be read takes its
// default and does not.
PDFMarksRead readPDFMarks(const QByteArray& bytes);
// Compact JSON with all seven keys per mark; fails on a number that is not finite.
json::Result<QByteArray> writePDFMarks(const QList<PDFMark>& marks);

// Where a PDF was being read.
struct PDFReadingPosition {
    qint64 page = 1;            // 1-based
    std::optional<double> top;  // page y at the view's top edge; none: the page's top
    std::optional<double> zoom;  // none: the page scaled to fit

    // The position made safe for a document of `pageCount` pages; none without pages.
    std::optional<PDFReadingPosition> clamped(qint64 pageCount) const;

    bool operator==(const PDFReadingPosition&) const = default;
};

// None unless the bytes hold an object with an integer "page" (and numbers for "top" and
// "zoom" when they are there).
std::optional<PDFReadingPosition> readPDFReadingPosition(const QByteArray& bytes);
json::Result<QByteArray> writePDFReadingPosition(const PDFReadingPosition& position);

}  // namespace quillory
