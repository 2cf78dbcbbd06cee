#include "pdf/MarkedCopy.h"

#include "pdf/MarkAnnotation.h"
#include "pdf/PdfObjectReader.h"

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <map>

namespace quillory {

namespace {

constexpr double noteSide = 22;

QByteArray number(double value) {
    if (!std::isfinite(value)) return "0";
    if (std::abs(value) < 1e12 && value == std::round(value)) return QByteArray::number(qint64(value));
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return text == "-0" ? "0" : text;
}

QByteArray name(const QByteArray& raw) {
    QByteArray out = "/";
    for (const char c : raw) {
        const auto u = quint8(c);
        const bool plain = u > 0x20 && u < 0x7F && !QByteArray("()<>[]{}/%#").contains(c);
        if (plain) out += c;
        else out += '#' + QByteArray::number(u, 16).rightJustified(2, '0');
    }
    return out;
}

QByteArray reference(int objectNumber, int generation = 0) {
    return QByteArray::number(objectNumber) + ' ' + QByteArray::number(generation) + " R";
}

// An object read from the file, written back in the file's syntax. Streams never come here:
// only page dictionaries and /Annots arrays are rewritten.
QByteArray serialize(const PdfObject& object) {
    switch (object.kind) {
    case PdfObject::Kind::null: return "null";
    case PdfObject::Kind::boolean: return object.number != 0 ? "true" : "false";
    case PdfObject::Kind::number: return number(object.number);
    case PdfObject::Kind::string: return '<' + object.text.toHex() + '>';
    case PdfObject::Kind::name: return name(object.text);
    case PdfObject::Kind::reference: return reference(object.objectNumber, object.generation);
    case PdfObject::Kind::array: {
        QByteArray out = "[";
        for (const PdfObject& item : object.items) out += serialize(item) + ' ';
        if (out.endsWith(' ')) out.chop(1);
        return out + ']';
    }
    case PdfObject::Kind::dictionary:
    case PdfObject::Kind::stream: {
        QByteArray out = "<<";
        for (const auto& [key, value] : object.entries) out += name(key) + ' ' + serialize(value) + ' ';
        return out + ">>";
    }
    }
    return "null";
}

QByteArray literal(const QByteArray& ascii) {
    QByteArray out = "(";
    for (const char c : ascii) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out + ')';
}

QByteArray colorComponents(const QColor& color) {
    return number(std::round(color.redF() * 1000) / 1000) + ' ' + number(std::round(color.greenF() * 1000) / 1000) +
           ' ' + number(std::round(color.blueF() * 1000) / 1000);
}

QByteArray rectangle(const QRectF& r) {
    return '[' + number(r.left()) + ' ' + number(r.top()) + ' ' + number(r.right()) + ' ' + number(r.bottom()) + ']';
}

QByteArray pdfDate(const QDateTime& date) {
    return "D:" + date.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + 'Z';
}

// A rounded rectangle as four lines and four quarter curves.
QByteArray roundedRectanglePath(const QRectF& r, double radius) {
    const double k = radius * 0.5523;
    const double l = r.left(), b = r.top(), rt = r.right(), t = r.bottom();
    auto p = [](double x, double y) { return number(x) + ' ' + number(y) + ' '; };
    return p(l + radius, b) + "m " + p(rt - radius, b) + "l " + p(rt - radius + k, b) + p(rt, b + radius - k) +
           p(rt, b + radius) + "c " + p(rt, t - radius) + "l " + p(rt, t - radius + k) + p(rt - radius + k, t) +
           p(rt - radius, t) + "c " + p(l + radius, t) + "l " + p(l + radius - k, t) + p(l, t - radius + k) +
           p(l, t - radius) + "c " + p(l, b + radius) + "l " + p(l, b + radius - k) + p(l + radius - k, b) +
           p(l + radius, b) + "c h\n";
}

struct Appearance {
    QByteArray resources;
    QByteArray content;
};

// Drawn as the reader draws the mark (MarkAnnotation.cpp), in page space.
Appearance appearanceOf(const PDFMark& mark, const MarkAnnotation& annotation) {
    const QColor color = pdfMarkColorValue(mark.color);
    Appearance look;
    const QRectF bounds = annotation.bounds;
    if (annotation.subtype == MarkAnnotation::Subtype::text) {
        const double unit = bounds.width() / noteSide;
        const QRectF card = bounds.adjusted(2 * unit, 2 * unit, -2 * unit, -2 * unit);
        look.resources = "<</ExtGState <</E <</CA 0.22 /ca 0.22>> /L <</CA 0.45 /ca 0.45>>>>>>";
        QByteArray& c = look.content;
        c += colorComponents(color) + " rg\n" + roundedRectanglePath(card, 5 * unit) + "f\n";
        c += "q /E gs 0 G " + number(0.75 * unit) + " w\n" + roundedRectanglePath(card, 5 * unit) + "S Q\n";
        c += "q /L gs 0 G 1 J " + number(1.4 * unit) + " w\n";
        const double left = card.left() + 0.24 * card.width();
        const double right = card.right() - 0.24 * card.width();
        const double shortRight = card.right() - 0.48 * card.width();
        for (const auto& [fraction, end] : {std::pair{0.78, right}, {0.55, right}, {0.32, shortRight}}) {
            const double y = card.top() + fraction * card.height();
            c += number(left) + ' ' + number(y) + " m " + number(end) + ' ' + number(y) + " l S\n";
        }
        c += "Q\n";
        return look;
    }
    const bool highlight = annotation.subtype == MarkAnnotation::Subtype::highlight;
    look.resources = highlight ? "<</ExtGState <</M <</CA 0.55 /ca 0.55 /BM /Multiply>>>>>>" : "<<>>";
    QByteArray& c = look.content;
    c += highlight ? "/M gs " + colorComponents(color) + " rg\n" : colorComponents(color) + " RG 0 J\n";
    for (const QRectF& line : mark.rects) {
        const QRectF r = line.normalized();
        if (highlight) {
            c += number(r.left()) + ' ' + number(r.top()) + ' ' + number(r.width()) + ' ' + number(r.height()) + " re f\n";
        } else {
            const double width = std::max(1.0, r.height() * 0.07);
            const double y = r.top() + width / 2;
            c += number(width) + " w " + number(r.left()) + ' ' + number(y) + " m " + number(r.right()) + ' ' +
                 number(y) + " l S\n";
        }
    }
    return look;
}

QByteArray quadPoints(const QList<QRectF>& rects) {
    QByteArray out = "[";
    for (const QRectF& line : rects) {
        const QRectF r = line.normalized();
        // Top left, top right, bottom left, bottom right; page space grows upwards.
        for (const auto& [x, y] : {std::pair{r.left(), r.bottom()}, {r.right(), r.bottom()}, {r.left(), r.top()},
                                   {r.right(), r.top()}})
            out += number(x) + ' ' + number(y) + ' ';
    }
    if (out.endsWith(' ')) out.chop(1);
    return out + ']';
}

QByteArray annotationDictionary(const PDFMark& mark, const MarkAnnotation& annotation, const QByteArray& pageReference,
                                int appearanceNumber) {
    const QColor color = pdfMarkColorValue(mark.color);
    QByteArray out = "<</Type /Annot /Subtype ";
    switch (annotation.subtype) {
    case MarkAnnotation::Subtype::highlight: out += "/Highlight"; break;
    case MarkAnnotation::Subtype::underline: out += "/Underline"; break;
    case MarkAnnotation::Subtype::text: out += "/Text /Name /Note /Open false"; break;
    }
    out += " /Rect " + rectangle(annotation.bounds);
    if (annotation.subtype != MarkAnnotation::Subtype::text) out += " /QuadPoints " + quadPoints(mark.rects);
    out += " /C [" + colorComponents(color) + ']';
    if (annotation.subtype == MarkAnnotation::Subtype::highlight) out += " /CA 0.55";
    if (annotation.contents) out += " /Contents " + pdfTextString(*annotation.contents);
    out += " /T " + pdfTextString(annotation.author);
    out += " /M " + literal(pdfDate(annotation.modified));
    out += " /F 4";
    if (!pageReference.isEmpty()) out += " /P " + pageReference;
    out += " /AP <</N " + reference(appearanceNumber) + ">>";
    return out + ">>";
}

class UpdateWriter {
public:
    explicit UpdateWriter(const QByteArray& original) : out_(original) {
        if (!out_.endsWith('\n') && !out_.endsWith('\r')) out_ += '\n';
    }

