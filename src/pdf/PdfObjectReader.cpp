/*
 * Turns the bytes of a PDF into objects and page geometry. The constructor fills a map from object
 * number to place, by way of the cross-reference data or else a scan of the file, and lookups then
 * parse objects on demand without caching them. One cursor class parses both the file itself and
 * the unpacked contents of object streams. Reading a stream may need a lookup for its length, and
 * a lookup may need a stream, so these calls re-enter each other under a shared depth counter.
 * That counter changes even in const methods, so one reader must not serve two threads at once.
 * The page walk starts at the trailer's Root and feeds both page lists.
 */
#include "pdf/PdfObjectReader.h"

#include <QSet>
#include <QSizeF>
#include <algorithm>
#include <cmath>
#include <zlib.h>

namespace quillory {

namespace {

// Bounds recursion in nested values, /Prev chains, object lookups and the page tree, so a file
// that refers back to itself runs out of depth instead of stack.
constexpr int maxDepth = 64;
// A small deflate stream can expand enormously, so one stream's output is capped at 256 MiB.
constexpr qint64 maxInflatedSize = 256LL * 1024 * 1024;

bool isWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

// A cursor over the file's bytes that reads one object at a time.
class Parser {
public:
    // Only a reference to the bytes is kept, so they must outlive the parser. A position past the
    // end is fine, as reads test the size first; a negative one is not.
    Parser(const QByteArray& bytes, qint64 at) : data_(bytes), at_(at) {}

    qint64 position() const { return at_; }
    // Comments count as white space: a '%' runs to the line end, which the next pass then skips.
    void skipWhite() {
        while (at_ < data_.size()) {
            const char c = data_[at_];
            if (isWhite(c)) {
                ++at_;
            } else if (c == '%') {
                while (at_ < data_.size() && data_[at_] != '\n' && data_[at_] != '\r') ++at_;
            } else {
                break;
            }
        }
    }
    // A bare word (keyword or number) without consuming it on failure.
    QByteArray peekWord() {
        // The cursor moves past leading white space even if the caller then rejects the word. An
        // empty word means the end of the data or a delimiter.
        skipWhite();
        qint64 end = at_;
        while (end < data_.size() && !isWhite(data_[end]) && !isDelimiter(data_[end])) ++end;
        return data_.mid(at_, end - at_);
    }
    // Compares a whole word, so "xrefs" is not "xref", while "obj<<" still matches "obj" because
    // '<' ends the word.
    bool keyword(const char* word) {
        if (peekWord() != word) return false;
        at_ += qint64(qstrlen(word));
        return true;
    }
    // On failure the cursor stays before the word, so a caller can try another reading of it.
    // "12.5" is not an integer here.
    std::optional<qint64> integer() {
        const QByteArray word = peekWord();
        bool ok = false;
        const qint64 value = word.toLongLong(&ok);
        if (!ok) return std::nullopt;
        at_ += word.size();
        return value;
    }

