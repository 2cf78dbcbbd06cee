#include "notes/editor/NoteTextBridge.h"

#include "model/WebUrl.h"
#include "model/note/NoteLinks.h"
#include "model/note/NoteNormalizing.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteRelease.h"
#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTextAttributes.h"
#include "notes/editor/ParagraphStretch.h"
#include "ui/kit/Fonts.h"

#include <QTextCursor>
#include <QTextDocument>

namespace quillory {

namespace {

QTextCharFormat charFormat(const NoteTextAttributes& attributes) {
    QTextCharFormat format;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) format.setProperty(it.key(), it.value());
    return format;
}

std::optional<double> numberValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return value.toDouble();
    default: return std::nullopt;
    }
}

}  // namespace

void writeNoteText(QTextDocument& text, const NoteDocument& document,
                   const std::shared_ptr<NoteMediaContext>& context, bool styled) {
    NoteDocument normalized = document.normalized();
    if (normalized.blocks.isEmpty()) normalized.blocks.append(NoteBlock{NoteBlockKind::paragraph(), {}});

    const bool undo = text.isUndoRedoEnabled();
    text.setUndoRedoEnabled(false);
    text.clear();
    text.setDefaultFont(systemFont(16));

    QTextCursor cursor(&text);
    cursor.beginEditBlock();
    insertNoteBlocks(cursor, normalized.blocks, context, true);
    cursor.endEditBlock();
    if (styled) restyleNoteParagraphs(text, 0, text.characterCount(), NoteStyleMode::sticky);
    // Registered last: a layout made earlier would lay the text out again at every step above.
    NoteAttachmentObject::install(&text);
    text.setUndoRedoEnabled(undo);
    text.setModified(false);
}

void insertNoteBlocks(QTextCursor& cursor, const QList<NoteBlock>& blocks,
                      const std::shared_ptr<NoteMediaContext>& context, bool intoCurrent) {
    bool first = intoCurrent;
    for (const NoteBlock& block : blocks) {
        QTextBlockFormat paragraph;
        setNoteParagraphInfo(paragraph, NoteParagraphInfo::of(block.kind));
        if (first)
            cursor.setBlockFormat(paragraph);
        else
            cursor.insertBlock(paragraph, QTextCharFormat());
        first = false;
        if (const std::optional<NoteMedia> media = NoteMedia::of(block.kind)) {
            if (!context) continue;
            const auto* image = block.kind.as<NoteBlockKind::Image>();
            const auto attachment = std::make_shared<NoteAttachment>(*media, context);
            cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                              NoteAttachmentObject::format(attachment, image ? image->width() : std::nullopt));
            continue;
        }
        // A line break of a run ("\n") starts a paragraph of the same kind.
        for (const NoteRuns::View& run : block.runs.views()) {
            // The document copies the characters in; the block's own text is lent, not copied.
            const QString text = QString::fromRawData(run.text.data(), run.text.size());
            const std::optional<Url> link = run.link ? std::optional(*run.link) : std::nullopt;
            cursor.insertText(text, charFormat(noteRunAttributes(run.style, link)));
        }
    }
}

std::unique_ptr<QTextDocument> noteAttributedText(const NoteDocument& document,
                                                  const std::shared_ptr<NoteMediaContext>& context) {
    auto text = std::make_unique<QTextDocument>();
    writeNoteText(*text, document, context);
    return text;
}

NoteDocument noteDocumentFromText(const QTextDocument& text) {
    NoteDocument document;
    for (QTextBlock paragraph = text.begin(); paragraph.isValid(); paragraph = paragraph.next())
        document.blocks.append(noteBlocksFromParagraph(paragraph, NoteParagraphInfo::ofParagraph(paragraph)));
    return document.normalized();
}

namespace {

// What one paragraph read as, kept with the paragraph until the text changes there.
// Its length and revision are checked as well: Qt does not report every edit made inside a
// group of edits, and a paragraph split or joined changes its length.
class ReadParagraph final : public QTextBlockUserData {
public:
    ReadParagraph(const QTextBlock& paragraph, QList<NoteBlock> blocks)
        : blocks(std::move(blocks)), length(paragraph.length()), revision(paragraph.revision()) {}
    bool holds(const QTextBlock& paragraph) const { return paragraph.length() == length && paragraph.revision() == revision; }
    const QList<NoteBlock> blocks;
    const int length;
    const int revision;
};

}  // namespace

NoteTextReader::NoteTextReader(QTextDocument& text, QObject* parent) : QObject(parent), text_(&text) {
    // Every change of characters or formats is reported here, undo and redo included. The
    // paragraph before is dropped too: its separator is the edge of the change.
    connect(&text, &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { forget(position - 1, position + std::max(added, 0) + 1); });
}

