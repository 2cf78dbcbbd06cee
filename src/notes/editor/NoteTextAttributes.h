#pragma once

#include "model/note/NoteDocument.h"

#include <QMap>
#include <QTextFormat>
#include <QVariant>
#include <optional>
#include <variant>

class QTextBlock;
class QTextDocument;

// The vocabulary of the note editor's text. One paragraph is one QTextBlock; the block keys are
// properties of its block format (so they cover the paragraph and its separator), the inline keys
// and the link are properties of the characters' formats, and a media block is one U+FFFC object
// character whose format points at its NoteAttachment. Everything else a format holds is display
// and is never read back.
namespace quillory {

namespace NoteTextKey {
enum : int {
    bold = QTextFormat::UserProperty + 0x4E00,
    italic,
    underline,
    strike,
    code,
    highlight,
    heading,
    listKind,
    listLevel,
    checked,
    codeBlock,
    codeLanguage,
    quote,
    callout,
    imageWidth,
    attachment,  // the NoteAttachment of an object character
    listStart,   // the number a numbered list begun by the paragraph counts from
};
// The key's name as the system spells it ("quillory.bold", ...); empty for other properties.
QString name(int key);
}  // namespace NoteTextKey

// Property values by key, as QTextFormat::properties() gives them.
using NoteTextAttributes = QMap<int, QVariant>;

// The block keys, in the order in which they are written and cleared.
const QList<int>& noteBlockAttributeKeys();

struct NoteInlineStyleKey {
    NoteInlineStyle bit;
    int key = 0;
};
// Bold, italic, code, underline, strike, highlight.
const QList<NoteInlineStyleKey>& noteInlineStyleKeys();

// The block attributes of one paragraph.
struct NoteParagraphInfo {
    struct List {
        NoteListKind kind = NoteListKind::bullet;
        int level = 0;
        bool isChecked = false;
        int start = 1;
        bool operator==(const List&) const = default;
    };

    std::optional<int> heading;
    std::optional<List> list;
    bool isCode = false;
    std::optional<QString> codeLanguage;
    bool isQuote = false;
    std::optional<QString> callout;

    static NoteParagraphInfo body() { return {}; }
    bool isBody() const { return *this == body(); }

    // Keys for the set fields only; "quillory.checked" only for checklist items.
    NoteTextAttributes attributes() const;
    // Values of another type than the key's read as absent.
    static NoteParagraphInfo fromAttributes(const NoteTextAttributes& attributes);
    // The block keys of the paragraph (its block format).
    static NoteParagraphInfo ofParagraph(const QTextBlock& block);
    // The info a document block's kind gives its paragraph; media blocks are body.
    static NoteParagraphInfo of(const NoteBlockKind& kind);

    bool operator==(const NoteParagraphInfo&) const = default;
};

// The block kinds that menus and the paragraph handle offer.
struct NoteBlockChoice {
    struct Heading {
        int level = 1;
        bool operator==(const Heading&) const = default;
    };
    struct List {
        NoteListKind kind = NoteListKind::bullet;
        bool operator==(const List&) const = default;
    };
    struct Body {
        bool operator==(const Body&) const = default;
    };
    struct Code {
        bool operator==(const Code&) const = default;
    };
    struct Quote {
        bool operator==(const Quote&) const = default;
    };
    struct Callout {
        bool operator==(const Callout&) const = default;
    };
    std::variant<Heading, List, Body, Code, Quote, Callout> value;

    // Whether a paragraph of this info already is the choice.
    bool isChosen(const NoteParagraphInfo& info) const;
    // The info the choice gives a paragraph whose info is `old`.
    NoteParagraphInfo infoFor(const NoteParagraphInfo& old) const;
    // The new info of each paragraph: body for all when every one already is the choice.
    QList<NoteParagraphInfo> apply(const QList<NoteParagraphInfo>& paragraphs) const;

    bool operator==(const NoteBlockChoice&) const = default;
};

// Style bits for each inline key whose value is a Bool equal to true.
NoteInlineStyle noteInlineStyle(const NoteTextAttributes& attributes);
// The same read from a format, without copying its other properties.
NoteInlineStyle noteInlineStyle(const QTextFormat& format);
// The inline keys of the style and the link, nothing else.
NoteTextAttributes noteRunAttributes(NoteInlineStyle style, const std::optional<Url>& link);
// Writes or clears the six inline keys on `format`; the link and the block keys stay.
void applyNoteInlineStyle(QTextCharFormat& format, NoteInlineStyle style);
// The link of a character format: a URL or a string that parses as one.
std::optional<Url> noteLink(const QTextFormat& format);

// Whether the character at `index` (0 <= index < characterCount) lies in a code paragraph.
bool isCodeBlockCharacter(const QTextDocument& text, int index);
// The same, and of that language (a missing language matches only a missing one).
bool isCodeBlockCharacterOfLanguage(const QTextDocument& text, int index, const std::optional<QString>& language);

// Replaces the paragraph's block keys with those of `info`, leaving display properties alone.
void setNoteParagraphInfo(QTextBlockFormat& format, const NoteParagraphInfo& info);

}  // namespace quillory