    // Picks the kind of value from its first character and calls itself for array items, keys and
    // values. It gives none at the end of the data, on an unknown word or a stray closing bracket,
    // and when nested too deeply; the cursor is then wherever reading stopped.
    std::optional<PdfObject> parse(int depth = 0) {
        if (depth > maxDepth) return std::nullopt;
        skipWhite();
        if (at_ >= data_.size()) return std::nullopt;
        const char c = data_[at_];
        PdfObject object;
        if (c == '/') {
            ++at_;
            qint64 end = at_;
            while (end < data_.size() && !isWhite(data_[end]) && !isDelimiter(data_[end])) ++end;
            object.kind = PdfObject::Kind::name;
            object.text = decodeName(data_.mid(at_, end - at_));
            at_ = end;
            return object;
        }
        if (c == '(') return literalString();
        // Must be tested before the single '<' below, which would take a dictionary for a hex
        // string.
        if (c == '<' && at_ + 1 < data_.size() && data_[at_ + 1] == '<') {
            at_ += 2;
            object.kind = PdfObject::Kind::dictionary;
            while (true) {
                skipWhite();
                if (at_ + 1 < data_.size() && data_[at_] == '>' && data_[at_ + 1] == '>') {
                    at_ += 2;
                    break;
                }
                // At the end of the data this gives none, so an unclosed dictionary fails here
                // instead of looping.
                auto key = parse(depth + 1);
                if (!key || !key->is(PdfObject::Kind::name)) return std::nullopt;
                auto value = parse(depth + 1);
                if (!value) return std::nullopt;
                // A repeated key takes its last value, as readers of damaged files do.
                auto same = std::find_if(object.entries.begin(), object.entries.end(),
                                         [&](const auto& entry) { return entry.first == key->text; });
                if (same != object.entries.end()) same->second = std::move(*value);
                else object.entries.emplace_back(key->text, std::move(*value));
            }
            return object;
        }
        if (c == '<') return hexString();
        if (c == '[') {
            ++at_;
            object.kind = PdfObject::Kind::array;
            while (true) {
                skipWhite();
                if (at_ < data_.size() && data_[at_] == ']') {
                    ++at_;
                    break;
                }
                auto item = parse(depth + 1);
                if (!item) return std::nullopt;
                object.items.push_back(std::move(*item));
            }
            return object;
        }
        const QByteArray word = peekWord();
        if (word.isEmpty()) return std::nullopt;
        if (word == "true" || word == "false") {
            at_ += word.size();
            object.kind = PdfObject::Kind::boolean;
            object.number = word == "true" ? 1 : 0;
            return object;
        }
        if (word == "null") {
            at_ += word.size();
            // A new object is already of kind null.
            return object;
        }
        bool ok = false;
        const double number = word.toDouble(&ok);
        if (!ok) return std::nullopt;
        at_ += word.size();
        // "n g R" is a reference; look ahead without committing.
        const qint64 back = at_;
        bool isInteger = !word.contains('.');
        if (isInteger) {
            if (auto generation = integer()) {
                if (keyword("R")) {
                    object.kind = PdfObject::Kind::reference;
                    object.objectNumber = int(number);
                    object.generation = int(*generation);
                    return object;
                }
            }
            // In "[12 0 5]" the 0 was read as a possible generation for 12. Going back lets it
            // become the next item.
            at_ = back;
        }
        object.kind = PdfObject::Kind::number;
        object.number = number;
        return object;
    }

    // After a dictionary: "stream" and its bytes up to "endstream".
    bool readStream(PdfObject& object, const PdfObjectReader* reader) {
        skipWhite();
        // Without the keyword the object stays a plain dictionary, and the caller does not treat
        // that as an error.
        if (!data_.mid(at_, 6).startsWith("stream")) return false;
        at_ += 6;
        // At most one line end is skipped, since further ones already belong to the data.
        if (at_ < data_.size() && data_[at_] == '\r') ++at_;
        if (at_ < data_.size() && data_[at_] == '\n') ++at_;
        qint64 length = -1;
        if (const PdfObject* entry = object.get("Length")) {
            // The length may be a reference, which leads back into the reader's lookups. Without a
            // reader it stays unresolved, is not a number, and the search for "endstream" below
            // takes over.
            const PdfObject value = reader ? reader->resolve(*entry) : *entry;
            if (value.is(PdfObject::Kind::number)) length = qint64(value.number);
        }
        const qint64 start = at_;
        // The stated length is believed only if "endstream" follows it, allowing for some white
        // space. Otherwise the data runs to the first "endstream" after the start, which rescues
        // files with a wrong or missing length.
        if (length < 0 || start + length > data_.size() || !data_.mid(start + length, 20).trimmed().startsWith("endstream")) {
            const qint64 end = data_.indexOf("endstream", start);
            if (end < 0) return false;
            length = end - start;
            // The end-of-line before "endstream" is not data.
            while (length > 0 && (data_[start + length - 1] == '\n' || data_[start + length - 1] == '\r')) --length;
        }
        object.kind = PdfObject::Kind::stream;
        object.text = data_.mid(start, length);
        at_ = start + length;
        return true;
    }

private:
    // Turns '#' and two hex digits into one byte, so "A#20B" becomes "A B". A '#' without two
    // valid digits after it is kept as it stands.
    static QByteArray decodeName(const QByteArray& raw) {
        QByteArray name;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == '#' && i + 2 < raw.size()) {
                bool ok = false;
                const int value = raw.mid(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    name += char(value);
                    // Skips the two digits; the loop's own step skips the '#'.
                    i += 2;
                    continue;
                }
            }
            name += raw[i];
        }
        return name;
    }

