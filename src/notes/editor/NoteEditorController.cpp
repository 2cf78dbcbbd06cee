#include "notes/editor/NoteEditorController.h"

#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteCodeBlockHeaders.h"
#include "notes/editor/NoteLayoutPacing.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteRelease.h"
#include "notes/editor/NoteSlicedLoad.h"
#include "notes/editor/NoteSlicedPaste.h"
#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"
#include "storage/AssetError.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <algorithm>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>

namespace quillory {

namespace {

QPointer<NoteEditorController>& activeSticky() {
    static QPointer<NoteEditorController> controller;
    return controller;
}

QPointer<NoteEditorController>& openNoteEditor() {
    static QPointer<NoteEditorController> controller;
    return controller;
}

// Where the text sits inside its view: a note leaves room to scroll its end up from the bottom
// edge, a sticky keeps its card's inset, a cell uses its whole room.
void placeText(QTextDocument& text, NoteEditorStyle style, double topInset) {
    QTextFrameFormat root = text.rootFrame()->frameFormat();
    switch (style.kind) {
    case NoteEditorStyle::Kind::note:
        root.setMargin(0);
        root.setTopMargin(topInset);  // the view's text inset, kept across loads
        root.setLeftMargin(5);
        root.setRightMargin(5);
        root.setBottomMargin(160);
        break;
    case NoteEditorStyle::Kind::sticky: root.setMargin(14); break;
    case NoteEditorStyle::Kind::cell: root.setMargin(0); break;
    }
    text.rootFrame()->setFrameFormat(root);
}

}  // namespace

NoteEditorController::NoteEditorController(const NoteDocument& document, std::shared_ptr<NoteMediaContext> context,
                                           NoteEditorStyle style, QObject* parent)
    : QObject(parent),
      context_(context ? std::move(context) : std::make_shared<NoteMediaContext>(nullptr, nullptr)),
      style_(style),
      clock_(KitClock::current()),
      textView_(new NoteTextView()) {
    importImage = [](const QString&, std::function<void(const FileAsset*, const QString&)> done) {
        done(nullptr, AssetError(AssetError::unsupportedFile).message());
    };
    NoteTextView* view = textView_;
    view->setController(this);
    view->setAcceptRichText(false);
    view->setUndoRedoEnabled(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setAutoFillBackground(false);
    view->viewport()->setAutoFillBackground(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAccessibleName(QStringLiteral("Note content"));
    view->applyAppearanceColors();
    if (style_.kind == NoteEditorStyle::Kind::cell) {
        // A cell's text never scrolls inside its cell.
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, [view](int value) {
            if (value != 0) view->verticalScrollBar()->setValue(0);
        });
    }
    reader_ = new NoteTextReader(*view->document(), this);
    connect(view->document(), &QTextDocument::contentsChange, this, &NoteEditorController::handleContentsChange);
    // Qt tells of a new step before it reports the change that made it: the count the last
    // report saw is where the new step went, and the history above it is gone.
    connect(view->document(), &QTextDocument::undoCommandAdded, this, [this] {
        if (slicedPaste_ && slicedPaste_->isInserting) return;  // a slice's own step
        pasteSteps_.removeIf([this](const PasteSteps& steps) { return steps.to > historyCount_; });
    });
    connect(view, &QTextEdit::cursorPositionChanged, this, &NoteEditorController::handleSelectionChange);
    connect(view, &QTextEdit::selectionChanged, this, &NoteEditorController::handleSelectionChange);
    if (style_.kind == NoteEditorStyle::Kind::note) {
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteEditorController::refreshActiveOutlineIndex);
        layoutPacing_ = new NoteLayoutPacing(*view->document(), this);
        // A fade draws the whole editor each frame, and a load lays its slices out in turns of
        // its own: no layout slice joins either in a turn.
        layoutPacing_->setHeld([this] { return slicedLoad_ || fadeOverText(); });
    }
    connect(&Appearance::current(), &Appearance::changed, this, &NoteEditorController::refreshAppearance);
    installContextCallbacks();
    setDocument(document);
}

NoteEditorController::~NoteEditorController() {
    if (textView_) textView_->finishTypingBatch();
    if (isPasting()) QCoreApplication::instance()->removeEventFilter(this);
    if (emitTask_) clock_.cancel(emitTask_);
    if (outlineTask_) clock_.cancel(outlineTask_);
    delete textView_.data();
}

NoteStyleMode NoteEditorController::styleMode() const {
    switch (style_.kind) {
    case NoteEditorStyle::Kind::note: return NoteStyleMode::note;
    case NoteEditorStyle::Kind::sticky: return NoteStyleMode::sticky;
    case NoteEditorStyle::Kind::cell: break;
    }
    return style_.isHeader ? NoteStyleMode::headerCell : NoteStyleMode::cell;
}

bool NoteEditorController::isStickyTitle(const QTextBlock& paragraph) const {
    return style_.kind == NoteEditorStyle::Kind::sticky && paragraph.position() == 0;
}

void NoteEditorController::setIsFocused(bool focused) {
    if (isFocused_ == focused) return;
    isFocused_ = focused;
    emit isFocusedChanged();
}

QTextDocument* NoteEditorController::undoManager() const {
    if (undoManagerOverride_) return undoManagerOverride_;
    return textView_ ? textView_->document() : nullptr;
}

void NoteEditorController::installContextCallbacks() {
    const QPointer<NoteEditorController> self(this);
    context_->undoManager = [self]() -> QTextDocument* { return self ? self->undoManager() : nullptr; };
    context_->onError = [self](const QString& message) {
        if (self && self->onError) self->onError(message);
    };
    context_->removeAttachment = [self](NoteAttachment* attachment) {
        if (self && self->textView_) self->textView_->removeAttachment(attachment);
    };
    context_->setTable = [self](NoteAttachment* attachment, const NoteTable& table) {
        if (self && self->textView_) self->textView_->setTable(table, attachment);
    };
    context_->typeAfter = [self](NoteAttachment* attachment) {
        if (self && self->textView_) self->textView_->typeAfterAttachment(attachment);
    };
    context_->resizeImage = [self](NoteAttachment* attachment, double width, bool final) {
        if (self && self->textView_) self->textView_->resizeImage(attachment, final, width);
    };
    context_->tableSizeChanged = [self](NoteAttachment* attachment) {
        if (!self || !self->textView_) return;
        QTextDocument* text = self->textView_->document();
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (NoteAttachmentObject::attachment(it.fragment().charFormat()) == attachment) {
                    self->textView_->invalidateLayout({it.fragment().position(), 1});
                    return;
                }
    };
}

void NoteEditorController::setDocument(const NoteDocument& document) {
    if (!textView_) return;
    textView_->finishTypingBatch();
    ++loadGeneration_;
    // A paste into the text being replaced goes with it, and so does the history.
    if (isPasting()) {
        if (slicedPaste_) slicedPaste_->releaseBlocks();
        slicedPaste_.reset();
        pasteStepsTarget_.reset();
        QCoreApplication::instance()->removeEventFilter(this);
    }
    pasteSteps_.clear();
    historyCount_ = 0;
    slicedLoad_.reset();  // a load under way goes with its text
    QTextDocument* text = textView_->document();
    ++restyling_;
    // Loading is no edit: it records no undo step, and it clears the history.
    text->setUndoRedoEnabled(false);
    // A long note goes in in slices: its first part now.
    std::unique_ptr<SlicedLoad> load = sliceLongDocument(document);
    // Styled once, below, in this view's own way: a sticky's styling first would be all undone.
    writeNoteText(*text, load ? NoteDocument{load->take(firstLoadCharacters, firstLoadParagraphs)} : document, context_, false);
    placeText(*text, style_, textView_->textInset().height());
    {
        // One layout of the whole text when its styling is done, not one per paragraph.
        QTextCursor whole(text);
        whole.beginEditBlock();
        restyleNoteParagraphs(*text, 0, text->characterCount(), styleMode(),
                              [this](const QTextBlock& block) { return isStickyTitle(block); }, true);
        applyCellAlignment();
        whole.endEditBlock();
    }
    // The text keeps no history until the whole note is in.
    if (!load) text->setUndoRedoEnabled(true);
    --restyling_;
    QTextCursor start(text);
    textView_->setTextCursor(start);
    textView_->setCurrentCharFormat(QTextCharFormat());
    textView_->invalidateListNumbers();
    pendingChange_.reset();
    if (load) {
        load->end = QTextCursor(text);
        load->end.movePosition(QTextCursor::End);
        load->end.setKeepPositionOnInsert(true);
        // Read back as it goes in; until then what the owner holds is the note as given. Its list
        // is made for the whole note at once, never moved and copied whole by a slice.
        load->read.reserve(load->source.size());
        reader_->readOn(text->begin(), load->read, load->readNormalizer);
        lastEmitted_ = document;
    } else {
        lastEmitted_ = reader_->read();
    }
    handOutCheck_.reset();
    releaseNoteBlocks(std::move(ownerBlocks_));
    if (lastEmitted_.blocks.constData() != document.blocks.constData()) ownerBlocks_ = document.blocks;
    isDocumentDirty_ = false;
    firstPendingChange_.reset();
    slicedLoad_ = std::move(load);
    if (isInFocusMode_) textView_->updateFocusDimming(true);
    keepScrollBarOfLongText();
    refreshSelectionState();
    refreshOutline();
    if (style_.kind == NoteEditorStyle::Kind::note) textView_->codeBlockHeaders()->setNeedsUpdate();
    if (slicedLoad_) continueLoadLater();
}

void NoteEditorController::changeLooksOnly(const std::function<void()>& change) {
    ++restyling_;
    change();
    --restyling_;
}

void NoteEditorController::restyleEditedParagraphs(int position, int length) { restyleParagraphs(position, length, false); }

void NoteEditorController::restyleParagraphs(int position, int length, bool inReport, bool looksOnly) {
    if (!textView_) return;
    QTextDocument* text = textView_->document();
    ++restyling_;
    // Inside an edit, paragraph spacing that follows from it joins the edit's undo step. Inside
    // Qt's report of a change no group is opened: its end would lay the text out on its own,
    // while the new looks are laid out with the change once the report is over.
    std::optional<QTextCursor> step;
    if (!inReport) step.emplace(textView_->beginEditAtCaret());
    restyleNoteParagraphs(*text, position, length, styleMode(),
                          [this](const QTextBlock& block) { return isStickyTitle(block); }, true, looksOnly);
    if (!looksOnly) applyCellAlignment();
    if (step) step->endEditBlock();
    --restyling_;
    if (style_.kind == NoteEditorStyle::Kind::note) textView_->codeBlockHeaders()->setNeedsUpdate();
}

void NoteEditorController::applyCellAlignment() {
    if (style_.kind != NoteEditorStyle::Kind::cell || cellAlignment == Qt::AlignLeft || !textView_) return;
    QTextDocument* text = textView_->document();
    if (text->characterCount() <= 1) return;
    const bool listAtEnd = NoteParagraphInfo::ofParagraph(text->lastBlock()).list.has_value();
    const Qt::Alignment alignment = listAtEnd ? Qt::Alignment(Qt::AlignLeft) : cellAlignment;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().alignment() == alignment) continue;
        QTextBlockFormat format;
        format.setAlignment(alignment);
        QTextCursor(block).mergeBlockFormat(format);
    }
}

