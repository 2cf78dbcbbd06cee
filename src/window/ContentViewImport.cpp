/*
 * Turns files that are dropped, picked or handed off into cards of a space, together with the
 * notes and assets behind them, and takes in quick stickies. importItem classifies a path and
 * gives it to ImportSteps, which sends slow reading and conversion to worker threads and changes
 * the view in continuations bound to it. A tally and a list of cards, both shared by pointer,
 * gather the outcome of a run. Once the paths are done, cards are placed and links between new
 * notes rewritten, before the space is saved and the result reported. The importing flag goes up
 * first and comes down last.
 */
#include "window/ContentView.h"

#include "model/Continuation.h"
#include "model/Log.h"
#include "model/Uuid.h"
#include "model/WorkerPool.h"
#include "model/note/NoteStorage.h"
#include "model/space/SpaceLayout.h"
#include "platform/AnalyticsEvent.h"
#include "storage/FileAssetStorage.h"
#include "window/ImportSupport.h"
#include "window/UndoStep.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace quillory {

namespace {

using Cards = QList<SpacePlacement>;

// Row width and gap are used when a run has a point to lay its cards around; cards without a point
// do not go through that layout.
constexpr double importRowWidth = 1500;
constexpr double importGap = 30;
// Notes and folders get a fixed size here, while a media card takes its size from the pixel
// dimensions of the imported file.
constexpr double noteCardWidth = 340;
constexpr double noteCardHeight = 420;
constexpr double folderCardWidth = 300;
constexpr double folderCardHeight = 240;
// How long the window's thread answers picture references before it lets the event loop turn.
constexpr qint64 answerSliceMilliseconds = 8;

// Wraps a value already at hand, so that a branch with nothing to wait for returns the same future
// type as its asynchronous neighbours.
template <class T>
QFuture<T> ready(T value) {
    return QtFuture::makeReadyFuture(std::move(value));
}

// An item that made no card becomes an empty list, so callers can append the result without a
// check.
Cards cardsOf(const std::optional<SpacePlacement>& card) { return card ? Cards{*card} : Cards{}; }

// Where a text's pictures are looked for: relative paths from the note folder, names anywhere
// below the search root.
struct TextSource {
    // For a text package this is the text file inside it, while title, noteFolder and root come
    // from the package itself.
    QString path;
    // Taken from the file or package name, not from the text. linkImportedNotes later matches wiki
    // links against it.
    QString title;
    QString noteFolder;
    // Also the key under which the run keeps its index of file names, so notes with the same root
    // share one walk of the folder.
    QString root;
};

// Removes the whole folder around the copy, not just the file. It must therefore only be given a
// path that convertImageForImport returned, never a file of the user's. A failed removal is
// ignored.
void removeConvertedCopy(const QString& copy) { (void)QDir(QFileInfo(copy).absolutePath()).removeRecursively(); }

// Holds nothing but a reference to the view, so it is cheap to create for a single call. Such an
// object is often gone before its futures finish, which is why the continuations capture the view
// pointer and build a new ImportSteps instead of capturing this.
class ImportSteps {
public:
    explicit ImportSteps(ContentView& view) : view_(view) {}

    // Each path in order; the cards they make gathered into `collected`.
    QFuture<void> each(const QStringList& paths, const std::optional<QUuid>& parent, const std::optional<QString>& root,
                       const ContentView::ImportRun& tally, const std::shared_ptr<Cards>& collected) {
        ContentView* view = &view_;
        return walkInOrder(view, paths.size(), [view, paths, parent, root, tally, collected](qsizetype index) {
            return thenOn(view->importItem(paths[index], parent, root, tally), view,
                          [collected](const Cards& cards) { collected->append(cards); });
        });
    }

