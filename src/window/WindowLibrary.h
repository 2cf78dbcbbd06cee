#pragma once

#include "model/note/NoteStorage.h"
#include "notes/editor/NoteEditorFlush.h"
#include "storage/SpaceStorage.h"
#include "storage/TrashStorage.h"
#include "window/LibraryActions.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class ContentView;
class KitClock;

// The window's library behind its state: the save of the edited note and the current space,
// the load of the whole library, the idle gate of the busy flags and the debounced autosave.
// Everything runs on the main thread; the load leaves it only to list and read notes (in
// parallel), purge the trash and read file records, and continues on this object; the
// autosave's note writes and the space writes of the autosave and of edits leave it for the
// library's file writer.
class WindowLibrary : public QObject, public LibraryActions {
    Q_OBJECT

public:
    static constexpr qint64 purgeAgeSeconds = 2'592'000;
    static constexpr double idlePollSeconds = 0.05;
    static constexpr double autosaveDelaySeconds = 0.5;
    // Steady typing never pauses: a save comes at the latest this long after the first change
    // no save holds. With the editor's own longest wait before it hands out its typing, a key
    // reaches the file within 2 s.
    static constexpr double autosaveLongestWaitSeconds = 1.5;
    // The most notes a load reads before it shows the active space.
    static constexpr qsizetype notesReadBeforeShowing = 5000;

    // Installs itself as `view`'s library actions; `clock` times the idle poll and the autosave
    // and dates the purge (none: the kit's current clock). `view` must outlive it.
    explicit WindowLibrary(ContentView& view, KitClock* clock = nullptr, QObject* parent = nullptr);
    ~WindowLibrary() override;

    const NoteStorage& noteStorage() const { return storage_; }
    const TrashStorage& trashStorage() const { return trash_; }

    // A flush of its own run before the open editors hand out their pending typing (tests).
    void setEditorFlush(std::function<void()> flush) { editorFlush_ = std::move(flush); }

    void flushEditor() override;
    // The window's one flush handle, given to every note editor it builds.
    NoteEditorFlush& noteEditorFlush() { return noteEditorFlush_; }
    // A note editor's edit of a note that is no longer the open one: straight into its file and
    // the window's notes (an editor handing out its last typing after the window moved on).
    void storeNote(const Note& note);
    // Unsaved too while the open note's file is still being written.
    bool hasUnsavedChanges() const override;
    // Waits for the open note's write under way, then writes what is unsaved, on this thread.
    // The autosave's saves write the note off it instead, and leave the editor's typing not
    // handed out yet to the hand-out that follows: the note is saved ("Saved") once written.
    bool save() override;
    // The space's file is written off this thread, in order after the writes before it.
    bool saveEdit() override;
    // Whether the open note's file is being written off this thread.
    bool isWritingNote() const { return noteWrite_.has_value(); }
    // Whether the space's file is being written off this thread.
    bool isWritingSpace() const { return spaceWrite_.has_value(); }
    bool flushAndSaveIfNeeded() override;
    void resetCanvasUndoHistory() override;

    // Fills the window from the library folder; finishes when the load is over or was refused
    // because another one runs.
    QFuture<void> loadLibrary();

    // The error banner's "Retry Load": saves again once loaded; otherwise asks first when
    // something is unsaved, else loads the library again.
    void retryLoad();

    bool canChangeLibrary() const;

    // The debounced saves: the space's wait restarts with each change of the space, the note's
    // with each change of the note while the editor shows it; 0.5 s after the last change the
    // save runs, if the library is loaded and something is still unsaved then. Neither waits
    // longer than 1.5 s after the first change that started a wait.
    bool isAutosaveWaiting() const;

    // Finishes once no busy flag is set, with whether the library is ready then; false at once
    // while busy and not ready. Polls every 50 ms on the clock.
    QFuture<bool> waitUntilLibraryIdle() override;

signals:
    // The canvas undo and redo steps are to be dropped (a load, a change of space).
    void canvasUndoHistoryReset();

private:
    struct LoadRun;

