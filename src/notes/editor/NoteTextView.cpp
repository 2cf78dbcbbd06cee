/*
 * Runs the editing, selection, list numbering and painting of a note's text on top of Qt's rich
 * text widget. A key press goes past a cell, the commands and the clipboard, then into the typing
 * batch, through handleTypedText or straight to platformKey. Changes by the user run in userEdit
 * and the view's own in applyOwnEdit; both have the controller restyle the text and then tell it
 * what changed. The typing batch is closed before an own edit, an undo or a redo, so that held
 * typing keeps its place in the history. The controller may be null.
 */
#include "notes/editor/NoteTextView.h"

#include "model/WebUrl.h"
#include "model/note/NoteLinks.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteCodeBlockHeaders.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteLayoutFragment.h"
#include "notes/editor/NoteLayoutPacing.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTypingBatch.h"
#include "notes/editor/ParagraphAtHeight.h"
#include "platform/Workspace.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>

namespace quillory {

namespace {

// A QTextDocument reports the end of a block as U+2029 and not as a newline, so both are tested.
bool isParagraphBreak(QChar c) { return c == QChar::ParagraphSeparator || c == u'\n'; }

// The text's characters, its final newline included.
QChar characterAt(const QTextDocument& text, int index) {
    // Out of range gives a null character, which counts as no paragraph break.
    if (index < 0 || index >= text.characterCount()) return {};
    return text.characterAt(index);
}

}  // namespace

NoteTextView::NoteTextView(QWidget* parent) : QTextEdit(parent), typingBatch_(new NoteTypingBatch(*this)) {
    // The decorations reach past a paragraph's own bounds: every repaint of a paragraph is widened
    // to the whole line of the view and the boxes' margins.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this, &NoteTextView::widenRepaint);
    connect(this, &QTextEdit::cursorPositionChanged, this, &NoteTextView::updateTypingAttributes);
    // Media blocks are hosted over their characters; the selection is painted under the text
    // by the hosting, which leaves out what a table covers.
    mediaHosting_ = new NoteMediaHosting(this);
    // Qt sets the bar from its own connection to the layout, made before this one: the height
    // reported now is read here, and a range put back before is handed back to Qt's working out.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) {
                reportedTextHeight_ = size.height();
                // While the range was set by hand, Qt's own result was overridden. When the text
                // no longer overflows, Qt has to work it out again; its slot is private, so it is
                // called by name. This must come before keepScrollRange, which clears the flag
                // tested here.
                if (keepsScrollRange_ && !overflowingTextHeight())
                    QMetaObject::invokeMethod(this, "_q_adjustScrollbars", Qt::DirectConnection);
                keepScrollRange();
            });
    // Qt sets the range again on its own, for example after a resize, and each time it is put
    // right here. Setting it reports a range once more, but that second call finds the maximum
    // already in place and stops.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &NoteTextView::keepScrollRange);
}

std::optional<qint64> NoteTextView::overflowingTextHeight() const {
    const bool laidOut = NoteLayoutPacing::isLaidOut(document()->lastBlock());
    // Once the text is laid out to its end its size costs nothing to read; before, the whole
    // layout would be forced, so the last report stands in (Qt adds its guess of the rest).
    const double height = laidOut ? document()->documentLayout()->documentSize().height() : reportedTextHeight_;
    const qint64 rounded = qRound64(height);
    // The limit is where a hundred times the height stops fitting an int: 21474836 pixels still
    // pass and 21474837 do not. The product is taken in 64 bits, so the test itself cannot
    // overflow.
    if (rounded * 100 <= std::numeric_limits<int>::max()) return std::nullopt;
    return rounded;
}

// Takes over the scroll range for a text too tall for Qt's own working out, and leaves it alone
// otherwise.
void NoteTextView::keepScrollRange() {
    const std::optional<qint64> height = overflowingTextHeight();
    keepsScrollRange_ = height.has_value();
    if (!height) return;
    const int viewportHeight = viewport()->height();
    // The last scroll position shows the end of the text at the bottom: a height of 30000000 in a
    // viewport of 800 gives 29999200. A text shorter than the viewport gives 0.
    const int maximum = int(std::clamp<qint64>(*height - viewportHeight, 0, std::numeric_limits<int>::max()));
    QScrollBar* bar = verticalScrollBar();
    // Set from within the bar's own report of a range: the value keeps its place, as it is bound
    // to the range only after the report.
    if (bar->minimum() != 0 || bar->maximum() != maximum) bar->setRange(0, maximum);
    bar->setPageStep(viewportHeight);
}

NoteTextView::~NoteTextView() {
    // The batch works on this view by reference, so it is closed while the view is still whole.
    typingBatch_->close();
    // The viewport goes after this view's own parts: its last events must not reach the hosting,
    // which would ask this half-gone view about them.
    viewport()->removeEventFilter(mediaHosting_);
}

NoteEditorController* NoteTextView::controller() const { return controller_; }

void NoteTextView::setController(NoteEditorController* controller) { controller_ = controller; }

// The count includes the final separator, so an empty text has length 1 and the last caret
// position is the length less 1.
int NoteTextView::textLength() const { return document()->characterCount(); }