    void object(int objectNumber, int generation, const QByteArray& body) {
        offsets_[objectNumber] = {out_.size(), generation};
        out_ += QByteArray::number(objectNumber) + ' ' + QByteArray::number(generation) + " obj\n" + body + "\nendobj\n";
    }
    void stream(int objectNumber, const QByteArray& dictionaryEntries, const QByteArray& data) {
        object(objectNumber, 0,
               "<<" + dictionaryEntries + " /Length " + QByteArray::number(data.size()) + ">>\nstream\n" + data +
                   "\nendstream");
    }

    // The cross-reference section, its trailer and the end of the file.
    QByteArray finish(const PdfObjectReader& reader, int size, bool asStream) {
        const PdfObject& trailer = reader.trailer();
        QByteArray kept;
        for (const char* key : {"Root", "Info", "ID"})
            if (const PdfObject* value = trailer.get(key)) kept += ' ' + name(key) + ' ' + serialize(*value);
        const QByteArray previous = " /Prev " + QByteArray::number(*reader.startCrossReference());
        const qint64 start = out_.size();
        if (asStream) {
            const int self = size++;
            offsets_[self] = {start, 0};
            QByteArray rows;
            QByteArray index;
            for (const auto& [first, count] : sections()) {
                index += QByteArray::number(first) + ' ' + QByteArray::number(count) + ' ';
                for (int n = first; n < first + count; ++n) {
                    const auto& [offset, generation] = offsets_.at(n);
                    char row[7];
                    row[0] = 1;
                    qToBigEndian(quint32(offset), row + 1);
                    qToBigEndian(quint16(generation), row + 5);
                    rows.append(row, 7);
                }
            }
            index.chop(1);
            stream(self, "/Type /XRef /Size " + QByteArray::number(size) + " /W [1 4 2] /Index [" + index + ']' + kept +
                             previous,
                   rows);
        } else {
            out_ += "xref\n";
            for (const auto& [first, count] : sections()) {
                out_ += QByteArray::number(first) + ' ' + QByteArray::number(count) + '\n';
                for (int n = first; n < first + count; ++n) {
                    const auto& [offset, generation] = offsets_.at(n);
                    out_ += QByteArray::number(offset).rightJustified(10, '0') + ' ' +
                            QByteArray::number(generation).rightJustified(5, '0') + " n\r\n";
                }
            }
            out_ += "trailer\n<</Size " + QByteArray::number(size) + kept + previous + ">>\n";
        }
        out_ += "startxref\n" + QByteArray::number(start) + "\n%%EOF\n";
        return std::move(out_);
    }

private:
    // Runs of consecutive object numbers.
    std::vector<std::pair<int, int>> sections() const {
        std::vector<std::pair<int, int>> runs;
        for (const auto& [n, entry] : offsets_) {
            if (!runs.empty() && runs.back().first + runs.back().second == n) ++runs.back().second;
            else runs.emplace_back(n, 1);
        }
        return runs;
    }

