/*
 * Finds a movie's length and its first video track's size and turn by walking the nested boxes of
 * the file, leaving the media data unread. MovieHeader::read looks for moov at the top level,
 * readMovieBox fills a Movie from its children, and readTrackHeader and readMedia fill each Track.
 * All of them walk through one BoxReader, which seeks to absolute offsets, so an inner walk does
 * not disturb the outer one. movieContentType stands apart and only classifies leading bytes.
 */
#include "storage/MovieHeader.h"

#include "storage/FileAsset.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace quillory {

namespace {

// A movie may hold any number of boxes; a file of endless empty ones is not worth reading on.
constexpr int maxBoxesPerLevel = 100000;

// Offsets are absolute in the device and `end` is exclusive. A box of size 24 at offset 100 with a
// plain header has payload 108 and end 124.
struct Box {
    QByteArray type;
    qint64 payload = 0;  // offset of the content, after the header
    qint64 end = 0;
};

// Walks the boxes of one level, reading only their headers and the few fields asked for.
class BoxReader {
public:
    // Keeps a reference only: the device must be open, seekable and outlive the reader.
    explicit BoxReader(QIODevice& device) : device_(device) {}

    // Calls `visit(box)` for each box in [begin, end) until it returns false. False when the
    // boxes do not fit their parent.
    template <class Visit>
    bool forEach(qint64 begin, qint64 end, Visit visit) {
        qint64 at = begin;
        // Fewer than 8 bytes left over cannot hold a header and are passed over without failing
        // the level.
        for (int count = 0; at + 8 <= end && count < maxBoxesPerLevel; ++count) {
            const QByteArray header = readAt(at, 8);
            if (header.size() < 8) return false;
            quint64 size = qFromBigEndian<quint32>(header.constData());
            qint64 headerSize = 8;
            // Size 1 says that the real size follows the type as 64 bits, which makes the header
            // 16 bytes long.
            if (size == 1) {
                const QByteArray large = readAt(at + 8, 8);
                if (large.size() < 8) return false;
                size = qFromBigEndian<quint64>(large.constData());
                headerSize = 16;
            } else if (size == 0) {
                // Size 0 means that the box runs to the end of its parent.
                size = quint64(end - at);
            }
            // A size below the header's would let the walk stand still or read its own header as
            // content. Comparing unsigned with the room left, before the cast to qint64, keeps a
            // huge 64-bit size from overflowing the offsets.
            if (size < quint64(headerSize) || size > quint64(end - at)) return false;
            const Box box{header.mid(4, 4), at + headerSize, at + qint64(size)};
            // A visitor that stops early has found what it wanted, which counts as success.
            if (!visit(box)) return true;
            at = box.end;
        }
        return true;
    }

    QByteArray readAt(qint64 offset, qint64 length) {
        if (!device_.seek(offset)) return {};
        return device_.read(length);
    }

