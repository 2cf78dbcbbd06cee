#include "window/WindowLibrary.h"

#include "account/Account.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "model/Continuation.h"
#include "model/Files.h"
#include "model/Log.h"
#include "model/WorkerPool.h"
#include "model/space/SpaceCardCopy.h"
#include "model/space/SpacePiles.h"
#include "model/space/SpaceViewport.h"
#include "notes/editor/NoteRelease.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/ImportSupport.h"

#include <QDir>
#include <QPromise>
#include <QScopedValueRollback>
#include <QSet>
#include <QThreadPool>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace quillory {

namespace {

const QString legacySpaceFile = QString::fromUtf16(SpaceStorage::legacySpaceFileName);

// The platform's description of the error the save makes up itself.
QString noSuchFileText() { return QStringLiteral("The file doesn’t exist."); }

QString notesWarning(qsizetype count) {
    const bool one = count == 1;
    return QString::number(count) + (one ? QStringLiteral(" note") : QStringLiteral(" notes"))
           + QStringLiteral(" couldn’t be read and ") + (one ? QStringLiteral("was") : QStringLiteral("were"))
           + QStringLiteral(" skipped");
}

QString twinNotesWarning(qsizetype count) {
    const bool one = count == 1;
    return QString::number(count) + (one ? QStringLiteral(" note file repeats") : QStringLiteral(" note files repeat"))
           + QStringLiteral(" another note’s name in other letters and ") + (one ? QStringLiteral("was") : QStringLiteral("were"))
           + QStringLiteral(" set aside");
}

QString rebuiltIndexWarning() {
    return QStringLiteral("The list of spaces was damaged and has been rebuilt from the space files; space icons and "
                          "colours couldn’t be recovered");
}

QString copiedSpaceWarning(const QString& name) {
    return QStringLiteral("The space “") + name
           + QStringLiteral("” was read from a copy of another space’s file and is kept apart from it");
}

QString trashedSpaceText(const SpaceEntry& entry) {
    return QStringLiteral("The file of the space “") + entry.name
           + QStringLiteral("” is missing and the space lies in Recently Deleted.");
}

// The load's own workers for reading notes, apart from the pool that file records and imports
// use: one core fewer than there are, so the window builds and paints the shown space while
// the rest of the notes are read, but never fewer than two.
QThreadPool* noteReaders() {
    static WorkerPool pool({.maxThreads = std::max(2, QThread::idealThreadCount() - 1)});
    return pool.get();
}

// A stored space file: none when the file does not exist; any other failure is an error text. A
// large file is parsed and decoded in pieces on the load's readers: nothing else is read yet.
std::expected<std::optional<Space>, QString> readStoredSpace(const SpaceStorage& spaces, const QString& file,
                                                              SpaceFormatMemo& formats) {
    auto stored = spaces.readSpaceFile(file, &formats, noteReaders());
    if (!stored) return std::unexpected(stored.error().text());
    return std::move(*stored);
}

// The write under way when it is the one of `serial`: a later write or a save waiting for it
// may have taken it already.
template <typename Write>
std::optional<Write> takeWrite(std::optional<Write>& underWay, int serial) {
    if (!underWay || underWay->serial != serial) return std::nullopt;
    return std::exchange(underWay, std::nullopt);
}

}  // namespace

struct WindowLibrary::LoadRun {
    QDateTime now;
    QList<DeletedRecord> records;
    QList<DeletedRecord> kept;
    NoteStorage::Listing listing;
    // Per listed file, its note once read (none while unread or when unreadable).
    QList<std::optional<Note>> read;
    // The files of the notes the active space's cards name, under their usual names, read and
    // shown before the Notes folder is listed (a library holds tens of thousands), and each one's
    // note once read.
    QList<std::pair<QString, QUuid>> firstFiles;
    QList<std::optional<Note>> firstRead;
    // The listed files not read first.
    QList<qsizetype> rest;
    QList<QList<qsizetype>> chunks;  // of the files being read
    // A library from before the space list: its one space is made of every note once all are read.
    bool spaceFromNotes = false;
    // The active space is on screen; the rest of the notes may still be being read.
    bool shown = false;
    NoteStorage::LoadReport report;
    SpaceIndex index;
    QStringList warnings;
    QList<QUrl> urls;
    Space space;
    // Set off the window's thread while the files are listed and the space is chosen; the
    // window takes them once that is done.
    std::optional<QString> failure;
    bool indexChosen = false;
    SpaceFormatMemo formats;
};

