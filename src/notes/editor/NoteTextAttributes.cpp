/*
 * Translates between the note model's block kinds and inline styles and the custom properties that
 * Qt text formats carry. A block kind becomes a NoteParagraphInfo, which is written onto a block
 * format and read back from it. A style and a link become character properties in the same way.
 * Block choices work on the infos alone and touch no document. The two key lists drive both
 * writing and clearing, so a key left out of them would outlive a change of kind or style.
 */
#include "notes/editor/NoteTextAttributes.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace quillory {

namespace {

// Values count only in their own type: a heading level stored as text is no heading. An absent
// value is an invalid variant.
std::optional<bool> boolValue(const QVariant& value) {
    // The type is checked first because QVariant converts freely: an integer 1 would otherwise
    // read as true.
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

// Takes the four integer types and narrows them to int; a double such as 2.0 reads as absent, not
// as 2.
std::optional<int> intValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return int(value.toLongLong());
    default: return std::nullopt;
    }
}

std::optional<QString> stringValue(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

// The block keys read one by one through `value` (key to variant), without copying the rest.
template <class Value>
NoteParagraphInfo paragraphInfo(const Value& value) {
    using namespace NoteTextKey;
    // The fields are read independently, so a paragraph may be, say, both a heading and a quote;
    // nothing here picks one over the other.
    NoteParagraphInfo info;
    info.heading = intValue(value(NoteTextKey::heading));
    info.isCode = boolValue(value(codeBlock)).value_or(false);
    // A language is read only from a code paragraph, so a leftover one cannot make two plain
    // paragraphs compare unequal.
    if (info.isCode) info.codeLanguage = stringValue(value(NoteTextKey::codeLanguage));
    info.isQuote = boolValue(value(quote)).value_or(false);
    info.callout = stringValue(value(NoteTextKey::callout));
    // The kind decides whether there is a list at all: without a known kind name, the level, check
    // mark and start are ignored. With one, missing values fall back to level 0, unchecked and
    // start 1.
    if (const auto kindName = stringValue(value(listKind))) {
        if (const auto kind = noteListKindFromRawValue(*kindName))
            info.list = NoteParagraphInfo::List{*kind, intValue(value(listLevel)).value_or(0),
                                                boolValue(value(checked)).value_or(false),
                                                *kind == NoteListKind::numbered ? intValue(value(listStart)).value_or(1) : 1};
    }
    return info;
}

}  // namespace

namespace NoteTextKey {
// The table follows the order of the enum from bold on, so a key inserted there needs its name at
// the same place. For example, heading is bold + 6 and finds the seventh name.
QString name(int key) {
    static const char* const names[] = {
        "quillory.bold",      "quillory.italic",    "quillory.underline",    "quillory.strike",
        "quillory.code",      "quillory.highlight", "quillory.heading",      "quillory.listKind",
        "quillory.listLevel", "quillory.checked",   "quillory.codeBlock",    "quillory.codeLanguage",
        "quillory.quote",     "quillory.callout",   "quillory.imageWidth",
    };
    // listStart comes after attachment in the enum, outside the table, so it is answered
    // separately. attachment has index 15, one past the last of the 15 names, and gives an empty
    // string.
    if (key == listStart) return QStringLiteral("quillory.listStart");
    const int index = key - bold;
    if (index < 0 || index >= int(std::size(names))) return {};
    return QString::fromLatin1(names[index]);
}
}  // namespace NoteTextKey

const QList<int>& noteBlockAttributeKeys() {
    using namespace NoteTextKey;
    static const QList<int> keys{heading, listKind, listLevel, checked, codeBlock, codeLanguage, quote, callout, listStart};
    return keys;
}

const QList<NoteInlineStyleKey>& noteInlineStyleKeys() {
    static const QList<NoteInlineStyleKey> keys{
        {NoteInlineStyle::bold, NoteTextKey::bold},           {NoteInlineStyle::italic, NoteTextKey::italic},
        {NoteInlineStyle::code, NoteTextKey::code},           {NoteInlineStyle::underline, NoteTextKey::underline},
        {NoteInlineStyle::strikethrough, NoteTextKey::strike}, {NoteInlineStyle::highlight, NoteTextKey::highlight},
    };
    return keys;
}