    // Stores one file as an asset and makes its card. On failure it counts a skip and returns no
    // card, so the run goes on with the next path.
    QFuture<std::optional<SpacePlacement>> media(const QString& path, const std::optional<QUuid>& parent,
                                                 const ContentView::ImportRun& tally) {
        ContentView* view = &view_;
        return thenOn(
            view_.assetStorage().importFile(path), view,
            [view, parent, tally](const StorageResult<FileAsset>& imported) -> std::optional<SpacePlacement> {
                if (!imported) {
                    ++tally->skipped;
                    // Only the first error text of a run is kept; later failures raise the count
                    // alone.
                    if (!tally->firstError) tally->firstError = imported.error().text();
                    return std::nullopt;
                }
                // The asset is put into the view before a card that refers to it exists, so a
                // placed card finds its record.
                remember(*view, *imported);
                ++tally->files;
                AnalyticsEvent::send(AnalyticsEvent::FileImported{AnalyticsEvent::importedTypeFor(*imported)});
                const QSizeF size = ImportSupport::importedCardSize(imported->pixelWidth, imported->pixelHeight);
                SpacePlacement card;
                card.id = uuid::random();
                card.content = PlacedContent{PlacedFile{imported->id}};
                card.width = size.width();
                card.height = size.height();
                // The position stays unset here. The folder's layout or placeImportedCards decides
                // it once the neighbouring cards are known.
                card.parentID = parent;
                return card;
            });
    }

    // Converts the image on a worker thread, then imports the copy through media. The continuation
    // itself returns a future, and unwrapOn flattens the two levels into one.
    QFuture<std::optional<SpacePlacement>> convertible(const QString& path, const std::optional<QUuid>& parent,
                                                       const ContentView::ImportRun& tally) {
        ContentView* view = &view_;
        return unwrapOn(thenOn(QtConcurrent::run(generalWorkers(), &ImportSupport::convertImageForImport, path), view,
                      [view, parent, tally](const std::optional<QString>& copy) {
                          if (!copy) {
                              // A failed conversion has no error text, so firstError stays as it
                              // is and reportImport may fall back to the general sentence.
                              ++tally->skipped;
                              return ready(std::optional<SpacePlacement>());
                          }
                          return thenOn(ImportSteps(*view).media(*copy, parent, tally), view,
                                        [copy = *copy](const std::optional<SpacePlacement>& card) {
                                            // The copy goes only after the import has finished,
                                            // whether it succeeded or not: removing it earlier
                                            // would take the file away while it is still being
                                            // read.
                                            removeConvertedCopy(copy);
                                            return card;
                                        });
                      }), view);
    }

    // Imports a folder's entries first and makes its card from what came of them. Subfolders come
    // back here through importItem, so the nesting on disk becomes nesting of cards.
    QFuture<std::optional<SpacePlacement>> folder(const QString& path, const std::optional<QUuid>& parent,
                                                  const QString& root, const ContentView::ImportRun& tally) {
        SpacePlacement card;
        // The id is fixed before the entries are imported because the inner cards need it as their
        // parentID.
        card.id = uuid::random();
        Folder folder;
        folder.name = QFileInfo(path).fileName();
        card.content = PlacedContent{folder};
        card.width = folderCardWidth;
        card.height = folderCardHeight;
        card.parentID = parent;
        auto collected = std::make_shared<Cards>();
        return thenOn(each(ImportSupport::folderEntries(path), card.id, root, tally, collected), &view_,
                      [card, tally, collected]() -> std::optional<SpacePlacement> {
                          // A folder from which nothing could be imported leaves no card and is
                          // not counted; the entries that were skipped in it still are.
                          if (collected->isEmpty()) return std::nullopt;
                          // Lays out the direct children only. Cards deeper down already got their
                          // frames when their own folder finished.
                          const SpaceFrames frames =
                              SpaceLayout::flowFrames(*collected, 100, 100, SpaceLayout::flowRowWidth);
                          for (SpacePlacement& inner : *collected) {
                              const auto frame = frames.constFind(inner.id);
                              if (frame != frames.constEnd()) undo::setFrame(inner, *frame);
                          }
                          // Inner cards travel through the tally and only the folder's own card is
                          // returned. With folder A holding note n and then subfolder B with
                          // picture p, B adds p and returns its card, A adds n and B, so inside is
                          // p, n, B and the caller receives A.
                          tally->inside.append(*collected);
                          ++tally->folders;
                          return card;
                      });
    }