// Reads the files `indices` of `files` into the same cells of `cells`, in parallel, in chunks.
QFuture<void> WindowLibrary::readNotes(const std::shared_ptr<LoadRun>& run, const QList<std::pair<QString, QUuid>>& files,
                                       QList<std::optional<Note>>& cells, const QList<qsizetype>& indices) {
    // Nothing to read (an empty library, a space without note cards) costs no trip to the pool.
    if (indices.isEmpty()) return QtFuture::makeReadyFuture();
    constexpr qsizetype chunkSize = 64;
    // The map works on the list in place: the run keeps it until the readers are done.
    run->chunks.clear();
    for (qsizetype start = 0; start < indices.size(); start += chunkSize) run->chunks.append(indices.mid(start, chunkSize));
    // Each chunk writes only its own cells, and nothing else touches them until all are done.
    // The readers only read the files, through const access, so no copy of them detaches there.
    return QtConcurrent::map(noteReaders(), run->chunks,
                             [run, cells = cells.data(), files = files.constData()](const QList<qsizetype>& chunk) {
        for (const qsizetype i : chunk) {
            const auto& [path, id] = files[i];
            cells[i] = NoteStorage::readFile(path, id);
        }
    });
}

WindowLibrary::WindowLibrary(ContentView& view, KitClock* clock, QObject* parent)
    : QObject(parent),
      view_(view),
      clock_(clock ? clock : &KitClock::current()),
      storage_(NoteStorage::remembering(view.spaceStorage().directory)),
      trash_{view.spaceStorage().directory} {
    view_.setLibraryActions(this);
    connect(&view_, &ContentView::spaceChanged, this, &WindowLibrary::autosaveSpace);
    connect(&view_, &ContentView::noteChanged, this, &WindowLibrary::autosaveNote);
}

WindowLibrary::~WindowLibrary() {
    NoteStorage::finishWrites();  // nothing of the window's is left half written
    clock_->cancel(spaceAutosave_);
    clock_->cancel(noteAutosave_);
    clock_->cancel(longestWait_);
    view_.setLibraryActions(nullptr);
}

// MARK: Saving

void WindowLibrary::flushEditor() {
    if (editorFlush_) editorFlush_();
    noteEditorFlush_.flushActiveEditor();
}

void WindowLibrary::storeNote(const Note& note) {
    // A note deleted meanwhile stays deleted.
    const Note* same = view_.findNote(note.id);
    if (!same || same->document == note.document) return;
    if (const auto written = storage_.save(note); !written) {
        saveFailedWith(written.error().text());
        return;
    }
    putNote(note);
}

bool WindowLibrary::hasUnsavedChanges() const {
    if (noteWrite_ || spaceWrite_) return true;
    if (view_.isShowingEditor() && !view_.findNote(view_.note().id)) return true;
    if (view_.note().document != view_.savedNote().document) return true;
    const auto& saved = view_.savedSpace();
    return saved && view_.space() != *saved;
}

bool WindowLibrary::saveEdit() {
    const QScopedValueRollback later(writesSpaceLater_, true);
    return save();
}

bool WindowLibrary::save() {
    const bool background = savesInBackground_;
    // The autosave never waits for a write under way, and never encodes a space on the window
    // thread: a large space's file took a turn of its own every time a pan or zoom settled.
    const bool spaceLater = writesSpaceLater_ || background;
    savedOnceWritten_ = false;
    if (!background) flushEditor();
    Space repaired = view_.space();
    if (SpacePiles::normalize(repaired.placements)) view_.setSpace(repaired);

    if (!view_.isStorageReady()) {
        view_.setStatusMessage(QStringLiteral("Saving paused: load the notes successfully first"));
        view_.setSaveFailed(true);
        return false;
    }

    // A save asked for reports what is on disk: the write under way comes first.
    if (!background) finishNoteWrite();
    // A write of another space's file is not replaced by this one: its outcome is taken first.
    if (!spaceLater || (spaceWrite_ && spaceWrite_->space.id != view_.space().id)) finishSpaceWrite();
    // A changed note is written whether or not the editor shows it, so "Saved" never hides
    // an unwritten edit.
    const Note note = view_.note();
    const bool beingWritten = noteWrite_ && noteWrite_->note.id == note.id;
    const Note& written = beingWritten ? noteWrite_->note : view_.savedNote();
    if (note.document != written.document || (view_.isShowingEditor() && !view_.findNote(note.id))) {
        if (background) {
            writeNoteInBackground(note);
        } else {
            if (const auto stored = storage_.save(note); !stored) {
                saveFailedWith(stored.error().text());
                return false;
            }
            putNote(note);
            setSavedNote(note);
        }
    }

    const Space space = view_.space();
    const auto& saved = view_.savedSpace();
    const Space* lastWritten = spaceWrite_ ? &spaceWrite_->space : saved ? &*saved : nullptr;
    if (lastWritten && space != *lastWritten) {
        const auto& entries = view_.spaceIndex().entries;
        const auto entry = std::ranges::find(entries, space.id, &SpaceEntry::id);
        QString file;
        if (entry != entries.end()) file = entry->file;
        else if (entries.isEmpty()) file = legacySpaceFile;
        else {
            saveFailedWith(noSuchFileText());
            return false;
        }
        if (spaceLater) {
            writeSpaceInBackground(space, file);
        } else {
            if (const auto stored = view_.spaceStorage().saveSpace(space, file, &spaceFormats_); !stored) {
                saveFailedWith(stored.error().text());
                return false;
            }
            view_.setSavedSpace(space);
        }
    }

    clock_->cancel(std::exchange(longestWait_, 0));
    if (noteWrite_ || spaceWrite_) {
        savedOnceWritten_ = true;
        return true;
    }
    view_.setSaveFailed(false);
    view_.setStatusMessage(QStringLiteral("Saved"));
    return true;
}