// The range runs from the lower to the higher position; which end holds the caret is not kept.
NoteTextRange NoteTextView::selectedRange() const {
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

// Fits a range into a text of the given length, with the final separator left out. For length 10,
// a range at 8 of length 5 becomes 8 with length 1, and one at 20 becomes an empty range at 9.
// Negative values count as 0.
NoteTextRange NoteTextView::clampSelection(NoteTextRange range, int length) {
    const int last = std::max(length - 1, 0);
    const int start = std::min(last, std::max(range.location, 0));
    const int end = std::min(last, std::max(range.location, 0) + std::max(range.length, 0));
    return {start, std::max(end - start, 0)};
}

// The anchor goes to the start and the caret to the end, whatever the direction was before.
void NoteTextView::setSelectedRange(NoteTextRange range) {
    const NoteTextRange clamped = clampSelection(range, textLength());
    QTextCursor cursor(document());
    cursor.setPosition(clamped.location);
    cursor.setPosition(clamped.end(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

// The paragraph with its separator, so the length is at least 1 and the range's end is where the
// next paragraph starts. An index outside the text is moved to the nearest character.
NoteTextRange NoteTextView::paragraphRange(int index) const {
    const int length = textLength();
    if (length <= 0) return {};
    const QTextBlock block = document()->findBlock(std::clamp(index, 0, length - 1));
    return {block.position(), block.length()};
}

// The paragraphs the range touches, in order. An empty range counts as one character, so a caret
// gives its own paragraph.
QList<NoteTextRange> NoteTextView::paragraphRanges(int location, int length) const {
    QList<NoteTextRange> ranges;
    const int total = textLength();
    if (total <= 0) return ranges;
    const int end = std::min(total, location + (length < 1 ? 1 : length));
    for (QTextBlock block = document()->findBlock(std::clamp(location, 0, total - 1)); block.isValid();
         block = block.next()) {
        // A paragraph that starts just where the range ends is not part of it. The first one is
        // taken regardless, so a position past the end still gives the last paragraph.
        if (!ranges.isEmpty() && block.position() >= end) break;
        ranges.append({block.position(), block.length()});
    }
    return ranges;
}

bool NoteTextView::isMediaParagraph(NoteTextRange range) const {
    if (range.length <= 0) return false;
    const QTextBlock block = document()->findBlock(range.location);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Only the paragraph's first fragment decides. A range that starts elsewhere than at a
        // fragment's start is no media paragraph, and an empty paragraph has no fragments at all.
        if (fragment.position() != range.location) break;
        return fragment.text().startsWith(QChar::ObjectReplacementCharacter) &&
               NoteAttachmentObject::attachment(fragment.charFormat());
    }
    return false;
}

// The rules a change by the user must keep. Own edits pass, and so does a change without a
// replacement, which touches formats and no characters.
bool NoteTextView::allowsChange(NoteTextRange range, const std::optional<QString>& replacement) const {
    if (isApplyingOwnEdit_ || !replacement) return true;
    const int length = textLength();
    // The final separator cannot be part of a change, since the text would lose its last
    // paragraph.
    if (range.length > 0 && range.end() >= length) return false;
    // Removing one separator joins two paragraphs. With a media block on one side, that is allowed
    // only if the other side is empty, which is a length of 1; otherwise text would end up in the
    // block's paragraph.
    if (replacement->isEmpty() && range.length == 1 && isParagraphBreak(characterAt(*document(), range.location))) {
        const NoteTextRange first = paragraphRange(range.location);
        const NoteTextRange second = paragraphRange(range.location + 1);
        if (isMediaParagraph(first) && second.length != 1) return false;
        if (isMediaParagraph(second) && first.length != 1) return false;
    }
    return true;
}

// Runs one edit made by the view itself. The callback does the actual work; the replacement only
// tells how long the range is afterwards, and none means that the length stays the same. A wrong
// length would make the controller restyle and report the wrong stretch.
bool NoteTextView::applyOwnEdit(NoteTextRange range, const std::optional<QString>& replacement,
                                const std::function<void(QTextCursor&)>& change, bool joinsPrevious) {
    typingBatch_->close();  // an own edit is a step of its own, after the typing before it
    // keyPressEvent and inputMethodEvent compare this count before and after typing, to learn
    // whether a shortcut converted something.
    ++ownEdits_;
    isApplyingOwnEdit_ = true;
    const bool allowed = allowsChange(range, replacement);
    if (allowed) {
        QTextCursor cursor = beginEditAtCaret(joinsPrevious);
        change(cursor);
        if (controller_)
            controller_->restyleEditedParagraphs(range.location, replacement ? int(replacement->size()) : range.length);
        // The restyling above runs before this line, so it belongs to the same undo step as the
        // change. The report to the controller comes after it, when the edit is complete.
        cursor.endEditBlock();
        if (controller_)
            controller_->textDidChange(std::pair{range.location, range.location + (replacement ? int(replacement->size()) : range.length)});
        invalidateListNumbers();
        updateTypingAttributes();
    }
    isApplyingOwnEdit_ = false;
    return allowed;
}

// Opens an undo step that the caller must end. Qt remembers where the cursor stood when the step
// was opened and goes back there on Undo, hence the move to the caret before the block begins.
QTextCursor NoteTextView::beginEditAtCaret(bool joinsPrevious) {
    QTextCursor cursor(document());
    cursor.setPosition(textCursor().position());
    if (joinsPrevious) cursor.joinPreviousEditBlock();
    else cursor.beginEditBlock();
    return cursor;
}

// Must be called within an open edit of the given cursor. It starts from each block's present
// format, so properties that are not part of the paragraph info survive.
void NoteTextView::writeParagraphInfo(QTextCursor& cursor, const NoteParagraphInfo& info, NoteTextRange range) {
    for (const NoteTextRange& paragraph : paragraphRanges(range.location, range.length)) {
        const QTextBlock block = document()->findBlock(paragraph.location);
        QTextBlockFormat format = block.blockFormat();
        setNoteParagraphInfo(format, info);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    // A quote paragraph below joins its bar to the one above, or stops joining it.
    const int end = range.end();
    if (end < textLength()) {
        const QTextBlock next = document()->findBlock(end);
        if (next.isValid() && NoteParagraphInfo::ofParagraph(next).isQuote) invalidateLayout({next.position(), next.length()});
    }
}

bool NoteTextView::setParagraphInfo(const NoteParagraphInfo& info, NoteTextRange range) {
    return applyOwnEdit(range, std::nullopt, [&](QTextCursor& cursor) { writeParagraphInfo(cursor, info, range); });
}

// Has the text laid out again without changing it. The length is cut to what the text holds, and a
// start outside the text is ignored.
void NoteTextView::invalidateLayout(NoteTextRange range) {
    const int length = textLength();
    if (range.location < 0 || range.location >= length) return;
    const auto dirty = [&] {
        document()->markContentsDirty(range.location, std::min(range.length, length - range.location));
    };
    if (controller_) controller_->changeLooksOnly(dirty);
    else dirty();
}

void NoteTextView::updateTypingAttributes() {
    const int length = textLength();
    // With a selection, setCurrentCharFormat would change the selected text itself and not just
    // what is typed next, so a selection ends it here.
    if (length <= 1 || textCursor().hasSelection()) return;
    const QTextBlock paragraph = document()->findBlock(std::min(textCursor().position(), length - 1));
    if (!NoteParagraphInfo::ofParagraph(paragraph).isCode) return;
    // Code carries no inline styles: typing in it starts plain.
    QTextCharFormat typing = currentCharFormat();
    bool changed = false;
    for (const NoteInlineStyleKey& key : noteInlineStyleKeys()) {
        if (!typing.hasProperty(key.key)) continue;
        typing.clearProperty(key.key);
        changed = true;
    }
    // Runs on every caret move, so the format is written only when a key was really taken out.
    if (changed) setCurrentCharFormat(typing);
}

// The link at a character and the whole stretch it covers. An index equal to the length is
// accepted and read as the last character.
std::optional<std::pair<Url, NoteTextRange>> NoteTextView::linkAtIndex(int index) const {
    const int length = textLength();
    if (length <= 1 || index < 0 || index > length) return std::nullopt;
    const int at = std::min(index, length - 1);
    const QTextBlock block = document()->findBlock(at);
    // The fragments of the paragraph in order, with the one holding the character.
    QList<QTextFragment> fragments;
    int holding = -1;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() <= at && at < fragment.position() + fragment.length()) holding = int(fragments.size());
        fragments.append(fragment);
    }
    // A paragraph's separator is in no fragment, so an index on it finds no link.
    if (holding < 0) return std::nullopt;
    const QVariant value = fragments[holding].charFormat().property(QTextFormat::AnchorHref);
    const std::optional<Url> link = noteLink(fragments[holding].charFormat());
    if (!link) return std::nullopt;
    // One link can be split into several fragments by other styles: with one bold word in the
    // middle it is three. Neighbours with the same address are joined, so the range covers the
    // link as the reader sees it.
    int first = holding, last = holding;
    while (first > 0 && fragments[first - 1].charFormat().property(QTextFormat::AnchorHref) == value) --first;
    while (last + 1 < fragments.size() && fragments[last + 1].charFormat().property(QTextFormat::AnchorHref) == value)
        ++last;
    const int start = fragments[first].position();
    return std::pair{*link, NoteTextRange{start, fragments[last].position() + fragments[last].length() - start}};
}

// The number of the list item starting at this position, or nothing for a paragraph without one.
// Results are cached by paragraph start, so any edit that moves or changes paragraphs must be
// followed by invalidateListNumbers.
std::optional<int> NoteTextView::computeListNumbers(int paragraphStart) {
    if (!cachedNumbers_) cachedNumbers_.emplace();
    // Numbering starts afresh after every paragraph that is no list item, so one run of items
    // is numbered from its first item, once, when one of its numbers is first asked for.
    if (!cachedNumbers_->contains(paragraphStart)) {
        QTextBlock block = document()->findBlock(paragraphStart);
        if (!block.isValid() || block.position() != paragraphStart) return std::nullopt;
        const auto entry = [](const QTextBlock& paragraph) {
            const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(paragraph);
            return info.list ? NoteListEntry{info.list->kind, info.list->level, info.list->start} : NoteListEntry{};
        };
        if (!entry(block).kind) {
            // Zero stands for "looked at, has no number", so the paragraph is not examined again
            // on the next paint.
            cachedNumbers_->insert(paragraphStart, 0);
        } else {
            while (block.previous().isValid() && entry(block.previous()).kind) block = block.previous();
            NoteListNumbering numbering;
            for (; block.isValid(); block = block.next()) {
                const NoteListEntry item = entry(block);
                if (!item.kind) break;
                cachedNumbers_->insert(block.position(), numbering.next(item).value_or(0));
            }
        }
    }
    const int number = cachedNumbers_->value(paragraphStart);
    if (number <= 0) return std::nullopt;
    return number;
}

// An edit can change numbers in paragraphs Qt sees no reason to repaint, such as the items below a
// removed one. The whole viewport is therefore repainted, but only if a number had been handed
// out.
void NoteTextView::invalidateListNumbers() {
    if (!cachedNumbers_) return;
    const bool heldNumbers = std::ranges::any_of(*cachedNumbers_, [](int number) { return number > 0; });
    cachedNumbers_.reset();
    if (heldNumbers) viewport()->update();
}

void NoteTextView::applyAppearanceColors() {
    const bool dark = Appearance::current().isDark();
    QPalette colors = palette();
    const QColor accent = AppAccent(dark);
    // The caret is drawn in the text colour; every character gets its own colour from the styling.
    colors.setColor(QPalette::Text, accent);
    // Painted by the hosting; no brush at all, or Qt would still wash selected blocks in it.
    colors.setBrush(QPalette::Highlight, QBrush());
    colors.setColor(QPalette::HighlightedText, Appearance::current().primary());
    colors.setBrush(QPalette::Base, Qt::transparent);
    setPalette(colors);
}

NoteLayoutFragment NoteTextView::layoutFragment(const QTextBlock& paragraph) {
    NoteLayoutFragment fragment(paragraph);
    // The fragment holds a guarded pointer to the view, so a request for a number after the view
    // has gone gives nothing.
    fragment.numberProvider = [view = QPointer<NoteTextView>(this)](int start) -> std::optional<int> {
        if (!view) return std::nullopt;
        return view->computeListNumbers(start);
    };
    return fragment;
}

bool NoteTextView::toggleCheckboxAtPoint(const QPointF& point) {
    // The fuzzy hit gives the nearest position even for a click beside the text, so the box itself
    // is tested further down. The point is in document coordinates, with the scrolling already
    // added.
    const int index = document()->documentLayout()->hitTest(point, Qt::FuzzyHit);
    if (index < 0) return false;
    const QTextBlock paragraph = document()->findBlock(index);
    const NoteLayoutFragment fragment = layoutFragment(paragraph);
    const auto& list = fragment.info.list;
    const std::optional<double> baseline = fragment.firstBaseline();
    if (!list || list->kind != NoteListKind::checklist || !baseline) return false;
    const QRectF frame = fragment.frame();
    const double x = frame.left() + fragment.firstLineX();
    // The box sits left of the first line. With the line at x 40 and its baseline at 100, it
    // covers 18 to 33 across and 86 to 101 down, and the margin of 6 makes 12 to 39 by 80 to 107
    // react.
    const QRectF box(x - 22, frame.top() + *baseline - 14, 15, 15);
    if (!box.adjusted(-6, -6, 6, 6).contains(point)) return false;
    NoteParagraphInfo toggled;
    // Only the tick changes; the level is carried over, as the new info replaces the old one.
    toggled.list = NoteParagraphInfo::List{NoteListKind::checklist, list->level, !list->isChecked};
    setParagraphInfo(toggled, {paragraph.position(), paragraph.length()});
    return true;
}

bool NoteTextView::validatesCommand(NoteTextCommand command) const {
    // With cells selected the commands act on the cells, so they are on offer even if the text
    // itself has no selection.
    if (controller_ && controller_->selectsCells && command != NoteTextCommand::cancel) return true;
    switch (command) {
    case NoteTextCommand::copy:
    case NoteTextCommand::cut: return textCursor().hasSelection();
    case NoteTextCommand::paste: return canPaste();
    case NoteTextCommand::selectAll: return textLength() > 1;
    case NoteTextCommand::cancel: return true;
    default: return false;
    }
}

bool NoteTextView::editsNote() const {
    return controller_ && controller_->style().kind == NoteEditorStyle::Kind::note;
}

// The field is made on first use and kept afterwards, so its last search text is there, selected,
// when it is shown again.
void NoteTextView::showFindInterface() {
    if (!findField_) {
        findField_ = new QLineEdit(this);
        findField_->setObjectName(QStringLiteral("noteFindField"));
        findField_->setPlaceholderText(QStringLiteral("Find"));
        findField_->setClearButtonEnabled(true);
        findField_->setAccessibleName(QStringLiteral("Find in note"));
        connect(findField_, &QLineEdit::textEdited, this, [this] {
            // Incremental: each change searches again from where the last match started.
            QTextCursor from = textCursor();
            // Going back to the match's start lets a longer word match in the same place. After
            // "no" was found at 10 the caret is at 12; searching for "not" from there would skip
            // the match at 10.
            from.setPosition(from.selectionStart());
            setTextCursor(from);
            findNext(false);
        });
        findField_->installEventFilter(this);
    }
    placeFindField();
    findField_->show();
    findField_->raise();
    findField_->setFocus(Qt::ShortcutFocusReason);
    findField_->selectAll();
}

bool NoteTextView::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses of the find field are handled here. True keeps a key from the field, and
    // false lets it through as normal typing.
    if (watched != findField_ || event->type() != QEvent::KeyPress) return QTextEdit::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: findNext(key->modifiers() & Qt::ShiftModifier); return true;
    case Qt::Key_Escape:
        findField_->hide();
        setFocus(Qt::ShortcutFocusReason);
        return true;
    default: return false;
    }
}