    // Four stages: a worker reads the file and lists its pictures, the window's thread finds an
    // asset for them, a worker builds and saves the note, and the window's thread adds the note
    // and makes its card.
    QFuture<std::optional<SpacePlacement>> text(const TextSource& source, const std::optional<QUuid>& parent,
                                                const ContentView::ImportRun& tally) {
        // Reading, parsing and storing a note take long for a large file: they stay off the
        // window's thread, and the window only ever holds the finished note.
        // Handed on behind a pointer: a copy of the bytes left in the read's future would keep
        // the reader from giving their pages back as it goes.
        const auto read = [path = source.path]() -> std::shared_ptr<PreparedText> {
            auto file = ImportSupport::readImportedFile(path);
            // A null pointer stands for a file that could not be read; the next stage counts it as
            // skipped.
            if (!file) return nullptr;
            auto prepared = std::make_shared<PreparedText>();
            // The references must be collected before the next line moves the file's contents
            // away.
            prepared->references = ImportSupport::pictureReferences(*file);
            prepared->file = std::move(*file);
            return prepared;
        };
        ContentView* view = &view_;
        return unwrapOn(thenOn(QtConcurrent::run(generalWorkers(), read), view,
                      [view, source, parent, tally](std::shared_ptr<PreparedText> shared) {
                          if (!shared) {
                              ++tally->skipped;
                              return ready(std::optional<SpacePlacement>());
                          }
                          // Maps the line of a reference to the asset found for it. It is filled
                          // on the window's thread and read by the worker only after answer has
                          // finished, so it needs no lock.
                          const auto answers = std::make_shared<QHash<qsizetype, QUuid>>();
                          // Points at the references but shares ownership of the whole
                          // PreparedText, so the list stays valid for as long as the picture
                          // search holds it.
                          const auto references =
                              std::shared_ptr<QList<ImportSupport::PictureReference>>(shared, &shared->references);
                          const QFuture<FileResult<Note>> storing =
                              ImportSteps(*view)
                                  .answer(source, references, answers, tally)
                                  .then(generalWorkers(),
                                        [shared, answers, source, directory = view->spaceStorage().directory] {
                                            // The worker uses the directory copied into the
                                            // capture and does not touch the view from its thread.
                                            return storedNote(*shared, *answers, source.title, directory);
                                        });
                          return thenOn(storing, view, [view, source, parent, tally](const FileResult<Note>& stored) {
                              return ImportSteps(*view).noteCard(stored, source, parent, tally);
                          });
                      }), view);
    }

private:
    // What the reading worker hands on. The text is moved out when the note is built, and the
    // references stay in place because that same step still needs them.
    struct PreparedText {
        ImportSupport::ImportedText file;
        QList<ImportSupport::PictureReference> references;
    };

    // Runs on a worker thread.
    static FileResult<Note> storedNote(PreparedText& prepared, const QHash<qsizetype, QUuid>& answers,
                                       const QString& title, const std::optional<QString>& directory) {
        // The file's text goes as it is read: a large one would otherwise stay through the save.
        Note note{uuid::random(),
                  ImportSupport::importedDocument(std::exchange(prepared.file, {}), answers, prepared.references, title)};
        // A note that could not be saved is returned as an error, so neither the note nor a card
        // for it reaches the view.
        if (auto stored = NoteStorage{directory}.save(note); !stored) return std::unexpected(stored.error());
        return note;
    }

    // Last stage of a text import, on the window's thread: it adds the saved note to the view and
    // counts it, or records the failure.
    std::optional<SpacePlacement> noteCard(const FileResult<Note>& stored, const TextSource& source,
                                           const std::optional<QUuid>& parent, const ContentView::ImportRun& tally) {
        if (!stored) {
            ++tally->skipped;
            if (!tally->firstError) tally->firstError = stored.error().text();
            return std::nullopt;
        }
        const Note& note = *stored;
        QList<Note> notes = view_.notes();
        notes.append(note);
        view_.setNotes(notes);
        ++tally->notes;
        // Remembered with the file's title even if the document has a title of its own, so links
        // that use the file name can be resolved at the end of the run.
        tally->imported.append({note.id, source.title});
        AnalyticsEvent::send(AnalyticsEvent::FileImported{AnalyticsEvent::ImportedType::note});
        SpacePlacement card;
        card.id = uuid::random();
        card.content = PlacedContent{PlacedNote{note.id, NoteCardStyle::document}};
        card.width = noteCardWidth;
        card.height = noteCardHeight;
        card.parentID = parent;
        return card;
    }

