/*
 * Folds text into UTF-8 bytes for search. Pure ASCII takes a short path that only lower-cases;
 * other text passes through ICU in several steps, each working on the result of the one before.
 * The variant with offsets folds one grapheme at a time and stores for each byte where its
 * grapheme starts, which sourceRange uses to turn a hit in the bytes back into a range of the
 * source.
 */
#include "model/SearchFolding.h"

#include "model/Text.h"

#include <QString>
#include <string>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace quillory {

namespace {

bool isASCII(QStringView text) {
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x80; });
}

char lowerASCII(char16_t c) { return char(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c); }

// One ICU string operation, retried once with the size it asks for.
template <class Operation>
std::u16string applied(const std::u16string& input, Operation operation) {
    // The 8 spare units let a text that grows a little fit at the first call.
    std::u16string output(input.size() + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = operation(input, output.data(), int32_t(output.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        output.assign(size_t(length), u'\0');
        // ICU functions return at once when handed a failure status, so it is cleared before the
        // retry.
        status = U_ZERO_ERROR;
        // The buffer now has exactly the length ICU reported. Having no room for a terminator is
        // only a warning, which U_FAILURE does not count.
        length = operation(input, output.data(), length, &status);
    }
    // ICU fails here only on memory exhaustion; the text is then left as it was.
    if (U_FAILURE(status)) return input;
    output.resize(size_t(length));
    return output;
}

std::u16string normalized(const std::u16string& input, const UNormalizer2* form) {
    UErrorCode status = U_ZERO_ERROR;
    // Text already in the form is returned as it is; a failed check falls through to the
    // conversion.
    if (unorm2_isNormalized(form, input.data(), int32_t(input.size()), &status) && U_SUCCESS(status)) return input;
    return applied(input, [form](const std::u16string& in, UChar* out, int32_t capacity, UErrorCode* error) {
        return unorm2_normalize(form, in.data(), int32_t(in.size()), out, capacity, error);
    });
}

QByteArray foldedUnicode(QStringView text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    // Without the normalizers Qt's case folding stands in, and marks then stay on their letters.
    if (U_FAILURE(status)) return text.toString().toCaseFolded().toUtf8();

    std::u16string buffer(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    buffer = normalized(buffer, nfd);
    buffer = applied(buffer, [](const std::u16string& in, UChar* out, int32_t capacity, UErrorCode* error) {
        return u_strFoldCase(out, capacity, in.data(), int32_t(in.size()), U_FOLD_CASE_DEFAULT, error);
    });
    // Folding can yield composed letters again (a Greek letter with its iota), so the marks
    // are taken off a decomposed text.
    buffer = normalized(buffer, nfd);
    std::u16string bare;
    bare.reserve(buffer.size());
    for (int32_t i = 0, size = int32_t(buffer.size()); i < size;) {
        const int32_t start = i;
        UChar32 scalar;
        // Moves i past one scalar of one or two units, so start to i spans a whole surrogate pair
        // and never half of one.
        U16_NEXT(buffer.data(), i, size, scalar);
        if (u_charType(scalar) != U_NON_SPACING_MARK) bare.append(buffer, size_t(start), size_t(i - start));
    }
    // Joins again what the decomposition split and the loop kept, such as the parts of a Hangul
    // syllable.
    bare = normalized(bare, nfc);
    return QStringView(bare.data(), qsizetype(bare.size())).toUtf8();
}

}  // namespace

QByteArray searchFolded(QStringView text) {
    if (!isASCII(text)) return foldedUnicode(text);
    QByteArray bytes(text.size(), Qt::Uninitialized);
    // ASCII takes one byte per UTF-16 unit, so the sizes match and every byte gets set.
    for (qsizetype i = 0; i < text.size(); ++i) bytes[i] = lowerASCII(text[i].unicode());
    return bytes;
}

FoldedText searchFoldedWithOffsets(QStringView text) {
    FoldedText folded;
    folded.bytes.reserve(text.size());
    folded.sourceOffsets.reserve(text.size());
    const auto append = [&](char byte, qsizetype offset) {
        folded.bytes.append(byte);
        folded.sourceOffsets.append(offset);
    };
    if (isASCII(text)) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // CR LF is one grapheme, so the line feed takes the offset of its carriage return, as
            // on the path below: "a\r\nb" gives offsets 0, 1, 1, 3.
            const bool pairedLineFeed = text[i] == u'\n' && i > 0 && text[i - 1] == u'\r';
            append(lowerASCII(text[i].unicode()), pairedLineFeed ? i - 1 : i);
        }
        return folded;
    }
    // Folding each character alone gives the same bytes as folding the whole text: every
    // decomposition, composition and dropped mark stays inside one user-perceived character.
    qsizetype offset = 0;
    text::forEachGrapheme(text, [&](QStringView character) {
        if (character.size() == 1 && character[0].unicode() < 0x80) {
            append(lowerASCII(character[0].unicode()), offset);
        } else {
            // One character can give several bytes, all with its start: "ß" at offset 3 gives "ss"
            // with offsets 3, 3.
            for (const char byte : foldedUnicode(character)) append(byte, offset);
        }
        offset += character.size();
        return true;
    });
    return folded;
}

std::pair<qsizetype, qsizetype> FoldedText::sourceRange(qsizetype from, qsizetype length, qsizetype sourceSize) const {
    // A start past the last byte gives the end of the source.
    const qsizetype start = from < sourceOffsets.size() ? sourceOffsets[from] : sourceSize;
    if (length <= 0) return {start, start};
    const qsizetype last = from + length - 1;
    // Looks for the first byte of the next character, so a hit that ends inside a character takes
    // it whole. For "ßa", folded to "ssa" with offsets 0, 0, 1, byte 0 with length 1 gives [0, 1).
    for (qsizetype next = last + 1; next < sourceOffsets.size(); ++next) {
        if (sourceOffsets[next] != sourceOffsets[last]) return {start, sourceOffsets[next]};
    }
    return {start, sourceSize};
}

}  // namespace quillory
