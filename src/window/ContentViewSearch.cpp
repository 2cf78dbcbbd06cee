// The search palette's side of ContentView: opening it, loading the library's entries, the
// command list, thumbnails, the Search button and opening a chosen result.
#include "window/ContentView.h"

#include "model/Continuation.h"
#include "model/Uuid.h"
#include "platform/EditorHooks.h"
#include "platform/MakerPages.h"
#include "search/SearchPool.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/KeyNames.h"
#include "window/SpaceCardViews.h"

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
#include <unistd.h>

namespace quillory {

namespace {

size_t bytesHash(const QByteArray& bytes) { return qHashBits(bytes.constData(), size_t(bytes.size()), 0x51a7e); }

}  // namespace

// What the search made and read last: the next build reads, decodes and makes only what changed.
struct SearchKept {
    // A space file as it was read: its stamp (unchanged means unread), its bytes' size and hash
    // (the same bytes written again need no decoding) and what it holds.
    struct SpaceFile {
        std::optional<FileStamp> stamp;
        qsizetype size = 0;
        size_t hash = 0;
        Space space;
    };
    QHash<QString, SpaceFile> spaces;  // other spaces' files, by file name
    // The entries of one space: from what index entry and space they were made, and where they
    // lie in `entries`.
    struct Made {
        SpaceEntry entry;
        Space space;
        qsizetype start = 0;
        qsizetype count = 0;
    };
    QHash<QUuid, Made> made;  // by space id
    // What every entry was made from besides its space. Held, so an edit to any of it must
    // detach from it.
    QList<Note> noteList;
    QHash<QUuid, FileAsset> assets;
    QHash<QUuid, QString> pdfTexts;
    QList<SearchEntry> entries;
    bool built = false;  // false while it holds only the files read ahead of the entries
};

namespace {

// What the index is built from, gathered off the window thread.
struct SearchLibrary {
    SearchSpaces spaces;
    QList<SpaceEntry> index;
    Space current;
    QList<Note> notes;
    QList<QUuid> fileIDs;  // every file shown by a card, once
    QHash<QString, SearchKept::SpaceFile> files;  // as read this time
    int decoded = 0;  // space files decoded
};

using SpaceFile = SearchKept::SpaceFile;

struct SpaceRead {
    StorageResult<Space> space;
    std::optional<SpaceFile> file;  // none when it was not read from a file
    bool decoded = false;
};

// A space as its file holds it. A file unchanged since the last read (by its stamp, or by its
// bytes) hands back what that read decoded.
SpaceRead readSpaceFile(const SpaceStorage& storage, const SpaceEntry& entry, const SpaceFile* kept) {
    const auto path = storage.spaceFilePath(entry.file);
    if (!path) return {ContentView::readSpace(storage, entry), std::nullopt};
    const auto named = [&entry](Space space) {
        space.id = entry.id;
        space.name = entry.name;
        return space;
    };
    const auto stamp = FileStamp::of(*path);
    if (kept && stamp && kept->stamp == stamp) return {named(kept->space), *kept};
    auto bytes = files::read(*path);
    if (!bytes) return {ContentView::spaceFromFile(bytes, entry), std::nullopt};
    SpaceFile file{stamp, bytes->size(), bytesHash(*bytes), {}};
    if (kept && kept->size == file.size && kept->hash == file.hash) {
        file.space = kept->space;
        return {named(kept->space), std::move(file)};
    }
    auto space = ContentView::spaceFromFile(bytes, entry);
    if (!space) return {std::move(space), std::nullopt};
    file.space = *space;
    return {std::move(space), std::move(file), true};
}

// Reads every space but the one on screen from its file. A space that cannot be read is found by
// its name alone; opening it tells why it does not open.
// With `stop`, the files are read in turn on the running thread until it is set, and nothing is
// made once it is.
SearchLibrary readSearchLibrary(const SpaceStorage& storage, const QList<SpaceEntry>& index, const Space& current,
                                const QList<Note>& notes, const std::shared_ptr<const SearchKept>& kept,
                                const std::atomic_bool* stop = nullptr) {
    using Read = std::optional<SpaceRead>;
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
    for (qsizetype i = 0; i < index.size(); ++i) {
        const SpaceEntry& entry = index[i];
        if (entry.id == current.id) {
            library.spaces.append({entry, current});  // unsaved edits included
        } else if (auto& read = files[i]->space) {
            library.spaces.append({entry, std::move(*read)});
            if (const auto& file = files[i]->file) library.files.insert(entry.file, *file);
            library.decoded += files[i]->decoded ? 1 : 0;
        } else {
            library.spaces.append({entry, Space{entry.id, std::nullopt, entry.name, {}}});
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
    ContentView::SearchUpdate update;
};

// The ids of the notes that differ between two lists of the library's notes (changed, come or
// gone). Notes that still share their blocks compare at once.
QSet<QUuid> changedNotes(const QList<Note>& before, const QList<Note>& now) {
    QSet<QUuid> changed;
    if (before.constData() == now.constData() && before.size() == now.size()) return changed;
    QHash<QUuid, const Note*> old;
    old.reserve(before.size());
    for (const Note& note : before) old.insert(note.id, &note);
    for (const Note& note : now) {
        const Note* was = old.take(note.id);
        if (!was || was->document != note.document) changed.insert(note.id);
    }
    for (auto gone = old.cbegin(); gone != old.cend(); ++gone) changed.insert(gone.key());
    return changed;
}

// The ids of the files whose record or search text differs between two builds.
QSet<QUuid> changedFiles(const QHash<QUuid, FileAsset>& assetsBefore, const QHash<QUuid, QString>& textsBefore,
                         const QHash<QUuid, FileAsset>& assets, const QHash<QUuid, QString>& texts) {
    QSet<QUuid> changed;
    const auto compare = [&changed](const auto& before, const auto& now) {
        if (before.isSharedWith(now)) return;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const auto was = before.constFind(it.key());
            if (was == before.cend() || *was != it.value()) changed.insert(it.key());
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!now.contains(it.key())) changed.insert(it.key());
    };
    compare(assetsBefore, assets);
    compare(textsBefore, texts);
    return changed;
}

// The note or file a card shows, whose change changes its entry.
std::optional<QUuid> shownID(const SpacePlacement& card) {
    if (const auto* note = card.content.as<PlacedNote>()) return note->id;
    if (const auto* file = card.content.as<PlacedFile>()) return file->id;
    return std::nullopt;
}

// The entries of the library, folded. What the last build made from the same space, notes and
// files is kept: a space is made again when it changed, and an entry alone when only what its
// card shows changed.
BuiltSearch buildSearch(const SearchLibrary& library, const QHash<QUuid, FileAsset>& assets,
                        const QHash<QUuid, QString>& pdfTexts, const std::shared_ptr<const SearchKept>& kept) {
    auto next = std::make_shared<SearchKept>();
    next->built = true;
    next->spaces = library.files;
    next->noteList = library.notes;
    next->assets = assets;
    next->pdfTexts = pdfTexts;
    BuiltSearch built;
    built.update.spacesDecoded = library.decoded;
    const bool keeps = kept && kept->built;
    const QSet<QUuid> changed = keeps ? changedNotes(kept->noteList, library.notes) + changedFiles(kept->assets, kept->pdfTexts, assets, pdfTexts)
                                      : QSet<QUuid>();
    // The notes by id, made only when some entry is made.
    std::optional<QHash<QUuid, Note>> notes;
    const auto notesByID = [&]() -> const QHash<QUuid, Note>& {
        if (!notes) {
            notes.emplace();
            notes->reserve(library.notes.size());
            for (const Note& note : library.notes)
                if (!notes->contains(note.id)) notes->insert(note.id, note);
        }
        return *notes;
    };

    // Each space's entries: the kept run of them, or entries of its own (some made again, or all).
    struct Part {
        qsizetype start = -1, count = 0;  // the kept run, when `entries` are none
        QList<SearchEntry> entries;
    };
    QList<Part> parts;
    QList<qsizetype> makeSpaces;
    for (qsizetype s = 0; s < library.spaces.size(); ++s) {
        const auto& [entry, space] = library.spaces[s];
        const SearchKept::Made* old = nullptr;
        if (keeps) {
            if (const auto found = kept->made.constFind(entry.id); found != kept->made.cend()) old = &*found;
        }
        // The saved view moves as the user looks around; the entries do not show it.
        if (!old || old->entry != entry || old->space.name != space.name || old->space.placements != space.placements) {
            makeSpaces.append(s);
            parts.append(Part{});
            continue;
        }
        // The space is as it was: only the entries of cards whose note or file changed, unless
        // one gains or loses its entry, which moves the others.
        QList<SearchEntry> patched;
        bool remake = false;
        if (!changed.isEmpty()) {
            QHash<QUuid, qsizetype> at;  // the kept entries by card
            for (qsizetype i = old->start + 1; i < old->start + old->count; ++i) at.insert(kept->entries[i].id, i);
            QSet<QUuid> cards;
            for (const SpacePlacement& card : space.placements) {
                const auto id = shownID(card);
                if (!id || !changed.contains(*id) || cards.contains(card.id)) continue;
                cards.insert(card.id);
                auto text = cardSearchEntry(card, notesByID(), assets, pdfTexts);
                const auto keptAt = at.constFind(card.id);
                if (bool(text) != (keptAt != at.cend())) {
                    remake = true;
                    break;
                }
                if (!text) continue;
                if (patched.isEmpty()) patched = kept->entries.mid(old->start, old->count);
                SearchEntry& item = patched[*keptAt - old->start];
                item.title = std::move(text->title);
                item.body = std::move(text->body);
                item.symbol = std::move(text->symbol);
                item.searchableTitle.clear();
                item.searchableBody.clear();
                foldSearchEntry(item);
                ++built.update.entriesMade;
            }
        }
        if (remake) {
            makeSpaces.append(s);
            parts.append(Part{});
        } else if (patched.isEmpty()) {
            parts.append({old->start, old->count, {}});
        } else {
            parts.append({-1, 0, std::move(patched)});
        }
    }
    if (!makeSpaces.isEmpty()) {
        SearchSpaces spaces;
        for (const qsizetype s : std::as_const(makeSpaces)) spaces.append(library.spaces[s]);
        QList<SearchEntry> made = buildSearchEntries(spaces, notesByID(), assets, pdfTexts, false);
        foldSearchEntriesNow(made);
        built.update.entriesMade += int(made.size());
        // Back into their spaces' places: each space's entries begin with its own.
        qsizetype from = 0;
        for (const qsizetype s : std::as_const(makeSpaces)) {
            qsizetype to = from + 1;
            while (to < made.size() && made[to].kind != SearchEntry::Kind::space) ++to;
            parts[s].entries = made.mid(from, to - from);
            from = to;
        }
    }
    // Every space kept, in the same order: the last build's entries are these.
    const bool same = keeps && kept->made.size() == library.spaces.size() &&
                      std::ranges::all_of(parts, [](const Part& part) { return part.start >= 0; }) &&
                      std::ranges::is_sorted(parts, {}, &Part::start) && (parts.isEmpty() || parts.first().start == 0);
    if (same) {
        next->entries = kept->entries;
    } else {
        qsizetype count = 0;
        for (const Part& part : std::as_const(parts)) count += part.start >= 0 ? part.count : part.entries.size();
        next->entries.reserve(count);
        for (const Part& part : std::as_const(parts)) {
            if (part.start < 0) {
                next->entries.append(part.entries);
                continue;
            }
            for (qsizetype i = part.start; i < part.start + part.count; ++i) next->entries.append(kept->entries.at(i));
        }
    }
    qsizetype start = 0;
    for (qsizetype s = 0; s < library.spaces.size(); ++s) {
        const auto& [entry, space] = library.spaces[s];
        qsizetype count = 1;
        while (start + count < next->entries.size() && next->entries[start + count].kind != SearchEntry::Kind::space) ++count;
        next->made.insert(entry.id, SearchKept::Made{entry, space, start, count});
        start += count;
    }
    built.entries = next->entries;
    built.kept = std::move(next);
    return built;
}

// One thread for reading the library ahead of the palette, below the window's priority. It lives
// as long as the process: nothing ever waits for work done ahead of need.
QThreadPool* readAheadPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return pool;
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

}  // namespace

StorageResult<Space> ContentView::readSpaceAsKept(const SpaceEntry& entry) const {
    const SpaceFile* kept = nullptr;
    if (searchKept_) {
        if (const auto found = searchKept_->spaces.constFind(entry.file); found != searchKept_->spaces.cend()) kept = &*found;
    }
    return readSpaceFile(spaceStorage_, entry, kept).space;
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
    return thenOn(loadSearchEntries(), this, [this](const QList<SearchEntry>& entries) {
        setSearchEntries(entries);
        setBuildingSearch(false);
    });
}

bool ContentView::holdsSearchEntries() const { return searchKept_ && searchKept_->built; }

void ContentView::prepareSearch() {
    if (!isStorageReady_ || searchKept_ || searchReadAhead_) return;
    auto stop = std::make_shared<std::atomic_bool>(false);
    searchReadAhead_ = stop;
    // Once the window has settled after its load; a window closed meanwhile never starts it. The
    // files are read and the entries made on the thread below the window's, in turn; the palette
    // opening meanwhile stops it where it is and makes them itself.
    after(searchAheadDelay, [this, stop] {
        if (*stop) return;
        auto reading = QtConcurrent::run(readAheadPool(), [stop, storage = spaceStorage_, index = spaceIndex_.entries,
                                                           current = space_, notes = notes_] {
            lowerThisThread();
            return readSearchLibrary(storage, index, current, notes, nullptr, stop.get());
        });
        thenOn(reading, this, [this, stop](const SearchLibrary& library) {
            if (*stop || searchKept_) return;
            auto files = std::make_shared<SearchKept>();
            files->spaces = library.files;
            searchKept_ = files;
            thenOn(searchInputs(library.fileIDs), this, [this, stop, library](const SearchInputs& inputs) {
                if (*stop) return;
                auto making = QtConcurrent::run(readAheadPool(), [stop, library, inputs, kept = searchKept_] {
                    lowerThisThread();
                    return *stop ? BuiltSearch{} : buildSearch(library, inputs.assets, inputs.pdfTexts, kept);
                });
                thenOn(making, this, [this, stop](const BuiltSearch& built) {
                    if (*stop || !built.kept) return;
                    searchKept_ = built.kept;
                    lastSearchUpdate_ = built.update;
                });
            });
        });
    });
}

QFuture<ContentView::SearchInputs> ContentView::searchInputs(const QList<QUuid>& fileIDs) {
    QList<QUuid> missing;
    for (const QUuid& id : fileIDs) {
        if (!fileAssets_.contains(id)) missing.append(id);
    }
    auto loaded = missing.isEmpty() ? QtFuture::makeReadyFuture(FileAssets()) : assetStorage_->loadAssets(missing);
    return unwrapOn(thenOn(loaded, this, [this, fileIDs](const FileAssets& records) {
               FileAssets assets = fileAssets_;
               if (!records.isEmpty()) {
                   for (auto it = records.begin(); it != records.end(); ++it) {
                       if (!assets.contains(it.key())) assets.insert(it.key(), it.value());
                   }
                   setFileAssets(assets);
               }
               QList<FileAsset> pdfs;
               for (const QUuid& id : fileIDs) {
                   const auto asset = assets.constFind(id);
                   if (asset != assets.cend() && asset->isPDF()) pdfs.append(*asset);
               }
               return thenOn(pdfSearchTexts(*assetStorage_, pdfs, this), this, [assets](const QHash<QUuid, QString>& texts) {
                   return SearchInputs{assets, texts};
               });
           }), this);
}

QFuture<QList<SearchEntry>> ContentView::loadSearchEntries() {
    // The palette reads what the read ahead has not: one still under way stops where it is.
    if (searchReadAhead_) *searchReadAhead_ = true;
    // The window keeps only values moving: the index, the space on screen and the notes as they
    // are now. Reading, building and folding all run elsewhere, so opening the palette never waits.
    auto reading = QtConcurrent::run(searchPool(), [storage = spaceStorage_, index = spaceIndex_.entries, current = space_,
                                      notes = notes_, kept = searchKept_] {
        return readSearchLibrary(storage, index, current, notes, kept);
    });
    const QFuture<BuiltSearch> building = unwrapOn(thenOn(reading, this, [this](const SearchLibrary& library) {
        // On the pool: a ready future would otherwise build on the window thread.
        const auto build = [library, kept = searchKept_](const SearchInputs& inputs) {
            return buildSearch(library, inputs.assets, inputs.pdfTexts, kept);
        };
        return thenOnPool(searchInputs(library.fileIDs), this, build, searchPool());
    }), this);
    return thenOn(building, this, [this](const BuiltSearch& built) {
        searchKept_ = built.kept;
        lastSearchUpdate_ = built.update;
        return built.entries;
    });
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
