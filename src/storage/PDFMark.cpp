/*
 * Converts PDF marks and the reading position to JSON and back. readPDFMarks decodes each element
 * with readMark, then keeps it only if usable accepts it and its id is new, so one bad mark does
 * not cost the others. The reading position is stricter, since a single bad field rejects it
 * whole, and clamped later fits it to a real document. Both writers build their text with
 * JsonWriter and pass on the result of its finish.
 */
#include "storage/PDFMark.h"

#include "model/Dates.h"
#include "model/JsonWriter.h"
#include "model/Text.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// The index of the matching name becomes the enum value, so a name array must keep the order of
// its enum. The comparison is exact, including case.
template <class E, std::size_t N>
std::optional<E> findName(const std::array<const char*, N>& names, QStringView text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1StringView(names[i])) return static_cast<E>(i);
    }
    return std::nullopt;
}

// [[x, y], [width, height]]
std::optional<QRectF> readRect(const QJsonValue& value) {
    // toArray turns anything else into an empty array, so the type is tested as well as the size.
    const QJsonArray pair = value.toArray();
    if (!value.isArray() || pair.size() != 2 || !pair[0].isArray() || !pair[1].isArray()) return std::nullopt;
    const QJsonArray origin = pair[0].toArray();
    const QJsonArray size = pair[1].toArray();
    if (origin.size() != 2 || size.size() != 2) return std::nullopt;
    for (const QJsonValue& number : {origin[0], origin[1], size[0], size[1]})
        if (!number.isDouble()) return std::nullopt;
    return QRectF(origin[0].toDouble(), origin[1].toDouble(), size[0].toDouble(), size[1].toDouble());
}

// Id, kind, page and rects must decode or the mark is lost, and one bad rectangle loses the whole
// mark. The remaining fields fall back to defaults.
std::optional<PDFMark> readMark(const QJsonValue& value) {
    const auto object = json::Reader<QJsonObject>::read(value);
    if (!object) return std::nullopt;
    PDFMark mark;
    const auto id = json::required<QUuid>(*object, QStringLiteral("id"));
    const auto kindText = json::required<QString>(*object, QStringLiteral("kind"));
    const auto page = json::required<qint64>(*object, QStringLiteral("page"));
    const auto rects = json::required<QJsonArray>(*object, QStringLiteral("rects"));
    if (!id || !kindText || !page || !rects) return std::nullopt;
    const auto kind = pdfMarkKind(*kindText);
    if (!kind) return std::nullopt;
    for (const QJsonValue& item : *rects) {
        const auto rect = readRect(item);
        if (!rect) return std::nullopt;
        mark.rects.append(*rect);
    }
    mark.id = *id;
    mark.kind = *kind;
    mark.page = *page;
    // A colour name that is not in the list ends as yellow too, so the mark survives but the
    // unknown name is gone at the next write.
    mark.color = pdfMarkColor(json::lenient<QString>(*object, QStringLiteral("color")).value_or(QString()))
                     .value_or(PDFMarkColor::yellow);
    mark.text = text::graphemePrefix(json::lenient<QString>(*object, QStringLiteral("text")).value_or(QString()),
                                     PDFMark::maxTextLength);
    // The default is the start of 1970, which is -978307200 in seconds counted from 2001.
    mark.createdAt = json::lenient<double>(*object, QStringLiteral("createdAt"))
                         .value_or(dates::referenceSeconds(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)));
    return mark;
}

// Sizes are judged by absolute value: a width of -20 passes, while 0, infinity and NaN fail.
bool usableRect(const QRectF& rect) {
    const auto positive = [](double length) { return std::isfinite(length) && std::abs(length) > 0; };
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && positive(rect.width()) && positive(rect.height());
}

// Only the lower page bound can be tested, as the document's page count is not known here.
bool usable(const PDFMark& mark) {
    return mark.page >= 1 && !mark.rects.isEmpty() && std::all_of(mark.rects.begin(), mark.rects.end(), usableRect);
}

}  // namespace

// at() throws for a value outside the enum instead of reading past the array.
QString pdfMarkKindText(PDFMarkKind kind) { return QLatin1StringView(pdfMarkKindNames.at(std::size_t(kind))); }
std::optional<PDFMarkKind> pdfMarkKind(QStringView text) { return findName<PDFMarkKind>(pdfMarkKindNames, text); }
QString pdfMarkColorText(PDFMarkColor color) { return QLatin1StringView(pdfMarkColorNames.at(std::size_t(color))); }
std::optional<PDFMarkColor> pdfMarkColor(QStringView text) { return findName<PDFMarkColor>(pdfMarkColorNames, text); }

