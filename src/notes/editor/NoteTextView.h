#pragma once

#include "model/Url.h"
#include "notes/editor/NoteTextAttributes.h"
#include "platform/EditorHooks.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSizeF>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>
#include <memory>
#include <optional>

class QClipboard;
class QDragMoveEvent;
class QDropEvent;
class QInputMethodEvent;
class QLineEdit;
class QMenu;
class QMimeData;

namespace quillory {

class NoteAttachment;
class NoteCodeBlockHeaders;
class NoteEditorController;
class NoteLayoutFragment;
class NoteMediaContext;
class NoteMediaHosting;
class NoteTypingBatch;
struct NoteMedia;
enum class NoteTextCommand;

// A stretch of the text in UTF-16 units; the text's length counts its final newline.
struct NoteTextRange {
    int location = 0;
    int length = 0;
    int end() const { return location + length; }
    bool operator==(const NoteTextRange&) const = default;
};

// The text view of every note editor. It keeps the text's invariants (the final newline is never
// selected or replaced; a media block's paragraph break goes only with an empty neighbour),
// makes its own edits one undo step each, draws the paragraph decorations, and routes clicks on
// checkboxes, links and tags.
class NoteTextView : public QTextEdit, public NoteTextViewFocus {
    Q_OBJECT
public:
    explicit NoteTextView(QWidget* parent = nullptr);
    ~NoteTextView() override;

    NoteEditorController* controller() const;
    void setController(NoteEditorController* controller);

    // What Escape does when nothing else claims it.
    std::function<void()> onCancel;

    // In a text of more paragraphs than this, the keys typed before the window's next round of
    // timers go in as one change, which Qt then lays out once (NoteTypingBatch).
    static inline int typingBatchParagraphs = 4096;
    // Whether the typed key can go into the batch of keys typed before the next round of timers.
    bool typesIntoBatch(const QKeyEvent& key) const;
    // Types the keys held for a batch and ends it: the text reports and lays it out.
    void finishTypingBatch();
    bool isApplyingOwnEdit() const { return isApplyingOwnEdit_; }

    int textLength() const;
    NoteTextRange selectedRange() const;
    // Selects the range clamped off the final newline.
    void setSelectedRange(NoteTextRange range);
    static NoteTextRange clampSelection(NoteTextRange range, int length);

    NoteTextRange paragraphRange(int index) const;
    QList<NoteTextRange> paragraphRanges(int location, int length) const;
    bool isMediaParagraph(NoteTextRange range) const;

    // The change rule: whether `range` may become `replacement` (none for attributes alone).
    bool allowsChange(NoteTextRange range, const std::optional<QString>& replacement) const;
    // One own edit: checked, made in one edit block (one undo step) with the edited paragraphs
    // restyled in it. False when the change rule refused it.
    // `joinsPrevious`: the edit joins the undo step of the one before.
    bool applyOwnEdit(NoteTextRange range, const std::optional<QString>& replacement,
                      const std::function<void(QTextCursor&)>& change, bool joinsPrevious = false);
    // An edit block begun (or the step before joined) at the caret: Qt's undo of the step puts
    // the caret back where its block began, and a fresh cursor begins at the note's start.
    QTextCursor beginEditAtCaret(bool joinsPrevious = false);

    void writeParagraphInfo(QTextCursor& cursor, const NoteParagraphInfo& info, NoteTextRange range);
    bool setParagraphInfo(const NoteParagraphInfo& info, NoteTextRange range);
    void invalidateLayout(NoteTextRange range);
    void updateTypingAttributes();

    // Inline styles: on the selection, or in the typing attributes when nothing is selected.
    void toggleInlineStyle(NoteInlineStyle style);
    // The format painter's paste: exactly these inline styles; links and blocks stay.
    void applyStyleToSelection(NoteInlineStyle style);
    // The styles every stretch of the range without an attachment shares; empty when none does.
    NoteInlineStyle commonInlineStyle(NoteTextRange range) const;

    // Blocks.
    void setBlockChoice(const NoteBlockChoice& choice);
    // Deletes the "/" that is the only character of its paragraph at `location`.
    void removeSlashCommand(int location);
    // Tab (+1) or Backtab (-1) on the selection's list items; false when it holds none.
    bool shiftListLevels(int step);
    void shiftListParagraphs(QTextCursor& cursor, const QList<NoteTextRange>& ranges, int step);

