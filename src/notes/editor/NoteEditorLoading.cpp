// A long note loaded in slices: the first screen paints at once, the rest goes in behind it.
#include "notes/editor/NoteCodeBlockHeaders.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteSlicedLoad.h"
#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"

#include <QElapsedTimer>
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

void NoteEditorController::continueLoadLater() { onLaterTurn(loadTurn_, [this] { loadSlice(); }); }

void NoteEditorController::loadSlice() {
    if (!slicedLoad_ || !textView_) return;
    SlicedLoad& load = *slicedLoad_;
    QTextDocument* text = textView_->document();
    QElapsedTimer timer;
    timer.start();
    const int before = text->characterCount();
    ++restyling_;
    {
        // Appended after the last paragraph, styled with it (and with a code line above it) and
        // laid out once, as one change.
        QTextCursor end(text);
        end.movePosition(QTextCursor::End);
        end.beginEditBlock();
        insertNoteBlocks(end, load.take(load.sliceCharacters), context_, false);
        restyleNoteParagraphs(*text, before, text->characterCount() - before, styleMode(), {}, true);
        end.endEditBlock();
    }
    --restyling_;
    reader_->readOn(text->findBlock(before), load.read, load.readNormalizer);
    // The next slice sized for the time aimed at, from what this one took.
    const double seconds = std::max(double(timer.nsecsElapsed()) / 1e9, 1e-4);
    const double added = double(text->characterCount() - before);
    load.sliceCharacters = qsizetype(std::clamp(added * loadSliceTime / seconds, 1024.0, 512.0 * 1024));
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
    // What the owner holds stays, once a flush handed it out; else the text as it reads back.
    if (!load->handedOut) {
        lastEmitted_ = NoteDocument{std::move(load->read)};
        if (ownerBlocks_.isEmpty()) ownerBlocks_ = load->source;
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
    reader_->readOn(textView_->document()->begin(), document.blocks, normalizer);
    const SlicedLoad& load = *slicedLoad_;
    for (qsizetype i = load.next; i < load.source.size(); ++i)
        SlicedLoad::appendNormalized(document.blocks, normalizer, load.source.at(i));
    NoteBlockNormalizer::finish(document.blocks);
    return document;
}

}  // namespace quillory
