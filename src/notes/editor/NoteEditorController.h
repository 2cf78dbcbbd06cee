#pragma once

#include "model/ThreadTime.h"
#include "model/note/NoteDocument.h"
#include "notes/editor/NoteOutline.h"
#include "notes/editor/NoteTextView.h"
#include "storage/FileAsset.h"
#include "ui/kit/AnimationCurves.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QGraphicsEffect;
class QKeyEvent;
class QTimer;

namespace quillory {

class KitClock;
class NoteMediaContext;
class NoteTextReader;
class NoteLayoutPacing;
class Pasteboard;
class Tween;
enum class NoteStyleMode;

// Where an editor runs: a note page, a sticky card, or one table cell (of the header row or not).
struct NoteEditorStyle {
    enum class Kind { note, sticky, cell };
    Kind kind = Kind::note;
    bool isHeader = false;

    static NoteEditorStyle note() { return {Kind::note, false}; }
    static NoteEditorStyle sticky() { return {Kind::sticky, false}; }
    static NoteEditorStyle cell(bool isHeader) { return {Kind::cell, isHeader}; }
    bool operator==(const NoteEditorStyle&) const = default;
};

// The commands of the text view's keys and menus, the names a table's cell closures receive.
enum class NoteTextCommand {
    copy, cut, paste, selectAll, cancel,
    insertNewline, insertTab, insertBacktab, deleteBackward, deleteForward,
    moveLeft, moveRight, moveUp, moveDown,
};
// The command of a key with the modifiers the text view leaves to the platform; none for others.
std::optional<NoteTextCommand> noteKeyCommand(const QKeyEvent& event);

// Tells when the note editor on screen comes or goes (`openNoteEditorController` changes), so
// that commands that need one can follow.
class NoteEditorRegistration : public QObject {
    Q_OBJECT
public:
    static NoteEditorRegistration& shared();
signals:
    void changed();
};

// The spine of every note editor: one text view over one text, loaded from a document, restyled
// paragraph by paragraph as it is edited, and read back into a document a quarter second after
// the last change, which goes to `onDocumentChange` only when it differs from the last one.
class NoteEditorController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isFocused READ isFocused NOTIFY isFocusedChanged)
public:
    static constexpr double emitDelay = 0.25;  // seconds after the last change
    // Steady typing has no pause: the text is handed out at the latest this long after the
    // first change not yet handed out.
    static constexpr double emitLongestWait = 0.5;
    // A text of more paragraphs than this is read for handing out a stretch per turn of the
    // event loop, about this many seconds each, so the pause after an edit never holds the
    // window for long (the outline is read alike, in turns of its own). A note of a megabyte has
    // some tens of thousands of paragraphs: read at once, it held the window for tens of
    // milliseconds in every pause of the typing.
    static inline int longReadParagraphs = 4096;
    static inline double readStretchTime = 0.01;
    // Qt guesses the height of a text being laid out from the part done, but only once 1 % of it
    // is: a text whose first screen is less than that loses its scroll bar at each relayout, which
    // widens the text, which lays it out again, and so on, the bar coming back as the layout
    // passes 1 %. A text of more characters than this is taller than any window: its bar stays.
    // It stays while a long paste goes in or is put back too: past about 21.5 million pixels of
    // text, Qt's guess overflows (the height times 100 in an int) and would take the bar away at
    // each report of a change, with the whole text laid out anew each time.
    static constexpr int steadyScrollBarCharacters = 100'000;
    // A note of more characters than this loads in slices: its first `firstLoadCharacters` at
    // once, the rest appended a slice per turn of the event loop, about `loadSliceTime` seconds
    // each with its layout, so the first screen paints at once and the text can be scrolled and
    // typed into while the rest goes in. The text keeps no history meanwhile: edits made before
    // it is all in cannot be undone.
    static inline qsizetype slicedLoadCharacters = 96 * 1024;
    static inline qsizetype firstLoadCharacters = 12 * 1024;
    // Each paragraph takes a line at least, and this many lines are taller than any screen: a
    // note of short paragraphs (lists, short lines) fills its first screen with far fewer
    // characters than prose, and what goes in beyond it only lengthens the opening's turn.
    static inline qsizetype firstLoadParagraphs = 192;
    static inline double loadSliceTime = 0.008;
    // A slice goes in pieces of about this many characters, so that it can stop early.
    static constexpr qsizetype loadPieceCharacters = 2048;
    // The window thread's processor time in nanoseconds, as the load's slices measure their own
    // work; tests put a clock of their own here.
    static inline qint64 (*loadSliceClock)() = threadCpuNanoseconds;
    // In focus mode the words of a text of more characters than this are counted on another
    // thread, the last count shown until the new one comes: the window never waits for a count
    // of a whole long note.
    static inline qsizetype threadWordCountCharacters = 256 * 1024;
    static constexpr double outlineDelay = 0.15;  // seconds after the last change
    static constexpr double activityInterval = 0.5;  // `activity` rises at most this often
    static constexpr Animation outlineScroll = Animation::easeInOut(0.35);

    // The text a link entry works on: `range` empty inserts linked text at its location.
    struct LinkEdit {
        NoteTextRange range;
        std::optional<Url> existing;
        bool noteMode = false;
        bool operator==(const LinkEdit&) const = default;
    };

    NoteEditorController(const NoteDocument& document, std::shared_ptr<NoteMediaContext> context,
                         NoteEditorStyle style, QObject* parent = nullptr);
    ~NoteEditorController() override;

    // The view to place: the text view scrolls itself.
    NoteTextView* scrollView() const { return textView_; }
    NoteTextView* textView() const { return textView_; }
    NoteMediaContext& context() const { return *context_; }
    const std::shared_ptr<NoteMediaContext>& sharedContext() const { return context_; }
    NoteEditorStyle style() const { return style_; }
    // A table's cell editor moves between header and body cells; the next load styles for it.
    void setStyle(NoteEditorStyle style) { style_ = style; }
    NoteStyleMode styleMode() const;

    bool isFocused() const { return isFocused_; }
    void setIsFocused(bool focused);

    // The state the surrounding views observe; each signals only when it changes.
    bool hasSelection() const { return hasSelection_; }
    NoteInlineStyle activeStyle() const { return activeStyle_; }
    const NoteParagraphInfo& paragraph() const { return paragraph_; }
    const std::optional<NoteInlineStyle>& copiedStyle() const { return copiedStyle_; }
    void setCopiedStyle(const std::optional<NoteInlineStyle>& style);
    const std::optional<LinkEdit>& linkEdit() const { return linkEdit_; }
    // The view cancels an edit by setting none.
    void setLinkEdit(const std::optional<LinkEdit>& edit);
    // Rises with selection changes, at most every `activityInterval` seconds.
    int activity() const { return activity_; }
    std::optional<double> lastActivity() const { return lastActivity_; }
    bool isInFocusMode() const { return isInFocusMode_; }
    int wordCount() const { return wordCount_; }
    const QList<NoteOutlineEntry>& outline() const { return outline_; }
    std::optional<int> activeOutlineIndex() const { return activeOutlineIndex_; }
    int slashMenuRequest() const { return slashMenuRequest_; }
    std::optional<int> pendingSlash() const { return pendingSlash_; }

    void refreshSelectionState();
    void beginLinkEdit(bool noteMode);
    void applyNoteLink(const QUuid& note, const QString& title);
    // False when the text is no web address; the edit then stays open.
    bool commitLinkEdit(const QString& text);
    // The format painter's copy.
    void copyStyle();
    void toggleFocusMode();

    void refreshOutline();
    void scheduleOutlineRefresh();
    void refreshActiveOutlineIndex();
    std::optional<int> characterOffsetAtY(double y) const;
    void scrollToOutlineEntry(int index);
    void requestSlashMenu(int location);
    // The block commands' first step: the slash that opened the menu goes.
    void consumePendingSlash();
    // Forgets the slash without removing it (the menu closed without a choice).
    void forgetPendingSlash() { pendingSlash_.reset(); }
    void insertDivider();
    void insertTable();

    // Paste, drop and image import.
    static constexpr char noteMarkdownPasteboardType[] = "com.quillory.note-markdown";
    std::optional<QString> pasteboardPlainText(NoteTextRange range) const;
    bool pasteFromPasteboard(const Pasteboard& pasteboard);
    void insertPastedDocument(NoteDocument document);
    // A paste of more characters than this is read on another thread and goes in in slices, the
    // event loop turning between them; the whole paste is still one undo step. Any input to
    // the application, an edit or a hand-out meanwhile first puts the rest in at once.
    static inline qsizetype largePasteCharacters = 256 * 1024;
    // Whether a paste goes in, or one is taken out or put back again by undo or redo.
    bool isPasting() const { return slicedPaste_ != nullptr || pasteStepsTarget_.has_value(); }
    void finishPaste();
    // Undo and redo of a paste that went in in slices: the text's history holds a step a slice,
    // which one undo (or redo) takes back together, as much of it per turn of the event loop as
    // fits in this many seconds. False when the next step is no such paste's.
    static inline double pasteStepsTime = 0.02;
    bool undoOrRedoPaste(bool undo);
    bool handleDrop(const Pasteboard& pasteboard, int index);
    void addImages(const QList<QString>& paths);
    void chooseImages();
    // Rises with every document loaded; an image import inserts only into the one it began on.
    int loadGeneration() const { return loadGeneration_; }

    // The text whose undo history the editor uses: the override when one is set (a table cell
    // joins its table's history), else the text view's own.
    QTextDocument* undoManager() const;
    QTextDocument* undoManagerOverride() const { return undoManagerOverride_; }
    void setUndoManagerOverride(QTextDocument* history) { undoManagerOverride_ = history; }

    const NoteDocument& lastEmitted() const { return lastEmitted_; }
    const NoteTextReader& textReader() const { return *reader_; }
    bool isDocumentDirty() const { return isDocumentDirty_; }

    // Replaces the text with the document and forgets the editor's own undo history.
    void setDocument(const NoteDocument& document);
    // Whether a long note is still going into the text.
    bool isLoading() const { return slicedLoad_ != nullptr; }
    // Hands out the edited document now, when there is a change pending.
    void flushDocumentChange();
    // Styles the paragraphs an edit touched (and the code lines on either side).
    void restyleEditedParagraphs(int position, int length);
    // Runs an edit of Qt's own (typing) with the paragraphs it changes restyled as Qt reports the
    // change, so that Qt lays them out once, with the edit; its undo steps merge as Qt's do.
    void restyleWhileReported(const std::function<void()>& edit);
    // Runs a change of the text's looks alone (layouts, display formats): it is no edit.
    void changeLooksOnly(const std::function<void()>& change);
    // The view's notice after each edit (typed, own, undo, redo), with the range from its start
    // to its end when the view knows it: the edited paragraphs are restyled and the emit restarts.
    void textDidChange(std::optional<std::pair<int, int>> edited);
    bool hasPendingChange() const { return pendingChange_.has_value(); }

    std::function<void(const NoteDocument&)> onDocumentChange = [](const NoteDocument&) {};
    // Imports one image file; calls back with the new asset or with a one-sentence error.
    std::function<void(const QString& path, std::function<void(const FileAsset*, const QString& error)> done)>
        importImage;
    std::function<void(const QString&)> onError = [](const QString&) {};
    std::function<void()> onFocusLost = [] {};
    std::function<void()> onCellReturn;
    std::function<void(bool isBacktab)> onCellTab;
    std::function<void()> onCellChange;
    bool selectsCells = false;
    std::function<void(NoteTextCommand)> onCellCommand;
    std::function<void()> onCellWillType;
    // An arrow key at the cell text's edge: true when it moved to a neighbouring cell.
    std::function<bool(NoteTextCommand)> onCellArrow;
    Qt::Alignment cellAlignment = Qt::AlignLeft;
    std::function<void()> onCellMenu;
    std::function<void(const QUuid&)> onOpenNote = [](const QUuid&) {};
    std::function<void(const QString&)> onSearchTag = [](const QString&) {};

    // The sticky editor last typed into; empty when it went away.
    static NoteEditorController* activeStickyEditor();
    // The controller of the note editor on screen, registered by that editor while it shows.
    static NoteEditorController* openNoteEditorController();
    static void setOpenNoteEditorController(NoteEditorController* controller);
    // Clears the registration only when `controller` is the one registered.
    static void clearOpenNoteEditorController(NoteEditorController* controller);

