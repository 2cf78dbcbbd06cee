// The text view's editing operations: inline styles, block kinds, the slash, list levels, links,
// code blocks and media blocks. Each change of the text is one own edit (one undo step).
#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMedia.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"

#include <QAbstractUndoItem>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace quillory {

namespace {

// Carries out the view's formatting, link, code and media commands on the note's text. Most
// commands work out a range first, from the selection, its paragraphs or an attachment's position,
// and leave early when there is nothing to do. They then pass applyOwnEdit that range, the text
// that comes in (nullopt when just formats change) and a function that does the cursor work.
// Character changes run through formatPieces and changeCharacterFormats, paragraph kinds through
// NoteParagraphInfo and writeParagraphInfo. A table's content lives in its attachment rather than
// in the text, so table edits go round applyOwnEdit and bring an undo item of their own.
constexpr auto noteMarkdownType = "com.quillory.note-markdown";

// The stretches of equal format that overlap the range, clipped to it, paragraph breaks left out.
struct FormatPiece {
    int start;
    int end;
    QTextCharFormat format;
};
// The pieces are a copy taken at this moment, so a caller can change formats while it walks them.
// An empty range gives no pieces.
QList<FormatPiece> formatPieces(const QTextDocument& text, NoteTextRange range) {
    QList<FormatPiece> pieces;
    const int end = range.end();
    for (QTextBlock block = text.findBlock(range.location); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(fragment.position(), range.location);
            // With fragments [0, 5) and [5, 10), the range from 3 to 7 gives the pieces [3, 5) and
            // [5, 7).
            const int to = std::min(fragment.position() + fragment.length(), end);
            if (from < to) pieces.append({from, to, fragment.charFormat()});
        }
    }
    return pieces;
}

void clearLink(QTextCharFormat& format) {
    format.clearProperty(QTextFormat::IsAnchor);
    format.clearProperty(QTextFormat::AnchorHref);
}

void setLinkProperty(QTextCharFormat& format, const Url& link) {
    format.setProperty(QTextFormat::IsAnchor, true);
    format.setProperty(QTextFormat::AnchorHref, link.text());
}

// Undoing a table edit stores the old table, redoing the new one; the text itself never changes.
class TableUndoItem final : public QAbstractUndoItem {
public:
    // `store` runs within undo and redo, so it must write the table without appending another undo
    // item; that is why setTable passes in storeTable and not itself.
    TableUndoItem(NoteTextView* view, NoteAttachment* attachment, NoteTable before, NoteTable after,
                  std::function<void(NoteTextView*, NoteAttachment*, const NoteTable&)> store)
        : view_(view), attachment_(attachment), before_(std::move(before)), after_(std::move(after)),
          store_(std::move(store)) {}
    void undo() override { apply(before_); }
    void redo() override { apply(after_); }

private:
    void apply(const NoteTable& table) {
        // The undo history can outlive the view or the attachment. Both pointers turn null then,
        // and the step does nothing.
        if (view_ && attachment_) store_(view_, attachment_, table);
    }
    QPointer<NoteTextView> view_;
    QPointer<NoteAttachment> attachment_;
    NoteTable before_;
    NoteTable after_;
    std::function<void(NoteTextView*, NoteAttachment*, const NoteTable&)> store_;
};

}  // namespace

// `change` gets a copy of the whole format of a stretch, so whatever it leaves alone, such as a
// link or an attachment, is written back as it was. Format changes move no characters, so the
// positions gathered at the start hold to the end.
void NoteTextView::changeCharacterFormats(QTextCursor& cursor, NoteTextRange range,
                                          const std::function<void(QTextCharFormat&)>& change) {
    for (FormatPiece& piece : formatPieces(*document(), range)) {
        change(piece.format);
        cursor.setPosition(piece.start);
        cursor.setPosition(piece.end, QTextCursor::KeepAnchor);
        // Replaces the format instead of merging into it: a merge could add a property but not
        // take away one that `change` cleared.
        cursor.setCharFormat(piece.format);
    }
}