// A search starts behind the present selection, or before it when going backwards, so repeating it
// moves from match to match.
void NoteTextView::findNext(bool backwards) {
    const QString needle = findField_ ? findField_->text() : QString();
    if (needle.isEmpty()) return;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = document()->find(needle, textCursor(), flags);
    if (found.isNull()) {
        // At the end of the text the search starts once more from the other end. If that finds
        // nothing either, the selection stays as it was.
        QTextCursor wrap(document());
        if (backwards) wrap.movePosition(QTextCursor::End);
        found = document()->find(needle, wrap, flags);
    }
    if (!found.isNull()) setTextCursor(found);
}

void NoteTextView::placeFindField() {
    if (!findField_) return;
    // A third of the viewport, kept between 120 and 240: a width of 600 gives 200, 900 gives 240
    // and 300 gives 120.
    const int width = std::min(240, std::max(120, viewport()->width() / 3));
    findField_->setGeometry(viewport()->geometry().right() - width - 12, viewport()->geometry().top() + 8, width,
                            findField_->sizeHint().height());
}

void NoteTextView::undo() {
    typingBatch_->close();
    // The controller gets the first chance to undo a paste; only if it declines does the text
    // history move.
    if (controller_ && controller_->undoOrRedoPaste(true)) return;
    QTextDocument* history = controller_ ? controller_->undoManager() : document();
    // The history may belong to a document other than this view's. For its own document the
    // widget's undo is used, which also moves the caret.
    if (history == document()) QTextEdit::undo();
    else if (history) history->undo();
    // The history restores text without going through userEdit, so the change is reported here,
    // with no range because the place is not known.
    if (controller_ && controller_->hasPendingChange()) controller_->textDidChange(std::nullopt);
}

