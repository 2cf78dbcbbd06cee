/*
 * Turns reader marks into PDF annotation objects and writes them into an in-memory copy of the
 * file. For each mark, makeMarkAnnotation gives the kind and bounds, appearanceOf writes the
 * drawing operators, and annotationFor wraps both in PDF objects that writeMarkedCopy appends to
 * the mark's page. Geometry stays in page space, where y grows upwards, so QRectF::top() is the
 * lower edge and bottom() the upper one. The qpdf objects belong to the opened file, so they are
 * made, attached and written while it is open.
 */
#include "pdf/MarkedCopy.h"

#include "pdf/MarkAnnotation.h"
#include "storage/QpdfFile.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <map>

namespace quillory {

namespace {

// The note pin is designed on a square of this side; appearanceOf scales its measures by the real
// width over this.
constexpr double noteSide = 22;

// Numbers as the content operators write them: whole ones plain, others to four places.
QByteArray number(double value) {
    // Infinity and NaN have no PDF spelling and would break the content stream.
    if (!std::isfinite(value)) return "0";
    // The limit keeps the cast to qint64 in range.
    if (std::abs(value) < 1e12 && value == std::round(value)) return QByteArray::number(qint64(value));
    // Fixed notation, because PDF numbers allow no exponent. 1.25 becomes "1.2500", then "1.25";
    // 99.99999 becomes "100.0000", then "100." and "100", the point stopping the loop before it
    // eats the zeros of the whole part.
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    // A tiny negative such as -0.00001 rounds to "-0.0000" and is trimmed to "-0".
    return text == "-0" ? "0" : text;
}

// The same rules as number(), for values in dictionaries instead of content streams; the last
// argument of newReal trims trailing zeros.
QPDFObjectHandle numberObject(double value) {
    if (!std::isfinite(value)) return QPDFObjectHandle::newInteger(0);
    if (std::abs(value) < 1e12 && value == std::round(value)) return QPDFObjectHandle::newInteger((long long)value);
    return QPDFObjectHandle::newReal(value, 4, true);
}

QPDFObjectHandle numberArray(const QList<double>& values) {
    std::vector<QPDFObjectHandle> items;
    items.reserve(size_t(values.size()));
    for (const double value : values) items.push_back(numberObject(value));
    return QPDFObjectHandle::newArray(items);
}

// PDF order is lower left, then upper right, which in page space is QRectF's top left, then its
// bottom right.
QPDFObjectHandle rectangle(const QRectF& r) { return numberArray({r.left(), r.top(), r.right(), r.bottom()}); }

// Three places are enough for a colour channel: 200 of 255 gives 0.784. /C and the drawing
// operators both pass through here, so they agree.
double component(double value) { return std::round(value * 1000) / 1000; }

QList<double> colorComponents(const QColor& color) {
    return {component(color.redF()), component(color.greenF()), component(color.blueF())};
}

QByteArray colorOperands(const QColor& color) {
    const QList<double> c = colorComponents(color);
    return number(c[0]) + ' ' + number(c[1]) + ' ' + number(c[2]);
}

QPDFObjectHandle text(const QString& value) { return QPDFObjectHandle::newUnicodeString(value.toStdString()); }

// Converted to UTC first, so the closing Z is true whatever zone the date carries.
QByteArray pdfDate(const QDateTime& date) {
    return "D:" + date.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + 'Z';
}

// A rounded rectangle as four lines and four quarter curves.
QByteArray roundedRectanglePath(const QRectF& r, double radius) {
    // Distance of the control points that makes a cubic curve follow a quarter circle. For radius
    // 5 it is 2.7615, leaving them 2.2385 short of the corner.
    const double k = radius * 0.5523;
    const double l = r.left(), b = r.top(), rt = r.right(), t = r.bottom();
    auto p = [](double x, double y) { return number(x) + ' ' + number(y) + ' '; };
    // Runs counterclockwise from the lower edge and closes with h, but paints nothing: the caller
    // appends f or S. The radius must not exceed half the shorter side, or the straight edges
    // would double back.
    return p(l + radius, b) + "m " + p(rt - radius, b) + "l " + p(rt - radius + k, b) + p(rt, b + radius - k) +
           p(rt, b + radius) + "c " + p(rt, t - radius) + "l " + p(rt, t - radius + k) + p(rt - radius + k, t) +
           p(rt - radius, t) + "c " + p(l + radius, t) + "l " + p(l + radius - k, t) + p(l, t - radius + k) +
           p(l, t - radius) + "c " + p(l, b + radius) + "l " + p(l, b + radius - k) + p(l + radius - k, b) +
           p(l + radius, b) + "c h\n";
}

// The operators in `content` pick graphics states by name (/E, /L, /M), so each name used there
// must be defined in `resources`, which annotationFor parses as PDF syntax.
struct MarkAppearance {
    const char* resources;
    QByteArray content;
};

// Drawn as the reader draws the mark (MarkAnnotation.cpp), in page space.
MarkAppearance appearanceOf(const PDFMark& mark, const MarkAnnotation& annotation) {
    const QColor color = pdfMarkColorValue(mark.color);
    const QRectF bounds = annotation.bounds;
    if (annotation.subtype == MarkAnnotation::Subtype::text) {
        // Bounds 22 wide give a unit of 1 and a card 18 wide; bounds 44 wide double everything,
        // line widths included.
        const double unit = bounds.width() / noteSide;
        const QRectF card = bounds.adjusted(2 * unit, 2 * unit, -2 * unit, -2 * unit);
        MarkAppearance look{"<< /ExtGState << /E << /CA 0.22 /ca 0.22 >> /L << /CA 0.45 /ca 0.45 >> >> >>", {}};
        QByteArray& c = look.content;
        c += colorOperands(color) + " rg\n" + roundedRectanglePath(card, 5 * unit) + "f\n";
        // q and Q confine the faint edge's opacity and width, and the two-unit margin keeps the
        // outer half of the stroke inside the bounds.
        c += "q /E gs 0 G " + number(0.75 * unit) + " w\n" + roundedRectanglePath(card, 5 * unit) + "S Q\n";
        c += "q /L gs 0 G 1 J " + number(1.4 * unit) + " w\n";
        const double left = card.left() + 0.24 * card.width();
        const double right = card.right() - 0.24 * card.width();
        const double shortRight = card.right() - 0.48 * card.width();
        // Fractions count from the card's lower edge, so 0.78 is the topmost line. With bounds
        // from 0 to 22 the lines start at x 6.32, lie at y 16.04, 11.9 and 7.76, and end at 15.68,
        // the last at 11.36.
        for (const auto& [fraction, end] : {std::pair{0.78, right}, {0.55, right}, {0.32, shortRight}}) {
            const double y = card.top() + fraction * card.height();
            c += number(left) + ' ' + number(y) + " m " + number(end) + ' ' + number(y) + " l S\n";
        }
        c += "Q\n";
        return look;
    }
    const bool highlight = annotation.subtype == MarkAnnotation::Subtype::highlight;
    MarkAppearance look{highlight ? "<< /ExtGState << /M << /CA 0.55 /ca 0.55 /BM /Multiply >> >> >>" : "<< >>", {}};
    QByteArray& c = look.content;
    // Set once for all the lines: fills use rg, strokes RG. Multiply lets the text under a
    // highlight show through.
    c += highlight ? "/M gs " + colorOperands(color) + " rg\n" : colorOperands(color) + " RG 0 J\n";
    for (const QRectF& line : mark.rects) {
        const QRectF r = line.normalized();
        if (highlight) {
            c += number(r.left()) + ' ' + number(r.top()) + ' ' + number(r.width()) + ' ' + number(r.height()) + " re f\n";
        } else {
            // Seven hundredths of the line's height but at least one point: height 20 gives 1.4,
            // height 10 gives 1. Raising y by half the width rests the stroke on the rectangle's
            // lower edge.
            const double width = std::max(1.0, r.height() * 0.07);
            const double y = r.top() + width / 2;
            c += number(width) + " w " + number(r.left()) + ' ' + number(y) + " m " + number(r.right()) + ' ' +
                 number(y) + " l S\n";
        }
    }
    return look;
}

// Built from the mark's rectangles because the annotation's own points are relative to its bounds,
// while /QuadPoints needs page coordinates. A line at x 10, y 100, 50 wide and 12 high gives 10
// 112 60 112 10 100 60 100.
QPDFObjectHandle quadPoints(const QList<QRectF>& rects) {
    QList<double> values;
    for (const QRectF& line : rects) {
        const QRectF r = line.normalized();
        // Top left, top right, bottom left, bottom right; page space grows upwards.
        values << r.left() << r.bottom() << r.right() << r.bottom() << r.left() << r.top() << r.right() << r.top();
    }
    return numberArray(values);
}

QPDFObjectHandle annotationFor(QPDF& pdf, const PDFMark& mark, QPDFObjectHandle page) {
    const MarkAnnotation annotation = makeMarkAnnotation(mark);
    const MarkAppearance look = appearanceOf(mark, annotation);
    QPDFObjectHandle appearance = QPDFObjectHandle::newStream(&pdf, look.content.toStdString());
    // The handle shares the stream's dictionary, so the keys set below land in the stream itself.
    QPDFObjectHandle form = appearance.getDict();
    form.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    form.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    // Equal to /Rect below, so viewers place the drawing without shifting or scaling it, and the
    // content can use page coordinates.
    form.replaceKey("/BBox", rectangle(annotation.bounds));
    form.replaceKey("/Resources", QPDFObjectHandle::parse(look.resources));

    QPDFObjectHandle entry = QPDFObjectHandle::newDictionary();
    entry.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    switch (annotation.subtype) {
    case MarkAnnotation::Subtype::highlight: entry.replaceKey("/Subtype", QPDFObjectHandle::newName("/Highlight")); break;
    case MarkAnnotation::Subtype::underline: entry.replaceKey("/Subtype", QPDFObjectHandle::newName("/Underline")); break;
    case MarkAnnotation::Subtype::text:
        entry.replaceKey("/Subtype", QPDFObjectHandle::newName("/Text"));
        entry.replaceKey("/Name", QPDFObjectHandle::newName("/Note"));
        entry.replaceKey("/Open", QPDFObjectHandle::newBool(false));
        break;
    }
    entry.replaceKey("/Rect", rectangle(annotation.bounds));
    if (annotation.subtype != MarkAnnotation::Subtype::text) entry.replaceKey("/QuadPoints", quadPoints(mark.rects));
    entry.replaceKey("/C", numberArray(colorComponents(pdfMarkColorValue(mark.color))));
    // Matches the opacity in the highlight's graphics state in appearanceOf; change both together.
    if (annotation.subtype == MarkAnnotation::Subtype::highlight) entry.replaceKey("/CA", numberObject(0.55));
    if (annotation.contents) entry.replaceKey("/Contents", text(*annotation.contents));
    entry.replaceKey("/T", text(annotation.author));
    entry.replaceKey("/M", QPDFObjectHandle::newString(pdfDate(annotation.modified).toStdString()));
    // The Print flag: without it viewers leave the annotation off paper.
    entry.replaceKey("/F", QPDFObjectHandle::newInteger(4));
    entry.replaceKey("/P", page);
    QPDFObjectHandle appearances = QPDFObjectHandle::newDictionary();
    appearances.replaceKey("/N", appearance);
    entry.replaceKey("/AP", appearances);
    return pdf.makeIndirectObject(entry);
}

}  // namespace

std::expected<QByteArray, AssetError> writeMarkedCopy(const QByteArray& original, const QList<PDFMark>& marks) {
    const auto failed = std::unexpected(AssetError(AssetError::previewFailed));
    auto file = QpdfFile::open(original);
    if (!file) return failed;
    auto pages = (*file)->pages();
    if (!pages) return failed;
    QPDF& pdf = (*file)->qpdf();
    try {
        // Page index → the new annotations, in mark order.
        std::map<size_t, std::vector<QPDFObjectHandle>> added;
        for (const PDFMark& mark : marks) {
            // Pages count from 1. In a three-page file, 0 and 4 are skipped and 3 becomes index 2;
            // testing the lower bound first keeps negatives out of the unsigned cast.
            if (mark.page < 1 || quint64(mark.page) > pages->size()) continue;
            const size_t index = size_t(mark.page - 1);
            added[index].push_back(annotationFor(pdf, mark, (*pages)[index].getObjectHandle()));
        }
        for (auto& [index, annotations] : added) {
            QPDFObjectHandle page = (*pages)[index].getObjectHandle();
            // A list of the page's own, so an /Annots array that pages share takes no marks of another.
            std::vector<QPDFObjectHandle> list;
            // A missing or malformed /Annots leaves the list empty. Existing annotations stay
            // first, so new marks are drawn above them.
            if (QPDFObjectHandle existing = page.getKey("/Annots"); existing.isArray()) list = existing.getArrayAsVector();
            list.insert(list.end(), annotations.begin(), annotations.end());
            page.replaceKey("/Annots", QPDFObjectHandle::newArray(list));
        }
        // The copy's identifier is derived from the original's: one that is no pair of strings
        // (nulls, as some writers leave it) gives way to a new one.
        if (!pdf.isEncrypted()) {
            QPDFObjectHandle trailer = pdf.getTrailer();
            QPDFObjectHandle id = trailer.getKey("/ID");
            const bool pair = id.isArray() && id.getArrayNItems() == 2 && id.getArrayItem(0).isString() &&
                              id.getArrayItem(1).isString();
            if (trailer.hasKey("/ID") && !pair) trailer.removeKey("/ID");
        }
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // With compression off below, stream data passes through without being decoded or packed
        // again; the new appearances are written as plain text.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.setObjectStreamMode(qpdf_o_preserve);
        // Encryption keys hang on the original ID, which an encrypted file therefore keeps.
        if (!pdf.isEncrypted()) writer.setDeterministicID(true);
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        // Copies the bytes, since the buffer is released on return.
        return QByteArray(reinterpret_cast<const char*>(written->getBuffer()), qsizetype(written->getSize()));
    } catch (...) {
        // qpdf reports damage it meets while editing or writing by throwing; the caller gets the
        // same error as for a file that would not open.
        return failed;
    }
}

}  // namespace quillory