    // Links. `linkAtIndex` reads the text's last character (its final newline) at its end.
    std::optional<std::pair<Url, NoteTextRange>> linkAtIndex(int index) const;
    void setLink(const std::optional<Url>& link, NoteTextRange range);
    void insertLink(const Url& link, int location, const std::optional<QString>& title);

    // Code blocks: the lines of one language around an offset.
    QList<NoteTextRange> codeBlockLines(int offset) const;
    void setCodeBlockLanguage(const std::optional<QString>& language, int start);
    std::optional<QString> codeBlockMarkdown(int offset) const;
    void copyCodeBlockAsMarkdown(int start, QClipboard* pasteboard);
    // The header bars of the code blocks, made on first use; none before.
    NoteCodeBlockHeaders* codeBlockHeaders();
    NoteCodeBlockHeaders* existingCodeBlockHeaders() const { return codeBlockHeaders_; }

    // Media blocks.
    QList<std::shared_ptr<NoteAttachment>> insertMedia(const QList<NoteMedia>& medias,
                                                       const std::shared_ptr<NoteMediaContext>& context);
    void removeAttachment(NoteAttachment* attachment);
    void setTable(const NoteTable& table, NoteAttachment* attachment);
    void resizeImage(NoteAttachment* attachment, bool final, double width);
    void typeAfterAttachment(NoteAttachment* attachment);
    void updateSelectedTables();
    std::optional<int> attachmentPosition(const NoteAttachment* attachment) const;

    std::optional<int> computeListNumbers(int paragraphStart);
    void invalidateListNumbers();
    void applyAppearanceColors();

    // Focus mode: words in the text, every paragraph but the caret's drawn faint, and the
    // caret line kept a little above the middle.
    int countWords() const;
    // The words of a text: the stretches between word boundaries that hold a letter or a digit.
    // No word reaches over a paragraph's end, so a note's blocks count as the text holding them.
    static int countWords(QStringView text);
    static int countWords(const QList<NoteBlock>& blocks);
    void updateFocusDimming(bool on);
    // The dimming after the caret moved or the text changed over `edited`: only the paragraphs
    // whose look that changes are touched.
    void followFocusDimming(std::optional<std::pair<int, int>> edited = std::nullopt);
    // How many paragraphs the last dimming update looked at (for checking the work per move).
    int lastDimmingExamined() const { return dimmingExamined_; }
    void centerCaretLine();

    bool toggleCheckboxAtPoint(const QPointF& point);
    // The decorations of the paragraph, as drawn.
    NoteLayoutFragment layoutFragment(const QTextBlock& paragraph);

    // Whether a command is offered now (the cell selection keeps the pasteboard ones on).
    bool validatesCommand(NoteTextCommand command) const;

    // NoteTextViewFocus
    bool editsNote() const override;
    void beginLinkEdit(bool noteMode) override;
    bool usesFindBar() const override { return true; }
    void showFindInterface() override;
    QLineEdit* findField() const { return findField_; }

    void undo();
    void redo();

