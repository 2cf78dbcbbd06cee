/*
 * Walks a PDF's pages through qpdf, collecting each page's visible box and rotation while decoding
 * its content and form streams only to measure them. One set of measured streams serves the whole
 * document. The first stream over the limit, or an exception during the walk, turns the entire
 * read into unsupportedFile, so callers never get a partial page list. The path and byte-array
 * entry points open the file first, then join the same walk.
 */
#include "storage/PdfStructure.h"

#include "storage/QpdfFile.h"

#include <qpdf/Pipeline.hh>

#include <QSet>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace quillory {

namespace {

constexpr int inheritanceHops = 64;  // a /Parent chain longer than this is no page tree

// Counts what passes and stops the decoding once there is too much of it.
class ContentMeter final : public Pipeline {
public:
    // There is no next pipeline: the decoded bytes end here and are only counted.
    ContentMeter() : Pipeline("content meter", nullptr) {}
    void write(unsigned char const*, size_t length) override {
        seen_ += qint64(length);
        if (seen_ > PdfStructure::contentLimit) {
            // Set before throwing, because withinLimit() swallows every exception and can tell an
            // oversized stream from an undecodable one only by this flag.
            exceeded_ = true;
            throw std::length_error("content stream too long");
        }
    }
    void finish() override {}
    bool exceeded() const { return exceeded_; }

private:
    qint64 seen_ = 0;
    bool exceeded_ = false;
};

// A content stream whose decoded length stays within the limit; one that does not decode at all
// draws nothing and passes.
bool withinLimit(QPDFObjectHandle stream, QSet<QPair<int, int>>& measured) {
    if (!stream.isStream()) return true;
    const QPDFObjGen id = stream.getObjGen();
    const QPair<int, int> key(id.getObj(), id.getGen());
    if (measured.contains(key)) return true;
    // Recorded before decoding, so a stream shared by many pages costs one decoding. Skipping it
    // later hides nothing, since read() gives up at the first stream that is too long.
    measured.insert(key);
    ContentMeter meter;
    try {
        stream.pipeStreamData(&meter, 0, qpdf_dl_specialized, true);
    } catch (...) {
    }
    return !meter.exceeded();
}

std::optional<QRectF> rectangleOf(QPDFObjectHandle box) {
    if (!box.isArray() || box.getArrayNItems() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = box.getArrayItem(i);
        if (!item.isNumber()) return std::nullopt;
        v[i] = item.getNumericValue();
        // Bounding the coordinates also keeps the widths and heights computed from them finite.
        if (!std::isfinite(v[i]) || std::abs(v[i]) > 1e7) return std::nullopt;
    }
    // A PDF rectangle may name any two opposite corners: [612 792 0 0] becomes the same box as [0
    // 0 612 792].
    return QRectF(QPointF(std::min(v[0], v[2]), std::min(v[1], v[3])), QPointF(std::max(v[0], v[2]), std::max(v[1], v[3])));
}

// An entry of the page or, failing that, of the nearest page-tree node above it that has one.
QPDFObjectHandle inherited(QPDFObjectHandle page, const char* key) {
    QPDFObjectHandle node = page;
    // The hop limit ends the climb even when /Parent entries form a loop; the result is then null,
    // as for a missing entry.
    for (int hop = 0; hop < inheritanceHops && node.isDictionary(); ++hop) {
        if (node.hasKey(key)) return node.getKey(key);
        node = node.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

PdfPageGeometry geometryOf(QPDFObjectHandle page) {
    PdfPageGeometry geometry;
    const QRectF media = rectangleOf(inherited(page, "/MediaBox")).value_or(QRectF(0, 0, 612, 792));
    // A crop box reaches no further than the media box, as viewers show it.
    QRectF crop = rectangleOf(inherited(page, "/CropBox")).value_or(media).intersected(media);
    // A crop box lying outside the media box intersects to nothing, so the media box replaces it;
    // if that is empty too, the default page size does. The geometry therefore always has a
    // positive area.
    if (crop.width() <= 0 || crop.height() <= 0) crop = media;
    if (crop.width() <= 0 || crop.height() <= 0) crop = QRectF(0, 0, 612, 792);
    geometry.cropBox = crop;
    QPDFObjectHandle rotate = inherited(page, "/Rotate");
    if (rotate.isInteger()) {
        const long long degrees = rotate.getIntValue() % 360;
        // Adding 360 brings negative angles into range, and the integer division rounds down to a
        // quarter turn: -90 becomes 270, 450 becomes 90 and 100 becomes 90.
        geometry.rotation = int((degrees + 360) % 360 / 90 * 90);
    }
    return geometry;
}

}  // namespace

std::expected<PdfStructure, AssetError> PdfStructure::read(QpdfFile& file) {
    auto pages = file.pages();
    if (!pages) return std::unexpected(AssetError::unsupportedFile);
    PdfStructure structure;
    QSet<QPair<int, int>> measured;
    try {
        for (QPDFPageObjectHelper& page : *pages) {
            structure.pages.push_back(geometryOf(page.getObjectHandle()));
            for (QPDFObjectHandle& stream : page.getPageContents())
                if (!withinLimit(stream, measured)) return std::unexpected(AssetError::unsupportedFile);
            bool sound = true;
            page.forEachFormXObject(true, [&](QPDFObjectHandle& form, QPDFObjectHandle&, std::string const&) {
                // The callback cannot stop the iteration, so once one form fails the short circuit
                // spares the remaining ones from being decoded.
                sound = sound && withinLimit(form, measured);
            });
            if (!sound) return std::unexpected(AssetError::unsupportedFile);
        }
    } catch (...) {
        return std::unexpected(AssetError::unsupportedFile);
    }
    structure.repaired = file.wasRepaired();
    return structure;
}

namespace {

std::expected<PdfStructure, AssetError> readOpened(std::expected<std::unique_ptr<QpdfFile>, QpdfFile::Failure> file) {
    if (!file) {
        return std::unexpected(file.error() == QpdfFile::Failure::password ? AssetError::protectedPDF
                                                                            : AssetError::unsupportedFile);
    }
    return PdfStructure::read(**file);
}

}  // namespace

std::expected<PdfStructure, AssetError> PdfStructure::readFile(const QString& path) {
    return readOpened(QpdfFile::open(path));
}

std::expected<PdfStructure, AssetError> PdfStructure::read(const QByteArray& bytes) {
    return readOpened(QpdfFile::open(bytes));
}

}  // namespace quillory