    // The payload's first `length` bytes, or empty when the box is shorter.
    QByteArray content(const Box& box, qint64 length) {
        // Answering all or nothing lets callers use fixed field offsets after a single check for
        // empty.
        if (box.end - box.payload < length) return {};
        const QByteArray bytes = readAt(box.payload, length);
        return bytes.size() == length ? bytes : QByteArray();
    }

private:
    QIODevice& device_;
};

// These readers do not check bounds; the caller must already hold enough bytes, as content()
// ensures.
quint32 u32(const QByteArray& bytes, qsizetype at) { return qFromBigEndian<quint32>(bytes.constData() + at); }
quint64 u64(const QByteArray& bytes, qsizetype at) { return qFromBigEndian<quint64>(bytes.constData() + at); }
quint16 u16(const QByteArray& bytes, qsizetype at) { return qFromBigEndian<quint16>(bytes.constData() + at); }
// Signed fixed point: with 16 fraction bits, 0x00010000 reads as 1.0 and 0xFFFF0000 as -1.0.
double fixed(const QByteArray& bytes, qsizetype at, int fractionBits) {
    return double(qint32(u32(bytes, at))) / double(1 << fractionBits);
}

struct Track {
    bool isVideo = false;
    QSizeF headerSize;  // from the track header
    QSizeF sampleSize;  // from the first sample description
    QTransform transform;
};

// Both durations count units of which `timescale` make one second; zero stands for a length not
// known.
struct Movie {
    quint32 timescale = 0;
    quint64 duration = 0;
    quint64 fragmentDuration = 0;
    std::optional<Track> firstVideo;
};

// A box that is too short leaves the track untouched, with the identity transform and an invalid
// size, so the sample size is used later.
void readTrackHeader(BoxReader& reader, const Box& box, Track& track) {
    const QByteArray version = reader.content(box, 1);
    if (version.isEmpty()) return;
    // Version 1 stores the two times and the duration in 8 bytes each instead of 4, which moves
    // every later field by 12.
    const qsizetype fixedStart = version[0] == 1 ? 4 + 32 : 4 + 20;  // after the times, id and duration
    // For version 0 this asks for 84 bytes: fixedStart is 24, the matrix starts at 40, and width
    // and height lie at 76 and 80.
    const QByteArray bytes = reader.content(box, fixedStart + 8 + 8 + 36 + 8);
    if (bytes.isEmpty()) return;
    const qsizetype matrix = fixedStart + 16;
    // a b u / c d v / x y w; the offset (x, y) and the projection column do not turn the picture.
    track.transform = QTransform(fixed(bytes, matrix, 16), fixed(bytes, matrix + 4, 16), fixed(bytes, matrix + 12, 16),
                                 fixed(bytes, matrix + 16, 16), 0, 0);
    track.headerSize = QSizeF(fixed(bytes, matrix + 36, 16), fixed(bytes, matrix + 40, 16));
}

// The handler and the sample table may come in either order, as each fills its own field of the
// track.
void readMedia(BoxReader& reader, const Box& media, Track& track) {
    reader.forEach(media.payload, media.end, [&](const Box& box) {
        if (box.type == "hdlr") {
            const QByteArray bytes = reader.content(box, 12);
            // The handler type follows 4 bytes of version and flags and 4 more bytes.
            track.isVideo = bytes.size() == 12 && bytes.mid(8, 4) == "vide";
        } else if (box.type == "minf") {
            reader.forEach(box.payload, box.end, [&](const Box& info) {
                if (info.type != "stbl") return true;
                reader.forEach(info.payload, info.end, [&](const Box& table) {
                    if (table.type != "stsd") return true;
                    // full box, entry count, then the first visual sample entry's header and fields
                    const QByteArray bytes = reader.content(table, 8 + 8 + 8 + 16 + 4);
                    // Width lies at 40 and height at 42. Tracks of other kinds get meaningless
                    // numbers here, which does no harm because readMovieBox keeps video tracks
                    // only.
                    if (!bytes.isEmpty()) track.sampleSize = QSizeF(u16(bytes, 8 + 8 + 8 + 16), u16(bytes, 8 + 8 + 8 + 18));
                    return false;
                });
                return false;
            });
        }
        return true;
    });
}

// True only when a movie header with a timescale above zero was read; MovieHeader::read divides by
// it.
bool readMovieBox(BoxReader& reader, const Box& moov, Movie& movie) {
    bool hasMovieHeader = false;
    reader.forEach(moov.payload, moov.end, [&](const Box& box) {
        if (box.type == "mvhd") {
            const QByteArray version = reader.content(box, 1);
            if (version.isEmpty()) return true;
            // With 8-byte times the timescale sits at 20 and the duration at 24; with 4-byte times
            // they sit at 12 and 16.
            if (version[0] == 1) {
                const QByteArray bytes = reader.content(box, 4 + 16 + 4 + 8);
                if (bytes.isEmpty()) return true;
                movie.timescale = u32(bytes, 20);
                movie.duration = u64(bytes, 24);
            } else {
                const QByteArray bytes = reader.content(box, 4 + 8 + 4 + 4);
                if (bytes.isEmpty()) return true;
                movie.timescale = u32(bytes, 12);
                const quint32 duration = u32(bytes, 16);
                // Zero makes MovieHeader::read fall back to the fragment duration.
                movie.duration = duration == std::numeric_limits<quint32>::max() ? 0 : duration;  // all ones: unknown
            }
            hasMovieHeader = movie.timescale > 0;
        } else if (box.type == "mvex") {
            // A fragmented movie keeps its whole length here.
            reader.forEach(box.payload, box.end, [&](const Box& extends) {
                if (extends.type != "mehd") return true;
                const QByteArray version = reader.content(extends, 1);
                if (version.isEmpty()) return false;
                const QByteArray bytes = reader.content(extends, version[0] == 1 ? 12 : 8);
                if (!bytes.isEmpty()) movie.fragmentDuration = version[0] == 1 ? u64(bytes, 4) : u32(bytes, 4);
                return false;
            });
        } else if (box.type == "trak" && !movie.firstVideo) {
            Track track;
            reader.forEach(box.payload, box.end, [&](const Box& part) {
                if (part.type == "tkhd") readTrackHeader(reader, part, track);
                else if (part.type == "mdia") readMedia(reader, part, track);
                return true;
            });
            if (track.isVideo) movie.firstVideo = track;
        }
        return true;
    });
    return hasMovieHeader;
}

}  // namespace

