#pragma once

#include <QByteArray>
#include <QRectF>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quillory {

// One value of a PDF file's object syntax. Names are kept without their slash; a stream keeps
// its dictionary in `entries` and its undecoded bytes in `text`.
struct PdfObject {
    enum class Kind { null, boolean, number, string, name, array, dictionary, reference, stream };
    Kind kind = Kind::null;
    double number = 0;  // also a boolean's 0 or 1
    QByteArray text;    // a string's bytes, a name, a stream's raw data
    std::vector<PdfObject> items;                          // an array
    std::vector<std::pair<QByteArray, PdfObject>> entries;  // a dictionary or a stream's dictionary
    int objectNumber = 0;  // a reference
    int generation = 0;

    bool is(Kind k) const { return kind == k; }
    // The entry under `key` of a dictionary or stream, or nullptr.
    const PdfObject* get(const char* key) const;
};

// Reads the objects of a PDF file through its cross-reference data: classic tables and
// cross-reference streams, following /Prev, and objects kept in object streams. A file whose
// cross-reference data is damaged is read by scanning for its objects. Encrypted files are not
// decrypted: their numbers and names still read, their strings and streams do not.
class PdfObjectReader {
public:
    explicit PdfObjectReader(QByteArray bytes);

    bool isValid() const { return trailer_.kind == PdfObject::Kind::dictionary; }
    const PdfObject& trailer() const { return trailer_; }

    // The object itself for anything but a reference; a reference's object, or null.
    PdfObject resolve(const PdfObject& object) const;
    std::optional<PdfObject> object(int number) const;
    // A stream's data with its filters undone (FlateDecode with PNG predictors); none when a
    // filter is not supported or the data is damaged.
    std::optional<QByteArray> streamData(const PdfObject& stream) const;

    // Where the newest cross-reference section starts, and whether it is a stream; none for a
    // file read by scanning.
    std::optional<qint64> startCrossReference() const { return startCrossReference_; }
    bool crossReferenceIsStream() const { return crossReferenceIsStream_; }
    // The largest object number in use, plus one (at least the trailer's /Size).
    int objectCount() const;

    // One leaf of the page tree: its object (when the tree names it indirectly) and dictionary.
    struct Page {
        int number = 0;  // 0: a page written directly inside its parent
        int generation = 0;
        PdfObject dictionary;
    };
    // The pages in document order.
    std::vector<Page> pages() const;

private:
    struct Entry {
        bool compressed = false;
        qint64 offset = 0;  // in the file, or the object stream's number
        int index = 0;      // in the object stream
    };

    bool readCrossReference(qint64 offset, int depth);
    void scanObjects();
    std::optional<PdfObject> objectAt(qint64 offset, int* number = nullptr) const;
    std::optional<PdfObject> compressedObject(int stream, int index) const;

    QByteArray bytes_;
    PdfObject trailer_;
    std::optional<qint64> startCrossReference_;
    bool crossReferenceIsStream_ = false;
    std::map<int, Entry> entries_;
    mutable int depth_ = 0;  // guards reference chains and nested object streams
};

// How one page's user space (points, origin at the bottom left) meets the page as shown
// (points, origin at the top left of the crop box, after the page's /Rotate).
struct PdfPageGeometry {
    QRectF cropBox{0, 0, 612, 792};  // user space, normalised
    int rotation = 0;                // 0, 90, 180 or 270, clockwise

    // The shown size in points.
    QSizeF size() const;
    QPointF toShown(QPointF user) const;
    QPointF toUser(QPointF shown) const;
    QRectF toShown(const QRectF& user) const;
    QRectF toUser(const QRectF& shown) const;

    bool operator==(const PdfPageGeometry&) const = default;

    // Every page's geometry, in page order, with /MediaBox, /CropBox and /Rotate inherited
    // through the page tree; empty when the file's pages cannot be read.
    static std::vector<PdfPageGeometry> read(const QByteArray& pdfBytes);
};

}  // namespace quillory