    // The caret went into a cell of the attachment's table: keys that reach this text while that
    // cell takes keys (typed before it had the keyboard) go on to it, in order.
    void passKeysToCell(NoteAttachment* attachment);
    // Whether an input method shows uncommitted text at the caret.
    bool hasMarkedText() const;
    // Typing: typed text and committed input-method text, with the Markdown shortcuts they end.
    // The text replaces the selection (or marked text); `insert` puts it in through the platform.
    void handleTypedText(const QString& text, const std::function<void()>& insert);
    // The characters an input method's commit replaces: the selection, with the stretch the
    // event names beside the caret when that touches it; within the text, its final newline left.
    NoteTextRange inputMethodRange(const QInputMethodEvent& event) const;
    // The preedit text of an input method; false when the platform is to show it.
    bool handleMarkedText(const QString& preedit);
    bool applyBlockShortcut(int caret, NoteTextRange paragraph);
    bool applyNoteLinkShortcut();
    struct BacktickRule {
        NoteTextRange range;    // both backticks and what lies between
        NoteTextRange content;  // what lies between
        bool operator==(const BacktickRule&) const = default;
    };
    std::optional<BacktickRule> backtickRule(int index) const;
    void applyBacktickShortcut(int location, int length);
    void applyEmphasisShortcut();
    void applyLinkShortcut();
    void requestSlashMenu(int location);
    bool applyCodeFenceShortcut();
    bool applyDividerShortcut(NoteTextRange paragraph);
    // Deletes the characters of one paragraph as an own edit, the caret where they were.
    void removeOwnText(NoteTextRange range);
    // An empty plain paragraph after a media paragraph; returns its start.
    int insertParagraphAfterMedia(NoteTextRange paragraph);
    // Text never lands inside a media paragraph: a selection gives up what would join a block's
    // paragraph to text (`keepingMediaParagraphs`), and a caret in a block's paragraph moves to a
    // new paragraph after it first. True when it made that paragraph.
    bool leaveMediaParagraph();
    // The part of `range` that an edit may take and leave every media block a paragraph of its
    // own: a range starting after a block's character keeps that paragraph's break, and one
    // ending just before a block keeps the break in front of it, unless it deletes whole
    // paragraphs (nothing `replacedByText`). A caret at the range's start when nothing is left.
    NoteTextRange keepingMediaParagraphs(NoteTextRange range, bool replacedByText) const;
    // Removes the range as the user's edit, media paragraphs kept whole; false when nothing went.
    bool removeUserText(NoteTextRange range);

    // Keys.
    void handleNewline();
    void handleDeleteBackward(bool fromKey);
    void handleDeleteForward();
    void joinParagraphs(NoteTextRange first, NoteTextRange second);
    void handleTab(bool backtab, int step);
    // A key command; false when the platform is to act on the key.
    bool handleCommand(NoteTextCommand command);
    bool caretIsAtEdge(NoteTextCommand command) const;
    bool leaveFinalCodeBlock();

    // The clipboard.
    void copyOrCut(NoteTextCommand command);
    void handlePaste();
    std::optional<QString> plainTextWithTables(NoteTextRange range) const;
    // The document the range holds: its paragraphs, the first and last cut to the range.
    NoteDocument documentInRange(NoteTextRange range) const;
    // Inserts the clipboard's or a drop's plain text, never its rich text.
    void insertPlainText(const QMimeData* source);
    void insertPlainText(const QString& text);

    // The text's inset: `width` on either side, `height` above the text, scrolling with it.
    // Changing it is no edit of the note: it records no undo step. A new height shows at once
    // while the text has no undo history, else from the next load.
    QSizeF textInset() const { return textInset_; }
    void setTextInset(QSizeF inset);

    // Media blocks in the text: their hosting views, the drop line of a block move and the move.
    NoteMediaHosting* mediaHosting() const { return mediaHosting_; }
    // A drag of this application carrying the move marker while the context has a moving block.
    bool isMediaMoveDrag(const QDropEvent& event) const;
    // The paragraph boundary a drop at `point` (document coordinates) selects, and its y.
    std::pair<int, double> dropTarget(const QPointF& point) const;
    void showDropLine(int offset, double y);
    void hideDropLine();
    // Moves the block's paragraph to the boundary `target`, as one own edit; nothing when the
    // target is an edge of that paragraph or the block is not in the text.
    void moveMediaBlock(NoteAttachment* attachment, int target);
    // The drop of a media move, always accepted; false for any other drop.
    bool performDrop(QDropEvent& event);
    // Moves the characters of `range` to the offset `target` with their formats, media blocks
    // and all (or copies them there, each block on an attachment of its own), as one own edit,
    // and selects them at their new place. A media block's paragraph goes whole or stays whole
    // and a block never comes to share a paragraph with text. Nothing when a move's target lies
    // within the range.
    void moveText(NoteTextRange range, int target, bool copies);
    QPointF documentPoint(const QPointF& viewportPoint) const;

protected:
    friend class NoteTypingBatch;  // types the keys it held as they came
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Ctrl+K and Ctrl+U, which Qt's text edit takes for deleting to the line's end and the whole
    // line, belong to the link command and Underline here.
    static bool isLineDeletionKey(const QKeyEvent* event);
    // Runs an edit of the user's (a key, typed text, a paste) and gives the controller its
    // notice. A grouped edit is one undo step with the restyling it causes.
    void userEdit(bool grouped, const std::function<void()>& edit);
    // Qt types text over a selection in the format of the first character it replaces: text that
    // took a block's character's place would name the block. It becomes plain text here.
    void keepTypedTextPlain(std::pair<int, int> range, bool joinsPrevious);
    bool groupsKey(const QKeyEvent* event) const;
    bool handleCommandKey(QKeyEvent* event);
    // Copy, Cut and Paste keys; false for other keys.
    bool handleClipboardKey(QKeyEvent* event);
    // The menu's Copy, Cut, Paste, Undo and Redo run this view's own commands.
    void routeClipboardActions(QMenu& menu);
    // The platform's part of a key: Qt's text edit under the change rule.
    void platformKey(QKeyEvent* event);
    QKeyEvent* currentKey_ = nullptr;  // the key being handled, for the platform's part
    NoteTypingBatch* typingBatch_ = nullptr;
    int ownEdits_ = 0;  // edits of the view's own rules so far: a key that made one did more than type
    // Sends a key or input-method event to the cell `passKeysToCell` named, which takes the
    // keyboard; false (and the cell forgotten) when no cell of it takes keys.
    bool passedToCell(QEvent* event);
    QPointer<NoteAttachment> keysForCell_;
    std::optional<NoteTextRange> deletionRange(QKeyEvent* event) const;
    void findNext(bool backwards);
    void placeFindField();
    void widenRepaint(const QRectF& rect);
    // Replaces the character formats of the range piece by piece (attachments included).
    void changeCharacterFormats(QTextCursor& cursor, NoteTextRange range,
                                const std::function<void(QTextCharFormat&)>& change);
    void storeTable(const NoteTable& table, NoteAttachment* attachment);
    void clearTypingLink();

