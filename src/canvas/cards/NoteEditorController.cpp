/*
 * Loads a note document into a QTextEdit and reads the edited one back. load() marks each text
 * block with the index of its source block and each text run with its style bits and link;
 * document() rebuilds the note from those marks and the live lists, not from fonts or colours.
 * Each edit restarts a timer, and when it runs out, or on a flush, handOut() reports the document
 * if it differs from the last one reported. The owner must flush before deleting the controller,
 * since the destructor cancels a pending report without sending it.
 */
#include "canvas/cards/NoteEditorController.h"

#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteTextMetrics.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/KitClock.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace quillory::basic_note_editor {

namespace {

// Which loaded block a text block came from (its kind, and a media block's whole value).
constexpr int blockProperty = QTextFormat::UserProperty + 1;
// A run's inline style bits.
constexpr int styleProperty = QTextFormat::UserProperty + 2;
// A run's link address as text, parsed again in document(). It is absent on runs without a link.
constexpr int linkProperty = QTextFormat::UserProperty + 3;

// The sticky's first paragraph reads as its title, as on the resting card.
bool isTitle(const NoteBlockKind& kind, int index) { return index == 0 && kind.is<NoteBlockKind::Paragraph>(); }

// The title test comes first, so a sticky's first paragraph gets 21, the size of a level 3
// heading, instead of 16.
double blockTextSize(const NoteBlockKind& kind, bool title) {
    if (title) return 21;
    if (const auto* heading = kind.as<NoteBlockKind::Heading>())
        return heading->level == 1 ? 32 : heading->level == 2 ? 26 : 21;
    if (kind.is<NoteBlockKind::CodeBlock>()) return 14;
    return 16;
}

// Builds the look of a run and, beside it, the marks document() reads. The two are kept apart
// because the look holds more than the run's own style: a heading or title is drawn semibold and a
// link underlined, yet neither may come back as bold or underline in the saved note.
QTextCharFormat runFormat(const NoteBlockKind& kind, NoteInlineStyle style, const std::optional<Url>& link,
                          bool title = false) {
    QTextCharFormat format;
    const double size = blockTextSize(kind, title);
    const bool code = kind.is<NoteBlockKind::CodeBlock>() || style.contains(NoteInlineStyle::code);
    const bool heavy = title || kind.is<NoteBlockKind::Heading>() || style.contains(NoteInlineStyle::bold);
    QFont font = code ? monospacedFont(size) : systemFont(size, heavy ? QFont::DemiBold : QFont::Normal);
    font.setItalic(style.contains(NoteInlineStyle::italic));
    font.setUnderline(style.contains(NoteInlineStyle::underline) || link.has_value());
    font.setStrikeOut(style.contains(NoteInlineStyle::strikethrough));
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    if (style.contains(NoteInlineStyle::highlight)) format.setBackground(QColor(255, 204, 0, 110));
    if (kind.is<NoteBlockKind::Quote>()) format.setForeground(Appearance::current().secondary());
    // The style as the note has it, without the weight or underline added above for display.
    format.setProperty(styleProperty, style.rawValue);
    if (link) format.setProperty(linkProperty, link->text());
    return format;
}

// Lines and blocks spaced as the resting sticky spaces them, so opening the editor moves little.
// Qt adds the line distance below every line, the last one too: the space above a block is what
// the block before has not given yet. Returns the block's own line distance.
double spaceLikeRestingSticky(QTextBlockFormat& format, const NoteBlockKind& kind, bool title, double before) {
    using namespace note_metrics;
    // Ordinary text wants the same distance above the block as between its lines.
    double gap = stickyLineSpacing();
    double above = gap;
    if (title || kind.is<NoteBlockKind::Heading>()) {
        gap = headingGap(systemFont(blockTextSize(kind, title), QFont::DemiBold));
        above = title ? gap : gap + 6;
    } else if (kind.is<NoteBlockKind::CodeBlock>() || kind.isMedia()) {
        gap = 0;
        above = 0;
    }
    // Only the missing part becomes margin. If the block before left 8 below its last line and
    // this one wants 14 above, the margin is 6; if this one wants 0, the margin stays at 0 rather
    // than going negative.
    format.setTopMargin(std::max(0.0, above - before));
    if (gap > 0) format.setLineHeight(gap, QTextBlockFormat::LineDistanceHeight);
    // load() passes this on as `before` for the next block. Code and media blocks return 0, so the
    // block after them gets its full space as margin.
    return std::max(0.0, gap);
}

// What a block without text shows in the editor; it is kept as it was.
QString mediaLabel(const NoteBlock& block) {
    if (block.kind.is<NoteBlockKind::Divider>()) return QStringLiteral("———");
    if (const auto* card = block.kind.as<NoteBlockKind::LinkCard>()) return card->url.text();
    if (block.kind.is<NoteBlockKind::Table>()) return QStringLiteral("Table");
    return QStringLiteral("Image");
}

}  // namespace