signals:
    void isFocusedChanged();
    void hasSelectionChanged();
    void activeStyleChanged();
    void paragraphChanged();
    void copiedStyleChanged();
    void linkEditChanged();
    void activityChanged();
    void isInFocusModeChanged();
    void wordCountChanged();
    void outlineChanged();
    void activeOutlineIndexChanged();
    void slashMenuRequestChanged();
    // A slice of a long note went into the text; `loadFinished` follows the last.
    void loadProgressed();
    void loadFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PastedText;
    struct SlicedPaste;
    static PastedText readPastedText(const QString& text);
    bool insertPastedText(PastedText pasted);
    void pasteLater(QString text, bool markdownOnly);
    void takePasteReading();
    void insertPasteSlice();
    std::unique_ptr<SlicedPaste> slicedPaste_;
    int pasteSerial_ = 0;
    // Where each sliced paste still in the text's history lies in it, [from, to) as Qt counts
    // its undo steps (commands, several a slice), and the count an undo or redo of one runs to.
    struct PasteSteps {
        int from = 0;
        int to = 0;
    };
    QList<PasteSteps> pasteSteps_;
    std::optional<int> pasteStepsTarget_;
    bool pasteStepsRedo_ = false;  // whether the steps to the target are put back
    int pasteStepsPerStretch_ = 1;
    int historyCount_ = 0;  // the undo step count at the text's last reported change
    void runPasteSteps(bool whole);
    // The next stretch of a paste going in or out runs as a timer of its own: a call posted to
    // the next turn would run before the timers due meanwhile (the caret's, the animations', the
    // paint they ask for), and two stretches would often run back to back without them.
    void continuePasteLater(std::function<void()> action);
    QTimer* pasteTurn_ = nullptr;
    std::function<void()> pasteTurnAction_;

    struct SlicedLoad;
    std::unique_ptr<SlicedLoad> slicedLoad_;
    QTimer* loadTurn_ = nullptr;
    // Runs `step` on a later turn, through a single-shot timer of its own (made on first use):
    // the paint and input due meanwhile go first, as a queued call would not let them.
    void onLaterTurn(QTimer*& turn, std::function<void()> step);
    // The readings of a long text (the hand-out's and the outline's) take turns: one stretch of
    // one of them a turn, in the order they asked, as two in one turn would hold the window twice
    // as long. A reading asked for again keeps one place in line, with its latest step.
    enum class Reading { handOut, outline };
    void onReadingTurn(Reading reading, std::function<void()> step);
    void runReadingTurn();
    QTimer* readingTurn_ = nullptr;
    std::vector<std::pair<Reading, std::function<void()>>> readingSteps_;
    // The load of `document` in slices, its first part taken; none for a note loaded at once.
    std::unique_ptr<SlicedLoad> sliceLongDocument(const NoteDocument& document) const;
    void continueLoadLater();
    void loadSlice();
    // The fade the text is drawn through while it enters, if one plays.
    QGraphicsEffect* fadeOverText() const;
    void finishLoad();
    // The note while it goes in: the text read back, then the blocks still to come.
    NoteDocument readWhileLoading();

    // A sticky's first paragraph reads as its title.
    bool isStickyTitle(const QTextBlock& paragraph) const;
    void handleContentsChange(int position, int removed, int added);
    void handleTextChange();
    // The emit timer's flush: a long text is read a stretch at a time first.
    void handOutWhenRead();
    // Whether the document went out (it differs from the last one).
    bool handOut(NoteDocument document);
    void applyCellAlignment();
    void installContextCallbacks();
    void refreshAppearance();
    void handleSelectionChange();
    void setWordCount(int count);
    // Counts the words now, or on another thread when the text is long.
    void recountWords(std::function<int()> count, qsizetype characters);
    int wordCountSerial_ = 0;
    void keepScrollBarOfLongText();
    void setActiveOutlineIndex(std::optional<int> index);
    // Whether the text, without the room left below it, ends above `y`.
    bool textEndsAbove(double y) const;

    std::shared_ptr<NoteMediaContext> context_;
    NoteEditorStyle style_;
    KitClock& clock_;
    QPointer<NoteTextView> textView_;
    NoteTextReader* reader_ = nullptr;  // the flush reads the text through it
    NoteLayoutPacing* layoutPacing_ = nullptr;  // the note style's: a long text laid out in slices
    QPointer<QTextDocument> undoManagerOverride_;
    NoteDocument lastEmitted_;
    // The note its owner holds, while that is not `lastEmitted_` (a loaded note is held as given,
    // and `lastEmitted_` is then the text as it reads back): the owner's own comparison of a
    // hand-out is with it.
    QList<NoteBlock> ownerBlocks_;
    // A long text read for a hand-out, compared a stretch per turn with what was handed out last
    // and what the owner holds, while `readSerial_` stays `serial`.
    struct HandOutCheck {
        NoteDocument document;
        NoteBlocksComparison sinceLast;
        std::optional<NoteBlocksComparison> withOwner;
        int serial = 0;
    };
    std::optional<HandOutCheck> handOutCheck_;
    bool isDocumentDirty_ = false;
    bool isFocused_ = false;
    int emitTask_ = 0;
    int readSerial_ = 0;  // a reading over several turns goes on while this stays
    std::optional<double> firstPendingChange_;  // clock seconds of the first change not handed out
    void restyleParagraphs(int position, int length, bool inReport, bool looksOnly = false);
    int restyling_ = 0;  // above zero while the text changes only its looks
    bool restylesWhileReported_ = false;
    std::optional<std::pair<int, int>> pendingChange_;  // changed since the last notice: start, end
    bool changeNoticeQueued_ = false;

    bool hasSelection_ = false;
    NoteInlineStyle activeStyle_;
    NoteParagraphInfo paragraph_;
    std::optional<NoteInlineStyle> copiedStyle_;
    std::optional<LinkEdit> linkEdit_;
    int activity_ = 0;
    std::optional<double> lastActivity_;
    bool isInFocusMode_ = false;
    int wordCount_ = 0;
    QList<NoteOutlineEntry> outline_;
    std::optional<int> activeOutlineIndex_;
    int outlineTask_ = 0;
    // The outline of a long text found a stretch per turn; any change starts it again.
    struct OutlineReading {
        QTextBlock next;
        QList<NoteOutlineEntry> entries;
        int revision = 0;
        int characters = 0;
    };
    std::optional<OutlineReading> outlineReading_;
    int outlineSerial_ = 0;
    void refreshOutlineWhenRead();
    void setOutline(QList<NoteOutlineEntry> entries);
    int slashMenuRequest_ = 0;
    std::optional<int> pendingSlash_;
    Tween* outlineScroll_ = nullptr;
    int loadGeneration_ = 0;
};

}  // namespace quillory