void NoteEditorController::restyleWhileReported(const std::function<void()>& edit) {
    const bool outer = std::exchange(restylesWhileReported_, true);
    edit();
    restylesWhileReported_ = outer;
}

void NoteEditorController::handleContentsChange(int position, int, int added) {
    if (textView_) historyCount_ = textView_->document()->availableUndoSteps();
    if (restyling_) return;
    // Restyled inside Qt's report, the paragraphs' new looks join the layout of the change.
    if (restylesWhileReported_) restyleParagraphs(position, std::max(added, 0), true);
    // A paste put back gets its paragraphs' looks as each stretch comes back, laid out with it:
    // Qt's history brings back all the rest. Anything it records would cut off what redo has left.
    else if (pasteStepsTarget_ && pasteStepsRedo_) restyleParagraphs(position, std::max(added, 0), true, true);
    // Restyled once the change is complete, outside Qt's notice: a change made while Qt reports
    // one would be folded into the report of the next.
    const int end = position + std::max(added, 0);
    pendingChange_ = pendingChange_ ? std::pair{std::min(pendingChange_->first, position), std::max(pendingChange_->second, end)}
                                    : std::pair{position, end};
    if (changeNoticeQueued_) return;
    changeNoticeQueued_ = true;
    // Edits the view does not see (a menu of Qt's own) are noticed one turn later.
    QMetaObject::invokeMethod(this, [self = QPointer(this)] {
        if (!self) return;
        self->changeNoticeQueued_ = false;
        // A paste taken out or put back is noticed whole at its end: restyled half way, its
        // paragraphs would make a step of their own and cut off what redo has left.
        if (self->pendingChange_ && !self->pasteStepsTarget_) self->textDidChange(std::nullopt);
    }, Qt::QueuedConnection);
}