    // Balanced parentheses belong to the text: in "(a(b)c)" nesting goes 1, 2, 1, 0 and the result
    // is "a(b)c". A string that never closes gives none.
    std::optional<PdfObject> literalString() {
        ++at_;
        PdfObject object;
        object.kind = PdfObject::Kind::string;
        int nesting = 1;
        while (at_ < data_.size()) {
            const char c = data_[at_++];
            // Escapes are handled before the parentheses are counted, so "\(" does not change the
            // nesting.
            if (c == '\\' && at_ < data_.size()) {
                const char e = data_[at_++];
                switch (e) {
                case 'n': object.text += '\n'; break;
                case 'r': object.text += '\r'; break;
                case 't': object.text += '\t'; break;
                case 'b': object.text += '\b'; break;
                case 'f': object.text += '\f'; break;
                // A backslash at a line end joins the lines and adds nothing; a carriage return
                // and line feed count as one line end.
                case '\r':
                    if (at_ < data_.size() && data_[at_] == '\n') ++at_;
                    break;
                case '\n': break;
                default:
                    if (e >= '0' && e <= '7') {
                        int value = e - '0';
                        // Takes up to two more octal digits, and only the low byte is kept: "\053"
                        // gives 43, "\533" gives 347 and so 91.
                        for (int k = 0; k < 2 && at_ < data_.size() && data_[at_] >= '0' && data_[at_] <= '7'; ++k)
                            value = value * 8 + (data_[at_++] - '0');
                        object.text += char(value & 0xFF);
                    } else {
                        // Other escapes just lose their backslash, which covers "\(", "\)" and
                        // "\\".
                        object.text += e;
                    }
                }
                continue;
            }
            if (c == '(') ++nesting;
            if (c == ')' && --nesting == 0) return object;
            object.text += c;
        }
        return std::nullopt;
    }

    std::optional<PdfObject> hexString() {
        ++at_;
        const qint64 end = data_.indexOf('>', at_);
        if (end < 0) return std::nullopt;
        QByteArray digits;
        for (qint64 i = at_; i < end; ++i)
            if (!isWhite(data_[i])) digits += data_[i];
        // A missing last digit counts as 0, so <901FA> gives the bytes 90 1F A0. It has to be
        // added at the end for the pairs to line up.
        if (digits.size() % 2) digits += '0';
        at_ = end + 1;
        PdfObject object;
        object.kind = PdfObject::Kind::string;
        object.text = QByteArray::fromHex(digits);
        return object;
    }

    const QByteArray& data_;
    qint64 at_;
};

std::optional<QByteArray> inflate(const QByteArray& input) {
    // The zeroed struct makes zlib use its own allocator.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    QByteArray output;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        // The leading "::" reaches zlib's function rather than this one of the same name.
        result = ::inflate(&stream, Z_NO_FLUSH);
        output.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        // Replacing the result ends the loop and makes the test after it return none, even if the
        // stream had just finished.
        if (output.size() > maxInflatedSize) result = Z_MEM_ERROR;
        if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // truncated data: keep what came out
    }
    inflateEnd(&stream);
    // A truncated stream ends in Z_BUF_ERROR and still passes; corrupt data and output over the
    // cap do not.
    if (result != Z_STREAM_END && result != Z_BUF_ERROR) return std::nullopt;
    return output;
}