void NoteTextView::redo() {
    typingBatch_->close();
    if (controller_ && controller_->undoOrRedoPaste(false)) return;
    QTextDocument* history = controller_ ? controller_->undoManager() : document();
    if (history == document()) QTextEdit::redo();
    else if (history) history->redo();
    if (controller_ && controller_->hasPendingChange()) controller_->textDidChange(std::nullopt);
}

// Wraps each change the user makes. Grouped, the edit and its restyling form one undo step that
// can be undone as a whole. Ungrouped, the edit runs inside the controller's restyleWhileReported
// and stays outside an undo block of this method's.
void NoteTextView::userEdit(bool grouped, const std::function<void()>& edit) {
    if (!controller_) {
        edit();
        return;
    }
    const int before = textCursor().selectionStart();
    const auto hint = [&] {
        const int after = textCursor().position();
        // The stretch between the caret before and after, in ascending order: typing one letter at
        // 5 gives 5 to 6, and Backspace at 5 gives 4 to 5.
        return std::pair{std::min(before, after), std::max(before, after)};
    };
    if (!grouped) {
        controller_->restyleWhileReported(edit);
        keepTypedTextPlain(hint(), true);
        if (controller_ && controller_->hasPendingChange()) controller_->textDidChange(hint());
        return;
    }
    const int length = textLength();
    const bool replacesSelection = textCursor().hasSelection();
    const QString paragraph = document()->findBlock(before).text();
    QTextCursor group = beginEditAtCaret();
    edit();
    keepTypedTextPlain(hint(), false);
    // The length alone would miss an edit that swaps text for as much other text, so a replaced
    // selection and the paragraph's wording are looked at as well.
    const bool changed = textLength() != length || replacesSelection || document()->findBlock(before).text() != paragraph;
    const auto range = hint();
    if (changed && controller_) controller_->restyleEditedParagraphs(range.first, range.second - range.first);
    group.endEditBlock();
    if (controller_ && (changed || controller_->hasPendingChange())) controller_->textDidChange(range);
}