    // Keyed by asset id, so an asset that is already known has its record replaced rather than
    // added twice.
    static void remember(ContentView& view, const FileAsset& asset) {
        ContentView::FileAssets assets = view.fileAssets();
        assets.insert(asset.id, asset);
        view.setFileAssets(assets);
        // Extracted now, behind the import on the store's queue, so that search finds it ready.
        if (asset.isPDF()) view.assetStorage().pdfSearchText(asset);
    }

    // The text's picture references, one after another. Answers at hand follow each other at
    // once, a slice at a time: a text of many pictures found before keeps the window turning.
    QFuture<void> answer(const TextSource& source, const std::shared_ptr<QList<ImportSupport::PictureReference>>& references,
                         const std::shared_ptr<QHash<qsizetype, QUuid>>& answers, const ContentView::ImportRun& tally) {
        ContentView* view = &view_;
        // One timer is shared by the steps of this text, so it measures the time since the event
        // loop last had a turn, not the time of a single picture.
        auto slice = std::make_shared<QElapsedTimer>();
        slice->start();
        const auto step = [view, source, references, answers, tally](qsizetype index) {
            const ImportSupport::PictureReference& reference = references->at(index);
            return thenOn(ImportSteps(*view).picture(reference.source, source, tally), view,
                          [answers, line = reference.line](const std::optional<QUuid>& id) {
                              // A reference without a picture simply has no entry for its line,
                              // and the note is still made.
                              if (id) answers->insert(line, *id);
                          });
        };
        return walkInOrder(view, references->size(), [view, step, slice](qsizetype index) {
            // References reached at 2, 5 and 8 ms run at once. One reached at 9 ms has passed the
            // limit of 8, so it waits for a later turn of the event loop and restarts the timer
            // for those after it.
            if (!slice->hasExpired(answerSliceMilliseconds)) return step(index);
            return unwrapOn(thenLaterOn(QtFuture::makeReadyFuture(), view, [step, slice, index] {
                       slice->restart();
                       return step(index);
                   }), view);
        });
    }

    // The picture a reference names: by its path inside the search root, else by its name.
    QFuture<std::optional<QUuid>> picture(const QString& reference, const TextSource& source,
                                          const ContentView::ImportRun& tally) {
        if (const auto file = ImportSupport::pictureByPath(reference, source.noteFolder, source.root))
            return pictureFile(*file, tally);
        // Folders and case are dropped for the search by name: "img/Photo.PNG" is looked up as
        // "photo.png".
        const QString name = QFileInfo(reference).fileName().toLower();
        const auto lookUp = [source, name, tally](ContentView& view, const QHash<QString, QString>& index) {
            const QString found = index.value(name);
            // A name found in the index counts only if pathInside accepts it for the root;
            // otherwise the reference stays without a picture.
            const auto inside = found.isEmpty() ? std::nullopt : ImportSupport::pathInside(found, source.root);
            if (!inside) return ready(std::optional<QUuid>());
            return ImportSteps(view).pictureFile(*inside, tally);
        };
        // The index is built once per root and run. Many notes of one imported folder thus cost a
        // single walk, and later lookups are answered without a worker.
        if (const auto index = tally->namedFiles.constFind(source.root); index != tally->namedFiles.constEnd())
            return lookUp(view_, *index);
        ContentView* view = &view_;
        // The walk may meet many files; it stays off the window's thread and inside the root.
        return unwrapOn(thenOn(QtConcurrent::run(generalWorkers(), &ImportSupport::nameIndex, source.root, true,
                                                 ImportSupport::nameIndexLimit),
                      view,
                      [view, root = source.root, tally, lookUp](const QHash<QString, QString>& index) {
                          tally->namedFiles.insert(root, index);
                          return lookUp(*view, index);
                      }), view);
    }