void NoteEditorController::textDidChange(std::optional<std::pair<int, int>> edited) {
    // The view knows what its edit touched; Qt's report may reach further (it folds in layout
    // changes), and is the fallback for edits the view did not make itself.
    std::optional<std::pair<int, int>> range = std::exchange(pendingChange_, std::nullopt);
    if (edited) range = edited;
    if (!range) return;
    reader_->forget(range->first - 1, range->second + 1);
    restyleEditedParagraphs(range->first, range->second - range->first);
    if (isInFocusMode_ && textView_) textView_->followFocusDimming(range);
    handleTextChange();
}

void NoteEditorController::handleTextChange() {
    if (onCellChange) onCellChange();
    isDocumentDirty_ = true;
    ++readSerial_;  // a reading under way waits for the next pause
    if (emitTask_) clock_.cancel(std::exchange(emitTask_, 0));
    if (style_.kind == NoteEditorStyle::Kind::sticky) activeSticky() = this;
    // A paste going in slices hands out once, whole, when its last slice is in (and so does its
    // undo or redo).
    if (!isPasting()) {
        const double now = clock_.seconds();
        if (!firstPendingChange_) firstPendingChange_ = now;
        const double delay = std::clamp(*firstPendingChange_ + emitLongestWait - now, 0.0, emitDelay);
        emitTask_ = clock_.after(delay, this, [this] {
            emitTask_ = 0;
            handOutWhenRead();
        });
    }
    if (textView_) textView_->invalidateListNumbers();
    if (style_.kind == NoteEditorStyle::Kind::note) scheduleOutlineRefresh();
    keepScrollBarOfLongText();
    refreshSelectionState();
}