void WindowLibrary::writeNoteInBackground(const Note& note) {
    // The window's notes hold it at once, in the order of the edits; the file follows.
    putNote(note);
    const int serial = ++noteWriteSerial_;
    noteWrite_ = NoteWrite{note, storage_.saveLater(note), serial};
    // Taken on a later turn even when written already: the save that asked is over by then.
    thenLaterOn(noteWrite_->result, this, [this, serial](const FileResult<void>&) { noteWritten(serial); });
}

void WindowLibrary::noteWritten(int serial) {
    if (auto write = takeWrite(noteWrite_, serial)) takeNoteWrite(std::move(*write));
}

void WindowLibrary::finishNoteWrite() {
    if (!noteWrite_) return;
    // Every write asked for before it, in order: the writes of one note never overtake each other.
    NoteStorage::finishWrites();
    noteWritten(noteWrite_->serial);
}

void WindowLibrary::takeNoteWrite(NoteWrite write) {
    if (const FileResult<void> written = write.result.result(); !written) {
        savedOnceWritten_ = false;
        saveFailedWith(written.error().text());
        return;
    }
    if (view_.note().id == write.note.id) setSavedNote(write.note);
    announceSavedOnceWritten();
}

void WindowLibrary::writeSpaceInBackground(const Space& space, const QString& file) {
    const int serial = ++spaceWriteSerial_;
    spaceWrite_ = SpaceWrite{space, view_.spaceStorage().saveSpaceLater(space, file, &spaceFormats_), serial};
    // Taken on a later turn even when written already: the save that asked is over by then.
    thenLaterOn(spaceWrite_->result, this, [this, serial](const StorageResult<void>&) { spaceWritten(serial); });
}

void WindowLibrary::spaceWritten(int serial) {
    if (auto write = takeWrite(spaceWrite_, serial)) takeSpaceWrite(std::move(*write));
}

void WindowLibrary::finishSpaceWrite() {
    if (!spaceWrite_) return;
    SpaceStorage::finishWrites();
    spaceWritten(spaceWrite_->serial);
}

void WindowLibrary::takeSpaceWrite(SpaceWrite write) {
    if (const StorageResult<void> written = write.result.result(); !written) {
        savedOnceWritten_ = false;
        saveFailedWith(written.error().text());
        return;
    }
    if (view_.space().id == write.space.id) view_.setSavedSpace(write.space);
    announceSavedOnceWritten();
}

void WindowLibrary::announceSavedOnceWritten() {
    if (!savedOnceWritten_ || noteWrite_ || spaceWrite_) return;
    savedOnceWritten_ = false;
    view_.setSaveFailed(false);
    view_.setStatusMessage(QStringLiteral("Saved"));
}

void WindowLibrary::putNote(const Note& note) {
    QList<NoteBlock> outgoing;
    if (const Note* held = view_.findNote(note.id)) outgoing = held->document.blocks;
    view_.putNote(note);
    releaseNoteBlocks(std::move(outgoing));
}

void WindowLibrary::setSavedNote(const Note& note) {
    QList<NoteBlock> outgoing = view_.savedNote().document.blocks;
    view_.setSavedNote(note);
    releaseNoteBlocks(std::move(outgoing));
}

void WindowLibrary::saveFailedWith(const QString& error) {
    view_.setSaveFailed(true);
    view_.setStatusMessage(QStringLiteral("Could not save note or space"));
    logLine(QStringLiteral("Could not save note: ") + error);
}

bool WindowLibrary::flushAndSaveIfNeeded() {
    if (view_.isImportingFile() || view_.isRenamingFile() || view_.isChangingLibrary()) return false;
    flushEditor();
    // Before a load succeeded nothing may go on as if saved: refuse as every save does.
    if (!view_.isStorageReady()) return save();
    if (!hasUnsavedChanges()) return true;
    return save();
}

void WindowLibrary::resetCanvasUndoHistory() { emit canvasUndoHistoryReset(); }

// Each wait restarts with a change of its own value only; either one saves everything pending.
void WindowLibrary::autosaveSpace() {
    clock_->cancel(std::exchange(spaceAutosave_, 0));
    if (!view_.isStorageReady() || !view_.hasUnsavedChanges()) return;
    spaceAutosave_ = clock_->after(autosaveDelaySeconds, this, [this] {
        spaceAutosave_ = 0;
        saveIfStillNeeded();
    });
    holdLongestWait();
}