// The styles that all text in the range shares: stretches with styles A+B and B give B. A range
// without text gives the empty style.
NoteInlineStyle NoteTextView::commonInlineStyle(NoteTextRange range) const {
    std::optional<NoteInlineStyle> common;
    for (const FormatPiece& piece : formatPieces(*document(), range)) {
        // A media character has no text style to speak of; counted in, it could empty the common
        // style of the words around it.
        if (NoteAttachmentObject::attachment(piece.format)) continue;
        const NoteInlineStyle style = noteInlineStyle(piece.format.properties());
        common = common ? *common & style : style;
    }
    return common.value_or(NoteInlineStyle());
}

void NoteTextView::toggleInlineStyle(NoteInlineStyle style) {
    const auto& keys = noteInlineStyleKeys();
    const auto entry = std::find_if(keys.begin(), keys.end(), [&](const NoteInlineStyleKey& key) { return key.bit == style; });
    // The style has to equal the bit of one table entry; any other value changes nothing.
    if (entry == keys.end()) return;
    const NoteTextRange selection = selectedRange();
    // With a bare caret there is no text to change, so the style goes into the typing format for
    // what is typed next. That is no edit of the text, which is why the controller is told to
    // refresh here.
    if (selection.length == 0) {
        QTextCharFormat typing = currentCharFormat();
        if (noteInlineStyle(typing.properties()).contains(style)) typing.clearProperty(entry->key);
        else typing.setProperty(entry->key, true);
        setCurrentCharFormat(typing);
        if (controller_) controller_->refreshSelectionState();
        return;
    }
    // Decided once for the whole selection, before the edit changes the formats it is read from. A
    // partly styled selection counts as off, so the first toggle styles all of it and the second
    // clears it.
    const bool isOn = commonInlineStyle(selection).contains(style);
    applyOwnEdit(selection, std::nullopt, [&](QTextCursor& cursor) {
        changeCharacterFormats(cursor, selection, [&](QTextCharFormat& format) {
            if (isOn) format.clearProperty(entry->key);
            else format.setProperty(entry->key, true);
        });
    });
}

// Unlike the toggle, this leaves the typing format alone when nothing is selected.
void NoteTextView::applyStyleToSelection(NoteInlineStyle style) {
    const NoteTextRange selection = selectedRange();
    if (selection.length == 0) return;
    applyOwnEdit(selection, std::nullopt, [&](QTextCursor& cursor) {
        changeCharacterFormats(cursor, selection, [&](QTextCharFormat& format) { applyNoteInlineStyle(format, style); });
    });
}

// `paragraphs` and `infos` run in parallel, and the choice sees the infos together, so its answer
// for one paragraph can depend on the others.
void NoteTextView::setBlockChoice(const NoteBlockChoice& choice) {
    const NoteTextRange selection = selectedRange();
    QList<NoteTextRange> paragraphs;
    QList<NoteParagraphInfo> infos;
    for (const NoteTextRange& paragraph : paragraphRanges(selection.location, selection.length)) {
        // A media paragraph carries no block kind, so it is passed over even in the middle of the
        // selection.
        if (isMediaParagraph(paragraph)) continue;
        paragraphs.append(paragraph);
        infos.append(NoteParagraphInfo::ofParagraph(document()->findBlock(paragraph.location)));
    }
    if (paragraphs.isEmpty()) return;
    // Must give one info per paragraph in the same order, since the edit below looks them up by
    // index.
    const QList<NoteParagraphInfo> chosen = choice.apply(infos);
    // Reaches from the first paragraph to the last, across skipped media paragraphs between them:
    // {10, 5} and {20, 4} give {10, 14}.
    const NoteTextRange range{paragraphs.first().location, paragraphs.last().end() - paragraphs.first().location};
    applyOwnEdit(range, std::nullopt, [&](QTextCursor& cursor) {
        for (qsizetype i = 0; i < paragraphs.size(); ++i) writeParagraphInfo(cursor, chosen[i], paragraphs[i]);
    });
}

