// A long note loaded in slices: the first screen paints at once, the rest goes in behind it.
#include "model/ThreadTime.h"
#include "notes/editor/NoteCodeBlockHeaders.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteLayoutPacing.h"
#include "notes/editor/NoteSlicedLoad.h"
#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"
#include "ui/kit/ScaleFade.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace quillory {

std::unique_ptr<NoteEditorController::SlicedLoad>
NoteEditorController::sliceLongDocument(const NoteDocument& document) const {
    if (style_.kind != NoteEditorStyle::Kind::note) return nullptr;
    qsizetype characters = 0;
    for (const NoteBlock& block : document.blocks) {
        characters += block.runs.textLength() + 1;
        if (characters > slicedLoadCharacters) {
            auto load = std::make_unique<SlicedLoad>();
            load->source = document.blocks;
            return load;
        }
    }
    return nullptr;
}

void NoteEditorController::onLaterTurn(QTimer*& turn, std::function<void()> step) {
    if (!turn) {
        turn = new QTimer(this);
        turn->setSingleShot(true);
    }
    turn->disconnect(this);
    connect(turn, &QTimer::timeout, this, std::move(step));
    turn->start(0);
}

void NoteEditorController::onReadingTurn(Reading reading, std::function<void()> step) {
    std::erase_if(readingSteps_, [reading](const auto& waiting) { return waiting.first == reading; });
    readingSteps_.emplace_back(reading, std::move(step));
    if (!readingTurn_) {
        readingTurn_ = new QTimer(this);
        readingTurn_->setSingleShot(true);
        connect(readingTurn_, &QTimer::timeout, this, &NoteEditorController::runReadingTurn);
    }
    if (!readingTurn_->isActive()) readingTurn_->start(0);
}

void NoteEditorController::runReadingTurn() {
    if (readingSteps_.empty()) return;
    const std::function<void()> step = std::move(readingSteps_.front().second);
    readingSteps_.erase(readingSteps_.begin());
    step();  // a reading not done yet asks again, behind the others
    // Started anew from here, the timer waits for the next turn: Qt fires only the timers
    // that were due when it began firing them.
    if (!readingSteps_.empty() && !readingTurn_->isActive()) readingTurn_->start(0);
}

void NoteEditorController::continueLoadLater() { onLaterTurn(loadTurn_, [this] { loadSlice(); }); }

QGraphicsEffect* NoteEditorController::fadeOverText() const {
    for (QWidget* widget = textView_; widget; widget = widget->parentWidget())
        if (ScaleFadeEffect* fade = ScaleFadeEffect::of(widget)) return fade;
    return nullptr;
}