    // Gives the asset id for a picture file, importing it on first use. A picture that two notes
    // of the run refer to is stored once, and both notes get the same id.
    QFuture<std::optional<QUuid>> pictureFile(const QString& file, const ContentView::ImportRun& tally) {
        if (const auto known = tally->pictures.constFind(file); known != tally->pictures.constEnd())
            return ready(std::optional<QUuid>(*known));
        const QString extension = QFileInfo(file).suffix().toLower();
        ContentView* view = &view_;
        if (ImportSupport::convertibleExtensions().contains(extension)) {
            return unwrapOn(thenOn(QtConcurrent::run(generalWorkers(), &ImportSupport::convertImageForImport, file),
                                   view,
                          [view, file, tally](const std::optional<QString>& copy) {
                              if (!copy) return ready(std::optional<QUuid>());
                              // The copy is what gets imported, but the original path is what it
                              // is remembered under: the copy's path is gone afterwards and could
                              // not match a second reference.
                              return thenOn(ImportSteps(*view).pictureAsset(*copy, file, tally), view,
                                            [copy = *copy](const std::optional<QUuid>& id) {
                                                removeConvertedCopy(copy);
                                                return id;
                                            });
                          }), view);
        }
        // Files that are neither convertible nor among the note picture types are left out without
        // counting as skipped.
        if (!ImportSupport::notePictureExtensions().contains(extension)) return ready(std::optional<QUuid>());
        return pictureAsset(file, file, tally);
    }

    // Reads from path and records the id under source. The two differ only for a converted image.
    QFuture<std::optional<QUuid>> pictureAsset(const QString& path, const QString& source, const ContentView::ImportRun& tally) {
        ContentView* view = &view_;
        return thenOn(view_.assetStorage().importFile(path), view,
                      [view, source, tally](const StorageResult<FileAsset>& imported) -> std::optional<QUuid> {
                          // A picture that fails does not raise the skip count or set an error,
                          // since the note itself is still imported.
                          if (!imported) return std::nullopt;
                          remember(*view, *imported);
                          tally->pictures.insert(source, imported->id);
                          return imported->id;
                      });
    }

    ContentView& view_;
};

}  // namespace

// With a point the new cards are laid out around it; without one but with a parent they go beside
// that parent's cards. A call that is refused returns a finished future, just like a run that is
// done, so the future does not tell whether anything was imported.
QFuture<void> ContentView::importFiles(const QList<QUrl>& urls, std::optional<QPointF> point,
                                       const std::optional<QUuid>& parent) {
    if (!isStorageReady_ || isImportingFile_ || urls.isEmpty()) return QtFuture::makeReadyFuture();
    // Set before any work starts, so a second call returns at the check above until the last
    // continuation clears it.
    setImportingFile(true);
    auto tally = std::make_shared<ImportTally>();
    auto placed = std::make_shared<Cards>();
    QStringList paths;
    // A URL that names no local file classifies as unsupported and is counted as skipped.
    for (const QUrl& url : urls) paths.append(url.isLocalFile() ? url.toLocalFile() : QString());
    const int urlCount = int(urls.size());
    // Passing no root marks these paths as chosen by the user; importItem follows links only for
    // such paths.
    const QFuture<void> linked = unwrapOn(thenOn(ImportSteps(*this).each(paths, parent, std::nullopt, tally, placed), this,
                                        [this, tally, placed, point, parent] {
                                            if (!tally->inside.isEmpty()) {
                                                Space changed = space_;
                                                // Cards inside folders already have frames and
                                                // parents, so they are added as they are. The folder
                                                // cards they belong to follow in the same
                                                // continuation.
                                                changed.placements.append(tally->inside);
                                                setSpace(changed);
                                            }
                                            placeImportedCards(*placed, point, parent);
                                            return linkImportedNotes(*tally);
                                        }), this);
    return thenOn(linked, this, [this, tally, placed, urlCount] {
        // Saving waits until the links are done, and a run that placed no card leaves the space
        // unsaved.
        if (!placed->isEmpty()) save();
        reportImport(*tally, urlCount);
        setImportingFile(false);
    });
}

namespace {

// The listed space a hand-off names when it is not the one on screen; none: the one on screen.
std::optional<SpaceEntry> handOffTarget(const SpaceIndex& index, const QUuid& active, const std::optional<QUuid>& id) {
    if (!id || *id == active) return std::nullopt;
    const auto found = std::ranges::find(index.entries, *id, &SpaceEntry::id);
    // An id that the index does not list is treated like no id, so the hand-off lands in the space
    // on screen.
    if (found == index.entries.end()) return std::nullopt;
    return *found;
}

}  // namespace