// A 1920 x 1080 track turned by a quarter (m11 0, m12 1, m21 -1, m22 0) gives width -1080 and
// height 1920, so 1080 x 1920 once the sign is dropped.
QSize MovieHeader::uprightSize() const {
    if (!videoTrack) return {};
    const QSizeF size = videoTrack->naturalSize;
    const QTransform& t = videoTrack->transform;
    const double width = t.m11() * size.width() + t.m21() * size.height();
    const double height = t.m12() * size.width() + t.m22() * size.height();
    return QSize(int(std::lround(std::abs(width))), int(std::lround(std::abs(height))));
}

StorageResult<MovieHeader> MovieHeader::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const int code = file.exists() ? FileError::readNoPermission : FileError::readNoSuchFile;
        return std::unexpected(StorageError::file(code, path + QStringLiteral(": ") + file.errorString()));
    }
    return read(file);
}

StorageResult<MovieHeader> MovieHeader::read(QIODevice& device) {
    BoxReader reader(device);
    Movie movie;
    bool found = false;
    // The walk jumps from box to box by size, so a moov behind a large mdat is reached without
    // reading the media. It ends at the first moov.
    reader.forEach(0, device.size(), [&](const Box& box) {
        if (box.type != "moov") return true;
        found = readMovieBox(reader, box, movie);
        return false;
    });
    if (!found) return std::unexpected(StorageError::asset(AssetError::unsupportedFile));

    MovieHeader header;
    // With no duration, a fragment duration of 90000 and a timescale of 600, the movie lasts 150
    // seconds.
    const quint64 units = movie.duration > 0 ? movie.duration : movie.fragmentDuration;
    header.duration = double(units) / movie.timescale;
    if (movie.firstVideo) {
        const Track& track = *movie.firstVideo;
        // The track header's size wins; the sample description's stands in when either side is not
        // positive.
        const bool headerHasSize = track.headerSize.width() > 0 && track.headerSize.height() > 0;
        header.videoTrack = VideoTrack{headerHasSize ? track.headerSize : track.sampleSize, track.transform};
    }
    return header;
}

std::optional<QString> movieContentType(QByteArrayView firstBytes) {
    // The slices below need all 12 bytes; a shorter view would break their precondition.
    if (firstBytes.size() < 12) return std::nullopt;
    const QString boxType = QString::fromUtf8(firstBytes.sliced(4, 4));
    if (boxType == u"ftyp") {
        const QString brand = QString::fromUtf8(firstBytes.sliced(8, 4));
        // Brands are four characters, padded with spaces, so the two spaces belong to the
        // comparison. An ftyp brand matched by neither test counts as MPEG-4.
        if (brand == u"qt  ") return QStringView(contenttypes::quickTimeMovie).toString();
        if (brand.startsWith(u"M4V")) return QStringView(contenttypes::m4vVideo).toString();
        return QStringView(contenttypes::mpeg4Movie).toString();
    }
    // Older QuickTime files have no ftyp box, so the type of their first box has to identify them.
    static const QStringList classicBoxes{QStringLiteral("moov"), QStringLiteral("mdat"), QStringLiteral("wide"),
                                          QStringLiteral("free"), QStringLiteral("skip"), QStringLiteral("pnot")};
    if (classicBoxes.contains(boxType)) return QStringView(contenttypes::quickTimeMovie).toString();
    return std::nullopt;
}

}  // namespace quillory