void NoteEditorController::loadSlice() {
    if (!slicedLoad_ || !textView_) return;
    // While the text fades in, each frame draws the whole editor: a slice in the same turn would
    // double it. The rest goes in once the fade is over (its effect goes then).
    if (QGraphicsEffect* fade = fadeOverText()) {
        connect(fade, &QObject::destroyed, this, &NoteEditorController::continueLoadLater, Qt::UniqueConnection);
        return;
    }
    // Text still waiting for its layout (the first part's rest, held while it faded in) is laid
    // out first, a slice a turn: a slice put in after it would lay all of it out in its own turn.
    if (layoutPacing_ && layoutPacing_->layOutSome()) return continueLoadLater();
    SlicedLoad& load = *slicedLoad_;
    QTextDocument* text = textView_->document();
    const qint64 startedAt = loadSliceClock();
    const int before = text->characterCount();
    const int at = load.end.position();
    int after = at;
    ++restyling_;
    // Put in where the loaded part ends, before anything typed there or below, each block a
    // paragraph of its own, a piece at a time, each piece styled (with a code line on either
    // side) and laid out as one change. A piece holding a table or a picture costs many times
    // its characters (its view is made and laid out): once the slice has used the time aimed
    // at, the rest waits for the next turn. The cursor is placed inside the edit: placed outside
    // one, it finds its line, which lays the text out up to there.
    qsizetype wanted = load.sliceCharacters;
    do {
        QTextCursor cursor(text);
        cursor.beginEditBlock();
        cursor.setPosition(after);
        insertNoteBlocks(cursor, load.take(std::min(wanted, loadPieceCharacters)), context_, false);
        const int from = std::exchange(after, cursor.position());
        restyleNoteParagraphs(*text, from + 1, after - from - 1, styleMode(), {}, true);
        cursor.endEditBlock();
        wanted -= after - from;
    } while (wanted > 0 && !load.isDone() && double(loadSliceClock() - startedAt) / 1e9 < loadSliceTime);
    --restyling_;
    load.end.setPosition(after);
    reader_->readOn(text->findBlock(at + 1), load.read, load.readNormalizer, after);
    // Paragraphs typed below the loaded part moved: their list numbers are found anew.
    if (after < text->characterCount() - 1) textView_->invalidateListNumbers();
    // The next slice sized for the time aimed at, from the work a character took (layout and
    // reading back included): the window thread's own time, which other programs on a busy
    // machine do not stretch, though it swings from one slice to the next on such a machine,
    // and with what a slice holds. Sized by the dearest of the last few slices, one that went
    // fast for once (its text laid out already, the machine idle a moment) does not make the
    // next many times the time aimed at when the swing comes back. Never more than double what
    // went in.
    const double seconds = std::max(double(loadSliceClock() - startedAt) / 1e9, 1e-4);
    const double added = std::max(double(text->characterCount() - before), 1.0);
    const double perCharacter = load.dearestRecentCost(seconds / added);
    const double most = std::min(512.0 * 1024, 2.0 * added);
    load.sliceCharacters = qsizetype(std::clamp(loadSliceTime / perCharacter, 1024.0, std::max(most, 1024.0)));
    if (isInFocusMode_) textView_->followFocusDimming(std::pair{at, after});
    if (style_.kind == NoteEditorStyle::Kind::note) textView_->codeBlockHeaders()->setNeedsUpdate();
    if (load.isDone()) {
        finishLoad();
        return;
    }
    emit loadProgressed();
    continueLoadLater();
}

void NoteEditorController::finishLoad() {
    const std::unique_ptr<SlicedLoad> load = std::move(slicedLoad_);
    if (!load || !textView_) return;
    textView_->document()->setUndoRedoEnabled(true);
    NoteBlockNormalizer::finish(load->read);
    // What the owner holds stays, once a flush handed it out; else the note as it read back going
    // in, without what was typed meanwhile, which goes out next. A hand-out while it went in told
    // where the rest would go: the whole text is read once to be sure.
    if (!load->handedOut) {
        lastEmitted_ = NoteDocument{std::move(load->read)};
        if (ownerBlocks_.isEmpty()) ownerBlocks_ = load->source;
    } else {
        isDocumentDirty_ = true;
    }
    textView_->invalidateListNumbers();
    keepScrollBarOfLongText();
    refreshOutlineWhenRead();
    emit loadFinished();
    // The hand-out held while the note went in.
    if (isDocumentDirty_) handOutWhenRead();
}

NoteDocument NoteEditorController::readWhileLoading() {
    NoteDocument document;
    NoteBlockNormalizer normalizer;
    const SlicedLoad& load = *slicedLoad_;
    const QTextDocument* text = textView_->document();
    // The loaded part, then the rest of the note as it will go in where that ends: what was typed
    // right there joins the note's last block, and the paragraphs typed below follow it.
    const int end = load.end.position();
    document.blocks.reserve(text->blockCount() + load.source.size() - load.next);
    reader_->readOn(text->begin(), document.blocks, normalizer, end);
    const QTextBlock joined = text->findBlock(end);
    // A load under way has blocks to come: the one that goes in last ends it.
    Q_ASSERT(!load.isDone());
    for (qsizetype i = load.next; i + 1 < load.source.size(); ++i)
        SlicedLoad::appendNormalized(document.blocks, normalizer, load.source.at(i));
    for (NoteBlock& block : noteBlocksJoining(load.source.constLast(), joined, end))
        SlicedLoad::appendNormalized(document.blocks, normalizer, std::move(block));
    reader_->readOn(joined.next(), document.blocks, normalizer);
    NoteBlockNormalizer::finish(document.blocks);
    return document;
}

}  // namespace quillory