// Undoes the PNG row filters that cross-reference and object streams commonly use.
std::optional<QByteArray> unpredict(const QByteArray& data, int columns) {
    // Each row is a filter byte and then the columns, and neighbours are one byte apart. With 2
    // columns, 02 01 05 02 00 03 holds two rows of filter 2: the first adds zeros and gives 01 05,
    // the second adds that row and gives 01 08. An incomplete last row is dropped.
    if (columns < 1 || columns > data.size()) return std::nullopt;
    const int row = columns + 1;
    QByteArray output;
    QByteArray previous(columns, '\0');
    for (qsizetype at = 0; at + row <= data.size(); at += row) {
        const int filter = quint8(data[at]);
        QByteArray line = data.mid(at + 1, columns);
        for (int i = 0; i < columns; ++i) {
            // The line is decoded in place, so the left neighbour is already a decoded byte, as
            // the filters require.
            const int left = i > 0 ? quint8(line[i - 1]) : 0;
            const int up = quint8(previous[i]);
            const int upLeft = i > 0 ? quint8(previous[i - 1]) : 0;
            int value = quint8(line[i]);
            switch (filter) {
            case 0: break;
            case 1: value += left; break;
            case 2: value += up; break;
            case 3: value += (left + up) / 2; break;
            case 4: {
                // Takes the neighbour nearest to left + up - upLeft, with ties going to left, then
                // up. For left 10, up 20 and upLeft 12, p is 18 and the distances are 8, 2 and 6,
                // so up is added.
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                break;
            }
            default: return std::nullopt;
            }
            // Sums wrap at 256: 250 plus 10 is stored as 4.
            line[i] = char(value & 0xFF);
        }
        output += line;
        previous = line;
    }
    return output;
}

}  // namespace

// The value comes back as written, so one that may be a reference still has to go through
// resolve(). The pointer leads into this object's entries and must not outlive them.
const PdfObject* PdfObject::get(const char* key) const {
    for (const auto& [name, value] : entries)
        if (name == key) return &value;
    return nullptr;
}

PdfObjectReader::PdfObjectReader(QByteArray bytes) : bytes_(std::move(bytes)) {
    // The last mark counts, because an updated file has its newer sections appended.
    const qint64 mark = bytes_.lastIndexOf("startxref");
    bool read = false;
    if (mark >= 0) {
        Parser parser(bytes_, mark + 9);
        if (auto offset = parser.integer()) {
            read = readCrossReference(*offset, 0);
            startCrossReference_ = *offset;
            // A section that does not open with the word "xref" is taken to be a stream.
            crossReferenceIsStream_ = !Parser(bytes_, *offset).keyword("xref");
        }
    }
    if (!read || !isValid()) {
        // A failed read can leave some entries and a start offset behind. They are cleared so that
        // the scan does not mix with them.
        startCrossReference_.reset();
        crossReferenceIsStream_ = false;
        entries_.clear();
        trailer_ = {};
        scanObjects();
    }
}