// Leaves out whatever paragraphInfo supplies as a default, so an info and its stored form stay
// minimal. A numbered item at level 1 starting at 3 gives listKind, listLevel 1 and listStart 3;
// starting at 1, it gives only the first two.
NoteTextAttributes NoteParagraphInfo::attributes() const {
    using namespace NoteTextKey;
    NoteTextAttributes result;
    if (heading) result.insert(NoteTextKey::heading, *heading);
    if (isCode) {
        result.insert(codeBlock, true);
        if (codeLanguage) result.insert(NoteTextKey::codeLanguage, *codeLanguage);
    }
    if (isQuote) result.insert(quote, true);
    if (callout) result.insert(NoteTextKey::callout, *callout);
    if (list) {
        result.insert(listKind, rawValue(list->kind));
        result.insert(listLevel, list->level);
        if (list->kind == NoteListKind::checklist) result.insert(checked, list->isChecked);
        if (list->kind == NoteListKind::numbered && list->start != 1) result.insert(listStart, list->start);
    }
    return result;
}

NoteParagraphInfo NoteParagraphInfo::fromAttributes(const NoteTextAttributes& attributes) {
    return paragraphInfo([&](int key) { return attributes.value(key); });
}

NoteParagraphInfo NoteParagraphInfo::ofParagraph(const QTextBlock& block) {
    // An invalid block, as findBlock returns for a position outside the text, reads as body.
    if (!block.isValid()) return body();
    const QTextBlockFormat format = block.blockFormat();
    return paragraphInfo([&](int key) { return format.property(key); });
}

// At most one field group is set, since a block has one kind; plain paragraphs fall through every
// test and stay body.
NoteParagraphInfo NoteParagraphInfo::of(const NoteBlockKind& kind) {
    NoteParagraphInfo info;
    if (const auto* heading = kind.as<NoteBlockKind::Heading>()) {
        info.heading = heading->level;
    } else if (const auto* item = kind.as<NoteBlockKind::ListItem>()) {
        info.list = List{item->kind, item->level, item->isChecked, item->start};
    } else if (const auto* code = kind.as<NoteBlockKind::CodeBlock>()) {
        info.isCode = true;
        info.codeLanguage = code->language();
    } else if (const auto* callout = kind.as<NoteBlockKind::Callout>()) {
        info.callout = callout->kind();
    } else if (kind.is<NoteBlockKind::Quote>()) {
        info.isQuote = true;
    }
    return info;
}

bool NoteBlockChoice::isChosen(const NoteParagraphInfo& info) const {
    return std::visit(
        [&](const auto& choice) {
            using T = std::decay_t<decltype(choice)>;
            // Comparing the optional with the level is false for a paragraph without a heading,
            // and a heading of another level is not the choice either.
            if constexpr (std::is_same_v<T, Heading>) return info.heading == choice.level;
            else if constexpr (std::is_same_v<T, List>) return info.list && info.list->kind == choice.kind;
            else if constexpr (std::is_same_v<T, Body>)
                return !info.heading && !info.list && !info.isCode && !info.isQuote && !info.callout;
            else if constexpr (std::is_same_v<T, Code>) return info.isCode;
            else if constexpr (std::is_same_v<T, Quote>) return info.isQuote;
            else return info.callout.has_value();
        },
        value);
}

// Starts from a blank info, so only what a branch carries over survives. A numbered item at level
// 2 starting at 5 turned into a checklist keeps level 2, is unchecked and has start 1. The Body
// choice needs no branch: the blank info is its result.
NoteParagraphInfo NoteBlockChoice::infoFor(const NoteParagraphInfo& old) const {
    NoteParagraphInfo info;
    std::visit(
        [&](const auto& choice) {
            using T = std::decay_t<decltype(choice)>;
            if constexpr (std::is_same_v<T, Heading>) {
                info.heading = choice.level;
            } else if constexpr (std::is_same_v<T, List>) {
                info.list = NoteParagraphInfo::List{
                    choice.kind, old.list ? old.list->level : 0,
                    choice.kind == NoteListKind::checklist && old.list && old.list->isChecked};
            } else if constexpr (std::is_same_v<T, Code>) {
                info.isCode = true;
            } else if constexpr (std::is_same_v<T, Quote>) {
                info.isQuote = true;
            } else if constexpr (std::is_same_v<T, Callout>) {
                // A paragraph that already is a callout keeps its kind; any other becomes a
                // "NOTE".
                info.callout = old.callout.value_or(QStringLiteral("NOTE"));
            }
        },
        value);
    return info;
}