// Adds the sticky to the space on screen or straight to the file of another one. It returns true
// only if the sticky counts as taken, since on false the caller keeps the draft.
bool ContentView::receiveQuickSticky(const QuickStickyDraft& draft) {
    if (!canChangeLibrary()) return false;
    if (const auto target = handOffTarget(spaceIndex_, space_.id, draft.spaceID)) {
        auto other = readSpace(*target);
        if (other) {
            addQuickSticky(*other, draft);
            // A failed save is put in place of the space that was read, so one check below covers
            // both reading and saving.
            if (const auto saved = spaceStorage_.saveSpace(*other, target->file); !saved)
                other = std::unexpected(saved.error());
        }
        if (!other) {
            logLine(QStringLiteral("Could not add the quick sticky: ") + other.error().text());
            return false;
        }
    } else {
        Space changed = space_;
        const QUuid card = addQuickSticky(changed, draft);
        setSpace(changed);
        save();
        // Taken only once its space file holds it; otherwise it goes back to the queue, which
        // keeps it on disk, and a later save must not write it a second time.
        const auto holds = [&card](const Space& space) {
            return std::ranges::any_of(space.placements, [&card](const SpacePlacement& p) { return p.id == card; });
        };
        // Success is judged by whether savedSpace_ contains the new card after save. If actions_
        // is null this check is left out.
        if (actions_ && !(savedSpace_ && holds(*savedSpace_))) {
            Space restored = space_;
            // Removes just this card from the current space instead of putting an older copy back,
            // so other placements stay.
            restored.placements.removeIf([&card](const SpacePlacement& p) { return p.id == card; });
            setSpace(restored);
            logLine(QStringLiteral("Could not add the quick sticky: the space could not be saved."));
            return false;
        }
    }
    // Reached from both branches, and only once the sticky was accepted.
    markBasicsStepsDone({BasicsStep::quickSticky});
    return true;
}

// True means that the files were accepted, not that they were imported. The work starts later, and
// its outcome shows up through reportImport.
bool ContentView::receiveQuickFiles(const QList<QUrl>& urls, const std::optional<QUuid>& spaceID) {
    if (!canChangeLibrary() || urls.isEmpty()) return false;
    // The gate closes before the answer, so a hand-off right after this one is refused.
    setImportingFile(true);
    const auto other = handOffTarget(spaceIndex_, space_.id, spaceID);
    // Kept by id: the space on screen may change before the import ends.
    SpaceEntry target;
    if (other) {
        target = *other;
    } else if (const auto shown = entry(space_.id)) {
        target = *shown;
    } else {
        // A space that is not in the index is known by its id alone, which is enough to recognise
        // it when the run ends.
        target.id = space_.id;
    }
    auto tally = std::make_shared<ImportTally>();
    auto placed = std::make_shared<Cards>();
    QStringList paths;
    for (const QUrl& url : urls) paths.append(url.isLocalFile() ? url.toLocalFile() : QString());
    const int urlCount = int(urls.size());
    // Queued so that the caller has its answer before the first file is touched.
    QMetaObject::invokeMethod(
        this,
        [this, paths, target, tally, placed, urlCount] {
            const QFuture<void> linked =
                unwrapOn(thenOn(ImportSteps(*this).each(paths, std::nullopt, std::nullopt, tally, placed), this,
                       [this, tally] { return linkImportedNotes(*tally); }), this);
            thenOn(linked, this, [this, target, tally, placed, urlCount] {
                if (!placed->isEmpty()) {
                    // Compared at the end of the run, not at its start. If the files were meant
                    // for A and the user has since opened B, the cards go into A's file; if A is
                    // on screen, they go through the view.
                    if (target.id == space_.id) {
                        Space changed = space_;
                        changed.appendPlacementsInRows(*placed, tally->inside);
                        setSpace(changed);
                        save();
                    } else {
                        // Its file is read afresh: it holds whatever was saved meanwhile.
                        auto stored = readSpace(target);
                        if (stored) {
                            stored->appendPlacementsInRows(*placed, tally->inside);
                            if (const auto saved = spaceStorage_.saveSpace(*stored, target.file); !saved)
                                stored = std::unexpected(saved.error());
                        }
                        if (!stored) {
                            // The cards never reached the space, so the top-level ones count as
                            // skipped. The storage error takes the place of an earlier one, as it
                            // concerns the whole run.
                            tally->skipped += int(placed->size());
                            tally->firstError = stored.error().text();
                        }
                    }
                }
                reportImport(*tally, urlCount);
                setImportingFile(false);
            });
        },
        Qt::QueuedConnection);
    return true;
}

