/*
 * Scans the bytes of a space file once, without parsing them, to find the outer "placements" array
 * and cut it at commas between its elements. The scan tracks only strings, escapes and nesting
 * depth: depth 1 is the outer object, depth 2 the inside of the array. It does not check that the
 * JSON is valid, so pieces and outline still have to be parsed. Whatever it cannot cut with
 * certainty gives none.
 */
#include "model/space/SpaceFilePieces.h"

#include <string_view>

namespace quillory {

namespace {

// Far deeper than any card record: a deeper text is left to the whole parse and its own limit.
constexpr int deepest = 64;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<SpaceFilePieces> SpaceFilePieces::cut(const QByteArray& text, qsizetype pieceBytes) {
    const char* const data = text.constData();
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size && isSpace(data[at])) ++at;
    if (at == size || data[at] != '{') return std::nullopt;

    int depth = 0;
    bool inString = false;
    bool escaped = false;
    bool expectKey = false;       // the next string of the outer object is a key
    qsizetype keyStart = -1;      // of the outer object's key being read
    bool keyIsPlacements = false; // the last key read was "placements"
    bool seenPlacements = false;
    qsizetype open = -1, close = -1;  // the placement array's brackets
    SpaceFilePieces cut;
    qsizetype pieceStart = -1;
    qsizetype commas = 0;
    // Elements are one more than the commas between them. An empty array would count as one, but
    // it makes a single piece and is refused at the end.
    const auto endPiece = [&](qsizetype end) {
        cut.pieces.append(QByteArrayView(data + pieceStart, end - pieceStart));
        cut.counts.append(commas + 1);
        commas = 0;
    };

    for (; at < size; ++at) {
        const char c = data[at];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                // A key written with escapes may still spell "placements": such a file is read whole.
                if (keyStart >= 0) return std::nullopt;
                escaped = true;
            } else if (c == '"') {
                inString = false;
                if (keyStart >= 0) {
                    keyIsPlacements = std::string_view(data + keyStart, at - keyStart) == "placements";
                    keyStart = -1;
                }
            }
            continue;
        }
        switch (c) {
        case '"':
            // Brackets and commas inside strings must not count as structure. Bytes of multi-byte
            // UTF-8 characters cannot be mistaken for either, as they all lie above ASCII.
            inString = true;
            if (depth == 1 && expectKey) {
                keyStart = at + 1;
                expectKey = false;
            } else if (depth == 1) {
                keyIsPlacements = false;
            }
            break;
        case '{':
        case '[':
            if (++depth > deepest) return std::nullopt;
            if (depth == 1) {
                expectKey = true;
            } else if (depth == 2 && c == '[' && keyIsPlacements) {
                // With two such arrays a single outline could not stand for the file.
                if (seenPlacements) return std::nullopt;
                seenPlacements = true;
                open = at;
                pieceStart = at + 1;
            }
            break;
        case '}':
        case ']':
            // Deeper brackets have depth 3 or more here, so the first one to close at depth 2
            // after `open` ends the array.
            if (depth == 2 && at > open && open >= 0 && close < 0) {
                close = at;
                endPiece(at);
            }
            if (--depth == 0) {
                ++at;
                while (at < size && isSpace(data[at])) ++at;
                // Also refuses text after the outer object, a file without the array, and an array
                // that was never cut.
                if (at != size || close < 0 || cut.pieces.size() < 2) return std::nullopt;
                // Both brackets stay, which leaves an empty array where the placements were.
                cut.outline = text.left(open + 1) + text.mid(close);
                return cut;
            }
            break;
        case ',':
            if (depth == 1) {
                expectKey = true;
                keyIsPlacements = false;
            } else if (depth == 2 && open >= 0 && close < 0) {
                // With pieceBytes 10, the elements {"a":1},{"b":2},{"c":3} are not cut at the
                // first comma, 7 bytes in, but at the second, 15 bytes in. That gives pieces of
                // two and one elements, and the comma at the cut belongs to neither.
                if (at - pieceStart >= pieceBytes) {
                    endPiece(at);
                    pieceStart = at + 1;
                } else {
                    ++commas;
                }
            }
            break;
        case ':':
            break;
        default:
            if (depth == 1 && !isSpace(c)) keyIsPlacements = false;
            break;
        }
    }
    // The text ended before the outer object was closed.
    return std::nullopt;
}

}  // namespace quillory
