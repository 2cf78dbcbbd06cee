/*
 * Produces small image, PDF and movie files as byte arrays, so that tests need no sample files on
 * disk. Common pictures go through Qt's image writers, while GIF, TIFF, PDF and QuickTime-style
 * movies are put together byte by byte from small helpers that write numbers in the order each
 * format needs. Offsets and lengths are worked out from the bytes already built, so parts have to
 * be added in the order shown. One movie builder makes headers for metadata readers, the other
 * makes a file with real frames. Scratch::write puts such bytes on disk for code that wants a
 * path.
 */
#include "MediaFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QtEndian>

#include <algorithm>

namespace quillory::fixtures {

namespace {

// Movie boxes and EXIF blocks marked "MM" store numbers with the high byte first, whatever the
// machine's own order.
QByteArray be32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}
QByteArray be16(quint16 value) {
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}
QByteArray be64(quint64 value) {
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}
// Signed 16.16 fixed point: 1.0 becomes 0x00010000 and -1.0 becomes 0xFFFF0000. The step through
// qint32 matters, because converting a negative double straight to an unsigned type is undefined.
QByteArray fixed16(double value) { return be32(quint32(qint32(value * 65536))); }

// A box whose payload starts with a version byte and three flag bytes, which are zero here.
// Callers pass longHeaders as the version, so true gives version 1 with its 64-bit times.
QByteArray fullBox(const QByteArray& type, quint8 version, const QByteArray& payload) {
    return box(type, QByteArray(1, char(version)) + QByteArray(3, '\0') + payload);
}

}  // namespace

// Runs a picture through Qt's writer for the named format. Returns empty bytes when that format
// cannot be written.
QByteArray encoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) return {};
    return bytes;
}

// The size counts the eight bytes of size and type as well, so a 4-byte payload gives 12. The type
// must be exactly four characters, or the reader loses its place in the file.
QByteArray box(const QByteArray& type, const QByteArray& payload) { return be32(quint32(8 + payload.size())) + type + payload; }

QByteArray png(const QImage& image) { return encoded(image, "png"); }

QByteArray png(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return png(image);
}

// Makes a plain one-colour JPEG. An orientation of 0 leaves out the EXIF segment, which is not the
// same as declaring orientation 1.
QByteArray jpeg(QSize size, int exifOrientation) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes = encoded(image, "jpeg", 50);
    if (exifOrientation == 0) return bytes;
    // "Exif\0\0", a big-endian TIFF header and one IFD entry: Orientation (0x0112), SHORT, 1.
    QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray("MM\0*", 4) + be32(8) + be16(1) + be16(0x0112) + be16(3) +
                      be32(1) + be16(quint16(exifOrientation)) + be16(0) + be32(0);
    // The length of a JPEG segment includes its own two bytes but not the marker. The EXIF data is
    // 32 bytes, so 34 is written.
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + be16(quint16(exif.size() + 2)) + exif;
    return bytes.insert(2, segment);  // right after the start-of-image marker
}

QByteArray gif() {
    return QByteArray::fromHex("4749463839610100010080000000000000ffffff21f90401000000002c00000000010001000002024401003b");
}