void NoteTextReader::forget(int from, int to) {
    if (!text_) return;
    ++changes_;
    QTextBlock paragraph = text_->findBlock(std::max(from, 0));
    if (!paragraph.isValid()) paragraph = text_->lastBlock();
    for (; paragraph.isValid() && paragraph.position() <= to; paragraph = paragraph.next())
        if (paragraph.userData()) paragraph.setUserData(nullptr);
}

namespace {

// The paragraph's blocks: those kept with it, else read now and kept (unless it holds media).
QList<NoteBlock> readParagraph(QTextBlock& paragraph, int& converted) {
    if (const auto* kept = static_cast<const ReadParagraph*>(paragraph.userData()); kept && kept->holds(paragraph))
        return kept->blocks;
    ++converted;
    QList<NoteBlock> blocks = noteBlocksFromParagraph(paragraph, NoteParagraphInfo::ofParagraph(paragraph));
    const bool holdsMedia = paragraph.text().contains(QChar::ObjectReplacementCharacter);
    paragraph.setUserData(holdsMedia ? nullptr : new ReadParagraph(paragraph, blocks));
    return blocks;
}

// Appends a paragraph's blocks to those read before it, normalised as they come.
void appendNormalized(QList<NoteBlock>& blocks, const QList<NoteBlock>& read, NoteBlockNormalizer& normalizer) {
    const qsizetype from = blocks.size();
    blocks.append(read);
    for (qsizetype i = from; i < blocks.size(); ++i) normalizer.take(blocks[i]);
}

void readParagraphInto(QTextBlock& paragraph, QList<NoteBlock>& blocks, NoteBlockNormalizer& normalizer, int& converted) {
    appendNormalized(blocks, readParagraph(paragraph, converted), normalizer);
}

// Runs `append` on `blocks`, and says how many blocks it copied by moving the list to grow it.
template <class Append>
qsizetype movedBy(QList<NoteBlock>& blocks, Append append) {
    const NoteBlock* before = blocks.constData();
    const qsizetype size = blocks.size();
    append();
    return size > 0 && blocks.constData() != before ? size : 0;
}

}  // namespace

NoteDocument NoteTextReader::read() {
    NoteDocument document;
    lastConverted_ = 0;
    if (!text_) return document;
    // Every paragraph reads as one block at least (one without media as exactly one): the list
    // is made for them at once, not moved and copied whole again and again as it grows.
    document.blocks.reserve(text_->blockCount());
    for (QTextBlock paragraph = text_->begin(); paragraph.isValid(); paragraph = paragraph.next())
        movedBlocks_ += movedBy(document.blocks, [&] { document.blocks.append(readParagraph(paragraph, lastConverted_)); });
    return normalizedInPlace(std::move(document));
}

NoteTextReader::Mark NoteTextReader::mark() const {
    return {changes_, text_->revision(), text_->characterCount(), text_->blockCount()};
}

bool NoteTextReader::readSome(double seconds) {
    if (!text_) return true;
    if (!reading_ || reading_->at != mark()) {
        dropReading();  // what was read before the text changed
        reading_ = Reading{mark(), {}, text_->begin(), 0, 0, {}};
        // Made once for the whole text, as `read` makes its list: a stretch that had to move it
        // would copy all the blocks read so far in one turn.
        reading_->document.blocks.reserve(text_->blockCount());
    }
    Reading& reading = *reading_;
    return forParagraphsWithin(reading.next, seconds, 128, [&reading](QTextBlock& paragraph) {
        reading.moved += movedBy(reading.document.blocks, [&] {
            readParagraphInto(paragraph, reading.document.blocks, reading.normalizer, reading.converted);
        });
    });
}

void NoteTextReader::dropReading() {
    if (reading_) releaseNoteBlocks(std::move(reading_->document.blocks));
    reading_.reset();
}

NoteDocument NoteTextReader::takeRead() {
    if (!reading_ || reading_->next.isValid() || reading_->at != mark()) {
        dropReading();
        return read();
    }
    NoteDocument document = std::move(reading_->document);
    lastConverted_ = reading_->converted;
    movedBlocks_ += reading_->moved;
    reading_.reset();
    NoteBlockNormalizer::finish(document.blocks);
    return document;
}

void NoteTextReader::readOn(QTextBlock paragraph, QList<NoteBlock>& blocks, NoteBlockNormalizer& normalizer, int end) {
    int converted = 0;
    for (; paragraph.isValid() && paragraph.position() <= end; paragraph = paragraph.next()) {
        movedBlocks_ += movedBy(blocks, [&] {
            if (end >= paragraph.position() + paragraph.length() - 1) readParagraphInto(paragraph, blocks, normalizer, converted);
            else
                appendNormalized(blocks, noteBlocksFromParagraph(paragraph, NoteParagraphInfo::ofParagraph(paragraph), paragraph.position(), end),
                                 normalizer);
        });
    }
}