void ContentView::importDroppedFiles(const QList<QUrl>& urls, QPointF point, const std::optional<QUuid>& dropContainer,
                                     const std::optional<QUuid>& levelContainer) {
    // The drop returns at once; the run starts on the next turn of the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, urls, point, dropContainer, levelContainer] {
            // Files dropped on a container go beside what it already holds, so the drop point is
            // not used. Otherwise the point places them within the level being shown.
            if (dropContainer) importFiles(urls, std::nullopt, dropContainer);
            else importFiles(urls, point, levelContainer);
        },
        Qt::QueuedConnection);
}

void ContentView::handleFileImporterResult(const std::expected<QList<QUrl>, QString>& result) {
    if (!result) {
        setImportError(result.error());
        return;
    }
    // The centre and parent are read when the queued call runs, not when the picker reports its
    // result.
    QMetaObject::invokeMethod(
        this, [this, urls = *result] { importFiles(urls, fileImportCenter_, fileImportParent_); }, Qt::QueuedConnection);
}

// Imports one path and returns its top-level cards, at most one. It is called for the user's own
// paths without a root, and by folder for its entries with one.
QFuture<QList<SpacePlacement>> ContentView::importItem(const QString& given, const std::optional<QUuid>& parent,
                                                      const std::optional<QString>& root, const ImportRun& tally) {
    // A link the user picked or dropped itself brings in its file; links inside a folder stay.
    const QString path = root ? given : ImportSupport::followPickedLink(given);
    ImportSteps steps(*this);
    // Runs without a context object, which is fine here because it only repacks a value and
    // touches no state of the view.
    const auto asCards = [](QFuture<std::optional<SpacePlacement>> card) {
        return card.then([](const std::optional<SpacePlacement>& made) { return cardsOf(made); });
    };
    switch (ImportSupport::classify(path)) {
    case ImportKind::unsupported:
        // An empty path, which stands for a URL that is not a local file, ends here too.
        ++tally->skipped;
        return ready(Cards());
    case ImportKind::media:
        return asCards(steps.media(path, parent, tally));
    case ImportKind::convertibleImage:
        return asCards(steps.convertible(path, parent, tally));
    case ImportKind::folder:
        // The outermost folder stays the root at any depth. For a dropped Trip, a note in
        // Trip/Days can use a picture from Trip/Photos.
        return asCards(steps.folder(path, parent, root.value_or(path), tally));
    case ImportKind::text: {
        // completeBaseName drops only the last suffix, so "Trip.v2.md" gets the title "Trip.v2".
        const QFileInfo info(path);
        const QString noteFolder = info.absolutePath();
        // A file given alone searches its own folder; the walk is bounded, so a note that lies
        // in a large folder (a home folder, say) does not hold the import up.
        return asCards(steps.text({path, info.completeBaseName(), noteFolder, root.value_or(noteFolder)}, parent, tally));
    }
    // The package is both note folder and search root, even inside an imported folder, so its
    // pictures are looked for within the package alone.
    case ImportKind::textBundle: {
        const auto file = ImportSupport::textFileInPackage(path);
        if (!file) {
            ++tally->skipped;
            return ready(Cards());
        }
        return asCards(steps.text({*file, QFileInfo(path).completeBaseName(), path, path}, parent, tally));
    }
    }
    // Reached only by a value that none of the cases names; it yields no cards and counts nothing.
    return ready(Cards());
}