    void autosaveSpace();
    void autosaveNote();
    void saveIfStillNeeded();
    void holdLongestWait();
    void pollIdle(const std::shared_ptr<QPromise<bool>>& promise);
    QFuture<void> purgeTrash(const std::shared_ptr<LoadRun>& run);
    QFuture<void> repairTrash(const std::shared_ptr<LoadRun>& run);
    static void chooseSpace(LoadRun& run, const SpaceStorage& spaces);
    static std::optional<QString> listSpace(LoadRun& run, const SpaceStorage& spaces);
    static void findFirstFiles(LoadRun& run, const NoteStorage& notes);
    static QList<double> distancesFromOpeningView(const Space& space);
    // A window larger than any screen in use: the scale at which a space opens grows with it.
    static constexpr QSizeF largestOpeningWindow{7680, 4320};
    static bool opensAtFillLevel(const Space& space);
    QFuture<void> readSpaceAndFirstFiles(const std::shared_ptr<LoadRun>& run);
    QFuture<void> listNotes(const std::shared_ptr<LoadRun>& run);
    QFuture<void> readNotes(const std::shared_ptr<LoadRun>& run, const QList<std::pair<QString, QUuid>>& files,
                            QList<std::optional<Note>>& cells, const QList<qsizetype>& indices);
    QFuture<void> showSpace(const std::shared_ptr<LoadRun>& run);
    QFuture<void> finishLoad(const std::shared_ptr<LoadRun>& run);
    void makeSpaceOfNotes(const std::shared_ptr<LoadRun>& run);
    static QList<QUuid> fileIDsToShow(const Space& space, const QList<Note>& notes);
    void showLoadedSpace(const std::shared_ptr<LoadRun>& run);
    void publish(const std::shared_ptr<LoadRun>& run);
    // The run still loading: a failed or superseded run must not go on once a retry has started.
    bool isCurrent(const std::shared_ptr<LoadRun>& run) const;
    void failLoad(const QString& error);
    void saveFailedWith(const QString& error);
    // The window's notes, or its saved note, take `note`; the version let go of is freed elsewhere.
    void putNote(const Note& note);
    void setSavedNote(const Note& note);
    // The open note's write off this thread, and what the save that started it had done besides.
    struct NoteWrite {
        Note note;
        QFuture<FileResult<void>> result;
        int serial = 0;
    };
    // The space's write off this thread: the copy being written.
    struct SpaceWrite {
        Space space;
        QFuture<StorageResult<void>> result;
        int serial = 0;
    };
    void writeNoteInBackground(const Note& note);
    // Takes the outcome of the write `serial`, unless a later write or a save waiting for it took it.
    void noteWritten(int serial);
    // Waits for the open note's write under way and takes its outcome.
    void finishNoteWrite();
    void takeNoteWrite(NoteWrite write);
    void writeSpaceInBackground(const Space& space, const QString& file);
    void spaceWritten(int serial);
    void finishSpaceWrite();
    void takeSpaceWrite(SpaceWrite write);
    // "Saved" once the last write a save left running is done, unless one failed.
    void announceSavedOnceWritten();

    ContentView& view_;
    KitClock* clock_;
    NoteStorage storage_;
    SpaceFormatMemo spaceFormats_;
    TrashStorage trash_;
    std::function<void()> editorFlush_;
    NoteEditorFlush noteEditorFlush_;
    int spaceAutosave_ = 0;
    int noteAutosave_ = 0;
    int longestWait_ = 0;
    bool savesInBackground_ = false;  // the autosave's save runs
    bool writesSpaceLater_ = false;   // a save after an edit runs
    bool savedOnceWritten_ = false;   // a save is done but for the writes it left running
    std::optional<NoteWrite> noteWrite_;
    int noteWriteSerial_ = 0;
    std::optional<SpaceWrite> spaceWrite_;
    int spaceWriteSerial_ = 0;
    std::weak_ptr<LoadRun> currentLoad_;
};

}  // namespace quillory