void WindowLibrary::autosaveNote() {
    clock_->cancel(std::exchange(noteAutosave_, 0));
    // A note changed while the editor is hidden is written by the next save anything starts.
    if (!view_.isStorageReady() || !view_.isShowingEditor() || !view_.hasUnsavedChanges()) return;
    noteAutosave_ = clock_->after(autosaveDelaySeconds, this, [this] {
        noteAutosave_ = 0;
        saveIfStillNeeded();
    });
    holdLongestWait();
}

// Started by the first change no save holds, not restarted by later ones; a save ends it.
void WindowLibrary::holdLongestWait() {
    if (longestWait_) return;
    longestWait_ = clock_->after(autosaveLongestWaitSeconds, this, [this] {
        longestWait_ = 0;
        saveIfStillNeeded();
    });
}

void WindowLibrary::saveIfStillNeeded() {
    // A save meanwhile (by hand, by the other wait) leaves nothing to do.
    if (!view_.isStorageReady() || !view_.hasUnsavedChanges()) return;
    const QScopedValueRollback background(savesInBackground_, true);
    view_.save();
}

bool WindowLibrary::isAutosaveWaiting() const { return spaceAutosave_ != 0 || noteAutosave_ != 0; }

// MARK: Idle gate

bool WindowLibrary::canChangeLibrary() const {
    return view_.isStorageReady() && !view_.isImportingFile() && !view_.isRenamingFile()
           && !view_.isChangingLibrary();
}

QFuture<bool> WindowLibrary::waitUntilLibraryIdle() {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    pollIdle(promise);
    return promise->future();
}

void WindowLibrary::pollIdle(const std::shared_ptr<QPromise<bool>>& promise) {
    const bool busy = view_.isImportingFile() || view_.isRenamingFile() || view_.isChangingLibrary();
    if (!busy || !view_.isStorageReady()) {
        promise->addResult(!busy && view_.isStorageReady());
        promise->finish();
        return;
    }
    clock_->after(idlePollSeconds, this, [this, promise] { pollIdle(promise); });
}

// MARK: Loading

QFuture<void> WindowLibrary::loadLibrary() {
    if (view_.isLoadingLibrary()) return QtFuture::makeReadyFuture();
    finishNoteWrite();  // the load reads what it wrote
    finishSpaceWrite();
    view_.setLoadingLibrary(true);
    view_.setStorageReady(false);
    view_.resetCanvasUndoHistory();
    // What a crash left mid-import, swept off the window's thread; imports of this run stay.
    (void)view_.assetStorage().sweepStaleImports();
    (void)QtConcurrent::run(generalWorkers(), &ImportSupport::sweepStaleStaging, QDir::tempPath());

    auto run = std::make_shared<LoadRun>();
    currentLoad_ = run;
    run->now = clock_->now();
    run->records = trash_.loadRecords();
    // The active space shows once the notes its cards name are read; the rest follow behind
    // it. Nothing is saved before the whole load succeeded: `isStorageReady` stays false.
    const QFuture<void> repaired = unwrapOn(thenOn(purgeTrash(run), this, [this, run] { return repairTrash(run); }), this);
    const QFuture<void> listed = unwrapOn(thenOn(repaired, this, [this, run] {
                                     if (!isCurrent(run)) return QtFuture::makeReadyFuture();
                                     view_.setDeletedRecords(run->kept);
                                     return readSpaceAndFirstFiles(run);
                                 }), this);
    const QFuture<void> shown =
        unwrapOn(thenOn(listed, this, [this, run] {
            if (!isCurrent(run)) return QtFuture::makeReadyFuture();
            spaceFormats_ = run->formats;
            if (run->indexChosen) view_.setSpaceIndex(run->index);
            if (run->failure) {
                failLoad(*run->failure);
                return QtFuture::makeReadyFuture();
            }
            if (run->spaceFromNotes) return QtFuture::makeReadyFuture();
            QList<qsizetype> all(run->firstFiles.size());
            std::iota(all.begin(), all.end(), qsizetype(0));
            return unwrapOn(thenOn(readNotes(run, run->firstFiles, run->firstRead, all), this, [this, run] { return showSpace(run); }),
                            this);
        }), this);
    const QFuture<void> rest = unwrapOn(thenOn(shown, this, [this, run] {
                                   if (!isCurrent(run) || run->failure) return QtFuture::makeReadyFuture();
                                   return listNotes(run);
                               }), this);
    return unwrapOn(thenOn(rest, this,
                  [this, run] {
                      if (!isCurrent(run) || run->failure) return QtFuture::makeReadyFuture();
                      return unwrapOn(thenOn(readNotes(run, run->listing.files, run->read, run->rest), this,
                                             [this, run] { return finishLoad(run); }), this);
                  }), this);
}