    QByteArray out_;
    std::map<int, std::pair<qint64, int>> offsets_;  // object number → offset, generation
};

}  // namespace

QByteArray pdfTextString(const QString& text) {
    bool ascii = true;
    for (const QChar c : text) ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii) return literal(text.toLatin1());
    QByteArray utf16("\xFE\xFF", 2);
    for (const QChar c : text) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xFF);
    }
    return '<' + utf16.toHex() + '>';
}

std::expected<QByteArray, AssetError> writeMarkedCopy(const QByteArray& original, const QList<PDFMark>& marks) {
    const PdfObjectReader reader(original);
    // A file read only by scanning has no section for the update to follow.
    if (!reader.isValid() || !reader.trailer().get("Root") || !reader.startCrossReference())
        return std::unexpected(AssetError::previewFailed);
    // Written unencrypted into an encrypted file, the marks would break it.
    if (reader.trailer().get("Encrypt")) return std::unexpected(AssetError::previewFailed);
    std::vector<PdfObjectReader::Page> pages = reader.pages();
    if (pages.empty()) return std::unexpected(AssetError::previewFailed);

    UpdateWriter writer(original);
    int next = reader.objectCount();
    // Page index → the new annotations' object numbers, in mark order.
    std::map<int, QList<int>> added;
    for (const PDFMark& mark : marks) {
        const qint64 index = mark.page - 1;
        if (index < 0 || index >= qint64(pages.size())) continue;
        const PdfObjectReader::Page& page = pages[size_t(index)];
        const MarkAnnotation annotation = makeMarkAnnotation(mark);
        const int appearanceNumber = next++;
        const int annotationNumber = next++;
        const Appearance look = appearanceOf(mark, annotation);
        writer.stream(appearanceNumber,
                      "/Type /XObject /Subtype /Form /BBox " + rectangle(annotation.bounds) + " /Resources " +
                          look.resources,
                      look.content);
        const QByteArray pageReference = page.number > 0 ? reference(page.number, page.generation) : QByteArray();
        writer.object(annotationNumber, 0, annotationDictionary(mark, annotation, pageReference, appearanceNumber));
        added[int(index)].append(annotationNumber);
    }
    for (const auto& [index, numbers] : added) {
        const PdfObjectReader::Page& page = pages[size_t(index)];
        // A page written inside its parent cannot be replaced on its own; its marks stay unlinked.
        if (page.number <= 0) continue;
        PdfObject dictionary = page.dictionary;
        PdfObject list;
        list.kind = PdfObject::Kind::array;
        auto existing = std::find_if(dictionary.entries.begin(), dictionary.entries.end(),
                                     [](const auto& entry) { return entry.first == "Annots"; });
        std::optional<PdfObject> indirect;
        if (existing != dictionary.entries.end()) {
            if (existing->second.is(PdfObject::Kind::reference)) {
                const PdfObject resolved = reader.resolve(existing->second);
                if (resolved.is(PdfObject::Kind::array)) {
                    indirect = existing->second;
                    list = resolved;
                }
            } else if (existing->second.is(PdfObject::Kind::array)) {
                list = existing->second;
            }
        }
        for (const int n : numbers) {
            PdfObject item;
            item.kind = PdfObject::Kind::reference;
            item.objectNumber = n;
            list.items.push_back(item);
        }
        if (indirect) {
            // An array kept as its own object is rewritten under its number; the page still names it.
            writer.object(indirect->objectNumber, indirect->generation, serialize(list));
        } else if (existing != dictionary.entries.end()) {
            existing->second = list;
        } else {
            dictionary.entries.emplace_back("Annots", list);
        }
        if (!indirect) writer.object(page.number, page.generation, serialize(dictionary));
    }
    return writer.finish(reader, next, reader.crossReferenceIsStream());
}

}  // namespace quillory