QDateTime PDFMark::createdDate() const { return dates::fromReferenceSeconds(createdAt); }
void PDFMark::setCreatedDate(const QDateTime& date) { createdAt = dates::referenceSeconds(date); }

QRectF PDFMark::bounds() const {
    if (rects.isEmpty()) return {};
    // Starting from an empty rectangle would hide that the result rests on real ones; the first is
    // then united with itself, which does not change its extent.
    QRectF united = rects.first();
    for (const QRectF& rect : rects) united = united.united(rect);
    return united;
}

// Bytes that do not parse, or whose top level is not an object, return no marks and leave `clean`
// false. An object with an empty "marks" array is clean, since zero elements gave zero marks.
PDFMarksRead readPDFMarks(const QByteArray& bytes) {
    PDFMarksRead read;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return read;
    const QJsonObject top = document.object();
    const QJsonValue elements = top.value(QStringLiteral("marks"));
    QSet<QUuid> seen;
    for (const QJsonValue& element : elements.toArray()) {
        auto mark = readMark(element);
        // The first mark with an id wins. Ids are noted only for kept marks, so a rejected one
        // does not block a later good mark with the same id. Three elements of which two share an
        // id leave two marks, and 3 against 2 makes the file unclean.
        if (!mark || !usable(*mark) || seen.contains(mark->id)) continue;
        seen.insert(mark->id);
        read.marks.append(std::move(*mark));
    }
    // Only counts are compared: a dropped element, however it failed, makes the file unclean.
    read.clean = !top.isEmpty() && elements.isArray() && elements.toArray().size() == read.marks.size();
    return read;
}

json::Result<QByteArray> writePDFMarks(const QList<PDFMark>& marks) {
    JsonWriter writer;
    writer.beginObject().key(u"marks").beginArray();
    for (const PDFMark& mark : marks) {
        writer.beginObject()
            .field(u"id", mark.id)
            .field(u"kind", pdfMarkKindText(mark.kind))
            .field(u"page", mark.page)
            .key(u"rects")
            .beginArray();
        // Origin and size go out as two nested pairs, the shape that readRect demands.
        for (const QRectF& rect : mark.rects) {
            writer.beginArray()
                .beginArray().number(rect.x()).number(rect.y()).endArray()
                .beginArray().number(rect.width()).number(rect.height()).endArray()
                .endArray();
        }
        writer.endArray()
            .field(u"color", pdfMarkColorText(mark.color))
            .field(u"text", mark.text)
            .field(u"createdAt", mark.createdAt)
            .endObject();
    }
    writer.endArray().endObject();
    // Number errors are not checked along the way, so the result must be looked at before the
    // bytes are used.
    return writer.finish();
}

std::optional<PDFReadingPosition> PDFReadingPosition::clamped(qint64 pageCount) const {
    // Besides having no page to show, a count below 1 would give std::clamp an upper bound under
    // its lower one.
    if (pageCount < 1) return std::nullopt;
    PDFReadingPosition safe;
    // In a document of 10 pages, page 12 becomes 10 and page 0 becomes 1.
    safe.page = std::clamp<qint64>(page, 1, pageCount);
    // A top or zoom that cannot be used is left out, so its default applies and the page is still
    // kept.
    if (top && std::isfinite(*top)) safe.top = top;
    if (zoom && std::isfinite(*zoom) && *zoom > 0) safe.zoom = zoom;
    return safe;
}

std::optional<PDFReadingPosition> readPDFReadingPosition(const QByteArray& bytes) {
    const auto object = json::parseObject(bytes);
    if (!object) return std::nullopt;
    PDFReadingPosition position;
    // The collector gathers the outcome of all three fields, so one check at the end covers them
    // before the position is returned.
    json::FieldCollector fields;
    fields.take(json::required<qint64>(*object, QStringLiteral("page")), position.page);
    fields.take(json::optional<double>(*object, QStringLiteral("top")), position.top);
    fields.take(json::optional<double>(*object, QStringLiteral("zoom")), position.zoom);
    if (fields.failed()) return std::nullopt;
    return position;
}

json::Result<QByteArray> writePDFReadingPosition(const PDFReadingPosition& position) {
    JsonWriter writer;
    writer.beginObject().field(u"page", position.page).field(u"top", position.top).field(u"zoom", position.zoom).endObject();
    return writer.finish();
}

}  // namespace quillory
