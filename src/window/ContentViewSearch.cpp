// The search palette's side of ContentView: opening it, loading the library's entries, the
// command list, thumbnails, the Search button and opening a chosen result.
#include "window/ContentView.h"

#include "model/Continuation.h"
#include "model/Uuid.h"
#include "model/WorkerPool.h"
#include "platform/EditorHooks.h"
#include "platform/MakerPages.h"
#include "search/PaletteSearch.h"
#include "search/SearchPool.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/KeyNames.h"
#include "window/SpaceCardViews.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QKeySequence>
#include <QPainter>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

namespace quillory {

// What one build of the entries read and folded: the next build keeps what is the same.
struct SearchKept {
    struct SpaceFile {
        QByteArray bytes;
        Space space;
        // None when the file was written too recently to tell a later write by its times alone.
        std::optional<FileStamp> stamp;
    };
    QHash<QString, SpaceFile> spaces;  // by file name
    // What the entries were built from: when none of it changed, the next build hands the same
    // entries back without making them again. Held, so an edit to any of it must detach from it.
    QList<SpaceEntry> index;
    Space current;
    QList<Note> noteList;
    QHash<QUuid, FileAsset> assets;
    PdfSearchTexts pdfTexts;
    QList<SearchEntry> entries;
    std::shared_ptr<const SearchTitles> titles;  // the entries' index
    bool built = false;  // false while it holds only the files read ahead of the palette
};

// The file records the entries are built with, and the PDFs' search texts: those held already,
// and those read just now, held where the entries are built.
struct SearchFiles {
    QHash<QUuid, FileAsset> assets;
    PdfSearchTexts pdfTexts;
    QHash<QUuid, QString> readTexts;

