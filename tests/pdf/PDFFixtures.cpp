/*
 * Builds PDF files as bytes in memory: ordinary ones, ones that are costly to draw or unpack, and
 * ones with damaged structure. Most start as a list of object bodies handed to pdfFile, where the
 * first body is object 1, so references such as "4 0 R" depend on the list's order. Others take a
 * finished file and patch or extend its text, which works only while the searched text matches
 * exactly what was written. The damaged files are gathered into one named list that is built once
 * and then shared.
 */
#include "PDFFixtures.h"

#include "../storage/MediaFixtures.h"
#include "storage/QpdfFile.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <QRegularExpression>
#include <QtEndian>

#include <zlib.h>

namespace quillory::fixtures {

namespace {

// Page resources that define /F1, the font name used by the text in this file's own content
// streams.
const QByteArray helvetica = "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// Wraps data as a stream object body. /Length counts the data alone, not the newline placed before
// endstream. The data must already be encoded to suit any /Filter in the dictionary.
QByteArray stream(const QByteArray& dictionary, const QByteArray& data) {
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A one-page file. The extra text goes inside the page dictionary, while contents is the complete
// body of object 4, so a content stream must already be wrapped by stream().
QByteArray onePage(const QByteArray& pageExtra, const QByteArray& contents) {
    return pdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + helvetica + " /Contents 4 0 R " +
                        pageExtra + " >>",
                    contents},
                   {});
}

// Kept apart from its stream because the /Length case below needs its size (38 bytes) to find the
// entry to replace.
const QByteArray hostileText = "BT /F1 24 Tf 72 700 Td (Hostile) Tj ET";
QByteArray plainContents() { return stream({}, hostileText); }

// The offset that the last "startxref" names.
qint64 startOf(const QByteArray& pdf) {
    // The last one counts, because a file extended by an update carries an earlier startxref too.
    const qsizetype at = pdf.lastIndexOf("startxref");
    return pdf.mid(at + 9).trimmed().split('\n').value(0).toLongLong();
}

// Writes a number with its highest byte first, filling from the end: be(300, 2) gives the bytes 1
// and 44. Higher bytes that do not fit the width are dropped.
QByteArray be(quint64 value, int width) {
    QByteArray bytes(width, '\0');
    for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[i] = char(value & 0xFF);
    return bytes;
}

}  // namespace

// A page that fills the same triangle over and over. One triangle takes 31 bytes, so 3100 bytes
// asks for 100 of them; any smaller size than 31 still gives one. Repetition packs very well, so
// the file stays small.
QByteArray pathBomb(qint64 bytes) {
    const QByteArray triangle = "10 10 m 500 700 l 20 600 l h f\n";
    const QByteArray content = triangle.repeated(std::max<qint64>(1, bytes / triangle.size()));
    // qCompress puts a four-byte length before the zlib data. FlateDecode expects plain zlib data,
    // so those bytes are cut off.
    return pdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                    stream("/Filter /FlateDecode", qCompress(content, 9).mid(4))},
                   {});
}

// Multiplies the work by reuse: the page draws one form many times. With 1000 draws and 3100 form
// bytes, 100 triangles are stored but 100,000 are filled.
QByteArray formBomb(int draws, qint64 formBytes) {
    const QByteArray triangle = "10 10 m 500 700 l 20 600 l h f\n";
    const QByteArray form = triangle.repeated(std::max<qint64>(1, formBytes / triangle.size()));
    const QByteArray content = QByteArray("/F0 Do\n").repeated(draws);
    return pdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /F0 5 0 R >> >> "
                    "/Contents 4 0 R >>",
                    stream("/Filter /FlateDecode", qCompress(content, 9).mid(4)),
                    stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Filter /FlateDecode",
                           qCompress(form, 9).mid(4))},
                   {});
}

// The identifier is pasted into the trailer as it stands, so the caller passes it in PDF syntax,
// brackets included.
QByteArray withIdentifier(const QByteArray& identifier) {
    return pdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + helvetica + " /Contents 4 0 R >>",
                    plainContents()},
                   "/ID " + identifier);
}

QByteArray textPages(int count) {
    QList<PdfPage> pages;
    for (int i = 1; i <= count; ++i) pages << textPage("Page " + QByteArray::number(i));
    return pdfPages(pages);
}