// Adds the run's top-level cards to the space on screen. With neither a point nor a parent, the
// cards are appended with the position they came with.
void ContentView::placeImportedCards(const QList<SpacePlacement>& cards, std::optional<QPointF> point,
                                     const std::optional<QUuid>& parent) {
    if (cards.isEmpty()) return;
    Space changed = space_;
    if (point) {
        QList<QSizeF> sizes;
        for (const SpacePlacement& card : cards) sizes.append(QSizeF(card.width, card.height));
        // All sizes are laid out in one go, so origins[i] belongs to cards[i] and the order must
        // stay the same.
        const QList<QPointF> origins = ImportSupport::layoutImportedCards(sizes, *point, importRowWidth, importGap);
        for (qsizetype i = 0; i < cards.size(); ++i) {
            SpacePlacement card = cards[i];
            // Cards laid out near the edge are moved back to the smallest origin a space allows,
            // in each direction separately.
            card.x = std::max(origins[i].x(), SpaceLayout::smallestOriginX);
            card.y = std::max(origins[i].y(), SpaceLayout::smallestOriginY);
            changed.placements.append(card);
        }
    } else {
        for (SpacePlacement card : cards) {
            if (parent) {
                // Works card by card against the growing list, so each new card also counts as a
                // sibling for the next one and they do not all get the same spot.
                const SpaceFrames frames = SpaceLayout::framesBesideSiblings({card}, *parent, changed.placements);
                if (const auto frame = frames.constFind(card.id); frame != frames.constEnd()) undo::setFrame(card, *frame);
            }
            changed.placements.append(card);
        }
    }
    setSpace(changed);
}

// Points wiki links in the run's notes at note ids. It needs the new notes to be in notes_
// already, so it comes after the import steps.
QFuture<void> ContentView::linkImportedNotes(const ImportTally& tally) {
    if (tally.imported.isEmpty()) return QtFuture::makeReadyFuture();
    QHash<QString, QUuid> titles;
    for (const Note& note : notes_) {
        const QString title = note.document.title().value_or(QString());
        // Titles are matched in lower case, and when two notes share one, the later in the list
        // wins. A note without a title can be linked as "untitled note".
        titles.insert((title.isEmpty() ? QStringLiteral("Untitled Note") : title).toLower(), note.id);
    }
    // A run's own file names win over every title of the library.
    for (const ImportedNote& imported : tally.imported) titles.insert(imported.title.toLower(), imported.id);

    // The worker gets copies of the notes, so notes_ is not read outside the window's thread.
    QList<Note> imported;
    for (const ImportedNote& entry : tally.imported)
        if (const auto note = std::ranges::find(notes_, entry.id, &Note::id); note != notes_.end()) imported.append(*note);
    const auto link = [imported, titles, directory = spaceStorage_.directory] {
        const NoteStorage storage{directory};
        QList<Note> linked;
        for (Note note : imported) {
            const auto rewritten = ImportSupport::rewriteImportedWikiLinks(note.document.blocks, titles, note.id);
            // No value means there is nothing to change, so the note is neither saved again nor
            // handed back.
            if (!rewritten) continue;
            note.document = *rewritten;
            (void)storage.save(note);  // the note in memory keeps its links either way
            linked.append(note);
        }
        return linked;
    };
    return thenOn(QtConcurrent::run(generalWorkers(), link), this, [this](const QList<Note>& linked) {
        if (linked.isEmpty()) return;
        // Starts from the notes as they are now, since the list may have changed while the worker
        // ran. A note that has left the list is not brought back.
        QList<Note> notes = notes_;
        for (const Note& note : linked)
            if (const auto same = std::ranges::find(notes, note.id, &Note::id); same != notes.end()) *same = note;
        setNotes(notes);
    });
}

// Summary and error are independent: a run that imported some files and skipped others sets both.
void ContentView::reportImport(const ImportTally& tally, int urlCount) {
    if (const auto summary = ImportSupport::importSummary(tally.notes, tally.files, tally.folders, int(tally.pictures.size())))
        setImportSummary(summary);
    if (tally.skipped < 1) return;
    // The second value is true when no skipped item left an error text, as with unsupported files.
    AnalyticsEvent::send(AnalyticsEvent::ImportFailed{tally.skipped, !tally.firstError.has_value()});
    // For a single URL the first error text is shown, even if it was a folder with several
    // failures. With more URLs, or no text, the message gives the number skipped.
    if (urlCount == 1 && tally.firstError) setImportError(tally.firstError);
    else setImportError(ImportSupport::skippedSentence(tally.skipped));
}

}  // namespace quillory