NoteTextView::NoteTextView(NoteEditorController& controller, QWidget* parent)
    : QTextEdit(parent), controller_(controller) {
    setAcceptRichText(false);
}

void NoteTextView::keyPressEvent(QKeyEvent* event) {
    // In the cell style, or with no onCancel set, Escape is left to QTextEdit. Otherwise the key
    // is accepted before the callback runs and nothing is touched after it, as the callback may
    // end the edit.
    if (event->key() == Qt::Key_Escape && controller_.style() != NoteEditorStyle::cell && onCancel) {
        event->accept();
        onCancel();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void NoteTextView::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    controller_.focusChanged(true);
}

void NoteTextView::focusOutEvent(QFocusEvent* event) {
    // After this early return the controller still counts the view as focused, so the focus coming
    // back with the window is no change either and the edit simply goes on.
    QTextEdit::focusOutEvent(event);
    // Another window or a popup coming up keeps this view the first responder of its window.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    controller_.focusChanged(false);
}

bool NoteTextView::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

void NoteTextView::insertFromMimeData(const QMimeData* source) {
    // Pasted text takes the format at the caret, style bits included, and its line breaks start
    // blocks with the format of the block pasted into, so they get that block's kind.
    if (source->hasText()) insertPlainText(source->text());
}

// The view is made without a parent; the host places it in its own layout. It is held in a
// QPointer because a host that is destroyed first takes the view with it.
NoteEditorController::NoteEditorController(const NoteDocument& document, std::shared_ptr<NoteMediaContext> context,
                                           NoteEditorStyle style, QObject* parent)
    : QObject(parent), context_(context ? std::move(context) : std::make_shared<NoteMediaContext>()), style_(style),
      textView_(new NoteTextView(*this)) {
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->viewport()->setAutoFillBackground(false);
    textView_->setAutoFillBackground(false);
    textView_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    textView_->document()->setDocumentMargin(0);
    textView_->setFont(systemFont(16));
    load(document);
    // Taken from the view and not from the argument, so that a difference caused only by loading
    // and reading back never counts as an edit. The signal is connected after this, which keeps
    // load() itself from starting the timer.
    lastHandedOut_ = this->document();
    connect(textView_->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (removed || added) edited();
    });
}

NoteEditorController::~NoteEditorController() {
    if (pending_) KitClock::current().cancel(pending_);
    // Null if the view has already gone with its parent widget; deleting null does nothing.
    delete textView_.data();
}

QAbstractScrollArea* NoteEditorController::scrollView() const { return textView_; }

void NoteEditorController::load(const NoteDocument& document) {
    // The marks in the text are indices into this list, so it must stay unchanged for as long as
    // the text loaded from it is shown.
    blocks_ = document.normalized().blocks;
    QTextDocument* text = textView_->document();
    text->clear();
    QTextCursor cursor(text);
    QTextList* list = nullptr;
    const NoteBlockKind::ListItem* listItem = nullptr;
    double lineDistance = 0;  // below the last line of the block before
    for (int i = 0; i < blocks_.size(); ++i) {
        const NoteBlock& block = blocks_[i];
        QTextBlockFormat format;
        // Qt copies the block format when a block is split, so both halves of a split heading
        // point to the same source and both read back as headings.
        format.setProperty(blockProperty, i);
        if (block.kind.is<NoteBlockKind::Quote>()) format.setLeftMargin(18);
        if (style_ == NoteEditorStyle::sticky)
            lineDistance = spaceLikeRestingSticky(format, block.kind, isTitle(block.kind, i), lineDistance);
        if (block.kind.is<NoteBlockKind::CodeBlock>()) format.setBackground(Appearance::current().primary(0.07));
        const auto* item = block.kind.as<NoteBlockKind::ListItem>();
        if (item && item->kind == NoteListKind::checklist)
            format.setMarker(item->isChecked ? QTextBlockFormat::MarkerType::Checked
                                             : QTextBlockFormat::MarkerType::Unchecked);
        // A cleared document still has one empty block. The first note block fills it; inserting
        // one would leave a blank paragraph on top.
        if (i == 0)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        if (item) {
            // Neighbouring items share a QTextList only if kind and level both match: bullets at
            // levels 0, 0, 1, 0 make three lists. Any block that is not a list item ends the run.
            if (list && listItem && listItem->kind == item->kind && listItem->level == item->level) {
                list->add(cursor.block());
            } else {
                QTextListFormat listFormat;
                listFormat.setStyle(item->kind == NoteListKind::numbered ? QTextListFormat::ListDecimal
                                                                         : QTextListFormat::ListDisc);
                // Level 0 becomes indent 1, and document() subtracts the 1 again.
                listFormat.setIndent(item->level + 1);
                list = cursor.createList(listFormat);
            }
            listItem = item;
        } else {
            list = nullptr;
            listItem = nullptr;
        }
        // The label only stands in for the block on screen. document() never reads it and returns
        // the stored block instead.
        if (block.kind.isMedia()) {
            QTextCharFormat label = runFormat(NoteBlockKind::paragraph(), {}, std::nullopt);
            label.setForeground(Appearance::current().secondary());
            cursor.insertText(mediaLabel(block), label);
            continue;
        }
        const bool title = style_ == NoteEditorStyle::sticky && isTitle(block.kind, i);
        cursor.setCharFormat(runFormat(block.kind, {}, std::nullopt, title));
        for (const NoteRun& run : block.runs)
            cursor.insertText(run.text, runFormat(block.kind, run.style, run.link, title));
    }
    // Without this, undo could step back through the loading and empty the editor.
    text->clearUndoRedoStacks();
}