void NoteTextView::removeSlashCommand(int location) {
    const int length = textLength();
    if (location < 0 || location >= length) return;
    const NoteTextRange paragraph = paragraphRange(location);
    // A length of 2 is the slash and its separator, so the slash goes only while it is the
    // paragraph's sole character. If the user has typed on, or the location is out of date, the
    // text stays as it is.
    if (paragraph.location != location || paragraph.length != 2 || document()->characterAt(location) != u'/') return;
    applyOwnEdit({location, 1}, QString(), [&](QTextCursor& cursor) {
        cursor.setPosition(location);
        cursor.setPosition(location + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
    setSelectedRange({location, 0});
}

// Returns false when no list item is touched. True means there were items, even if the limits kept
// their levels where they were.
bool NoteTextView::shiftListLevels(int step) {
    const NoteTextRange selection = selectedRange();
    QList<NoteTextRange> items;
    for (const NoteTextRange& paragraph : paragraphRanges(selection.location, selection.length))
        if (NoteParagraphInfo::ofParagraph(document()->findBlock(paragraph.location)).list) items.append(paragraph);
    if (items.isEmpty()) return false;
    const NoteTextRange range{items.first().location, items.last().end() - items.first().location};
    applyOwnEdit(range, std::nullopt, [&](QTextCursor& cursor) { shiftListParagraphs(cursor, items, step); });
    return true;
}

// Needs the ranges from top to bottom: an item's limit comes from the paragraph above, which must
// already have its new level when both are shifted.
void NoteTextView::shiftListParagraphs(QTextCursor& cursor, const QList<NoteTextRange>& ranges, int step) {
    for (const NoteTextRange& range : ranges) {
        const QTextBlock block = document()->findBlock(range.location);
        const std::optional<NoteParagraphInfo::List> list = NoteParagraphInfo::ofParagraph(block).list;
        if (!list) continue;
        const std::optional<NoteParagraphInfo::List> before =
            block.previous().isValid() ? NoteParagraphInfo::ofParagraph(block.previous()).list : std::nullopt;
        // An item may be one level deeper than the item above it, up to 5, and must be at 0 when
        // no list item precedes it. Levels 0, 1, 2 at the top of a list therefore stay 0, 1, 2 for
        // a step of 1: the first is held at 0, and that holds the others in turn.
        const int highest = before ? std::min(before->level + 1, 5) : 0;
        NoteParagraphInfo shifted;
        // The upper limit is applied last, so an item that is already too deep is pulled up even
        // by a step that would not lift it. Kind and check mark carry over.
        shifted.list = NoteParagraphInfo::List{list->kind, std::min(std::max(list->level + step, 0), highest), list->isChecked};
        writeParagraphInfo(cursor, shifted, {block.position(), block.length()});
    }
}

void NoteTextView::setLink(const std::optional<Url>& link, NoteTextRange range) {
    if (range.length <= 0) return;
    applyOwnEdit(range, std::nullopt, [&](QTextCursor& cursor) {
        changeCharacterFormats(cursor, range, [&](QTextCharFormat& format) {
            if (link) setLinkProperty(format, *link);
            else clearLink(format);
        });
    });
    // The caret may now stand at the end of the link, where Qt would give newly typed text the
    // same format and so lengthen the link.
    clearTypingLink();
}

void NoteTextView::clearTypingLink() {
    // With a selection Qt's typing attributes are the selection's own: nothing to clear.
    if (textCursor().hasSelection()) return;
    QTextCharFormat typing = currentCharFormat();
    clearLink(typing);
    setCurrentCharFormat(typing);
}

void NoteTextView::insertLink(const Url& link, int location, const std::optional<QString>& title) {
    const QString words = title ? *title : link.text();
    // The last place allowed is just before the text's final separator, as nothing can be inserted
    // behind that.
    int at = std::clamp(location, 0, std::max(textLength() - 1, 0));
    // A link is text: asked for in a block's paragraph, it goes into a new one after the block,
    // and it never takes on the block's own character format.
    if (const NoteTextRange paragraph = paragraphRange(at); isMediaParagraph(paragraph)) {
        at = insertParagraphAfterMedia(paragraph);
        // The caret moves first because the typing format read below is the one at the caret.
        setSelectedRange({at, 0});
    }
    QTextCharFormat format = NoteAttachmentObject::textFormat(currentCharFormat());
    setLinkProperty(format, link);
    applyOwnEdit({at, 0}, words, [&](QTextCursor& cursor) {
        cursor.setPosition(at);
        cursor.insertText(words, format);
    });
    setSelectedRange({at + int(words.size()), 0});
    clearTypingLink();
}

// A code block is not stored as a unit: it is the run of neighbouring code paragraphs with the
// same language around the offset. Two blocks of one language with nothing between them therefore
// count as one. Outside code the list is empty.
QList<NoteTextRange> NoteTextView::codeBlockLines(int offset) const {
    if (offset < 0 || offset >= textLength()) return {};
    QTextBlock first = document()->findBlock(offset);
    const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(first);
    if (!info.isCode) return {};
    const auto sameBlock = [&](const QTextBlock& block) {
        const NoteParagraphInfo other = NoteParagraphInfo::ofParagraph(block);
        return other.isCode && other.codeLanguage == info.codeLanguage;
    };
    while (first.previous().isValid() && sameBlock(first.previous())) first = first.previous();
    QList<NoteTextRange> lines;
    for (QTextBlock block = first; block.isValid() && (block == first || sameBlock(block)); block = block.next())
        lines.append({block.position(), block.length()});
    return lines;
}

void NoteTextView::setCodeBlockLanguage(const std::optional<QString>& language, int start) {
    // The lines are gathered before any is written: once the first has its new language, the run
    // could no longer be found from its old neighbours.
    const QList<NoteTextRange> lines = codeBlockLines(start);
    if (lines.isEmpty()) return;
    NoteParagraphInfo info;
    info.isCode = true;
    info.codeLanguage = codeFenceLanguage(language);
    const NoteTextRange range{lines.first().location, lines.last().end() - lines.first().location};
    applyOwnEdit(range, std::nullopt, [&](QTextCursor& cursor) {
        for (const NoteTextRange& line : lines) writeParagraphInfo(cursor, info, line);
    });
}

// Puts the lines into a small document of their own, so the export is the same as for a whole
// note, then trims the line breaks at both ends. Spaces that indent the code stay.
std::optional<QString> NoteTextView::codeBlockMarkdown(int offset) const {
    const QList<NoteTextRange> lines = codeBlockLines(offset);
    if (lines.isEmpty()) return std::nullopt;
    NoteDocument block;
    for (const NoteTextRange& line : lines) {
        const QTextBlock paragraph = document()->findBlock(line.location);
        block.blocks.append(noteBlocksFromParagraph(paragraph, NoteParagraphInfo::ofParagraph(paragraph)));
    }
    QString markdown = NoteMarkdown::markdown(block);
    while (markdown.startsWith(u'\n')) markdown.remove(0, 1);
    while (markdown.endsWith(u'\n')) markdown.chop(1);
    return markdown;
}

void NoteTextView::copyCodeBlockAsMarkdown(int start, QClipboard* pasteboard) {
    const std::optional<QString> markdown = codeBlockMarkdown(start);
    if (!markdown || !pasteboard) return;
    // Created after the checks, since the clipboard takes ownership in setMimeData and an early
    // return would leave nobody to delete it.
    auto* contents = new QMimeData;
    contents->setText(*markdown);
    // The same Markdown under the note's own type, beside the plain text for other programs.
    if (controller_) contents->setData(QString::fromLatin1(noteMarkdownType), markdown->toUtf8());
    pasteboard->setMimeData(contents);
}

// Walks the text from its start, so the cost grows with the note. The position holds only until
// the next edit.
std::optional<int> NoteTextView::attachmentPosition(const NoteAttachment* attachment) const {
    // Ordinary text has a null attachment, so without this check a null argument would match the
    // first stretch of words.
    if (!attachment) return std::nullopt;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (NoteAttachmentObject::attachment(fragment.charFormat()) != attachment) continue;
            // One fragment may hold several object characters of one format only when they share
            // their attachment, which never happens; the first is the one.
            return fragment.position();
        }
    return std::nullopt;
}

QList<std::shared_ptr<NoteAttachment>> NoteTextView::insertMedia(const QList<NoteMedia>& medias,
                                                                 const std::shared_ptr<NoteMediaContext>& context) {
    if (medias.isEmpty()) return {};
    const int length = textLength();
    const int caret = std::min(selectedRange().location, length - 1);
    const QTextBlock paragraph = document()->findBlock(caret);
    const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(paragraph);
    // An empty line that is neither list item nor heading is pushed down and stays below the
    // media; after any other paragraph the media starts on a new line.
    const bool beforeEmptyLine = paragraph.length() == 1 && !info.list && !info.heading;
    const int insertion = beforeEmptyLine ? paragraph.position() : paragraph.position() + paragraph.length();
    const bool atEnd = insertion >= length;

    QList<std::shared_ptr<NoteAttachment>> attachments;
    for (const NoteMedia& media : medias) attachments.append(std::make_shared<NoteAttachment>(media, context));
    // Two characters per block, the attachment and a separator, and one more for the closing
    // paragraph. Two blocks take 4 characters within the text and 5 at its end.
    const int inserted = 2 * int(attachments.size()) + (atEnd ? 1 : 0);
    // At the end the text's last paragraph separator cannot be written after: the blocks go in
    // before it, each behind a new separator, and one more empty paragraph closes the text.
    const int at = atEnd ? length - 1 : insertion;
    // At the end of "ab", whose length is 3 with its separator, `insertion` is 3 and `at` is 2.
    // One block puts separators at 2 and 4 around its character at 3, the old final separator
    // moves to 5, and the caret lands there in the empty closing paragraph.
    applyOwnEdit({at, 0}, QString(inserted, u'\n'), [&](QTextCursor& cursor) {
        // Read before the first insertion, while `at` still lies in the paragraph whose keys must
        // survive: the one pushed down, or at the end the one the media follows.
        const QTextBlockFormat kept = document()->findBlock(at).blockFormat();
        QTextBlockFormat body = kept;
        setNoteParagraphInfo(body, NoteParagraphInfo::body());
        cursor.setPosition(at);
        for (const auto& attachment : attachments) {
            if (atEnd) cursor.insertBlock(body, QTextCharFormat());
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), NoteAttachmentObject::format(attachment));
            if (!atEnd) cursor.insertBlock(body, QTextCharFormat());
        }
        if (atEnd) cursor.insertBlock(body, QTextCharFormat());
        // Splitting a paragraph leaves its block keys on both halves: the media paragraphs get
        // none, the paragraph that was there keeps its own.
        for (QTextBlock block = document()->findBlock(insertion); block.isValid() && block.position() < insertion + inserted;
             block = block.next()) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(body);
        }
        cursor.setPosition(atEnd ? at : insertion + inserted);
        cursor.setBlockFormat(kept);
    });
    setSelectedRange({insertion + 2 * int(attachments.size()), 0});
    ensureCursorVisible();
    return attachments;
}