// Reads and decodes the active space's file on a reader thread, so a large space never holds the
// window still, and finds the files of the notes its cards name; the run is the window's again
// once this is done.
QFuture<void> WindowLibrary::readSpaceAndFirstFiles(const std::shared_ptr<LoadRun>& run) {
    run->formats = spaceFormats_;
    return QtConcurrent::run(noteReaders(), [run, notes = storage_, spaces = view_.spaceStorage()] {
        chooseSpace(*run, spaces);
        if (!run->failure && !run->spaceFromNotes) findFirstFiles(*run, notes);
    });
}

// The notes the active space's cards name (on every level) whose files have the usual name; a
// note under another name (another letter case, a legacy note still to convert) comes with the
// listing. A space still to be made of the notes names none. Of a space with more note cards
// than `notesReadBeforeShowing`, only those nearest the view it opens at are read first: a
// view at a scale that draws notes holds far fewer cards, and one that holds more draws them
// without their notes; the rest come with the listing. A space that opens at the fill level has
// none read first.
void WindowLibrary::findFirstFiles(LoadRun& run, const NoteStorage& notes) {
    // Drawn from their placements alone, the cards of such a view need no note to show.
    if (opensAtFillLevel(run.space)) return;
    QSet<QUuid> named;
    QList<qsizetype> noteCards;
    const QList<SpacePlacement>& placements = run.space.placements;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const auto* note = placements[i].content.as<PlacedNote>();
        if (!note || named.contains(note->id)) continue;
        named.insert(note->id);
        noteCards.append(i);
    }
    if (noteCards.size() > notesReadBeforeShowing) {
        const QList<double> distances = distancesFromOpeningView(run.space);
        std::ranges::nth_element(noteCards, noteCards.begin() + notesReadBeforeShowing, std::ranges::less{},
                                 [&distances](qsizetype i) { return distances[i]; });
        noteCards.resize(notesReadBeforeShowing);
        std::ranges::sort(noteCards);  // read in stored order, as before
    }
    for (const qsizetype i : std::as_const(noteCards)) {
        const QUuid& id = placements[i].content.as<PlacedNote>()->id;
        const auto path = notes.usualFilePath(id);
        if (path && files::exists(*path)) run.firstFiles.append({*path, id});
    }
    run.firstRead.resize(run.firstFiles.size());
}

// Whether the view the space opens at draws its cards at the fill level in any window up to the
// largest: its saved view's scale (kept or not) and the scale that fits all its cards in that
// window both lie below it, and a smaller window fits them smaller still.
bool WindowLibrary::opensAtFillLevel(const Space& space) {
    const QList<SpacePlacement> top = Space::containerLevel(space, std::nullopt).placements;
    if (top.isEmpty()) return false;
    const double fitted = SpaceViewport::fitting(top, largestOpeningWindow).scale;
    const double saved = space.viewport ? space.viewport->scale : 0;
    return std::isfinite(fitted) && fitted < cardFillBelowScale && saved < cardFillBelowScale;
}

// Per card, how far the card (or, inside a folder or board, the top-level card holding it) lies
// from the centre of the view the space opens at: its saved view, else the view of all its cards.
QList<double> WindowLibrary::distancesFromOpeningView(const Space& space) {
    const QList<SpacePlacement>& placements = space.placements;
    QHash<QUuid, qsizetype> byID;
    byID.reserve(placements.size());
    for (qsizetype i = 0; i < placements.size(); ++i) byID.insert(placements[i].id, i);
    // The view size only decides whether a saved view is kept; any window's does for a centre.
    const SpaceViewport view = SpaceViewport::restored(
        space.viewport, Space::containerLevel(space, std::nullopt).placements, false, QSizeF(1280, 800));
    const QPointF centre(view.centerX, view.centerY);
    QList<double> distances(placements.size());
    for (qsizetype i = 0; i < placements.size(); ++i) {
        qsizetype top = i;
        // A chain of parents is at most as long as the list (the decode breaks cycles).
        for (qsizetype steps = 0; placements[top].parentID && steps < placements.size(); ++steps) {
            const auto parent = byID.constFind(*placements[top].parentID);
            if (parent == byID.cend()) break;
            top = *parent;
        }
        const SpacePlacement& card = placements[top];
        const QPointF offset = QPointF(card.x, card.y) - centre;
        distances[i] = std::isfinite(offset.x()) && std::isfinite(offset.y()) ? QPointF::dotProduct(offset, offset)
                                                                                : std::numeric_limits<double>::infinity();
    }
    return distances;
}