    // Both, the texts read just now held as the others.
    PdfSearchTexts allPdfTexts() const {
        PdfSearchTexts all = pdfTexts;
        all.insert(heldPdfSearchTexts(readTexts));
        return all;
    }
};

namespace {

// What the index is built from, gathered off the window thread.
struct SearchLibrary {
    SearchSpaces spaces;
    QList<SpaceEntry> index;
    Space current;
    QList<Note> notes;
    bool filesKept = false;  // every other space's file is the one the last build read
    QList<QUuid> fileIDs;  // every file shown by a card, once
    QHash<QString, SearchKept::SpaceFile> files;  // as read this time
};

using SpaceFile = SearchKept::SpaceFile;

std::atomic_int spaceFilesRead{0};
std::atomic_int buildTurns{0};

// A file's stamp, taken only once its times lie a while behind the clock: a file's times move in
// steps of a coarse clock (two seconds on some disks), and two writes of the same size within one
// step would look like one.
std::optional<FileStamp> settledStamp(const QString& path) {
    const auto stamp = FileStamp::of(path);
    std::timespec now{};
    if (!stamp || std::timespec_get(&now, TIME_UTC) != TIME_UTC) return std::nullopt;
    constexpr qint64 settled = 3'000'000'000;  // nanoseconds
    const qint64 line = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec - settled;
    if (stamp->modified > line || stamp->changed > line) return std::nullopt;
    return stamp;
}

// A space as its file holds it, decoded again only when the file's bytes changed since the last
// build; with the bytes it was decoded from, when they were read.
std::pair<StorageResult<Space>, std::optional<SpaceFile>> readSpaceFile(const SpaceStorage& storage,
                                                                        const SpaceEntry& entry,
                                                                        const SpaceFile* kept) {
    const auto path = storage.spaceFilePath(entry.file);
    if (!path) return {ContentView::readSpace(storage, entry), std::nullopt};
    const auto keptAsIs = [&entry](SpaceFile file) -> std::pair<StorageResult<Space>, std::optional<SpaceFile>> {
        Space space = file.space;
        space.id = entry.id;
        space.name = entry.name;
        return {std::move(space), std::move(file)};
    };
    // Taken before the read: a write meanwhile leaves the stamp behind the bytes, and the next
    // build reads them again.
    const auto stamp = settledStamp(*path);
    if (kept && stamp && kept->stamp == stamp) return keptAsIs(*kept);
    ++spaceFilesRead;
    auto bytes = files::read(*path);
    if (!bytes) return {ContentView::spaceFromFile(bytes, entry), std::nullopt};
    if (kept && kept->bytes == *bytes) {
        SpaceFile same = *kept;
        same.stamp = stamp;
        return keptAsIs(std::move(same));
    }
    auto space = ContentView::spaceFromFile(bytes, entry);
    if (!space) return {std::move(space), std::nullopt};
    SpaceFile file{std::move(*bytes), *space, stamp};
    return {std::move(space), std::move(file)};
}

// Reads every space but the one on screen from its file. A space that cannot be read is found by
// its name alone; opening it tells why it does not open.
// With `stop`, the files are read in turn on the running thread until it is set, and nothing is
// made once it is.
SearchLibrary readSearchLibrary(const SpaceStorage& storage, const QList<SpaceEntry>& index, const Space& current,
                                const QList<Note>& notes, const std::shared_ptr<const SearchKept>& kept,
                                const std::atomic_bool* stop = nullptr) {
    using Read = std::optional<std::pair<StorageResult<Space>, std::optional<SpaceFile>>>;
    const auto read = [&storage, &kept, currentID = current.id](const SpaceEntry& entry) -> Read {
        if (entry.id == currentID) return std::nullopt;
        const SpaceFile* old = nullptr;
        if (kept) {
            if (const auto found = kept->spaces.constFind(entry.file); found != kept->spaces.cend()) old = &*found;
        }
        return readSpaceFile(storage, entry, old);
    };
    QList<Read> files;
    if (!stop) {
        // Side by side: most of a read is decoding, and each file is its own.
        files = whileWaitingOnSearch([&] { return QtConcurrent::blockingMapped<QList<Read>>(searchPool(), index, read); });
    } else {
        files.reserve(index.size());
        for (const SpaceEntry& entry : index) {
            if (*stop) return {};
            files.append(read(entry));
        }
    }
    SearchLibrary library;
    library.index = index;
    library.current = current;
    library.notes = notes;
    library.filesKept = bool(kept);
    for (qsizetype i = 0; i < index.size(); ++i) {
        const SpaceEntry& entry = index[i];
        if (entry.id == current.id) {
            library.spaces.append({entry, current});  // unsaved edits included
        } else if (auto& read = files[i]->first) {
            library.spaces.append({entry, std::move(*read)});
            const auto& file = files[i]->second;
            if (file) library.files.insert(entry.file, *file);
            // A file whose bytes equal the last build's hands back that build's bytes.
            if (library.filesKept) {
                const auto old = kept->spaces.constFind(entry.file);
                library.filesKept = file && old != kept->spaces.cend() && old->bytes.constData() == file->bytes.constData();
            }
        } else {
            library.spaces.append({entry, Space{entry.id, std::nullopt, entry.name, {}}});
            library.filesKept = false;
        }
    }
    QSet<QUuid> seen;
    for (const auto& pair : library.spaces) {
        for (const SpacePlacement& card : pair.second.placements) {
            const auto* file = card.content.as<PlacedFile>();
            if (file && !seen.contains(file->id)) {
                seen.insert(file->id);
                library.fileIDs.append(file->id);
            }
        }
    }
    return library;
}

// The search text of every PDF among the files, from its text.txt or extracted into it.
QFuture<QHash<QUuid, QString>> pdfSearchTexts(FileAssetStorage& storage, const QList<FileAsset>& pdfs, QObject* context) {
    if (pdfs.isEmpty()) return QtFuture::makeReadyFuture(QHash<QUuid, QString>());
    // Each read is heard through a watcher on the context's thread: whenAll() and then() attach
    // continuations to futures the storage's thread finishes, which races in this Qt.
    struct Reads {
        QHash<QUuid, QString> texts;
        qsizetype left = 0;
        QPromise<QHash<QUuid, QString>> promise;
    };
    auto reads = std::make_shared<Reads>();
    reads->left = pdfs.size();
    reads->promise.start();
    QFuture<QHash<QUuid, QString>> all = reads->promise.future();
    for (const FileAsset& pdf : pdfs) {
        whenDoneOn(storage.pdfSearchText(pdf), context, [reads, id = pdf.id](const QFuture<QString>& read) {
            if (read.resultCount() > 0) reads->texts.insert(id, read.result());
            if (--reads->left == 0) finishWith(reads->promise, std::move(reads->texts));
        });
    }
    return all;
}

struct BuiltSearch {
    QList<SearchEntry> entries;
    std::shared_ptr<const SearchKept> kept;
};

// The entries of the library, folded, keeping what the last build made where it is the same.
BuiltSearch buildSearch(const SearchLibrary& library, const QHash<QUuid, FileAsset>& assets, const PdfSearchTexts& pdfTexts,
                        const QList<SearchEntry>& previous,
                        const std::shared_ptr<const SearchKept>& kept) {
    auto next = std::make_shared<SearchKept>();
    next->built = true;
    next->spaces = library.files;
    next->index = library.index;
    next->current = library.current;
    next->noteList = library.notes;
    next->assets = assets;
    next->pdfTexts = pdfTexts;
    // Nothing the entries are made from changed: the last build's entries are these.
    if (kept && kept->built && library.filesKept && kept->index == library.index && kept->current == library.current &&
        kept->noteList == library.notes && kept->assets == assets && kept->pdfTexts == pdfTexts) {
        next->entries = kept->entries;
        next->titles = kept->titles;
        return {kept->entries, std::move(next)};
    }
    // Folded as they are built, each card's text while it was just read; what the last build
    // folded is kept where the text is the same, so only what changed since is folded again.
    QList<SearchEntry> entries = buildSearchEntries(library.spaces, SearchNotes(library.notes), assets, pdfTexts, true,
                                                    kept && kept->built ? kept->entries : previous);
    // The same entries as last time are handed back as those, which the window takes without
    // comparing them again.
    if (entries == previous) entries = previous;
    next->entries = entries;
    // Indexed here, off the window's thread, for the palette to search at once.
    next->titles = SearchTitles::of(entries);
    return {std::move(entries), std::move(next)};
}

// One thread for reading the library ahead of the palette, below the window's priority. Nothing
// waits for work done ahead of need: a reading not begun when the application goes is dropped.
QThreadPool* readAheadPool() {
    static WorkerPool pool({.maxThreads = 1});
    return pool.get();
}

// How far below the window the thread that reads ahead runs (the nice value's scale).
constexpr int readAheadNiceness = 10;

// Puts the running thread below the process's priority, once: the pool's one thread does nothing
// else, and a thread's priority is never raised again.
void lowerThisThread() {
    thread_local bool lowered = false;
    if (std::exchange(lowered, true)) return;
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    if (errno == 0) (void)setpriority(PRIO_PROCESS, id_t(gettid()), std::min(own + readAheadNiceness, 19));
}

std::atomic_int trimsDone{0};
std::atomic_int trimsBelowWindow{0};

// Trimming takes every arena's lock in turn, the window's too: on a thread below the window's
// priority a busy machine can hold it there, and the window's next allocation waits with it.
void giveBackFreedMemory() {
    errno = 0;
    const int thread = getpriority(PRIO_PROCESS, id_t(gettid()));
    const int window = getpriority(PRIO_PROCESS, id_t(getpid()));
    if (errno == 0 && thread > window) ++trimsBelowWindow;
    ++trimsDone;
    malloc_trim(0);
}

}  // namespace

ContentView::MemoryTrims ContentView::memoryTrims() { return {trimsDone, trimsBelowWindow}; }

int ContentView::spaceFilesReadForSearch() { return spaceFilesRead.load(); }

QFuture<StorageResult<Space>> ContentView::readSpaceAsKept(const SpaceEntry& entry) const {
    // Files this large are read and decoded apart: a thread's hop costs less than their decoding.
    constexpr qint64 readApart = 256 * 1024;
    const auto read = [storage = spaceStorage_, kept = searchKept_, entry] {
        const SpaceFile* old = nullptr;
        if (kept) {
            if (const auto found = kept->spaces.constFind(entry.file); found != kept->spaces.cend()) old = &*found;
        }
        return readSpaceFile(storage, entry, old).first;
    };
    const auto path = spaceStorage_.spaceFilePath(entry.file);
    if (!path || QFileInfo(*path).size() < readApart) return QtFuture::makeReadyFuture(read());
    return QtConcurrent::run(generalWorkers(), read);
}

// MARK: Opening the palette

QFuture<void> ContentView::openSearch(const QString& query) {
    if (!isStorageReady_ || isShowingEditor_ || openedFile_ || showSearch_ || showingOnboarding_)
        return QtFuture::makeReadyFuture();
    setSearchInitialQuery(query);
    setSwitcherOpen(false);
    setLibraryMenuOpen(false);
    setShowRecentlyDeleted(false);
    setShowSearch(true);
    setBuildingSearch(true);
    // Handed over in the turn that takes them from the build, not on a turn of their own.
    return QFuture<void>(loadSearchEntries([this](const QList<SearchEntry>& entries) {
        setSearchEntries(entries);
        setBuildingSearch(false);
    }));
}

bool ContentView::holdsSearchEntries() const { return searchKept_ && searchKept_->built; }

bool ContentView::holdsSearchFiles() const { return bool(searchKept_); }

std::shared_ptr<const SearchTitles> ContentView::searchTitles() const { return searchKept_ ? searchKept_->titles : nullptr; }

void ContentView::prepareSearch() {
    if (!isStorageReady_ || searchKept_ || searchReadAhead_) return;
    auto stop = std::make_shared<std::atomic_bool>(false);
    searchReadAhead_ = stop;
    // Once the window has settled after its load; a window closed meanwhile never starts it.
    after(searchAheadDelay, [this, stop] {
        if (*stop) return;  // the palette has read the library itself meanwhile
        auto reading = QtConcurrent::run(readAheadPool(), [stop, storage = spaceStorage_, index = spaceIndex_.entries,
                                                           current = space_] {
            lowerThisThread();
            return readSearchLibrary(storage, index, current, {}, nullptr, stop.get());
        });
        thenOn(reading, this, [this, stop](const SearchLibrary& library) {
            if (*stop || searchKept_) return;
            auto kept = std::make_shared<SearchKept>();
            kept->spaces = library.files;
            searchKept_ = std::move(kept);
            // Reading a PDF's text starts a worker process, longer than all the rest of an
            // opening on a busy machine: done now, an opening takes the texts as they are.
            // Held and folded on the search's pool, at the window's priority (for the trim below),
            // so that no opening turns them back into text or folds them.
            pdfTextsAhead_ = thenOnPool(searchFiles(library.fileIDs, false), this, [](const SearchFiles& files) {
                PdfSearchTexts texts = files.allPdfTexts();
                // The worker's replies passed through buffers of megabytes, now free: the window at
                // rest gives them back rather than holding them for a palette that may never open.
                if (!files.readTexts.isEmpty()) giveBackFreedMemory();
                return texts;
            }, searchPool());
        });
    });
}

namespace {

// The texts of the PDFs among `pdfs` that `texts` holds; the others go to `unread`.
PdfSearchTexts shownPdfTexts(const QList<FileAsset>& pdfs, const PdfSearchTexts& texts, QList<FileAsset>& unread) {
    PdfSearchTexts have;
    for (const FileAsset& pdf : pdfs) {
        // An empty text may be a read that failed: it is asked for again.
        if (const auto text = texts.constFind(pdf.id); text != texts.cend() && !text->isEmpty()) have.insert(pdf.id, *text);
        else unread.append(pdf);
    }
    return have;
}

QList<FileAsset> pdfsAmong(const QList<QUuid>& fileIDs, const QHash<QUuid, FileAsset>& assets) {
    QList<FileAsset> pdfs;
    for (const QUuid& id : fileIDs) {
        const auto asset = assets.constFind(id);
        if (asset != assets.cend() && asset->isPDF()) pdfs.append(*asset);
    }
    return pdfs;
}

// The library as read for a build, and the build itself when the window held every file record
// and PDF text it needs.
struct ReadForSearch {
    SearchLibrary library;
    std::optional<BuiltSearch> built;
};

}  // namespace

int ContentView::searchBuildTurns() { return buildTurns.load(); }

QFuture<QList<SearchEntry>> ContentView::loadSearchEntries(std::function<void(const QList<SearchEntry>&)> arrived) {
    // The palette reads what the read ahead has not: one still under way stops where it is.
    if (searchReadAhead_) *searchReadAhead_ = true;
    // The PDFs' texts the window holds now, read ahead or kept by the last build; none while a
    // read ahead is still on its way.
    std::optional<PdfSearchTexts> known;
    if (!pdfTextsAhead_.isValid()) known = searchKept_ ? searchKept_->pdfTexts : PdfSearchTexts();
    else if (pdfTextsAhead_.isFinished() && pdfTextsAhead_.resultCount() > 0) known = pdfTextsAhead_.result();
    // The window keeps only values moving: the index, the space on screen and the notes as they
    // are now. Reading, building and folding all run elsewhere, so opening the palette never waits.
    // When the window holds every file record and PDF text the library's cards need, as it does
    // once it has read ahead, the build follows the read on the same thread, and the window hears
    // of it once.
    auto reading = QtConcurrent::run(searchPool(), [storage = spaceStorage_, index = spaceIndex_.entries, current = space_,
                                                    notes = notes_, kept = searchKept_, previous = searchEntries_,
                                                    assets = fileAssets_, known] {
        ReadForSearch read{readSearchLibrary(storage, index, current, notes, kept), std::nullopt};
        if (!known) return read;
        if (!std::ranges::all_of(read.library.fileIDs, [&assets](const QUuid& id) { return assets.contains(id); }))
            return read;
        QList<FileAsset> unread;
        const PdfSearchTexts texts = shownPdfTexts(pdfsAmong(read.library.fileIDs, assets), *known, unread);
        if (unread.isEmpty()) read.built = buildSearch(read.library, assets, texts, previous, kept);
        return read;
    });
    const auto handOver = [this, arrived](const BuiltSearch& built) {
        ++buildTurns;
        searchKept_ = built.kept;
        pdfTextsAhead_ = {};  // the build holds them now
        if (arrived) arrived(built.entries);
        return built.entries;
    };
    return unwrapOn(thenOn(reading, this, [this, handOver](const ReadForSearch& read) -> QFuture<QList<SearchEntry>> {
        if (read.built) return QtFuture::makeReadyFuture(handOver(*read.built));
        ++buildTurns;
        // On the pool: a ready future would otherwise build on the window thread.
        const auto build = [library = read.library, previous = searchEntries_, kept = searchKept_](const SearchFiles& files) {
            return buildSearch(library, files.assets, files.allPdfTexts(), previous, kept);
        };
        return thenOn(thenOnPool(searchFiles(read.library.fileIDs, true), this, build, searchPool()), this, handOver);
    }), this);
}

QFuture<SearchFiles> ContentView::searchFiles(const QList<QUuid>& fileIDs, bool keepRecords) {
    QList<QUuid> missing;
    for (const QUuid& id : fileIDs) {
        if (!fileAssets_.contains(id)) missing.append(id);
    }
    auto loaded = missing.isEmpty() ? QtFuture::makeReadyFuture(FileAssets()) : assetStorage_->loadAssets(missing);
    // A PDF's text never changes once read: the texts read ahead (perhaps still on their way), or
    // those of the last build, are taken as they are, and only the others are read. A read ahead
    // that ended without texts leaves them all to read.
    const QFuture<PdfSearchTexts> known =
        pdfTextsAhead_.isValid()
            ? thenOn(pdfTextsAhead_, this,
                     [](const QFuture<PdfSearchTexts>& ahead) {
                         return ahead.resultCount() > 0 ? ahead.result() : PdfSearchTexts();
                     })
            : QtFuture::makeReadyFuture(searchKept_ ? searchKept_->pdfTexts : PdfSearchTexts());
    // A build's turns are counted, not the read ahead's.
    return unwrapOn(thenOn(loaded, this, [this, fileIDs, keepRecords, known](const FileAssets& records) {
        if (keepRecords) ++buildTurns;
        FileAssets assets = fileAssets_;
        if (!records.isEmpty()) {
            for (auto it = records.begin(); it != records.end(); ++it) {
                if (!assets.contains(it.key())) assets.insert(it.key(), it.value());
            }
            if (keepRecords) setFileAssets(assets);
        }
        const QList<FileAsset> pdfs = pdfsAmong(fileIDs, assets);
        return unwrapOn(thenOn(known, this, [this, pdfs, assets, keepRecords](const PdfSearchTexts& texts) {
            if (keepRecords) ++buildTurns;
            QList<FileAsset> unread;
            PdfSearchTexts have = shownPdfTexts(pdfs, texts, unread);
            return thenOn(pdfSearchTexts(*assetStorage_, unread, this), this,
                          [have = std::move(have), assets, keepRecords](QHash<QUuid, QString> read) {
                              if (keepRecords) ++buildTurns;
                              return SearchFiles{assets, have, std::move(read)};
                          });
        }), this);
    }), this);
}

// MARK: Commands

void ContentView::setPaletteDelegate(std::function<PaletteDelegate()> source) { paletteDelegate_ = std::move(source); }

QList<PaletteCommand> ContentView::paletteCommands(const std::function<void()>& openSettings) {
    const PaletteDelegate delegate = paletteDelegate_ ? paletteDelegate_() : PaletteDelegate{};
    // The menu bar's handler as it is now, run after the palette has closed.
    const auto closing = [this](const std::function<void()>& handler) {
        return [this, handler] {
            setShowSearch(false);
            if (handler) handler();
        };
    };
    const auto row = [](const char* title, const char* symbol, const char* shortcut, std::function<void()> run) {
        return PaletteCommand{QString::fromUtf8(title), QString::fromUtf8(symbol),
                              shortcut ? std::optional(shortcutText(shortcut)) : std::nullopt, std::move(run)};
    };
    QList<PaletteCommand> commands{
        row("New Note", "note.text", "Ctrl+N", closing(delegate.newNote)),
        row("New Space", "plus.square.on.square", "Ctrl+Shift+N", closing(delegate.newSpace)),
        row("Show All Cards", "arrow.up.left.and.arrow.down.right", "Ctrl+0", closing(delegate.fitAll)),
        row("Actual Size", "1.magnifyingglass", "Ctrl+Shift+0", closing(delegate.actualSize)),
        row("Zoom to Selection", "plus.magnifyingglass", "Ctrl+Shift+2", closing(delegate.zoomToSelection)),
        row("Next Space", "chevron.right", "Ctrl+Shift+]", closing(delegate.nextSpace)),
        row("Previous Space", "chevron.left", "Ctrl+Shift+[", closing(delegate.previousSpace)),
        row("Recently Deleted", "trash", "Ctrl+Shift+Backspace",
            [show = delegate.showRecentlyDeleted] {
                if (show) show();
            }),
        row("Settings…", "gearshape", "Ctrl+,",
            [openSettings] {
                if (openSettings) openSettings();
            }),
        row("Account", "person.crop.circle", nullptr, [this] { showAccount(); }),
        row("Feedback & Ideas", "lightbulb", nullptr,
            [show = delegate.showFeedback] {
                if (show) show();
            }),
        row("Contact Support", "envelope", nullptr, [] { makerpages::openSupportMail(); }),
        row("Terms of Service", "doc.text", nullptr, [] { makerpages::openTermsPage(); }),
        row("Privacy Policy", "hand.raised", nullptr, [] { makerpages::openPrivacyPage(); }),
        row("Sign Out", "rectangle.portrait.and.arrow.right", nullptr, [this] { signOut(); }),
    };
    if (accountsUnavailable()) {
        // Nothing to show, open or sign out of without a service.
        commands.removeIf([](const PaletteCommand& command) {
            return command.title == u"Account" || command.title == u"Feedback & Ideas" || command.title == u"Sign Out";
        });
    }
    if (hasActiveNoteEditor()) {
        commands.append(row("Focus Mode", "scope", "Ctrl+Shift+F", closing(delegate.toggleFocusMode)));
        commands.append(row("Print Note…", "printer", "Ctrl+P", closing(delegate.printNote)));
        commands.append(row("Export Note as PDF", "doc.richtext", "Ctrl+Alt+P", closing(delegate.exportNoteAsPDF)));
    }
    if (delegate.canCheckForUpdates && delegate.canCheckForUpdates()) {
        commands.append(row("Check for Updates…", "arrow.down.circle", nullptr,
                            [can = delegate.canCheckForUpdates, check = delegate.checkForUpdates] {
                                if (can() && check) check();
                            }));
    }
    return commands;
}

// MARK: Thumbnails and the Search button

std::optional<CardPainter> ContentView::searchThumbnail(const SearchEntry& entry) {
    if (!entry.placement) return std::nullopt;
    const SpacePlacement& placement = *entry.placement;
    const PlacedContent& content = placement.content;
    if (content.isContainer() && entry.spaceID != space_.id) return std::nullopt;
    if (content.as<PlacedText>()) return std::nullopt;
    if (const auto* file = content.as<PlacedFile>(); file && !fileAssets_.contains(file->id)) return std::nullopt;
    // One live card in a scene of its own, kept as long as the palette keeps the painter: a
    // file's picture that loads later shows up through `watch`.
    auto scene = std::make_shared<QGraphicsScene>();
    QGraphicsWidget* card = space_card_views::make(cardContent(placement), *this);
    card->resize(QSizeF(std::max(placement.width, 1.0), std::max(placement.height, 1.0)));
    scene->addItem(card);
    CardPainter painter;
    painter.paint = [scene](QPainter& target, const QSizeF& size) {
        const QRectF box(QPointF(0, 0), size);
        scene->render(&target, box, box);
    };
    painter.watch = [scene](QObject* context, std::function<void()> changed) {
        QObject::connect(scene.get(), &QGraphicsScene::changed, context, [changed] { changed(); });
    };
    return painter;
}

bool ContentView::showsSearchButton() const {
    return !isShowingEditor_ && !openedFile_ && !showSearch_ && !showRecentlyDeleted_ && !showingOnboarding_;
}

int ContentView::searchButtonLeading() const { return openFolderIDs_.isEmpty() ? 24 : 72; }

// MARK: Opening a result

QFuture<void> ContentView::openSearchResult(SearchEntry entry, bool revealOnly) {
    setShowSearch(false);
    markBasicsStepsDone({BasicsStep::search});
    auto switched = entry.spaceID == space_.id ? QtFuture::makeReadyFuture() : openSpace(entry.spaceID);
    return thenOn(switched, this, [this, entry, revealOnly] {
        if (space_.id != entry.spaceID) return;  // the switch was refused or failed
        if (entry.kind == SearchEntry::Kind::space || !entry.placementID) return;
        setOpenFolderIDs(entry.containerPath);
        setRevealedFolderIDs(QSet<QUuid>(entry.containerPath.cbegin(), entry.containerPath.cend()));
        const QUuid placementID = *entry.placementID;
        setRevealRequest(SpaceRevealRequest::posting(placementID));
        if (revealOnly || !entry.noteID) return;
        const auto exists = [this, placementID] {
            return std::ranges::find(space_.placements, placementID, &SpacePlacement::id) != space_.placements.end();
        };
        if (!exists()) return;
        const QUuid spaceID = space_.id;
        after(searchNoteDelay, [this, spaceID, placementID] {
            // Much can happen in the wait: the note opens only where the result still stands.
            if (space_.id != spaceID || isShowingEditor_ || openedFile_ || isBusy()) return;
            const auto card = std::ranges::find(space_.placements, placementID, &SpacePlacement::id);
            if (card == space_.placements.end()) return;
            openCard(*card, std::nullopt);
        });
    });
}

}  // namespace quillory