// Writes a single-frame GIF without real compression. Colours enter the palette in order of first
// appearance, each pixel becomes an index into it, and the indices are written as fixed 8-bit
// codes. Alpha in the picture is ignored, and transparency comes only from the colour passed in.
QByteArray gif(const QImage& image, std::optional<QRgb> transparent) {
    QList<QRgb> palette;
    QByteArray indices;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Forcing the alpha to opaque makes equal colours compare equal, and the transparent
            // colour below is looked up in the same form.
            const QRgb colour = image.pixel(x, y) | 0xFF000000;
            qsizetype index = palette.indexOf(colour);
            if (index < 0) {
                palette.append(colour);
                index = palette.size() - 1;
            }
            // The table holds 128 colours, so pixels of any further colour use entry 127. Larger
            // values would collide with the clear and end codes.
            indices.append(char(std::min<qsizetype>(index, 127)));
        }
    QByteArray out("GIF89a");
    // GIF stores sizes with the low byte first: 960, or 0x03C0, becomes C0 03.
    const auto word = [&out](int value) { out.append(char(value & 0xFF)).append(char(value >> 8)); };
    word(image.width());
    word(image.height());
    out.append(char(0x86)).append(2, '\0');  // a global table of 128 colours
    for (int i = 0; i < 128; ++i) {
        // The header promised 128 entries, so unused ones are filled with black.
        const QRgb colour = i < palette.size() ? palette[i] : 0;
        out.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    }
    // This control block has to stand before the image it applies to. A colour the picture does
    // not contain gives -1, which is raised to 0, so the first palette entry becomes the
    // transparent one.
    if (transparent) {
        out.append("\x21\xF9\x04\x01\x00\x00", 6);
        out.append(char(std::max<qsizetype>(palette.indexOf(*transparent | 0xFF000000), 0))).append('\0');
    }
    out.append(char(0x2C));
    word(0);
    word(0);
    word(image.width());
    word(image.height());
    out.append('\0').append(char(7));  // codes of 8 bits: 128 colours, clear and end
    // Each pixel its own code; a clear code every 100 keeps the table from growing past 8 bits.
    QByteArray codes;
    // A decoder adds a table entry for each code after the first, starting at 130. In 100 pixels
    // that is 99 entries, up to 228, still below the 256 at which codes would grow to 9 bits.
    // Since each code is exactly 8 bits, it can be appended as one byte.
    for (qsizetype i = 0; i < indices.size(); ++i) {
        if (i % 100 == 0) codes.append(char(128));
        codes.append(indices[i]);
    }
    codes.append(char(129));
    // Image data is cut into blocks of at most 255 bytes, each led by its length. For 300 pixels
    // there are 3 clear codes, 300 indices and 1 end code, 304 in all, split into 255 and 49.
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        out.append(char(block.size())).append(block);
    }
    // An empty block ends the image data, and 0x3B ends the file.
    out.append('\0').append(char(0x3B));
    return out;
}

QByteArray tiff() {
    // Little-endian header, one IFD of 8 entries, one grey byte of pixel data.
    QByteArray bytes("II*\0", 4);
    auto le16 = [](quint16 v) { QByteArray b(2, '\0'); qToLittleEndian(v, b.data()); return b; };
    auto le32 = [](quint32 v) { QByteArray b(4, '\0'); qToLittleEndian(v, b.data()); return b; };
    bytes += le32(8);
    const int entries = 8;
    // The pixel follows the directory: 8 bytes of header, 2 for the count, 8 * 12 for the entries
    // and 4 for the link to the next directory, so it sits at 110. Adding an entry means changing
    // the count, and this offset follows.
    const quint32 dataOffset = 8 + 2 + entries * 12 + 4;
    // One directory entry with a single value. Type 3 is a 16-bit value, which fills the first
    // half of the four-byte field, and the other type used here, 4, fills it all.
    auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        return le16(tag) + le16(type) + le32(1) + (type == 3 ? le16(quint16(value)) + le16(0) : le32(value));
    };
    bytes += le16(entries);
    bytes += entry(256, 3, 1);           // width
    bytes += entry(257, 3, 1);           // height
    bytes += entry(258, 3, 8);           // bits per sample
    bytes += entry(259, 3, 1);           // no compression
    bytes += entry(262, 3, 1);           // black is zero
    bytes += entry(273, 4, dataOffset);  // strip offset
    bytes += entry(278, 3, 1);           // rows per strip
    bytes += entry(279, 4, 1);           // strip byte count
    // A zero link says this is the last directory. It is part of the 110 bytes counted above.
    bytes += le32(0);
    bytes += char(0x80);
    return bytes;
}