// Reads one section, then the older ones it links to. An object number already in the map is left
// alone, so the order of reading decides which definition counts. The result speaks for this
// section only: failures in linked sections are ignored.
bool PdfObjectReader::readCrossReference(qint64 offset, int depth) {
    if (offset < 0 || offset >= bytes_.size() || depth > maxDepth) return false;
    Parser parser(bytes_, offset);
    PdfObject dictionary;
    if (parser.keyword("xref")) {
        // Each subsection is a first number and a count, then that many rows: "4 2" describes
        // objects 4 and 5. The first word that is not an integer ends the loop and should be
        // "trailer".
        while (true) {
            const auto first = parser.integer();
            if (!first) break;
            const auto count = parser.integer();
            // The file cannot hold more rows than bytes, so a larger count is damage.
            if (!count || *count < 0 || *count > bytes_.size()) return false;
            for (qint64 i = 0; i < *count; ++i) {
                const auto where = parser.integer();
                const auto generation = parser.integer();
                const QByteArray type = parser.peekWord();
                if (!where || !generation || (type != "n" && type != "f")) return false;
                parser.keyword(type.constData());
                // Free objects are stored with offset -1 rather than skipped. This keeps an older
                // section from bringing a deleted object back, and object() reports them as
                // missing.
                const int number = int(*first + i);
                // The newest section is read first and wins.
                if (type == "n" && !entries_.contains(number)) entries_[number] = {false, *where, 0};
                else if (type == "f" && !entries_.contains(number)) entries_[number] = {false, -1, 0};
            }
        }
        if (!parser.keyword("trailer")) return false;
        auto trailer = parser.parse();
        if (!trailer || !trailer->is(PdfObject::Kind::dictionary)) return false;
        dictionary = std::move(*trailer);
        if (const PdfObject* hybrid = dictionary.get("XRefStm"); hybrid && hybrid->is(PdfObject::Kind::number))
            readCrossReference(qint64(hybrid->number), depth + 1);
    } else {
        // The section is itself an object, read by position because the map may not list it yet.
        auto stream = objectAt(offset);
        if (!stream || !stream->is(PdfObject::Kind::stream)) return false;
        const PdfObject* widths = stream->get("W");
        const auto data = streamData(*stream);
        if (!widths || !widths->is(PdfObject::Kind::array) || widths->items.size() != 3 || !data) return false;
        int w[3];
        for (int i = 0; i < 3; ++i) {
            w[i] = int(widths->items[size_t(i)].number);
            // A field of more than 8 bytes would not fit the 64-bit value it is gathered in.
            if (w[i] < 0 || w[i] > 8) return false;
        }
        const int row = w[0] + w[1] + w[2];
        if (row < 1) return false;
        std::vector<std::pair<qint64, qint64>> sections;
        // Index holds pairs of first number and count: [0 2 10 1] covers objects 0, 1 and 10.
        // Without it the rows run from 0 up to Size.
        if (const PdfObject* index = stream->get("Index"); index && index->is(PdfObject::Kind::array)) {
            for (size_t i = 0; i + 1 < index->items.size(); i += 2)
                sections.emplace_back(qint64(index->items[i].number), qint64(index->items[i + 1].number));
        } else if (const PdfObject* size = stream->get("Size")) {
            sections.emplace_back(0, qint64(size->number));
        }
        qsizetype at = 0;
        // Reads big-endian bytes and moves the shared position, so the three fields must be read
        // in order. With widths 1, 2, 1 the row 01 03 E8 00 gives type 1, offset 1000 and 0. The
        // bounds are tested once per row, in the loop below.
        auto field = [&](int width, qint64 fallback) {
            if (width == 0) return fallback;
            qint64 value = 0;
            for (int k = 0; k < width; ++k) value = (value << 8) | quint8((*data)[at++]);
            return value;
        };
        for (const auto& [first, count] : sections) {
            for (qint64 i = 0; i < count && at + row <= data->size(); ++i) {
                // A type field of width 0 means type 1, an ordinary object.
                const qint64 type = field(w[0], 1);
                const qint64 a = field(w[1], 0);
                const qint64 b = field(w[2], 0);
                const int number = int(first + i);
                // This test comes after the fields are read, since skipping earlier would leave
                // the position on the same row.
                if (entries_.contains(number)) continue;
                // Type 1 gives a file offset; type 2 gives an object stream's number and the index
                // inside it. Other types are stored as missing.
                if (type == 1) entries_[number] = {false, a, 0};
                else if (type == 2) entries_[number] = {true, a, int(b)};
                else entries_[number] = {false, -1, 0};
            }
        }
        dictionary = std::move(*stream);
        // isValid() asks for a dictionary, so the stream is turned into one before it can become
        // the trailer.
        dictionary.kind = PdfObject::Kind::dictionary;
        dictionary.text.clear();
    }
    // Set before /Prev is followed, so an older section's dictionary does not replace it.
    if (trailer_.kind == PdfObject::Kind::null) trailer_ = dictionary;
    if (const PdfObject* previous = dictionary.get("Prev"); previous && previous->is(PdfObject::Kind::number))
        readCrossReference(qint64(previous->number), depth + 1);
    return true;
}

void PdfObjectReader::scanObjects() {
    // "n g obj" at the start of a line, later definitions winning, as an updated file has them.
    for (qint64 at = bytes_.indexOf(" obj"); at >= 0; at = bytes_.indexOf(" obj", at + 4)) {
        // Walks back from the space before "obj" over digits and one more space. For "12 0 obj" it
        // passes 0, the space, 2 and 1, and stops at the line end with start on the 1.
        qint64 start = at;
        int spaces = 0;
        while (start > 0 && spaces < 2) {
            const char c = bytes_[start - 1];
            if (c == ' ') {
                ++spaces;
                if (spaces == 2) break;
            } else if (c < '0' || c > '9') {
                break;
            }
            --start;
        }
        Parser parser(bytes_, start);
        const auto number = parser.integer();
        const auto generation = parser.integer();
        // Overwrites, unlike readCrossReference, because the scan runs from the front of the file
        // to the back.
        if (number && generation && parser.keyword("obj")) entries_[int(*number)] = {false, start, 0};
    }
    const qint64 trailer = bytes_.lastIndexOf("trailer");
    if (trailer >= 0) {
        Parser parser(bytes_, trailer + 7);
        if (auto dictionary = parser.parse(); dictionary && dictionary->is(PdfObject::Kind::dictionary)) trailer_ = *dictionary;
    }
    // A file with only cross-reference streams has no "trailer" word, so a trailer is built around
    // the catalog found among the objects. The loop does not stop at the first one: with several,
    // the highest object number wins.
    if (!isValid() || !trailer_.get("Root")) {
        for (const auto& [number, entry] : entries_) {
            auto object = objectAt(entry.offset);
            if (!object || !object->get("Type")) continue;
            if (object->get("Type")->text == "Catalog") {
                trailer_ = {};
                trailer_.kind = PdfObject::Kind::dictionary;
                PdfObject root;
                root.kind = PdfObject::Kind::reference;
                root.objectNumber = number;
                trailer_.entries.emplace_back("Root", root);
            }
        }
    }
}