void NoteEditorController::keepScrollBarOfLongText() {
    if (style_.kind != NoteEditorStyle::Kind::note || !textView_) return;
    // A note still going in is long: the bar coming later would lay out anew all that is in.
    const bool longText = textView_->document()->characterCount() > steadyScrollBarCharacters || slicedLoad_;
    const Qt::ScrollBarPolicy policy = longText ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    if (textView_->verticalScrollBarPolicy() != policy) textView_->setVerticalScrollBarPolicy(policy);
}

void NoteEditorController::flushDocumentChange() {
    if (textView_) textView_->finishTypingBatch();  // what is handed out holds every key typed
    finishPaste();  // what is handed out holds the whole paste
    if (emitTask_) clock_.cancel(std::exchange(emitTask_, 0));
    ++readSerial_;
    reader_->dropReading();
    handOutCheck_.reset();
    firstPendingChange_.reset();
    if (!isDocumentDirty_ || !textView_) return;
    isDocumentDirty_ = false;
    if (slicedLoad_) {
        // What is not in yet goes out as it came: a note still loading is never handed out cut short.
        if (handOut(readWhileLoading())) slicedLoad_->handedOut = true;
        return;
    }
    handOut(reader_->read());
}

void NoteEditorController::handOutWhenRead() {
    // A paste going in or out hands out when it is done (a flush now would put all the rest in
    // or take it out in this one turn), and so does a note still loading.
    if (isPasting() || isLoading()) return;
    if (!textView_ || !isDocumentDirty_ || textView_->document()->blockCount() <= longReadParagraphs)
        return flushDocumentChange();
    if (handOutCheck_ && handOutCheck_->serial != readSerial_) handOutCheck_.reset();
    const auto later = [this] {
        onReadingTurn(Reading::handOut, [this, serial = readSerial_] {
            if (serial == readSerial_) handOutWhenRead();
        });
    };
    if (!handOutCheck_) {
        if (!reader_->readSome(readStretchTime)) return later();
        // Compared here in stretches, the hand-out and its owner's comparisons find it remembered.
        NoteDocument document = reader_->takeRead();
        QList<NoteBlock> read = document.blocks;
        handOutCheck_.emplace(HandOutCheck{std::move(document), NoteBlocksComparison(read, lastEmitted_.blocks),
                                           std::nullopt, readSerial_});
        if (!ownerBlocks_.isEmpty()) handOutCheck_->withOwner.emplace(std::move(read), ownerBlocks_);
        return later();
    }
    if (!handOutCheck_->sinceLast.compareSome(readStretchTime)) return later();
    if (handOutCheck_->withOwner && !handOutCheck_->withOwner->compareSome(readStretchTime)) return later();
    NoteDocument document = std::move(handOutCheck_->document);
    handOutCheck_.reset();
    firstPendingChange_.reset();
    isDocumentDirty_ = false;
    ++readSerial_;
    handOut(std::move(document));
}

