#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <optional>

// Small media files made in memory, so the tests need no binary fixtures.
namespace quillory::fixtures {

QByteArray png(QSize size, QColor color = Qt::red);
QByteArray png(const QImage& image);
// A picture worth looking at in grabs: a 960 by 640 sky with a sun over a green field.
QImage landscape();
// A baseline JPEG, with an EXIF orientation when one is given.
QByteArray jpeg(QSize size, int exifOrientation = 0);
QByteArray gif();   // a 1 by 1 GIF
// A GIF of the picture's first 128 colours; `transparent` marks one of them see-through.
QByteArray gif(const QImage& image, std::optional<QRgb> transparent = std::nullopt);
// The picture in an image format Qt writes (quality -1: the format's default); empty on failure.
QByteArray encoded(const QImage& image, const char* format, int quality = -1);
QByteArray tiff();  // a 1 by 1 grey TIFF

struct PdfPage {
    QByteArray extra;    // more entries of the page dictionary ("/Rotate 90", "/CropBox [...]")
    QByteArray content;  // its content stream; none leaves the page transparent
};
// A PDF of these objects (numbered from 1, the first the catalogue) with a classic
// cross-reference table; `trailerExtra` goes into the trailer.
QByteArray pdfFile(const QList<QByteArray>& objects, const QByteArray& trailerExtra);
// A one-page PDF with a 612 by 792 media box.
QByteArray pdf(const PdfPage& page = {});
// A PDF of these pages in order, each 612 by 792.
QByteArray pdfPages(const QList<PdfPage>& pages);
// A page that shows one line of Latin-1 text in Helvetica.
PdfPage textPage(const QByteArray& text);
// A PDF that cannot be opened without a password.
QByteArray passwordPdf();

struct Movie {
    QByteArray brand = "isom";     // empty: no "ftyp" box
    quint32 timescale = 600;
    quint64 duration = 3000;       // in timescale units
    bool longHeaders = false;      // version 1 movie and track headers
    bool videoTrack = true;
    QSize naturalSize{1920, 1080};
    // a b c d of the track matrix in 16.16
    double a = 1, b = 0, c = 0, d = 1;
};
// An MPEG-4 / QuickTime file with the boxes a reader needs and an empty "mdat".
QByteArray movie(const Movie& movie = {});

// A QuickTime movie that players can decode: `frames` Motion-JPEG frames of one colour at
// `framesPerSecond`, in a movie whose length is frames / framesPerSecond seconds.
struct PlayableMovie {
    QColor color{30, 140, 220};
    QSize size{160, 90};
    int frames = 20;
    int framesPerSecond = 10;
};
QByteArray playableMovie(const PlayableMovie& movie = {});

QByteArray box(const QByteArray& type, const QByteArray& payload);

// A folder for files a test writes; removed with it.
struct Scratch {
    QTemporaryDir dir;
    // The path of a file of these bytes under `name`.
    QString write(const QString& name, const QByteArray& bytes);
};

}  // namespace quillory::fixtures