// Joins finished objects into a PDF with a cross-reference table. Objects are numbered from 1 in
// list order, and the trailer names object 1 as the root, so the catalog must come first.
// References inside the objects have to use the same numbers.
QByteArray pdfFile(const QList<QByteArray>& objects, const QByteArray& trailerExtra) {
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is written, because the table needs the position of its first
        // byte. The header line is 9 bytes, so object 1 starts at 9.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each table line must be exactly 20 bytes: ten digits, a space, five digits, a space, a
    // letter, a space and the line break. Readers jump to an entry by multiplying, so the space
    // before the line break counts. The size is one more than the object count because entry 0
    // heads the free list.
    for (qsizetype offset : offsets) out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailerExtra +
           " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

namespace {

// Objects for a one-page file: catalog, page tree, page and, if the page has content, its stream
// as object 4. The page refers to object 4 under the same condition that adds it, so a blank page
// has no dangling reference.
QList<QByteArray> pageObjects(const PdfPage& page) {
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page.extra +
                                  (page.content.isEmpty() ? QByteArray() : QByteArray(" /Contents 4 0 R")) + " >>"};
    if (!page.content.isEmpty())
        objects << "<< /Length " + QByteArray::number(page.content.size()) + " >>\nstream\n" + page.content + "\nendstream";
    return objects;
}

}  // namespace

QByteArray pdf(const PdfPage& page) { return pdfFile(pageObjects(page), {}); }

// Numbers are given out before any stream is written. Two pages with content are objects 3 and 4,
// and their streams 5 and 6. If the first page is blank, the second page's stream is 5.
QByteArray pdfPages(const QList<PdfPage>& pages) {
    // Pages first (objects 3 ...), then their content streams, so every number is known up front.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    QByteArray kids;
    qsizetype nextStream = 3 + pages.size();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        kids += QByteArray::number(3 + i) + " 0 R ";
        QByteArray contents;
        if (!pages[i].content.isEmpty()) contents = " /Contents " + QByteArray::number(nextStream++) + " 0 R";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pages[i].extra + contents + " >>";
    }
    // Fills the empty place kept at index 1, now that the page references are complete. It must
    // stay there, since the catalog and the pages refer to it as object 2.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    // Has to visit the pages in the same order and skip the same blank ones as the loop above, or
    // the stream numbers written into the pages would be wrong.
    for (const PdfPage& page : pages) {
        if (!page.content.isEmpty())
            objects << "<< /Length " + QByteArray::number(page.content.size()) + " >>\nstream\n" + page.content +
                           "\nendstream";
    }
    return pdfFile(objects, {});
}

PdfPage textPage(const QByteArray& text) {
    QByteArray escaped = text;
    // The backslash goes first. Done later, it would double the backslashes just put before the
    // parentheses. The text (a) becomes \(a\), which the PDF string shows as (a).
    escaped.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return {"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
            "BT /F1 24 Tf 72 700 Td (" + escaped + ") Tj ET"};
}

QByteArray passwordPdf() {
    // A standard security handler whose user key no empty password matches.
    QList<QByteArray> objects = pageObjects({});
    // The blank page takes objects 1 to 3, so this dictionary is object 4, and the list size read
    // below, after the append, is its number.
    objects << "<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(64, 'a') + "> /U <" + QByteArray(64, 'b') +
                   "> /P -4 >>";
    const QByteArray id = "<00112233445566778899aabbccddeeff>";
    return pdfFile(objects, "/Encrypt " + QByteArray::number(objects.size()) + " 0 R /ID [" + id + " " + id + "]");
}

