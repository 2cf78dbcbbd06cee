#pragma once

#include "model/note/NoteStorage.h"
#include "storage/SpaceStorage.h"
#include "storage/TrashStorage.h"
#include "window/LibraryActions.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>

namespace quillory {

class ContentView;
class KitClock;

// The window's library behind its state: the save of the edited note and the current space,
// the load of the whole library, the idle gate of the busy flags and the debounced autosave.
// Everything runs on the main thread; the load leaves it only to read notes, purge the trash
// and read file records, and continues on this object.
class WindowLibrary : public QObject, public LibraryActions {
    Q_OBJECT

public:
    static constexpr qint64 purgeAgeSeconds = 2'592'000;
    static constexpr double idlePollSeconds = 0.05;
    static constexpr double autosaveDelaySeconds = 0.5;

    // Installs itself as `view`'s library actions; `clock` times the idle poll and the autosave
    // and dates the purge (none: the kit's current clock). `view` must outlive it.
    explicit WindowLibrary(ContentView& view, KitClock* clock = nullptr, QObject* parent = nullptr);
    ~WindowLibrary() override;

    const NoteStorage& noteStorage() const { return storage_; }
    const TrashStorage& trashStorage() const { return trash_; }

    // A flush of its own run before the open editors hand out their pending typing (tests).
    void setEditorFlush(std::function<void()> flush) { editorFlush_ = std::move(flush); }

    void flushEditor() override;
    bool hasUnsavedChanges() const override;
    bool save() override;
    bool flushAndSaveIfNeeded() override;
    void resetCanvasUndoHistory() override;

    // Fills the window from the library folder; finishes when the load is over or was refused
    // because another one runs.
    QFuture<void> loadLibrary();

    // The error banner's "Retry Load": saves again once loaded; otherwise asks first when
    // something is unsaved, else loads the library again.
    void retryLoad();

    bool canChangeLibrary() const;

    // A sticky written in the notch panel, into its space (the one on screen when it names none
    // the list knows). False keeps it queued: the library is not ready, busy, or the sticky
    // could not be stored.
    bool addQuickSticky(const QuickStickyDraft& draft);
    // Finishes once no busy flag is set, with whether the library is ready then; false at once
    // while busy and not ready. Polls every 50 ms on the clock.
    QFuture<bool> waitUntilLibraryIdle() override;

signals:
    // The canvas undo and redo steps are to be dropped (a load, a change of space).
    void canvasUndoHistoryReset();

private:
    struct LoadRun;

    void scheduleAutosave();
    void pollIdle(const std::shared_ptr<QPromise<bool>>& promise);
    QFuture<void> purgeTrash(const std::shared_ptr<LoadRun>& run, qsizetype next);
    QFuture<void> repairTrash(const std::shared_ptr<LoadRun>& run);
    void chooseSpace(const std::shared_ptr<LoadRun>& run);
    void publish(const std::shared_ptr<LoadRun>& run);
    void failLoad(const QString& error);
    void saveFailedWith(const QString& error);

    ContentView& view_;
    KitClock* clock_;
    NoteStorage storage_;
    TrashStorage trash_;
    std::function<void()> editorFlush_;
    int autosave_ = 0;
};

}  // namespace quillory