// Takes the block's whole paragraph away, not just its character, so no empty line is left behind.
// An attachment that is no longer in the text is ignored.
void NoteTextView::removeAttachment(NoteAttachment* attachment) {
    const std::optional<int> position = attachmentPosition(attachment);
    if (!position) return;
    const QTextBlock paragraph = document()->findBlock(*position);
    const bool isLast = !paragraph.next().isValid();
    if (!isLast) {
        const NoteTextRange range{paragraph.position(), paragraph.length()};
        applyOwnEdit(range, QString(), [&](QTextCursor& cursor) {
            cursor.setPosition(range.location);
            cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
            // This joins the emptied paragraph to the next one, and removeNoteText lets the next
            // one keep its block keys.
            removeNoteText(cursor);
        });
        return;
    }
    // The last paragraph: its newline is the text's final one, which stays; the break before the
    // block goes instead, so the paragraph above keeps its own keys and the caret can reach it.
    const QTextBlock previous = paragraph.previous();
    // For a block at 10 with length 2 this is {9, 2}, the break before it and its character,
    // leaving the final separator at 11. A block that is the sole paragraph loses just its
    // character.
    const NoteTextRange range = previous.isValid()
                                    ? NoteTextRange{paragraph.position() - 1, paragraph.length()}
                                    : NoteTextRange{paragraph.position(), paragraph.length() - 1};
    applyOwnEdit(range, QString(), [&](QTextCursor& cursor) {
        // Has to be read before the removal, which merges the two paragraphs.
        const QTextBlockFormat kept = previous.isValid() ? previous.blockFormat() : QTextBlockFormat();
        cursor.setPosition(range.location);
        cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(kept);
    });
}