// Text typed beside a media character can take over its attachment without being the media object
// itself. Left like that, plain letters would count as part of the block, so their format is
// reduced to that of text.
void NoteTextView::keepTypedTextPlain(std::pair<int, int> range, bool joinsPrevious) {
    // The places are collected first and changed afterwards, because setting a format can
    // rearrange the fragments being walked over.
    QList<std::pair<NoteTextRange, QTextCharFormat>> stray;
    for (QTextBlock block = document()->findBlock(range.first); block.isValid() && block.position() <= range.second;
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (NoteAttachmentObject::attachment(format) && format.objectType() != NoteAttachmentObject::objectType)
                stray.append({{fragment.position(), fragment.length()}, format});
        }
    if (stray.isEmpty()) return;
    // Part of the edit's own undo step.
    QTextCursor cursor = beginEditAtCaret(joinsPrevious);
    for (const auto& [where, format] : stray) {
        cursor.setPosition(where.location);
        cursor.setPosition(where.end(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(NoteAttachmentObject::textFormat(format));
    }
    cursor.endEditBlock();
}

// Tells which keys may change a paragraph's kind or spacing, so that edit and restyling must be
// one undo step. The length of 2 covers the first letter typed into an empty paragraph and the
// removal of a paragraph's only letter; the other cases split or join paragraphs.
bool NoteTextView::groupsKey(const QKeyEvent* event) const {
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || cursor.block().length() <= 2) return true;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return true;
    case Qt::Key_Backspace: return cursor.atBlockStart();
    case Qt::Key_Delete: return cursor.atBlockEnd();
    default: return false;
    }
}

bool NoteTextView::handleCommandKey(QKeyEvent* event) {
    // Escape ends one thing at a time, in this order: the cell selection, the focus mode, then
    // whatever the owner has set in onCancel.
    if (event->key() == Qt::Key_Escape) {
        if (controller_ && controller_->selectsCells) {
            if (controller_->onCellCommand) controller_->onCellCommand(NoteTextCommand::cancel);
            return true;
        }
        if (controller_ && controller_->isInFocusMode()) {
            controller_->toggleFocusMode();
            return true;
        }
        if (onCancel) {
            onCancel();
            return true;
        }
        return false;  // goes on up to the views around
    }
    if (controller_ && controller_->selectsCells) {
        const std::pair<QKeySequence::StandardKey, NoteTextCommand> commands[] = {
            {QKeySequence::Copy, NoteTextCommand::copy},
            {QKeySequence::Cut, NoteTextCommand::cut},
            {QKeySequence::Paste, NoteTextCommand::paste},
            {QKeySequence::SelectAll, NoteTextCommand::selectAll}};
        for (const auto& [key, command] : commands) {
            if (!event->matches(key)) continue;
            if (controller_->onCellCommand) controller_->onCellCommand(command);
            // The key is used up even without a handler, or it would act on the text behind the
            // selected cells.
            return true;
        }
    }
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return true;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return true;
    }
    if (event->matches(QKeySequence::Find)) {
        showFindInterface();
        return true;
    }
    return false;
}

// What a deleting key would remove, worked out ahead so that platformKey can test it against the
// rules. Nothing is returned for other keys and where there is nothing to delete.
std::optional<NoteTextRange> NoteTextView::deletionRange(QKeyEvent* event) const {
    const QTextCursor cursor = textCursor();
    const bool backward = event->key() == Qt::Key_Backspace || event->matches(QKeySequence::DeleteStartOfWord);
    const bool forward = event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord) ||
                         event->key() == Qt::Key_Delete;
    if (!backward && !forward && !event->matches(QKeySequence::Cut)) return std::nullopt;
    if (cursor.hasSelection()) return selectedRange();
    if (event->matches(QKeySequence::Cut)) return std::nullopt;
    // The movement is made on a copy of the cursor, so the selection on screen does not change.
    QTextCursor moved = cursor;
    if (event->matches(QKeySequence::DeleteStartOfWord)) moved.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    else if (event->matches(QKeySequence::DeleteEndOfWord)) moved.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    else if (backward) moved.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    else moved.setPosition(std::min(cursor.position() + 1, textLength()), QTextCursor::KeepAnchor);
    // Going backwards, the position lies before the anchor, so the two are put in order.
    const int start = std::min(moved.anchor(), moved.position());
    const int end = std::max(moved.anchor(), moved.position());
    if (end == start) return std::nullopt;
    return NoteTextRange{start, end - start};
}

// Ctrl+K and Ctrl+U, which Qt's text widget treats as line deletion on some platforms. Further
// modifiers make it another key, except for the keypad flag, which is ignored.
bool NoteTextView::isLineDeletionKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::ControlModifier && (event->key() == Qt::Key_K || event->key() == Qt::Key_U);
}

