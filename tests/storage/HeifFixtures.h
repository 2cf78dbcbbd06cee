#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// HEIC files encoded here with libheif's HEVC encoder, so the tests carry no photo of anyone.
namespace quillory::fixtures {

struct Heic {
    QImage picture;           // as it must come out; odd sizes are fine
    bool alpha = false;       // keep the picture's alpha channel
    int orientation = 1;      // the EXIF numbering: 6 turns a quarter clockwise, 2 mirrors
    int exifOrientation = 0;  // an EXIF block that claims this orientation too (0: none)
    int images = 1;           // more than one: a burst whose first image is the primary one
    int bitDepth = 8;         // 10: a high-dynamic-range photo's depth
};

// Quadrants of red, green, blue and yellow (or transparent) around a magenta square in the
// middle, so that a turn, a mirror or a lost alpha channel shows.
QImage quadrants(QSize size, bool transparentCorner = false);
// The colours in the middle of the quadrants (top left, top right, bottom left, bottom right),
// then the one at the centre.
QList<QColor> landmarks(const QImage& image);
// Within what a lossy coding keeps of a colour; a wrong landmark is ~255 off.
bool nearColor(QColor a, QColor b);
// Empty when the two pictures' landmarks agree, else the first that differs.
QString landmarkDifference(const QImage& expected, const QImage& actual);

// True when this libheif can encode HEVC; the Debian package links the x265 encoder.
bool canEncodeHeic();

// The file's bytes; empty when the encoder fails. With an orientation other than 1 the stored
// picture is the inverse transform of `picture`, so a reader that honours it sees `picture`.
QByteArray heic(const Heic& options);

// The bytes with every image extent ("ispe") rewritten to claim this size.
QByteArray claimingSize(QByteArray bytes, quint32 width, quint32 height);

}  // namespace quillory::fixtures