void NoteTextView::setTable(const NoteTable& table, NoteAttachment* attachment) {
    if (!attachment) return;
    const auto* stored = attachment->media().as<NoteMedia::Table>();
    // An equal table returns here, so that no undo step is recorded that changes nothing.
    if (!stored || stored->table() == table) return;
    QTextDocument* history = controller_ ? controller_->undoManager() : document();
    // Goes before storeTable, which replaces the media that `stored` points into. Appending an
    // item does not run its redo, so the new table still has to be stored below.
    if (history)
        history->appendUndoItem(new TableUndoItem(this, attachment, stored->table(), table,
                                                  [](NoteTextView* view, NoteAttachment* owner, const NoteTable& value) {
                                                      view->storeTable(value, owner);
                                                  }));
    storeTable(table, attachment);
}

// Shared by the edit, its undo and its redo. An attachment that is out of the text at that time
// still gets the table, so it is right if the block comes back; only the layout and the controller
// have nothing to update.
void NoteTextView::storeTable(const NoteTable& table, NoteAttachment* attachment) {
    attachment->setMedia(NoteMedia{NoteMedia::Table{table}});
    const std::optional<int> position = attachmentPosition(attachment);
    if (position) invalidateLayout({*position, 1});
    // The text itself is unchanged: the controller reads the table from its attachment.
    if (controller_ && position) controller_->textDidChange(std::pair{*position, *position + 1});
    invalidateListNumbers();
}

