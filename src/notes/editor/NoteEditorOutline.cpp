// The editor's outline of headings, tracked while scrolling, and the slash menu's block commands.
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteLayoutFragment.h"
#include "notes/editor/NoteMedia.h"
#include "notes/editor/NoteTextView.h"
#include "notes/editor/ParagraphAtHeight.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Tween.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>

namespace quillory {

bool NoteEditorController::textEndsAbove(double y) const {
    if (!textView_) return true;
    const QTextDocument* text = textView_->document();
    // Qt lays the text out from its start: a text not laid out to its last paragraph does not
    // end on screen, and asking its height would lay out all the rest at once.
    const QTextLayout* last = text->lastBlock().layout();
    if (!last || last->lineCount() == 0) return false;
    return y >= text->size().height() - text->rootFrame()->frameFormat().bottomMargin();
}

void NoteEditorController::setActiveOutlineIndex(std::optional<int> index) {
    if (activeOutlineIndex_ == index) return;
    activeOutlineIndex_ = index;
    emit activeOutlineIndexChanged();
}

void NoteEditorController::refreshOutline() {
    if (style_.kind != NoteEditorStyle::Kind::note || !textView_) return;
    ++outlineSerial_;
    outlineReading_.reset();
    setOutline(noteOutlineEntries(*textView_->document()));
}

void NoteEditorController::refreshOutlineWhenRead() {
    // A paste going in or out would have the reading start over after each of its turns; its
    // end asks for the outline again.
    if (style_.kind != NoteEditorStyle::Kind::note || !textView_ || isPasting()) return;
    QTextDocument* text = textView_->document();
    if (text->blockCount() <= longReadParagraphs) return refreshOutline();
    if (!outlineReading_ || outlineReading_->revision != text->revision() ||
        outlineReading_->characters != text->characterCount())
        outlineReading_ = OutlineReading{text->begin(), {}, text->revision(), text->characterCount()};
    if (!noteOutlineEntriesFrom(outlineReading_->next, outlineReading_->entries, readStretchTime)) {
        onReadingTurn(Reading::outline, [this, serial = outlineSerial_] {
            if (serial == outlineSerial_) refreshOutlineWhenRead();
        });
        return;
    }
    ++outlineSerial_;
    QList<NoteOutlineEntry> entries = std::move(outlineReading_->entries);
    outlineReading_.reset();
    setOutline(std::move(entries));
}

void NoteEditorController::setOutline(QList<NoteOutlineEntry> entries) {
    if (entries != outline_) {
        outline_ = std::move(entries);
        emit outlineChanged();
    }
    refreshActiveOutlineIndex();
}

void NoteEditorController::scheduleOutlineRefresh() {
    if (outlineTask_) clock_.cancel(std::exchange(outlineTask_, 0));
    ++outlineSerial_;  // a reading under way waits for the next pause
    outlineTask_ = clock_.after(outlineDelay, this, [this] {
        outlineTask_ = 0;
        refreshOutlineWhenRead();
    });
}

void NoteEditorController::refreshActiveOutlineIndex() {
    // The outline waits for a paste going in, and so does its active entry: the growing text
    // moves the scroll bar after every slice, and the outline is read again after the paste.
    if (isPasting()) return;
    if (outline_.isEmpty() || !textView_) {
        setActiveOutlineIndex(std::nullopt);
        return;
    }
    const double top = textView_->verticalScrollBar()->value();
    const double bottom = top + textView_->viewport()->height();
    const int location = top <= 1.0 || !textEndsAbove(bottom) ? characterOffsetAtY(top + 40).value_or(0)
                                                             : textView_->textLength();
    setActiveOutlineIndex(outlineIndexForLocation(outline_, location));
}

std::optional<int> NoteEditorController::characterOffsetAtY(double y) const {
    if (!textView_) return std::nullopt;
    const QTextDocument* text = textView_->document();
    const int hit = paragraphAtHeight(*text, y);
    if (hit < 0) return std::nullopt;
    return text->findBlock(hit).position();
}

void NoteEditorController::scrollToOutlineEntry(int index) {
    if (index < 0 || index >= outline_.size() || !textView_) return;
    const QTextBlock heading = textView_->document()->findBlock(outline_[index].location);
    if (!heading.isValid() || !heading.layout()) return;
    QScrollBar* scroll = textView_->verticalScrollBar();
    const double target = textView_->layoutFragment(heading).frame().top() - 24;
    const double y = std::min(std::max(target, 0.0), double(std::max(scroll->maximum(), 0)));
    if (!outlineScroll_) {
        outlineScroll_ = new Tween(scroll->value(), this);
        connect(outlineScroll_, &Tween::valueChanged, this, [this] {
            if (textView_) textView_->verticalScrollBar()->setValue(int(std::lround(outlineScroll_->value())));
        });
    }
    outlineScroll_->jumpTo(scroll->value());
    const bool animated = !Appearance::current().reduceMotion() && textView_->window()->isVisible();
    outlineScroll_->moveTo(y, outlineScroll, animated);
    setActiveOutlineIndex(index);
}

void NoteEditorController::requestSlashMenu(int location) {
    pendingSlash_ = location;
    ++slashMenuRequest_;
    emit slashMenuRequestChanged();
}

void NoteEditorController::consumePendingSlash() {
    if (!pendingSlash_ || !textView_) return;
    textView_->removeSlashCommand(*std::exchange(pendingSlash_, std::nullopt));
}

void NoteEditorController::insertDivider() {
    if (style_.kind != NoteEditorStyle::Kind::note || !textView_) return;
    consumePendingSlash();
    textView_->insertMedia({NoteMedia{NoteMedia::Divider{}}}, context_);
}

void NoteEditorController::insertTable() {
    if (style_.kind != NoteEditorStyle::Kind::note || !textView_) return;
    consumePendingSlash();
    NoteTable table;
    table.header = {QString(), QString()};
    table.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::none};
    table.rows = {{QString(), QString()}};
    const auto attachments = textView_->insertMedia({NoteMedia{NoteMedia::Table{table}}}, context_);
    if (attachments.isEmpty()) return;
    attachments.first()->cellToEdit = NoteTableCellPosition{0, 0};
    textView_->passKeysToCell(attachments.first().get());
}

}  // namespace quillory