QList<NoteParagraphInfo> NoteBlockChoice::apply(const QList<NoteParagraphInfo>& paragraphs) const {
    // One paragraph that differs is enough to apply the choice to all. With heading 2 chosen, a
    // heading 2 and a body both become heading 2; two headings 2 both become body.
    const bool toggleOff = !paragraphs.isEmpty() &&
                           std::all_of(paragraphs.begin(), paragraphs.end(),
                                       [&](const NoteParagraphInfo& info) { return isChosen(info); });
    QList<NoteParagraphInfo> result;
    result.reserve(paragraphs.size());
    for (const NoteParagraphInfo& info : paragraphs) result.append(toggleOff ? NoteParagraphInfo::body() : infoFor(info));
    return result;
}

NoteInlineStyle noteInlineStyle(const NoteTextAttributes& attributes) {
    NoteInlineStyle style;
    for (const NoteInlineStyleKey& entry : noteInlineStyleKeys())
        if (boolValue(attributes.value(entry.key)).value_or(false)) style |= entry.bit;
    return style;
}

NoteInlineStyle noteInlineStyle(const QTextFormat& format) {
    NoteInlineStyle style;
    for (const NoteInlineStyleKey& entry : noteInlineStyleKeys())
        if (boolValue(format.property(entry.key)).value_or(false)) style |= entry.bit;
    return style;
}

// The link is stored as text under Qt's own anchor properties, which noteLink reads back.
NoteTextAttributes noteRunAttributes(NoteInlineStyle style, const std::optional<Url>& link) {
    NoteTextAttributes result;
    for (const NoteInlineStyleKey& entry : noteInlineStyleKeys())
        if (style.contains(entry.bit)) result.insert(entry.key, true);
    if (link) {
        result.insert(QTextFormat::IsAnchor, true);
        result.insert(QTextFormat::AnchorHref, link->text());
    }
    return result;
}

// An absent style is cleared, not stored as false, so the format holds the same inline keys that
// noteRunAttributes would give.
void applyNoteInlineStyle(QTextCharFormat& format, NoteInlineStyle style) {
    for (const NoteInlineStyleKey& entry : noteInlineStyleKeys()) {
        if (style.contains(entry.bit))
            format.setProperty(entry.key, true);
        else
            format.clearProperty(entry.key);
    }
}

// A QUrl is turned into its fully encoded text before parsing; a value of any other type than QUrl
// or QString is no link.
std::optional<Url> noteLink(const QTextFormat& format) {
    const QVariant value = format.property(QTextFormat::AnchorHref);
    if (value.typeId() == QMetaType::QUrl) return Url::parse(value.toUrl().toString(QUrl::FullyEncoded));
    if (value.typeId() == QMetaType::QString) return Url::parse(value.toString());
    return std::nullopt;
}

bool isCodeBlockCharacter(const QTextDocument& text, int index) {
    // The count includes each paragraph's separator, so index 0 is in range even in an empty
    // document, and a separator belongs to the paragraph it ends.
    if (index < 0 || index >= text.characterCount()) return false;
    return NoteParagraphInfo::ofParagraph(text.findBlock(index)).isCode;
}

bool isCodeBlockCharacterOfLanguage(const QTextDocument& text, int index, const std::optional<QString>& language) {
    // This test must come first: a plain paragraph has no language and would otherwise match a
    // missing one.
    if (!isCodeBlockCharacter(text, index)) return false;
    return NoteParagraphInfo::ofParagraph(text.findBlock(index)).codeLanguage == language;
}

void setNoteParagraphInfo(QTextBlockFormat& format, const NoteParagraphInfo& info) {
    // Cleared before writing because attributes() holds only the set fields: a code paragraph made
    // body would otherwise keep codeBlock and still read as code.
    for (const int key : noteBlockAttributeKeys()) format.clearProperty(key);
    const NoteTextAttributes attributes = info.attributes();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) format.setProperty(it.key(), it.value());
}

}  // namespace quillory