// Converts the legacy notes and lists the note files on a reader thread; the notes read first
// keep their place, and the others are left to read.
QFuture<void> WindowLibrary::listNotes(const std::shared_ptr<LoadRun>& run) {
    return QtConcurrent::run(noteReaders(), [run, notes = storage_] {
        auto listing = notes.listAll();
        if (!listing) {
            run->failure = listing.error().text();
            return;
        }
        run->listing = std::move(*listing);
        run->read.resize(run->listing.files.size());
        QHash<QString, qsizetype> readFirst;
        readFirst.reserve(run->firstFiles.size());
        for (qsizetype i = 0; i < run->firstFiles.size(); ++i) readFirst.insert(run->firstFiles[i].first, i);
        for (qsizetype i = 0; i < run->listing.files.size(); ++i) {
            const auto first = readFirst.constFind(run->listing.files[i].first);
            if (first == readFirst.cend()) run->rest.append(i);
            else run->read[i] = std::move(run->firstRead[*first]);
        }
        run->firstRead.clear();
    });
}

// Puts the active space on screen with the notes read so far, the file records it needs first.
QFuture<void> WindowLibrary::showSpace(const std::shared_ptr<LoadRun>& run) {
    if (!isCurrent(run) || run->spaceFromNotes) return QtFuture::makeReadyFuture();
    QList<Note> notes;
    for (const auto& note : std::as_const(run->firstRead))
        if (note) notes.append(*note);
    NoteStorage::sortNotes(notes);
    return thenOn(view_.assetStorage().loadAssets(fileIDsToShow(run->space, notes)), this,
                  [this, run, notes](const ContentView::FileAssets& assets) {
                      if (!isCurrent(run)) return;
                      view_.setFileAssets(assets);
                      view_.setLoadFailed(false);
                      view_.setNotes(notes);
                      showLoadedSpace(run);
                      run->shown = true;
                  });
}

QFuture<void> WindowLibrary::finishLoad(const std::shared_ptr<LoadRun>& run) {
    run->report = NoteStorage::report(run->listing, std::move(run->read));
    run->read.clear();
    if (run->spaceFromNotes) {
        makeSpaceOfNotes(run);
        if (!isCurrent(run)) return QtFuture::makeReadyFuture();
    }
    QStringList warnings;
    QList<QUrl> urls;
    for (const QString& path : std::as_const(run->report.unreadable)) urls.append(QUrl::fromLocalFile(path));
    if (!run->report.unreadable.isEmpty()) warnings.append(notesWarning(run->report.unreadable.size()));
    for (const QString& path : std::as_const(run->report.twins)) urls.append(QUrl::fromLocalFile(path));
    if (!run->report.twins.isEmpty()) warnings.append(twinNotesWarning(run->report.twins.size()));
    run->warnings = warnings + run->warnings;
    run->urls = urls + run->urls;

    if (!view_.hasCompletedOnboarding() && run->report.notes.isEmpty() && run->index.entries.size() == 1
        && run->space.placements.isEmpty())
        view_.setShowingOnboarding(true);
    if (Account* account = view_.account(); account && account->waitsForWelcomeStory() != view_.showingOnboarding())
        account->setWaitsForWelcomeStory(view_.showingOnboarding());

    // Only the records the shown space did not ask for yet.
    QList<QUuid> fileIDs;
    for (const QUuid& id : fileIDsToShow(run->space, run->report.notes))
        if (!run->shown || !view_.fileAssets().contains(id)) fileIDs.append(id);
    return thenOn(view_.assetStorage().loadAssets(fileIDs), this, [this, run](const ContentView::FileAssets& assets) {
        if (!isCurrent(run)) return;
        if (!run->shown) {
            view_.setFileAssets(assets);
        } else if (!assets.isEmpty()) {
            ContentView::FileAssets all = view_.fileAssets();
            all.insert(assets);
            view_.setFileAssets(all);
        }
        publish(run);
    });
}

QList<QUuid> WindowLibrary::fileIDsToShow(const Space& space, const QList<Note>& notes) {
    QList<QUuid> fileIDs = fileIDsOfPlacements(space.placements);
    for (const Note& note : notes) {
        const QSet<QUuid> images = note.document.imageFileIDs();
        fileIDs.append(QList<QUuid>(images.begin(), images.end()));
    }
    return fileIDs;
}

QFuture<void> WindowLibrary::purgeTrash(const std::shared_ptr<LoadRun>& run) {
    return walkInOrder(this, run->records.size(), [this, run](qsizetype index) {
        const DeletedRecord& record = run->records[index];
        if (!record.isExpired(run->now)) {
            run->kept.append(record);
            return QtFuture::makeReadyFuture();
        }
        const NoteStorage notes = storage_;
        auto removeNote = [notes](const QUuid& id) {
            notes.deleteTrashed(id);
            const auto base = notes.baseDirectory();
            return base && !files::exists(*base + QStringLiteral("/Trash/Notes/") + uuid::text(id) + QStringLiteral(".md"));
        };
        // Whatever stays on disk is not reported; the next load tries again.
        return thenOn(trash_.deleteForever(record, removeNote, view_.assetStorage(), view_.spaceStorage(), this), this,
                      [](const StorageResult<void>&) {});
    });
}