// Builds the header boxes a metadata reader looks at: duration, timescale, picture size and
// transform. The media data is 16 zero bytes, with no coded frames. An empty brand leaves out the
// ftyp box.
QByteArray movie(const Movie& m) {
    QByteArray file;
    if (!m.brand.isEmpty()) file += box("ftyp", m.brand + be32(0) + m.brand);
    const QByteArray unity = be32(0x40000000);  // 1.0 in 2.30
    // The 3 by 3 transform in row order. The last column is in 2.30 and the others in 16.16, and
    // the translation is zero. Movie and track headers both get this matrix.
    const QByteArray matrix =
        fixed16(m.a) + fixed16(m.b) + be32(0) + fixed16(m.c) + fixed16(m.d) + be32(0) + be32(0) + be32(0) + unity;
    // Creation and modification time. With long headers these and the duration take 64 bits, while
    // the timescale and the track number stay at 32, so the sizes must change together with the
    // version.
    const QByteArray times = m.longHeaders ? be64(0) + be64(0) : be32(0) + be32(0);
    const QByteArray length = m.longHeaders ? be64(m.duration) : be32(quint32(m.duration));
    QByteArray moov = fullBox("mvhd", m.longHeaders, times + be32(m.timescale) + length + be32(0x00010000) + be16(0x0100) +
                                                         QByteArray(10, '\0') + matrix + QByteArray(24, '\0') + be32(2));
    // The video track carries a size and an avc1 sample entry. Otherwise the file has one sound
    // track with only a handler, which lets a test meet a movie without a picture.
    if (m.videoTrack) {
        const QByteArray tkhd = fullBox("tkhd", m.longHeaders, times + be32(1) + be32(0) + length + QByteArray(8, '\0') +
                                                                   be16(0) + be16(0) + be16(0) + be16(0) + matrix +
                                                                   fixed16(m.naturalSize.width()) + fixed16(m.naturalSize.height()));
        const QByteArray hdlr = fullBox("hdlr", 0, be32(0) + "vide" + QByteArray(12, '\0') + "Video" + QByteArray(1, '\0'));
        const QByteArray entry = box("avc1", QByteArray(6, '\0') + be16(1) + QByteArray(16, '\0') +
                                                 be16(quint16(m.naturalSize.width())) + be16(quint16(m.naturalSize.height())) +
                                                 QByteArray(50, '\0'));
        const QByteArray stbl = box("stbl", fullBox("stsd", 0, be32(1) + entry));
        moov += box("trak", tkhd + box("mdia", hdlr + box("minf", stbl)));
    } else {
        const QByteArray hdlr = fullBox("hdlr", 0, be32(0) + "soun" + QByteArray(12, '\0') + "Sound" + QByteArray(1, '\0'));
        moov += box("trak", box("mdia", hdlr));
    }
    file += box("moov", moov);
    file += box("mdat", QByteArray(16, '\0'));
    return file;
}

