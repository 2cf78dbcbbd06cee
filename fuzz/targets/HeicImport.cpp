#include "fuzz/FuzzTarget.h"
#include "storage/ImageDecoding.h"

#include <QDir>
#include <QTemporaryFile>

using namespace quillory;

// A dropped photo as the import reads it: the bytes are a file, told HEIF by its bytes and
// decoded through libheif. Nothing may crash, and a picture that comes out fits the asked size.
QUILLORY_FUZZ_TARGET(heic_import) {
    // Memory-backed where the machine has it: one file per input.
    static const QString folder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("quillory-heic-XXXXXX")));
    if (!file.open() || file.write(data) != data.size() || !file.flush()) return;
    constexpr int maxPixelSize = 256;
    const auto decoded = DecodedImage::thumbnailFromURL(file.fileName(), maxPixelSize);
    if (!decoded) return;
    QUILLORY_FUZZ_CHECK("heic_import", !decoded->image.isNull());
    QUILLORY_FUZZ_CHECK("heic_import", std::max(decoded->image.width(), decoded->image.height()) <= maxPixelSize);
}