bool NoteTextView::event(QEvent* event) {
    // QTextEdit accepts the override for keys it edits with, and a window shortcut on the same key
    // would then not fire. For these two keys the event therefore does not reach it.
    if (event->type() == QEvent::ShortcutOverride && isLineDeletionKey(static_cast<QKeyEvent*>(event))) {
        event->ignore();  // the window's shortcuts get the key
        return true;
    }
    // The code block bars follow the view into a window.
    if (codeBlockHeaders_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        codeBlockHeaders_->setNeedsUpdate();
    return QTextEdit::event(event);
}

NoteCodeBlockHeaders* NoteTextView::codeBlockHeaders() {
    if (!codeBlockHeaders_) codeBlockHeaders_ = new NoteCodeBlockHeaders(this);
    return codeBlockHeaders_;
}

void NoteTextView::mouseMoveEvent(QMouseEvent* event) {
    if (codeBlockHeaders_) codeBlockHeaders_->updateHover(documentPoint(event->position()));
    // A press that may start a drag becomes one only after the pointer has moved far enough. Until
    // then the move goes on to Qt as usual.
    if (textDragPress_ && (event->buttons() & Qt::LeftButton) &&
        (event->position() - *textDragPress_).manhattanLength() > QApplication::startDragDistance()) {
        startTextDrag();
        event->accept();
        return;
    }
    QTextEdit::mouseMoveEvent(event);
}

bool NoteTextView::viewportEvent(QEvent* event) {
    // No mouse move arrives once the pointer has left, so the hover state has to be cleared here.
    if (event->type() == QEvent::Leave && codeBlockHeaders_) codeBlockHeaders_->updateHover(std::nullopt);
    return QTextEdit::viewportEvent(event);
}

void NoteTextView::passKeysToCell(NoteAttachment* attachment) { keysForCell_ = attachment; }

// Hands a key or input method event to the cell chosen by passKeysToCell and returns true if it
// took it.
bool NoteTextView::passedToCell(QEvent* event) {
    if (!keysForCell_) return false;
    NoteAttachment* attachment = keysForCell_;
    // A block just put in is hosted on a later turn; a key typed before then brings it now.
    if (!attachment->cellKeyboard) mediaHosting_->place();
    QWidget* cell = attachment->cellKeyboard ? attachment->cellKeyboard() : nullptr;
    // Without a cell to type into, the forwarding ends for good and the view deals with this event
    // itself.
    if (!cell) {
        keysForCell_ = nullptr;
        return false;
    }
    if (!cell->hasFocus()) cell->setFocus(Qt::OtherFocusReason);
    QApplication::sendEvent(cell, event);
    event->accept();
    return true;
}

// The order of the tests is the order of precedence: a cell waiting for keys, line deletion,
// commands, clipboard, the note's key table, typed text, and last Qt's own handling.
void NoteTextView::keyPressEvent(QKeyEvent* event) {
    if (passedToCell(event)) return;
    if (isLineDeletionKey(event)) {
        event->ignore();  // no shortcut took it: it deletes nothing
        return;
    }
    if (handleCommandKey(event)) {
        event->accept();
        return;
    }
    // Nothing here wanted the Escape, so it is left for the surrounding widgets and kept from
    // QTextEdit.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    if (handleClipboardKey(event)) {
        event->accept();
        return;
    }
    // The key table's commands follow the note's rules; typed text may end a Markdown shortcut.
    QKeyEvent* const outer = std::exchange(currentKey_, event);
    // Restored on every way out, also when handling one key leads to another key event inside it.
    const auto restore = qScopeGuard([&] { currentKey_ = outer; });
    const std::optional<NoteTextCommand> command = noteKeyCommand(*event);
    if (command && handleCommand(*command)) {
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool types = !command && !typed.isEmpty() && typed.at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (types) {
        const bool batched = typesIntoBatch(*event);
        // When the batch takes the key, it is dealt with as far as this method goes: neither the
        // insertion nor a shortcut runs for it here.
        if (batched && typingBatch_->hold(*event)) {
            event->accept();
            return;
        }
        // These three values describe the state before the character goes in and cannot be read
        // afterwards. An unchanged count of own edits tells the batch that the key was plain
        // typing and no shortcut ran.
        const int ownEdits = ownEdits_;
        const int caret = selectedRange().location;
        const bool intoEmpty = textCursor().block().length() <= 1;
        // handleTypedText decides when the character goes in, or that it does not, as with a space
        // that ends a block shortcut. The batch is therefore opened inside the callback.
        handleTypedText(typed, [&] {
            if (!batched) return platformKey(event);
            typingBatch_->open();
            platformKey(event);
            // The first character of an empty paragraph is an undo step of its own, with the
            // paragraph's new spacing: the typing on from it does not join it.
            if (intoEmpty) typingBatch_->closeStep();
            // A Markdown shortcut this character may end works on the text as laid out.
            else if (std::ranges::any_of(typed, [](QChar c) { return QStringView(u"[`*_~=)/").contains(c); }))
                typingBatch_->close();
        });
        // Typed outside a batch: the typing on from here goes in as this key did.
        if (!batched) typingBatch_->remember(ownEdits_ == ownEdits, caret, int(typed.size()));
        event->accept();
        return;
    }
    platformKey(event);
}

// Lets Qt carry out a key, after turning away or taking over the cases in which Qt's own result
// would break the note's paragraph rules.
void NoteTextView::platformKey(QKeyEvent* event) {
    if (const std::optional<NoteTextRange> range = deletionRange(event)) {
        if (!allowsChange(*range, QString())) {
            event->accept();  // refused quietly
            return;
        }
        // Joined paragraphs keep the block of the surviving newline; a media block keeps its
        // paragraph whole.
        const bool crosses = paragraphRange(range->location).end() < range->end();
        // A range crosses when it reaches past its first paragraph's end: in a paragraph from 0 to
        // 5, removing 3 to 7 does, while removing just the separator, 4 to 5, does not. Cut is let
        // through here and goes on to the call at the end.
        if ((crosses || keepingMediaParagraphs(*range, false) != *range) && !event->matches(QKeySequence::Cut)) {
            removeUserText(*range);
            event->accept();
            return;
        }
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint() && textCursor().hasSelection()) {
        // This may narrow the selection to spare a media block, so the range is read after it.
        leaveMediaParagraph();
        const NoteTextRange range = selectedRange();
        if (!allowsChange(range, event->text())) {
            event->accept();
            return;
        }
        // Typing over several paragraphs: the removal goes through removeNoteText, and the new
        // text goes in within the same undo step, so one Undo restores both.
        if (paragraphRange(range.location).end() < range.end()) {
            userEdit(true, [&] {
                QTextCursor cursor = textCursor();
                removeNoteText(cursor);
                cursor.insertText(event->text());
                setTextCursor(cursor);
            });
            event->accept();
            return;
        }
    }
    userEdit(groupsKey(event), [&] { QTextEdit::keyPressEvent(event); });
}

// Batching is for long notes and plain insertion at the caret. The tests leave out whatever needs
// more than that, such as commands, control characters, a selection, selected cells, a running
// paste or keys meant for a cell.
bool NoteTextView::typesIntoBatch(const QKeyEvent& key) const {
    if (!controller_ || document()->blockCount() <= typingBatchParagraphs || typingBatch_->typesOnAlone()) return false;
    if (controller_->selectsCells || controller_->isInFocusMode() || controller_->isPasting() || keysForCell_) return false;
    if ((key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) || noteKeyCommand(key)) return false;
    const QString typed = key.text();
    if (typed.isEmpty() || !std::ranges::all_of(typed, [](QChar c) { return c.isPrint(); })) return false;
    // Typing over a selection, out of a media block's paragraph or into marked text is an edit of
    // its own.
    const QTextCursor caret = textCursor();
    return !caret.hasSelection() && !hasMarkedText() && !isMediaParagraph(paragraphRange(caret.position()));
}

void NoteTextView::finishTypingBatch() { typingBatch_->close(); }

// Handles three cases: a change of the composition alone, a commit at the caret, and a commit that
// also replaces text beside the caret. The second and third go through handleTypedText, so text
// from an input method can end a shortcut as keys do.
void NoteTextView::inputMethodEvent(QInputMethodEvent* event) {
    if (passedToCell(event)) return;
    if (event->commitString().isEmpty() && event->replacementLength() == 0) {
        if (handleMarkedText(event->preeditString())) {
            event->accept();
            return;
        }
        userEdit(false, [&] { QTextEdit::inputMethodEvent(event); });
        return;
    }
    const NoteTextRange replaced = inputMethodRange(*event);
    // Tested before anything is changed, so a refused commit leaves the text as it was.
    if (!allowsChange(replaced, event->commitString())) {
        event->accept();
        return;
    }
    if (event->replacementStart() == 0 && event->replacementLength() == 0) {
        const int ownEdits = ownEdits_;
        const int caret = selectedRange().location;
        handleTypedText(event->commitString(), [&] { userEdit(false, [&] { QTextEdit::inputMethodEvent(event); }); });
        // The keys typed on from a commit go in as they would after it one by one.
        if (event->preeditString().isEmpty())
            typingBatch_->remember(ownEdits_ == ownEdits, caret, int(event->commitString().size()));
        return;
    }
    // The input method replaces text beside the caret: that text is selected and typed over (or
    // deleted, as by a key), so the commit goes where typing would go, never into a media block's
    // paragraph.
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    // The copied event carries no replacement, because the replaced text is removed or selected
    // beforehand; passing the original on would replace text a second time.
    const auto insert = [&] { userEdit(false, [&] { QTextEdit::inputMethodEvent(&rest); }); };
    if (event->commitString().isEmpty()) {
        removeUserText(replaced);
        insert();
    } else {
        // With the range selected, the commit is handled as typing over a selection, and the rules
        // for media blocks apply to it.
        setSelectedRange(replaced);
        rest.setCommitString(event->commitString());
        handleTypedText(event->commitString(), insert);
    }
    event->accept();
}

// The document range a commit will replace, with the present selection included where the two
// touch.
NoteTextRange NoteTextView::inputMethodRange(const QInputMethodEvent& event) const {
    const NoteTextRange selection = selectedRange();
    if (event.replacementStart() == 0 && event.replacementLength() == 0) return selection;
    // The event counts from the caret once the selection is gone; the final newline is never
    // replaced.
    const int last = textLength() - 1 - selection.length;
    const int start = std::clamp(selection.location + event.replacementStart(), 0, std::max(last, 0));
    const int end = std::clamp(start + std::max(event.replacementLength(), 0), start, std::max(last, 0));
    // Positions are counted as if the selection were gone and are shifted back here. With 10 to 14
    // selected, a replacement of 3 characters starting 3 before the caret is 7 to 10; it touches
    // the selection, so the result is 7 to 14.
    const int from = start < selection.location ? start : start + selection.length;
    const int to = end <= selection.location ? end : end + selection.length;
    // Text apart from the selection is left alone: the selection alone is replaced.
    if (selection.length > 0 && (to < selection.location || from > selection.end())) return selection;
    const int first = std::min(from, selection.location);
    return {first, std::max(to, selection.end()) - first};
}

// Tries the special clicks before Qt's: the whole cell, then with Ctrl a link or a tag, then a
// checkbox. The first that applies consumes the click, so the caret does not move for it.
void NoteTextView::mousePressEvent(QMouseEvent* event) {
    textDragPress_.reset();
    // In a cell every click after the first of a series selects the whole cell.
    if (event->button() == Qt::LeftButton && selectsWholeCell(event->position(), false)) {
        event->accept();
        return;
    }
    // The hit tests work in document coordinates, so the scroll position is added to the place in
    // the viewport.
    const QPointF point = event->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        const int index = document()->documentLayout()->hitTest(point, Qt::FuzzyHit);
        // The hit test gives the nearest position, and linkAtIndex also accepts the very end of
        // the text, so the index is checked against the link's own range.
        if (const auto link = linkAtIndex(index); link && link->second.location <= index && index < link->second.end()) {
            if (isWebURL(link->first)) {
                workspace::open(link->first.qurl());
                event->accept();
                return;
            }
            if (const std::optional<QUuid> note = noteLinkID(link->first); note && controller_) {
                controller_->onOpenNote(*note);
                event->accept();
                return;
            }
        }
        const QTextBlock paragraph = document()->findBlock(std::max(index, 0));
        if (index >= 0 && paragraph.length() > 1 && controller_) {
            if (const std::optional<QString> tag = NoteTags::tag(index - paragraph.position(), paragraph.text())) {
                controller_->onSearchTag(*tag);
                event->accept();
                return;
            }
        }
    }
    if (event->button() == Qt::LeftButton && toggleCheckboxAtPoint(point)) {
        event->accept();
        return;
    }
    // The press is only noted; mouseMoveEvent decides whether it becomes a drag, and releasing the
    // button forgets it.
    if (mayStartTextDrag(*event)) textDragPress_ = event->position();
    QTextEdit::mousePressEvent(event);
}