// Builds a QuickTime file with real frames: one JPEG of a single colour, stored once for every
// frame, and sample tables that let a player find each copy. The frame rate must not be zero.
QByteArray playableMovie(const PlayableMovie& m) {
    constexpr quint32 timescale = 600;
    // The ticks each frame lasts, in whole numbers. At 30 frames a second this is 600 / 30 = 20,
    // so 90 frames last 1800 ticks, or 3 seconds.
    const quint32 delta = timescale / quint32(m.framesPerSecond);
    const quint32 length = delta * quint32(m.frames);
    QImage picture(m.size, QImage::Format_RGB32);
    picture.fill(m.color);
    const QByteArray frame = encoded(picture, "jpeg", 95);
    // Like fullBox, but with flags. The 32-bit word holds the version in its top byte, so the
    // small flag values used here mean version 0.
    auto flagged = [](const QByteArray& type, quint32 flags, const QByteArray& payload) {
        return box(type, be32(flags) + payload);
    };
    const QByteArray unity = be32(0x40000000);
    const QByteArray matrix = fixed16(1) + be32(0) + be32(0) + be32(0) + fixed16(1) + be32(0) + be32(0) + be32(0) + unity;

    const QByteArray ftyp = box("ftyp", QByteArray("qt  ") + be32(0x200) + QByteArray("qt  "));
    QByteArray samples;
    for (int i = 0; i < m.frames; ++i) samples += frame;
    const QByteArray mdat = box("mdat", samples);
    // The media data comes before the movie header so that this offset is known early. The ftyp
    // box is 20 bytes and the mdat header 8, so the first frame starts at 28.
    const quint32 firstSample = quint32(ftyp.size() + 8);

    const QByteArray mvhd = flagged("mvhd", 0, be32(0) + be32(0) + be32(timescale) + be32(length) + be32(0x00010000) +
                                                be16(0x0100) + QByteArray(10, '\0') + matrix + QByteArray(24, '\0') + be32(2));
    // Flags 3 mark the track as enabled and used in the movie, so that players show it.
    const QByteArray tkhd = flagged("tkhd", 3, be32(0) + be32(0) + be32(1) + be32(0) + be32(length) + QByteArray(8, '\0') +
                                                   be16(0) + be16(0) + be16(0) + be16(0) + matrix +
                                                   fixed16(m.size.width()) + fixed16(m.size.height()));
    const QByteArray mdhd = flagged("mdhd", 0, be32(0) + be32(0) + be32(timescale) + be32(length) + be16(0x55c4) + be16(0));
    const QByteArray hdlr = flagged("hdlr", 0, be32(0) + "vide" + QByteArray(12, '\0') + "Video" + QByteArray(1, '\0'));
    const QByteArray vmhd = flagged("vmhd", 1, QByteArray(8, '\0'));
    // Flag 1 on the url entry says the media is in this same file, so no address follows.
    const QByteArray dinf = box("dinf", flagged("dref", 0, be32(1) + flagged("url ", 1, {})));
    QByteArray compressor(32, '\0');
    // The name is a length byte and its text inside a fixed field of 32 bytes. The replacement
    // swaps 12 bytes for 12, so the field keeps its size.
    compressor[0] = 12;
    compressor.replace(1, 12, "Photo - JPEG");
    // The sample entry gives the pixel size, a resolution of 72 per inch in 16.16, one frame per
    // sample, a depth of 24 and 0xFFFF for no colour table.
    const QByteArray entry = box("jpeg", QByteArray(6, '\0') + be16(1) + be16(0) + be16(0) + QByteArray("appl") +
                                             be32(0) + be32(512) + be16(quint16(m.size.width())) +
                                             be16(quint16(m.size.height())) + be32(0x00480000) + be32(0x00480000) +
                                             be32(0) + be16(1) + compressor + be16(24) + be16(0xFFFF));
    QByteArray sizes;
    for (int i = 0; i < m.frames; ++i) sizes += be32(quint32(frame.size()));
    // All frames share one duration and lie one after another in a single chunk, so the time,
    // chunk and offset tables need one entry each. The sizes are still listed one by one, which
    // the leading zero in stsz announces.
    const QByteArray stbl = box("stbl", flagged("stsd", 0, be32(1) + entry) +
                                            flagged("stts", 0, be32(1) + be32(quint32(m.frames)) + be32(delta)) +
                                            flagged("stsc", 0, be32(1) + be32(1) + be32(quint32(m.frames)) + be32(1)) +
                                            flagged("stsz", 0, be32(0) + be32(quint32(m.frames)) + sizes) +
                                            flagged("stco", 0, be32(1) + be32(firstSample)));
    const QByteArray trak = box("trak", tkhd + box("mdia", mdhd + hdlr + box("minf", vmhd + dinf + stbl)));
    return ftyp + mdat + box("moov", mvhd + trak);
}

// A picture with smooth and flat areas: a gradient sky, a round sun and a ground strip from y =
// 500 to the bottom edge. The ground is painted last, over the sky.
QImage landscape() {
    QImage image(960, 640, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 640);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(250, 200, 150));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(255, 230, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(700, 220), 70, 70);
    painter.setBrush(QColor(40, 90, 60));
    painter.drawRect(0, 500, 960, 140);
    return image;
}

// Replaces a file of the same name. The path comes back even if the file could not be opened, so
// that failure shows only when the path is read. The file is closed on return, so the bytes are
// ready for the caller.
QString Scratch::write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

}  // namespace quillory::fixtures