void NoteTextReader::readAhead(int from, int to) {
    if (!text_) return;
    int converted = 0;
    for (QTextBlock paragraph = text_->findBlock(std::max(from, 0)); paragraph.isValid() && paragraph.position() <= to;
         paragraph = paragraph.next())
        (void)readParagraph(paragraph, converted);
}

namespace {

// The kind of block a paragraph of these block keys reads as.
NoteBlockKind noteBlockKind(const NoteParagraphInfo& info) {
    if (info.isCode) return NoteBlockKind::codeBlock(info.codeLanguage);
    if (info.heading) return NoteBlockKind::heading(*info.heading);
    if (info.list) return NoteBlockKind::listItem(info.list->kind, info.list->level, info.list->isChecked, info.list->start);
    if (info.callout) return NoteBlockKind::callout(*info.callout);
    if (info.isQuote) return NoteBlockKind::quote();
    return NoteBlockKind::paragraph();
}

// Reads the paragraph's characters in [from, to) onto `blocks`: text goes on in `text`, the
// paragraph's text block so far, every attachment character is its media block. At the end
// `text` goes too, unless the paragraph holds media (within the range or not) and no text.
void readParagraphRange(const QTextBlock& paragraph, int from, int to, QList<NoteBlock>& blocks, NoteBlock text,
                        bool holdsMedia) {
    const NoteBlockKind kind = text.kind;
    for (auto it = paragraph.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const NoteAttachment* attachment = NoteAttachmentObject::attachment(format);
        holdsMedia = holdsMedia || attachment;
        const int start = std::max(fragment.position(), from);
        const int end = std::min(fragment.position() + fragment.length(), to);
        if (start >= end) continue;
        const QString characters = fragment.text().mid(start - fragment.position(), end - start);
        if (!attachment) {
            noteRunsFromText(format, characters, text.runs);
            continue;
        }
        // Text beside a block (however it got there) keeps its place, as a paragraph of its own.
        const NoteBlockKind media = attachment->media().blockKind(numberValue(format.property(NoteTextKey::imageWidth)));
        const QStringList pieces = characters.split(QChar::ObjectReplacementCharacter);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            noteRunsFromText(format, pieces[i], text.runs);
            if (i + 1 == pieces.size()) break;
            if (!text.runs.isEmpty()) blocks.append(std::exchange(text, NoteBlock{kind, {}}));
            blocks.append(NoteBlock{media, {}});
        }
    }
    // A media paragraph read outside its block gives nothing; any other paragraph at least itself.
    if (!holdsMedia || !text.runs.isEmpty()) blocks.append(std::move(text));
}

}  // namespace

QList<NoteBlock> noteBlocksFromParagraph(const QTextBlock& paragraph, const NoteParagraphInfo& info, int from, int to) {
    QList<NoteBlock> blocks;
    readParagraphRange(paragraph, from, to, blocks, NoteBlock{noteBlockKind(info), {}}, false);
    return blocks;
}

QList<NoteBlock> noteBlocksJoining(const NoteBlock& block, const QTextBlock& paragraph, int from) {
    // The block's paragraph takes the characters after it: they read as its text goes on, or,
    // after a media block, as a paragraph of the media paragraph's own keys.
    QList<NoteBlock> blocks;
    NoteBlock text{noteBlockKind(NoteParagraphInfo::of(block.kind)), {}};
    const bool isMedia = NoteMedia::of(block.kind).has_value();
    if (isMedia) blocks.append(block);
    else text.runs = block.runs;
    readParagraphRange(paragraph, from, paragraph.position() + paragraph.length() - 1, blocks, std::move(text), isMedia);
    return blocks;
}

namespace {

std::optional<NoteRun> noteRunFromText(const QTextCharFormat& format, const QString& text) {
    QString kept = text;
    kept.remove(QChar::ObjectReplacementCharacter);
    if (kept.isEmpty()) return std::nullopt;
    std::optional<Url> link = noteLink(format);
    if (link && !isWebURL(*link) && !isNoteLinkURL(*link)) link.reset();
    return NoteRun{kept, noteInlineStyle(format), link};
}

}  // namespace

void noteRunsFromText(const QTextCharFormat& format, const QString& text, QList<NoteRun>& runs) {
    if (auto run = noteRunFromText(format, text)) runs.append(*run);
}

void noteRunsFromText(const QTextCharFormat& format, const QString& text, NoteRuns& runs) {
    if (auto run = noteRunFromText(format, text)) runs.append(*run);
}

void removeNoteText(QTextCursor& cursor) {
    if (!cursor.hasSelection()) return;
    QTextDocument* text = cursor.document();
    const QTextBlock last = text->findBlock(cursor.selectionEnd());
    if (last == text->findBlock(cursor.selectionStart())) {
        cursor.removeSelectedText();
        return;
    }
    const QTextBlockFormat surviving = last.blockFormat();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.setBlockFormat(surviving);
    cursor.endEditBlock();
}

}  // namespace quillory