// While the handle is dragged the width lives on the attachment alone, so the many small moves
// make no edits. The final call drops it and writes the width into the character's format as one
// undo step.
void NoteTextView::resizeImage(NoteAttachment* attachment, bool final, double width) {
    const std::optional<int> position = attachmentPosition(attachment);
    if (!position) return;
    const QTextFrameFormat root = document()->rootFrame()->frameFormat();
    const double container = document()->textWidth();
    const double available =
        container < 0 ? width : container - root.leftMargin() - root.rightMargin();
    // The minimum is applied last and wins over the space there is: with 300 available, 333.4
    // becomes 300 and 20 becomes 80, but with 60 available the result is still 80.
    const double chosen = std::max(80.0, std::round(std::min(width, available)));
    if (!final) {
        attachment->liveWidth = chosen;
        invalidateLayout({*position, 1});
        return;
    }
    attachment->liveWidth.reset();
    const NoteTextRange range{*position, 1};
    applyOwnEdit(range, std::nullopt, [&](QTextCursor& cursor) {
        changeCharacterFormats(cursor, range, [&](QTextCharFormat& format) { format.setProperty(NoteTextKey::imageWidth, chosen); });
    });
    invalidateLayout(range);
}

void NoteTextView::typeAfterAttachment(NoteAttachment* attachment) {
    const std::optional<int> position = attachmentPosition(attachment);
    if (!position) return;
    // After the block's newline; in the last paragraph, before the text's final one.
    setSelectedRange({std::min(std::max(textLength() - 1, 0), paragraphRange(*position).end()), 0});
    setFocus(Qt::OtherFocusReason);
}

// Brings the tables' selection flags in line with the selection by handling just the differences:
// tables that left it are unmarked first, then new ones are marked. `selectedTables_` remembers
// which were marked here.
void NoteTextView::updateSelectedTables() {
    const NoteTextRange selection = selectedRange();
    QList<NoteAttachment*> inSelection;
    // The selection can briefly reach past a text that has just become shorter; it then counts as
    // holding no tables.
    if (selection.length > 0 && selection.end() <= textLength())
        for (const FormatPiece& piece : formatPieces(*document(), selection))
            if (NoteAttachment* attachment = NoteAttachmentObject::attachment(piece.format);
                attachment && attachment->media().is<NoteMedia::Table>())
                inSelection.append(attachment);
    for (auto it = selectedTables_.begin(); it != selectedTables_.end();) {
        if (*it && inSelection.contains(it->data())) {
            ++it;
            continue;
        }
        if (*it) (*it)->setIsInSelection(false);
        // Also drops entries whose attachment has been destroyed. erase returns the next entry, so
        // the loop advances by itself only for those it keeps.
        it = selectedTables_.erase(it);
    }
    for (NoteAttachment* attachment : inSelection) {
        // A table already marked is in the list from an earlier call; going on would add it twice.
        if (attachment->isInSelection()) continue;
        attachment->setIsInSelection(true);
        selectedTables_.append(attachment);
    }
}

}  // namespace quillory