// Walks the text blocks in order and turns each into a note block: the kind comes from the marked
// source block, is corrected by the list the block is in now, and the runs come from its
// fragments.
NoteDocument NoteEditorController::document() const {
    NoteDocument result;
    for (QTextBlock block = textView_->document()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        // A block without the mark gets -1, fails the range check below and keeps the default kind
        // of a new NoteBlock.
        const int index = format.hasProperty(blockProperty) ? format.intProperty(blockProperty) : -1;
        NoteBlock out;
        if (index >= 0 && index < blocks_.size()) {
            out.kind = blocks_[index].kind;
            if (out.kind.isMedia()) {
                result.blocks.append(blocks_[index]);
                continue;
            }
        }
        // The live list outranks the loaded kind, since editing can move a block into or out of a
        // list.
        if (const QTextList* list = block.textList()) {
            const QTextListFormat listFormat = list->format();
            const auto marker = format.marker();
            // The marker is tested first because load() gives checklists the same disc style as
            // bullets; only the marker tells them apart.
            const NoteListKind kind = marker != QTextBlockFormat::MarkerType::NoMarker ? NoteListKind::checklist
                                      : listFormat.style() == QTextListFormat::ListDecimal ? NoteListKind::numbered
                                                                                           : NoteListKind::bullet;
            out.kind = NoteBlockKind::listItem(kind, std::max(0, listFormat.indent() - 1),
                                               marker == QTextBlockFormat::MarkerType::Checked);
        } else if (out.kind.is<NoteBlockKind::ListItem>()) {
            out.kind = NoteBlockKind::paragraph();  // taken out of its list
        }
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid()) continue;
            const QTextCharFormat format = piece.charFormat();
            NoteRun run;
            run.text = piece.text();
            // Text without the property yields 0, which means no style.
            run.style = NoteInlineStyle(format.property(styleProperty).toLongLong());
            if (format.hasProperty(linkProperty)) run.link = Url::parse(format.stringProperty(linkProperty));
            out.runs.append(run);
        }
        result.blocks.append(out);
    }
    // load() normalizes too, so documents are compared and handed out in the same form.
    return result.normalized();
}

// Each edit pushes the report back: edits at 0, 0.1 and 0.2 seconds give one report at 0.45.
void NoteEditorController::edited() {
    changed_ = true;
    KitClock& clock = KitClock::current();
    if (pending_) clock.cancel(pending_);
    pending_ = clock.after(emitDelay, this, [this] {
        // Cleared first, so an edit or flush made from inside the callback does not cancel a timer
        // that has already fired.
        pending_ = 0;
        handOut();
    });
}

void NoteEditorController::flushDocumentChange() {
    // exchange() clears the id along with the cancelling, so no later call cancels it again.
    if (pending_) KitClock::current().cancel(std::exchange(pending_, 0));
    if (changed_) handOut();
}

void NoteEditorController::handOut() {
    changed_ = false;
    NoteDocument now = document();
    // Typing a letter and deleting it within the pause ends here without a report.
    if (now == lastHandedOut_) return;
    // Stored before the callback, so a flush from inside it finds nothing new and does not report
    // again.
    lastHandedOut_ = now;
    if (onDocumentChange) onDocumentChange(now);
}

void NoteEditorController::focus() {
    if (!textView_ || !textView_->isVisible()) return;
    textView_->setFocus(Qt::OtherFocusReason);
}

void NoteEditorController::focusChanged(bool focused) {
    // Repeated reports of the same state stop here, so onFocusLost runs once per loss and only
    // after a focus was gained.
    if (isFocused_ == focused) return;
    isFocused_ = focused;
    if (!focused && onFocusLost) onFocusLost();
}

}  // namespace quillory::basic_note_editor