// Parses "n g obj" and the value after it. The number found is handed back so that the caller can
// check the offset led to the right object.
std::optional<PdfObject> PdfObjectReader::objectAt(qint64 offset, int* number) const {
    if (offset < 0 || offset >= bytes_.size()) return std::nullopt;
    Parser parser(bytes_, offset);
    const auto objectNumber = parser.integer();
    if (!objectNumber || !parser.integer() || !parser.keyword("obj")) return std::nullopt;
    if (number) *number = int(*objectNumber);
    auto object = parser.parse();
    if (!object) return std::nullopt;
    // At the depth limit no reader is passed, so an indirect length is not followed. This ends the
    // recursion for a stream whose length refers to the stream itself.
    if (object->is(PdfObject::Kind::dictionary)) parser.readStream(*object, depth_ < maxDepth ? this : nullptr);
    return object;
}

std::optional<PdfObject> PdfObjectReader::object(int number) const {
    const auto found = entries_.find(number);
    if (found == entries_.end() || found->second.offset < 0 || depth_ > maxDepth) return std::nullopt;
    // The matching decrement is below, so nothing between the two may return early.
    ++depth_;
    std::optional<PdfObject> result;
    if (found->second.compressed) {
        result = compressedObject(int(found->second.offset), found->second.index);
    } else {
        int at = -1;
        result = objectAt(found->second.offset, &at);
        // An offset that leads to another object counts as missing, rather than giving out the
        // wrong one.
        if (at != number) result.reset();
    }
    --depth_;
    return result;
}

std::optional<PdfObject> PdfObjectReader::compressedObject(int streamNumber, int index) const {
    const auto stream = object(streamNumber);
    if (!stream || !stream->is(PdfObject::Kind::stream)) return std::nullopt;
    const PdfObject* count = stream->get("N");
    const PdfObject* first = stream->get("First");
    // The whole object stream is unpacked again for each object taken from it.
    const auto data = streamData(*stream);
    if (!count || !first || !data || index < 0 || index >= int(count->number)) return std::nullopt;
    Parser header(*data, 0);
    qint64 offset = -1;
    // The header is a list of number and offset pairs, with offsets counted from First. With "11 0
    // 12 25", First 11 and index 1, the loop ends on offset 25 and the object starts at byte 36.
    for (int i = 0; i <= index; ++i) {
        const auto number = header.integer();
        const auto at = header.integer();
        if (!number || !at) return std::nullopt;
        offset = *at;
    }
    Parser parser(*data, qint64(first->number) + offset);
    return parser.parse();
}

// Follows a single reference and does not compare generations. A missing object becomes a null
// one, so callers need only test the kind.
PdfObject PdfObjectReader::resolve(const PdfObject& object) const {
    if (!object.is(PdfObject::Kind::reference)) return object;
    return this->object(object.objectNumber).value_or(PdfObject{});
}

