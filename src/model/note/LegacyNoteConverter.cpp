#include "model/note/LegacyNoteConverter.h"

#include "model/Json.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

namespace quillory::LegacyNoteConverter {

namespace {

struct Piece {
    QString text;
    NoteInlineStyle style;
    std::optional<int> heading;
};

// The block being built while the pieces are walked.
struct PendingBlock {
    QList<NoteRun> runs;
    std::optional<int> heading;

    void flush(QList<NoteBlock>& blocks) {
        if (heading) {
            // Headings carried their weight in the old font; bold in them was never the user's.
            for (NoteRun& run : runs) run.style = run.style.subtracting(NoteInlineStyle::bold);
            blocks.append(NoteBlock{NoteBlockKind::heading(*heading), runs});
        } else {
            blocks.append(NoteBlock{NoteBlockKind::paragraph(), runs});
        }
        runs.clear();
        heading.reset();
    }
};

// The object at object[key], or none.
std::optional<QJsonObject> objectAt(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isObject()) return std::nullopt;
    return value.toObject();
}

// The name switched by one "do" or "undo" member of a modifier: the one key of its "_0" object.
std::optional<QString> modifierName(const QJsonObject& modifier, const QString& key) {
    const auto member = objectAt(modifier, key);
    if (!member) return std::nullopt;
    const auto inner = objectAt(*member, QStringLiteral("_0"));
    if (!inner || inner->isEmpty()) return std::nullopt;
    return inner->keys().first();
}

bool baseFontIsBold(const QJsonObject& font) {
    const auto value = objectAt(font, QStringLiteral("value"));
    if (!value) return false;
    const auto weight = objectAt(*value, QStringLiteral("weight"));
    if (!weight) return false;
    const QJsonValue number = weight->value(QStringLiteral("value"));
    return number.isDouble() && number.toDouble() >= 0.4;
}

// The title is one heading: its line ends stay in it as line breaks.
QString titleText(QString title) {
    title.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    title.replace(u'\r', u'\n');
    title.replace(u'\n', QChar(0x2028));
    return title;
}

}  // namespace

std::optional<LegacyNote> convert(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();

    LegacyNote note;
    if (const QJsonValue id = object.value(QStringLiteral("id")); id.isString()) note.id = uuid::parse(id.toString());

    QList<NoteBlock> collected;
    if (const QJsonValue title = object.value(QStringLiteral("title")); title.isString() && !title.toString().isEmpty()) {
        collected.append(NoteBlock{NoteBlockKind::heading(1), {NoteRun{titleText(title.toString()), {}, {}}}});
    }

    const QJsonValue content = object.value(QStringLiteral("content"));
    if (content.isArray()) {
        collected.append(blocks(content.toArray()));
    } else if (collected.isEmpty() && !object.contains(QStringLiteral("content"))) {
        return std::nullopt;
    }
    note.document = NoteDocument{collected}.normalized();
    // The old notes styled UTF-16 ranges, so a style could change inside a character or beside
    // one that no mark can stand next to; the note keeps what its Markdown can carry.
    for (NoteBlock& block : note.document.blocks)
        if (!block.runs.isEmpty()) block.runs = NoteMarkdown::markableRuns(block.runs);
    return note;
}

QList<NoteBlock> blocks(const QJsonArray& content) {
    QList<Piece> pieces;
    for (qsizetype index = 0; index < content.size();) {
        const QJsonValue element = content.at(index);
        if (!element.isString()) {
            ++index;
            continue;
        }
        QJsonObject attributes;
        if (index + 1 < content.size() && content.at(index + 1).isObject()) {
            attributes = content.at(index + 1).toObject();
            index += 2;
        } else {
            index += 1;
        }
        pieces.append({element.toString(), style(attributes), headingLevel(attributes)});
    }

    QList<NoteBlock> result;
    PendingBlock pending;
    for (const Piece& piece : pieces) {
        // Carriage returns end paragraphs too, as they do in Markdown; kept, the Markdown reader
        // would split the text there on the next load.
        QString text = piece.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        const QStringList segments = text.split(u'\n');
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (i > 0) pending.flush(result);
            const QString& segment = segments.at(i);
            const bool isLast = i == segments.size() - 1;
            if (!segment.isEmpty()) {
                pending.runs.append(NoteRun{segment, piece.style, {}});
                if (!pending.heading) pending.heading = piece.heading;
            } else if (!isLast && !pending.heading) {
                pending.heading = piece.heading;
            }
        }
    }
    // A trailing newline ended the last block already; it makes no empty one.
    if (!pending.runs.isEmpty()) pending.flush(result);
    return result;
}

NoteInlineStyle style(const QJsonObject& attributes) {
    NoteInlineStyle result;
    if (attributes.contains(QStringLiteral("SwiftUI.UnderlineStyle"))) result |= NoteInlineStyle::underline;
    if (attributes.contains(QStringLiteral("SwiftUI.StrikethroughStyle"))) result |= NoteInlineStyle::strikethrough;
    if (const auto intent = json::Reader<qint64>::read(attributes.value(QStringLiteral("NSInlinePresentationIntent")))) {
        if (*intent & 1) result |= NoteInlineStyle::italic;
        if (*intent & 2) result |= NoteInlineStyle::bold;
        if (*intent & 4) result |= NoteInlineStyle::code;
    }
    if (const auto font = objectAt(attributes, QStringLiteral("SwiftUI.Font"))) {
        const FontTraits traits = fontTraits(*font);
        if (traits.bold) result |= NoteInlineStyle::bold;
        if (traits.italic) result |= NoteInlineStyle::italic;
    }
    return result;
}

FontTraits fontTraits(const QJsonObject& font) {
    FontTraits traits;
    struct Recorded {
        QString name;
        bool on;
    };
    QList<Recorded> recorded;

    QJsonValue link = font;
    while (link.isObject() && !link.toObject().isEmpty()) {
        const QJsonObject object = link.toObject();
        const auto tag = objectAt(object, QStringLiteral("tag"));
        const auto staticModifier = tag ? objectAt(*tag, QStringLiteral("staticModifier")) : std::nullopt;
        const auto modifier = staticModifier ? objectAt(*staticModifier, QStringLiteral("_0")) : std::nullopt;
        if (!modifier) {
            traits.bold = baseFontIsBold(object);
            break;
        }
        if (const auto name = modifierName(*modifier, QStringLiteral("do"))) recorded.append({*name, true});
        if (const auto name = modifierName(*modifier, QStringLiteral("undo"))) recorded.append({*name, false});
        if (!object.contains(QStringLiteral("value"))) break;
        link = object.value(QStringLiteral("value"));
    }

    // Innermost first, so the outermost modifier of each name has the last word.
    for (auto it = recorded.crbegin(); it != recorded.crend(); ++it) {
        if (it->name == u"bold") traits.bold = it->on;
        else if (it->name == u"italic") traits.italic = it->on;
    }
    return traits;
}

std::optional<int> headingLevel(const QJsonObject& attributes) {
    const QJsonValue value = attributes.value(QStringLiteral("quillory.paragraphStyle"));
    if (!value.isString()) return std::nullopt;
    const QString style = value.toString();
    if (style == u"heading1") return 1;
    if (style == u"heading2") return 2;
    if (style == u"heading3") return 3;
    return std::nullopt;
}

}  // namespace quillory::LegacyNoteConverter