    QPointer<NoteEditorController> controller_;
    bool isApplyingOwnEdit_ = false;
    // The numbers of the list runs asked for since the last change, by paragraph start; 0 for none.
    std::optional<QHash<int, int>> cachedNumbers_;
    QList<QPointer<NoteAttachment>> selectedTables_;
    QLineEdit* findField_ = nullptr;
    // A media move's drag events; false for any other drag.
    bool handleMediaMoveDrag(QDragMoveEvent* event);
    NoteMediaHosting* mediaHosting_ = nullptr;

    // A press this soon after a double-click, near it, is its third click.
    QBasicTimer tripleClick_;
    QPointF tripleClickPoint_;
    // A cell's whole text, for a click of count 2 or more in a cell editor.
    bool selectsWholeCell(const QPointF& point, bool doubleClick);

    // A drag of the selected text is this view's own session: a press on the selection that
    // travels starts it, and its drop on this text moves the text itself (`moveText`).
    bool mayStartTextDrag(const QMouseEvent& event) const;
    void startTextDrag();
    // The drop of this view's own text drag, always accepted; false for any other drop.
    bool dropOwnText(QDropEvent& event);
    struct TextDrag {
        const QMimeData* data = nullptr;
        QTextCursor source;  // the dragged selection, following edits
    };
    std::optional<TextDrag> textDrag_;
    std::optional<QPointF> textDragPress_;
    QElapsedTimer lastDoubleClick_;
    QPointF lastDoubleClickPoint_;

    QSizeF textInset_{0, 0};
    // Focus mode: the paragraph shown undimmed, the caret's when it was last followed.
    std::optional<QTextCursor> litParagraph_;
    int dimmingExamined_ = 0;
    // Whether the paragraph's dimming changed; `relayOutDimming` shows the paragraphs that did.
    bool setFocusDimming(const QTextBlock& paragraph, bool dimmed);
    void relayOutDimming(const QList<QTextBlock>& changed);
    NoteCodeBlockHeaders* codeBlockHeaders_ = nullptr;

    // Qt's text edit works the text's height out a hundred times over in an int: past about 21.5
    // million pixels that overflows and leaves the scroll bar a range of nothing (or too little),
    // so the end of the text cannot be reached. Whenever the bar's range is set, this puts back
    // the range Qt means, only when its own overflowed.
    void keepScrollRange();
    // The text's height as Qt reads it, when a hundred times it is more than an int holds.
    std::optional<qint64> overflowingTextHeight() const;
    // The height the layout last reported; read while the text is still being laid out.
    double reportedTextHeight_ = 0;
    bool keepsScrollRange_ = false;
};

}  // namespace quillory