std::optional<QByteArray> PdfObjectReader::streamData(const PdfObject& stream) const {
    PdfObject filter = stream.get("Filter") ? resolve(*stream.get("Filter")) : PdfObject{};
    if (filter.is(PdfObject::Kind::array)) {
        // A chain of filters is not supported; an array of one is treated like that filter alone.
        if (filter.items.size() > 1) return std::nullopt;
        filter = filter.items.empty() ? PdfObject{} : filter.items.front();
    }
    if (filter.is(PdfObject::Kind::null)) return stream.text;
    if (filter.text != "FlateDecode") return std::nullopt;
    auto data = inflate(stream.text);
    if (!data) return std::nullopt;
    PdfObject parameters = stream.get("DecodeParms") ? resolve(*stream.get("DecodeParms")) : PdfObject{};
    if (parameters.is(PdfObject::Kind::array))
        parameters = parameters.items.empty() ? PdfObject{} : parameters.items.front();
    const PdfObject* predictor = parameters.get("Predictor");
    // From 10 up, the predictor only says that PNG filters are used. Each row names its own
    // filter, so the exact value does not matter.
    if (!predictor || predictor->number < 10) return data;
    const PdfObject* columns = parameters.get("Columns");
    return unpredict(*data, columns ? int(columns->number) : 1);
}

// MARK: Page geometry

QSizeF PdfPageGeometry::size() const {
    // A quarter turn swaps the sides: 612 by 792 is shown as 792 by 612.
    return rotation % 180 == 0 ? cropBox.size() : cropBox.size().transposed();
}

// First measures from the crop box's top left with y downwards, then turns. With a 612 by 792 box
// at the origin and rotation 90, user (100, 700) becomes (100, 92) and is shown at (700, 100).
QPointF PdfPageGeometry::toShown(QPointF user) const {
    const double x = user.x() - cropBox.left();
    const double y = cropBox.bottom() - user.y();  // QRectF's bottom is the larger y: the page's top edge
    const double w = cropBox.width(), h = cropBox.height();
    switch (rotation) {
    case 90: return {h - y, x};
    case 180: return {w - x, h - y};
    case 270: return {y, w - x};
    default: return {x, y};
    }
}

// Undoes toShown in reverse order, turning back before moving to the box. In the same example
// (700, 100) becomes (100, 92) and then user (100, 700). A change to one function needs its
// counterpart in the other.
QPointF PdfPageGeometry::toUser(QPointF shown) const {
    const double w = cropBox.width(), h = cropBox.height();
    double x = shown.x(), y = shown.y();
    switch (rotation) {
    case 90: x = shown.y(), y = h - shown.x(); break;
    case 180: x = w - shown.x(), y = h - shown.y(); break;
    case 270: x = w - shown.y(), y = shown.x(); break;
    default: break;
    }
    return {x + cropBox.left(), cropBox.bottom() - y};
}

QRectF PdfPageGeometry::toShown(const QRectF& user) const {
    // Flipping and turning can swap the corners, so the rectangle is normalised. Two opposite
    // corners are enough because turns are quarter turns.
    return QRectF(toShown(user.topLeft()), toShown(user.bottomRight())).normalized();
}

QRectF PdfPageGeometry::toUser(const QRectF& shown) const {
    return QRectF(toUser(shown.topLeft()), toUser(shown.bottomRight())).normalized();
}