void NoteTextView::mouseReleaseEvent(QMouseEvent* event) {
    textDragPress_.reset();
    QTextEdit::mouseReleaseEvent(event);
}

// For a cell's editor, selects all its text on a double click and on a third click soon after it
// in nearly the same place. Other editors get false and keep Qt's word and paragraph selection.
bool NoteTextView::selectsWholeCell(const QPointF& point, bool doubleClick) {
    if (!controller_ || controller_->style().kind != NoteEditorStyle::Kind::cell) return false;
    const bool third = tripleClick_.isActive() &&
                       (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance();
    if (!doubleClick && !third) return false;
    if (doubleClick) {
        // The timer marks the time in which the next press counts as the third click. Taking that
        // press stops it, so a fourth one is an ordinary press again.
        tripleClick_.start(QApplication::doubleClickInterval(), this);
        tripleClickPoint_ = point;
    } else {
        tripleClick_.stop();
    }
    setFocus(Qt::MouseFocusReason);
    // The final separator is left out, as no caret can stand behind it.
    setSelectedRange({0, textLength() - 1});
    return true;
}

void NoteTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (selectsWholeCell(event->position(), true)) {
        event->accept();
        return;
    }
    lastDoubleClick_.start();
    lastDoubleClickPoint_ = event->position();
    QTextEdit::mouseDoubleClickEvent(event);
}

void NoteTextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == tripleClick_.timerId()) {
        // A basic timer goes on firing until it is stopped, so the first tick ends the wait for a
        // third click.
        tripleClick_.stop();
        return;
    }
    QTextEdit::timerEvent(event);
}

void NoteTextView::contextMenuEvent(QContextMenuEvent* event) {
    // A cell that has a menu of its own replaces the text menu altogether.
    if (controller_ && controller_->onCellMenu) {
        controller_->onCellMenu();
        event->accept();
        return;
    }
    QMenu* menu = createStandardContextMenu(event->pos());
    routeClipboardActions(*menu);
    if (controller_ && controller_->selectsCells) {
        const std::pair<const char*, NoteTextCommand> routed[] = {{"edit-copy", NoteTextCommand::copy},
                                                                   {"edit-cut", NoteTextCommand::cut},
                                                                   {"edit-paste", NoteTextCommand::paste},
                                                                   {"select-all", NoteTextCommand::selectAll}};
        for (QAction* action : menu->actions()) {
            for (const auto& [name, command] : routed) {
                if (action->objectName() != QLatin1String(name)) continue;
                // Qt's own connection has to go, or the action would also work on the text. It is
                // enabled as well, since Qt greys out copy and cut when no text is selected.
                action->disconnect();
                action->setEnabled(true);
                connect(action, &QAction::triggered, this, [this, command = command] {
                    if (controller_ && controller_->onCellCommand) controller_->onCellCommand(command);
                });
            }
        }
    }
    // The menu is shown without waiting for it, so it has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void NoteTextView::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    if (controller_) controller_->setIsFocused(true);
}

void NoteTextView::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // Another window or a popup coming up keeps this view the first responder of its window.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    // Moving into the find field still counts as being in the note, so the controller is not told
    // of a loss of focus.
    if (findField_ && findField_->hasFocus()) return;
    if (!controller_) return;
    controller_->setIsFocused(false);
    if (controller_->onFocusLost) controller_->onFocusLost();
}

// Paints in three layers: decorations and the selection under the text, the text by Qt, and the
// parts that go over it. The fragments are collected once and used for both decoration layers.
void NoteTextView::paintEvent(QPaintEvent* event) {
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    // The exposed area in document coordinates: with the text scrolled by 500, the viewport's rows
    // 0 to 100 are 500 to 600.
    const QRectF visible = QRectF(event->rect()).translated(-offset);
    QList<NoteLayoutFragment> fragments;
    // The walk starts at the paragraph at the top of the exposed area and stops below its bottom,
    // so the cost depends on what is shown and not on the note's length.
    const int first = paragraphAtHeight(*document(), visible.top());
    for (QTextBlock block = document()->findBlock(std::max(first, 0)); block.isValid(); block = block.next()) {
        const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(block);
        if (info.list || info.isCode || info.isQuote || info.callout) {
            NoteLayoutFragment fragment = layoutFragment(block);
            if (fragment.frame().top() > visible.bottom()) break;
            fragments.append(std::move(fragment));
        } else if (block.layout() && block.layout()->position().y() > visible.bottom()) {
            break;
        }
    }
    {
        // This painter lives in a scope of its own because a widget can have only one active
        // painter, and QTextEdit opens its own on the same viewport below.
        QPainter under(viewport());
        for (const NoteLayoutFragment& fragment : fragments)
            fragment.drawUnderText(under, fragment.frame().topLeft() + offset);
        mediaHosting_->paintSelection(under, offset, visible);
    }
    QTextEdit::paintEvent(event);
    QPainter over(viewport());
    for (const NoteLayoutFragment& fragment : fragments)
        fragment.drawOverText(over, fragment.frame().topLeft() + offset);
}

void NoteTextView::widenRepaint(const QRectF& rect) {
    if (rect.isNull()) return;
    constexpr double margin = 12;
    // A change to the end of the text comes with a height past any screen (Qt's INT_MAX, or no
    // bound at all): only what the viewport shows is asked for, in pixels that fit an int.
    const double scroll = verticalScrollBar()->value();
    const double reach = viewport()->height() + margin;
    // Limits a coordinate to just outside the viewport; one that is not a number takes the given
    // fallback, so the repaint then covers that side entirely.
    const auto onScreen = [&](double y, double unknown) { return std::isnan(y) ? unknown : std::clamp(y, -margin, reach); };
    const double top = onScreen(std::floor(rect.top() - scroll) - margin, -margin);
    const double bottom = onScreen(std::ceil(rect.bottom() - scroll) + margin, reach);
    // Scrolled by 1000 in a viewport of 800, a change from 1100 to 1120 repaints rows 88 to 132 in
    // full width. A change wholly above or below the viewport ends with both edges at the same
    // limit, and nothing is asked for.
    if (bottom > top) viewport()->update(QRect(0, int(top), viewport()->width(), int(bottom - top)));
}

void NoteTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // The find field is placed by hand and by no layout, so it has to follow each change of size.
    placeFindField();
    if (codeBlockHeaders_) codeBlockHeaders_->setNeedsUpdate();  // a taller view shows more blocks
}

}  // namespace quillory