// A delete killed between its steps (space saved, note moved, record written) leaves a trashed
// note without a record: never listed, never purged. A record whose note or file has left the
// trash can never be restored. The first gets a record, the second is dropped.
QFuture<void> WindowLibrary::repairTrash(const std::shared_ptr<LoadRun>& run) {
    QList<QUuid> fileIDs;
    for (const DeletedRecord& record : run->kept)
        if (record.kind == DeletedRecord::Kind::card && record.fileID) fileIDs.append(*record.fileID);
    auto missingFiles = std::make_shared<QSet<QUuid>>();
    const auto root = view_.spaceStorage().rootDirectory();
    if (!root) return QtFuture::makeReadyFuture();
    // The asset store owns the file folders, so they are looked at on its thread.
    const QString trashedFiles = *root + QStringLiteral("/Trash/Files/");
    const QFuture<void> looked = view_.assetStorage().perform([fileIDs, missingFiles, trashedFiles] {
        for (const QUuid& id : fileIDs)
            if (!files::isFolder(trashedFiles + uuid::text(id))) missingFiles->insert(id);
    });
    return thenOn(
        looked, this, [this, run, missingFiles] {
            const QList<QUuid> trashedNotes = storage_.trashedNoteIDs();
            // Every record on disk counts, also one the purge could not finish.
            QSet<QUuid> recordedNotes;
            for (const DeletedRecord& record : run->records) {
                if (record.noteID) recordedNotes.insert(*record.noteID);
                for (const QUuid& id : record.noteIDs) recordedNotes.insert(id);
            }
            QList<DeletedRecord> kept;
            for (const DeletedRecord& record : std::as_const(run->kept)) {
                const bool noteGone = record.noteID && !trashedNotes.contains(*record.noteID);
                const bool fileGone = record.fileID && missingFiles->contains(*record.fileID);
                if (record.kind == DeletedRecord::Kind::card && (noteGone || fileGone)) {
                    trash_.removeRecord(record.id);
                    logLine(QStringLiteral("Dropped the deletion of ") + record.title
                            + QStringLiteral(": its content is no longer in the Trash"));
                    continue;
                }
                kept.append(record);
            }
            for (const QUuid& id : trashedNotes) {
                if (recordedNotes.contains(id)) continue;
                const SpacePlacement card = Space::fromNotes({id}).placements.first();
                DeletedRecord record =
                    DeletedRecord::makeCardRecord(card, QUuid(), QString(), storage_.loadTrashed(id), std::nullopt, run->now);
                record.spaceID.reset();
                record.noteID = id;
                if (const auto saved = trash_.saveRecord(record); !saved) {
                    logLine(QStringLiteral("Could not record the deletion: ") + saved.error().text());
                    continue;
                }
                kept.prepend(record);
            }
            run->kept = kept;
        });
}

// Reads the index and the active space (the next readable one when it cannot be read), writing
// what a missing file needs. Touches nothing of the window: it runs on a reader thread.
void WindowLibrary::chooseSpace(LoadRun& run, const SpaceStorage& spaces) {
    auto fail = [&run](const QString& error) { run.failure = error; };
    std::optional<QString> damagedIndex;
    const auto loadedIndex = spaces.loadIndex(&damagedIndex);
    if (!loadedIndex) return fail(loadedIndex.error().text());
    run.index = loadedIndex->value_or(SpaceIndex{});
    // Two entries of one id would both save to the first one's file.
    run.index.makeIDsDistinct();

    if (damagedIndex) {
        run.warnings.append(rebuiltIndexWarning());
        run.urls.append(QUrl::fromLocalFile(*damagedIndex));
    }

    const auto active = run.index.activeEntry();
    if (!active) {
        // A library from before the index: its one space lives in "default-space.json".
        const auto stored = readStoredSpace(spaces, legacySpaceFile, run.formats);
        if (!stored) return fail(stored.error());
        if (!*stored) {
            run.spaceFromNotes = true;
            return;
        }
        run.space = **stored;
        if (auto failed = listSpace(run, spaces)) return fail(*failed);
    } else {
        QList<SpaceEntry> candidates{*active};
        for (const SpaceEntry& entry : run.index.entries)
            if (entry.id != active->id) candidates.append(entry);

        std::optional<QString> firstError;
        std::optional<SpaceEntry> firstTrashed;
        std::optional<QUuid> chosen;
        auto skip = [&](const SpaceEntry& entry, const QString& error) {
            if (!firstError) firstError = error;
            run.warnings.append(QStringLiteral("The space “") + entry.name
                                 + QStringLiteral("” couldn’t be read and was skipped"));
            if (const auto path = spaces.spaceFilePath(entry.file)) run.urls.append(QUrl::fromLocalFile(*path));
        };
        for (const SpaceEntry& entry : candidates) {
            const auto stored = readStoredSpace(spaces, entry.file, run.formats);
            if (!stored) {
                skip(entry, stored.error());
                continue;
            }
            if (!*stored && spaces.isSpaceInTrash(entry.id)) {
                if (!firstTrashed) firstTrashed = entry;
                run.index.entries.removeIf([&](const SpaceEntry& listed) { return listed.id == entry.id; });
                continue;
            }
            Space space = stored->value_or(Space{entry.id, std::nullopt, entry.name, {}});
            // The entry decides which space this is, so its saves go to its own file and never
            // over the space whose id a copied file carries.
            if (space.id != entry.id) {
                run.warnings.append(copiedSpaceWarning(entry.name));
                if (const auto path = spaces.spaceFilePath(entry.file)) run.urls.append(QUrl::fromLocalFile(*path));
                space.id = entry.id;
            }
            space.name = entry.name;
            if (!*stored) {
                if (const auto written = spaces.saveSpace(space, entry.file, &run.formats); !written) {
                    skip(entry, written.error().text());
                    continue;
                }
            }
            run.space = space;
            chosen = entry.id;
            break;
        }
        // Every candidate was skipped or lies in the trash; with none skipped one lay there.
        if (!chosen) return fail(firstError ? *firstError : trashedSpaceText(*firstTrashed));
        run.index.activeID = *chosen;
    }

    run.indexChosen = true;
}