namespace {

// The corners may come in either order: [612 792 0 0] gives the same box as [0 0 612 792]. The
// array and its numbers may each be indirect. A malformed box gives none, which leaves an
// inherited one in force.
std::optional<QRectF> boxOf(const PdfObjectReader& reader, const PdfObject* entry) {
    if (!entry) return std::nullopt;
    const PdfObject box = reader.resolve(*entry);
    if (!box.is(PdfObject::Kind::array) || box.items.size() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const PdfObject item = reader.resolve(box.items[size_t(i)]);
        if (!item.is(PdfObject::Kind::number) || !std::isfinite(item.number)) return std::nullopt;
        v[i] = item.number;
    }
    return QRectF(QPointF(std::min(v[0], v[2]), std::min(v[1], v[3])), QPointF(std::max(v[0], v[2]), std::max(v[1], v[3])));
}

// Passed by value down the tree, so what one branch sets does not reach its siblings.
struct Inherited {
    std::optional<QRectF> mediaBox;
    std::optional<QRectF> cropBox;
    int rotation = 0;
};

// Both public page lists are made from these, so their indexes agree.
struct PageLeaf {
    PdfObjectReader::Page page;
    PdfPageGeometry geometry;
};

// Walks the tree depth first in the order of Kids, which is the page order. Numbered nodes are
// entered once, so a loop or a repeated kid is skipped.
void collectPages(const PdfObjectReader& reader, const PdfObject& node, int number, int generation,
                  Inherited inherited, QSet<int>& seen, std::vector<PageLeaf>& pages, int depth) {
    if (depth > maxDepth) return;
    if (auto box = boxOf(reader, node.get("MediaBox"))) inherited.mediaBox = box;
    if (auto box = boxOf(reader, node.get("CropBox"))) inherited.cropBox = box;
    if (const PdfObject* rotate = node.get("Rotate")) {
        const PdfObject value = reader.resolve(*rotate);
        // Brings the angle into 0 to 359 and down to a quarter turn: -90 gives 270, 450 gives 90,
        // 100 gives 90.
        if (value.is(PdfObject::Kind::number)) inherited.rotation = ((int(value.number) % 360) + 360) % 360 / 90 * 90;
    }
    const PdfObject* kids = node.get("Kids");
    const PdfObject* type = node.get("Type");
    // A missing Type is tolerated: a node with Kids is a branch unless it says it is a Page. A
    // node without Kids counts as a page, even a null one from an unreadable reference.
    if (kids && (!type || type->text != "Page")) {
        const PdfObject list = reader.resolve(*kids);
        for (const PdfObject& kid : list.items) {
            if (kid.is(PdfObject::Kind::reference)) {
                if (seen.contains(kid.objectNumber)) continue;
                seen.insert(kid.objectNumber);
                collectPages(reader, reader.resolve(kid), kid.objectNumber, kid.generation, inherited, seen, pages,
                             depth + 1);
            } else {
                collectPages(reader, kid, 0, 0, inherited, seen, pages, depth + 1);
            }
        }
        return;
    }
    PdfPageGeometry page;
    // Applies when neither the page nor its ancestors give a usable media box.
    const QRectF media = inherited.mediaBox.value_or(QRectF(0, 0, 612, 792));
    // A crop box reaches no further than the media box, as viewers show it.
    QRectF crop = inherited.cropBox ? inherited.cropBox->intersected(media) : media;
    // A crop box wholly outside the media box leaves nothing to show, so the media box is used.
    if (crop.isEmpty()) crop = media;
    page.cropBox = crop;
    page.rotation = inherited.rotation;
    // The dictionary is stored as written; inherited values are found only in the geometry.
    pages.push_back({{number, generation, node}, page});
}

std::vector<PageLeaf> pageLeaves(const PdfObjectReader& reader) {
    if (!reader.isValid() || !reader.trailer().get("Root")) return {};
    const PdfObject root = reader.resolve(*reader.trailer().get("Root"));
    const PdfObject* pagesEntry = root.get("Pages");
    if (!pagesEntry) return {};
    std::vector<PageLeaf> pages;
    QSet<int> seen;
    int number = 0, generation = 0;
    if (pagesEntry->is(PdfObject::Kind::reference)) {
        // Marked before the walk, so a kid that points back at the tree's root is not entered.
        seen.insert(pagesEntry->objectNumber);
        number = pagesEntry->objectNumber;
        generation = pagesEntry->generation;
    }
    collectPages(reader, reader.resolve(*pagesEntry), number, generation, {}, seen, pages, 0);
    return pages;
}

}  // namespace

std::vector<PdfPageGeometry> PdfPageGeometry::read(const QByteArray& pdfBytes) {
    std::vector<PdfPageGeometry> pages;
    // The reader may be a temporary because the leaves hold copies of their data.
    for (PageLeaf& leaf : pageLeaves(PdfObjectReader(pdfBytes))) pages.push_back(leaf.geometry);
    return pages;
}

std::vector<PdfObjectReader::Page> PdfObjectReader::pages() const {
    std::vector<Page> pages;
    for (PageLeaf& leaf : pageLeaves(*this)) pages.push_back(std::move(leaf.page));
    return pages;
}

int PdfObjectReader::objectCount() const {
    // The map is sorted, so its last key is the highest number, free entries included. With 41 as
    // the highest and a Size of 50, the count is 50.
    int count = entries_.empty() ? 0 : entries_.rbegin()->first + 1;
    if (const PdfObject* size = trailer_.get("Size"); size && size->is(PdfObject::Kind::number))
        count = std::max(count, int(size->number));
    return count;
}

}  // namespace quillory
