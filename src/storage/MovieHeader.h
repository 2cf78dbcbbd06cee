#pragma once

#include "storage/StorageError.h"

#include <QByteArrayView>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <optional>

class QIODevice;

namespace quillory {

// What an MPEG-4 or QuickTime file's boxes say about the movie, read without decoding any
// media: its length and its first video track's size and turn.
struct MovieHeader {
    struct VideoTrack {
        QSizeF naturalSize;    // as the track stores its frames
        QTransform transform;  // how the track is turned for showing, without its offset
    };

    double duration = 0;  // seconds
    std::optional<VideoTrack> videoTrack;

    // The first video track's size as shown: its natural size carried through its transform,
    // as absolute values, rounded. Empty without a video track.
    QSize uprightSize() const;

    // Fails with the file error when the file cannot be read, and with unsupportedFile when it
    // holds no movie header (the movie is not playable).
    static StorageResult<MovieHeader> read(const QString& path);
    static StorageResult<MovieHeader> read(QIODevice& device);
};

// The movie content type named by a file's first 12 bytes (an "ftyp" brand, or a classic
// QuickTime file's first box), or none.
std::optional<QString> movieContentType(QByteArrayView firstBytes);

}  // namespace quillory