// The one space of a library from before the space list, written with its list; the error
// when it cannot be written.
std::optional<QString> WindowLibrary::listSpace(LoadRun& run, const SpaceStorage& spaces) {
    run.index = SpaceIndex{{SpaceEntry{run.space.id, run.space.name, legacySpaceFile, std::nullopt, std::nullopt}},
                           run.space.id};
    if (const auto written = spaces.saveIndex(run.index); !written) return written.error().text();
    return std::nullopt;
}

// The space of a library without one: a card for each note read.
void WindowLibrary::makeSpaceOfNotes(const std::shared_ptr<LoadRun>& run) {
    QList<QUuid> ids;
    for (const Note& note : std::as_const(run->report.notes)) ids.append(note.id);
    run->space = Space::fromNotes(ids);
    if (const auto written = view_.spaceStorage().saveSpace(run->space, legacySpaceFile, &spaceFormats_); !written)
        return failLoad(written.error().text());
    if (const auto failed = listSpace(*run, view_.spaceStorage())) return failLoad(*failed);
    view_.setSpaceIndex(run->index);
}

void WindowLibrary::publish(const std::shared_ptr<LoadRun>& run) {
    view_.setLoadFailed(false);
    view_.setNotes(run->report.notes);
    if (!run->shown) showLoadedSpace(run);
    if (run->warnings.isEmpty()) view_.setLibraryWarning(std::nullopt);
    else
        view_.setLibraryWarning(ContentView::LibraryWarning{
            run->warnings.join(QStringLiteral(". ")) + QStringLiteral(". Nothing was deleted."), run->urls});
    const Note first = run->report.notes.isEmpty() ? Note{uuid::random(), {}} : run->report.notes.first();
    view_.setNote(first);
    view_.setSavedNote(first);

    view_.setStatusMessage(QStringLiteral("Library Loaded"));
    view_.setSaveFailed(false);
    view_.setStorageReady(true);
    view_.setLoadingLibrary(false);
    view_.prepareSearch();
}

bool WindowLibrary::isCurrent(const std::shared_ptr<LoadRun>& run) const {
    return view_.isLoadingLibrary() && currentLoad_.lock() == run;
}

void WindowLibrary::showLoadedSpace(const std::shared_ptr<LoadRun>& run) {
    view_.setSpace(run->space);
    view_.setSavedSpace(run->space);
    // The editor and the card it was opened from close, geometry included: a card of the old
    // library must not be where the next opening grows from.
    view_.setNoteTransition(view_.noteTransition() + 1);
    view_.resetNoteSurface();
    view_.setOpenFolderIDs({});
    view_.setRevealedFolderIDs({});
}

void WindowLibrary::failLoad(const QString& error) {
    view_.setStatusMessage(QStringLiteral("Could not load notes or space"));
    logLine(QStringLiteral("Could not load library: ") + error);
    if (Account* account = view_.account(); account && account->waitsForWelcomeStory())
        account->setWaitsForWelcomeStory(false);
    view_.setLoadFailed(true);
    view_.setLoadingLibrary(false);
}

void WindowLibrary::retryLoad() {
    if (view_.isStorageReady()) view_.save();
    else if (view_.hasUnsavedChanges()) view_.setShowingLoadConfirmation(true);
    else loadLibrary();
}

}  // namespace quillory