// Rewrites a file through qpdf so that objects are packed into object streams. A file that qpdf
// cannot open gives an empty array.
QByteArray withObjectStreams(const QByteArray& pdf) {
    auto file = QpdfFile::open(pdf);
    if (!file) return {};
    QPDFWriter writer((*file)->qpdf());
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    // A fixed file identifier makes the output repeatable from run to run.
    writer.setStaticID(true);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    // Copies the bytes out, since the buffer is released when this function returns.
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// Shifts the offsets in the cross-reference table and leaves everything else alone. With a shift
// of 7, "0000000015" becomes "0000000022". Free entries end in "f" and do not match.
QByteArray withWrongOffsets(const QByteArray& pdf, int shift) {
    QByteArray out = pdf;
    static const QRegularExpression entry(QStringLiteral("(\\d{10}) 00000 n"));
    const QString text = QString::fromLatin1(pdf);
    auto it = entry.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        const qint64 offset = match.captured(1).toLongLong();
        if (offset == 0) continue;
        // Ten digits replace ten digits, so positions found in the untouched text stay valid in
        // the copy. Latin-1 keeps one character for each byte, which makes text and byte positions
        // equal.
        out.replace(match.capturedStart(1), 10, QByteArray::number(offset + shift).rightJustified(10, '0'));
    }
    return out;
}