bool NoteEditorController::handOut(NoteDocument document) {
    if (isInFocusMode_)
        recountWords([blocks = document.blocks] { return NoteTextView::countWords(blocks); }, textView_->textLength());
    if (sameNoteBlocks(document.blocks, lastEmitted_.blocks)) return false;
    // The note before goes when its owner lets go of it, and its blocks are freed elsewhere.
    NoteDocument previous = std::exchange(lastEmitted_, std::move(document));
    if (onDocumentChange) onDocumentChange(lastEmitted_);
    releaseNoteBlocks(std::move(previous.blocks));
    releaseNoteBlocks(std::move(ownerBlocks_));  // the owner holds what went out now
    return true;
}

void NoteEditorController::refreshAppearance() {
    if (!textView_) return;
    textView_->applyAppearanceColors();
    QTextDocument* text = textView_->document();
    changeLooksOnly([&] {
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
            applyNoteStyling(block, isStickyTitle(block), styleMode());
    });
    if (isInFocusMode_) textView_->updateFocusDimming(true);  // the faint colour follows the appearance
    textView_->viewport()->update();
}

NoteEditorController* NoteEditorController::activeStickyEditor() { return activeSticky(); }

NoteEditorController* NoteEditorController::openNoteEditorController() { return openNoteEditor(); }

void NoteEditorController::setOpenNoteEditorController(NoteEditorController* controller) {
    if (std::exchange(openNoteEditor(), controller) != controller) emit NoteEditorRegistration::shared().changed();
}

void NoteEditorController::clearOpenNoteEditorController(NoteEditorController* controller) {
    if (openNoteEditor() != controller || !controller) return;
    openNoteEditor() = nullptr;
    emit NoteEditorRegistration::shared().changed();
}

NoteEditorRegistration& NoteEditorRegistration::shared() {
    static NoteEditorRegistration registration;
    return registration;
}

}  // namespace quillory