QByteArray withEarlierAnnotation(const QByteArray& pdf) {
    // The page (object 3) is written again with an /Annots naming a new object after the last.
    static const QRegularExpression size(QStringLiteral("/Size (\\d+)"));
    // /Size is one more than the highest object number, so it is also the next free number: /Size
    // 5 makes the annotation object 5.
    const qint64 next = size.match(QString::fromLatin1(pdf)).captured(1).toLongLong();
    QByteArray page = pdf.mid(pdf.indexOf("3 0 obj\n") + 8);
    page = page.left(page.indexOf("\nendobj"));
    // The last ">>" closes the page dictionary itself; earlier ones close dictionaries nested in
    // it.
    page.replace(page.lastIndexOf(">>"), 2, "/Annots [" + QByteArray::number(next) + " 0 R] >>");
    // An incremental update: the original bytes stay as they are and new objects follow them. Each
    // offset is taken from the size just before its object is appended.
    QByteArray out = pdf;
    const qint64 annotation = out.size();
    out += QByteArray::number(next) +
           " 0 obj\n<< /Type /Annot /Subtype /Highlight /Rect [72 700 200 724] /QuadPoints [72 724 200 724 72 700 "
           "200 700] /C [1 0.5 0] /Contents (Earlier) >>\nendobj\n";
    const qint64 pageAt = out.size();
    out += "3 0 obj\n" + page + "\nendobj\n";
    const qint64 xref = out.size();
    // Two sections, since object 3 and the new object need not be neighbours. Each entry must be
    // exactly 20 bytes, which is why a space comes before the newline.
    out += "xref\n3 1\n" + QByteArray::number(pageAt).rightJustified(10, '0') + " 00000 n \n" + QByteArray::number(next) +
           " 1\n" + QByteArray::number(annotation).rightJustified(10, '0') + " 00000 n \n";
    // /Prev leads to the original table, where the objects not rewritten here are still found.
    out += "trailer\n<< /Size " + QByteArray::number(next + 1) + " /Root 1 0 R /Prev " + QByteArray::number(startOf(pdf)) +
           " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Packs the given number of zero bytes into a page's content stream, one 1 MiB block at a time, so
// the unpacked size is never held in memory.
QByteArray inflatingContent(qint64 bytes) {
    z_stream zip{};
    deflateInit(&zip, 9);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray packed;
    char out[1 << 16];
    qint64 left = bytes;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 chunk = std::min<qint64>(left, zeros.size());
        left -= chunk;
        // Only the last block finishes the stream: 2.5 MiB goes in as 1, 1 and 0.5 MiB, with
        // Z_FINISH on the third. Zero bytes finishes at once.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        zip.avail_in = uInt(chunk);
        do {
            zip.next_out = reinterpret_cast<Bytef*>(out);
            zip.avail_out = sizeof out;
            deflate(&zip, flush);
            packed.append(out, qsizetype(sizeof out - zip.avail_out));
        } while (zip.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zip);
    return onePage({}, stream("/Filter /FlateDecode", packed));
}

// Puts objects 2 and 3 into an object stream. Without arguments the positions are correct; a given
// first or offsets replaces the true value with a wrong one while the data stays intact.
QByteArray objectStreamWith(std::optional<qint64> first, QList<qint64> offsets) {
    const QList<QByteArray> inner{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
    QByteArray header, body;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // Offsets count from the start of the body. The first object takes 41 bytes and a space,
        // so the true values are 0 and 42, the header is "2 0 3 42 " and the true /First is 9.
        const qint64 offset = i < offsets.size() ? offsets[i] : body.size();
        header += QByteArray::number(i + 2) + ' ' + QByteArray::number(offset) + ' ';
        body += inner[i] + ' ';
    }
    const QByteArray data = header + body;
    const qint64 firstEntry = first.value_or(header.size());
    QByteArray out = "%PDF-1.5\n";
    const qint64 one = out.size();
    out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const qint64 four = out.size();
    out += "4 0 obj\n" + stream("/Type /ObjStm /N 2 /First " + QByteArray::number(firstEntry), data) + "\nendobj\n";
    const qint64 xref = out.size();
    QByteArray rows;
    // One row is 1 + 4 + 2 bytes, as /W states. The rows stand for objects 0 to 5 in that order:
    // type 1 gives a byte offset, type 2 the containing stream and the index in it.
    const auto row = [&](int type, quint64 a, quint16 b) { rows += char(type) + be(a, 4) + be(b, 2); };
    row(0, 0, 65535);
    row(1, quint64(one), 0);
    row(2, 4, 0);
    row(2, 4, 1);
    row(1, quint64(four), 0);
    row(1, quint64(xref), 0);
    out += "5 0 obj\n" + stream("/Type /XRef /Size 6 /W [1 4 2] /Root 1 0 R", rows) + "\nendobj\n";
    out += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

namespace {

QList<HostilePDF> makeHostilePDFs() {
    QList<HostilePDF> list;
    const QByteArray plain = onePage({}, plainContents());

    QByteArray negative = plain;
    // The search includes the current number, so the whole value is replaced and no digits are
    // left behind.
    negative.replace("startxref\n" + QByteArray::number(startOf(plain)), "startxref\n-5");
    list.append({QStringLiteral("negative startxref"), negative, true, true});

    list.append({QStringLiteral("object stream, negative /First"), objectStreamWith(-100), false});
    list.append({QStringLiteral("object stream, huge /First"), objectStreamWith(2147483647), false});
    list.append({QStringLiteral("object stream, negative offsets"), objectStreamWith(std::nullopt, {-50, -999999}), false});

    // A classic table whose trailer names itself both as /Prev and as /XRefStm.
    QByteArray loop = plain;
    const QByteArray start = QByteArray::number(startOf(plain));
    // The trailer comes after the table, so text inserted there does not move the table and the
    // offset still leads back to it.
    loop.replace("/Root 1 0 R", "/Root 1 0 R /Prev " + start + " /XRefStm " + start);
    list.append({QStringLiteral("/XRefStm and /Prev loop"), loop, true, true});

    list.append({QStringLiteral("page tree lists itself"),
                 pdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                         {}),
                 false});

    QByteArray past = onePage({}, plainContents());
    // Only the number changes, so the stream's real data and its endstream are still in place.
    past.replace("/Length " + QByteArray::number(hostileText.size()), "/Length 99999999");
    list.append({QStringLiteral("/Length past the end"), past, true, true});

    list.append({QStringLiteral("arrays 10,000 deep"),
                 onePage("/Deep " + QByteArray(10000, '[') + QByteArray(10000, ']'), plainContents()), false});

    list.append({QStringLiteral("content inflating to 1 GB"), inflatingContent(qint64(1) << 30), false, true});

    QByteArray huge = plain;
    huge.replace("/Size 5", "/Size 2147483647");
    list.append({QStringLiteral("huge /Size"), huge, true, true});

    list.append({QStringLiteral("huge numbers"),
                 onePage("/Rotate 99999999999999999999 /UserUnit 1e308 /CropBox [0 0 1e308 -1e308]", plainContents()),
                 false});
    return list;
}

}  // namespace

QList<HostilePDF> hostilePDFs() {
    // Made once: the inflating one takes a moment to pack.
    static const QList<HostilePDF> list = makeHostilePDFs();
    // The returned list shares its data with the cached one until a caller changes it, so repeated
    // calls are cheap.
    return list;
}

}  // namespace quillory::fixtures
