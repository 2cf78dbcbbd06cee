/*
 * Writes notes, stickies, trashed cards and whole spaces to the Downloads folder, and turns the
 * open note into a print view or PDF. makeExportDocument pairs a document with its located images;
 * Markdown exports then pass through writeDocuments, which works on a worker thread. Outcomes are
 * reported through the export notice or the export error, not through the returned futures. Steps
 * that wait continue on the window, so state that may change meanwhile is read again there. Image
 * and file records must be loaded before documents are made, because files without a record are
 * left out.
 */
#include "window/ContentView.h"
#include "model/Continuation.h"
#include "model/WorkerPool.h"
#include "window/ReadyWork.h"
#include "window/ContentViewExports.h"

#include "model/Text.h"
#include "model/note/NoteStorage.h"
#include "model/space/SpaceExport.h"
#include "model/space/StickyDocument.h"
#include "notes/editor/NoteEditorController.h"
#include "platform/AnalyticsEvent.h"
#include "storage/FileAssetStorage.h"
#include "storage/LinkPreviewStorage.h"
#include "window/DownloadsWriter.h"
#include "window/LibraryActions.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace quillory {

namespace {

const QString noDownloadsFolder = QStringLiteral("Your Downloads folder could not be found.");
// Ends in a space because the text of the error is put right after it.
const QString nothingSaved = QStringLiteral("Nothing was saved to Downloads. ");
const QString untitledNote = QStringLiteral("Untitled Note");


QString noLongerInTrash(const QString& title) { return QStringLiteral("“") + title + QStringLiteral("” is no longer in the Trash."); }

// What an export document is made from, before its pictures are located.
struct DocumentSource {
    NoteDocument document;
    QString fallbackTitle;
    QStringList folder;  // a space export's folder path
};

// The images of one document, located one after another on the store's thread. A record is
// looked up when its turn comes: the window's records may change during the waits.
QFuture<QList<ExportDocument::Image>> locateImages(ContentView& view, const QList<QUuid>& ids) {
    ContentView* window = &view;
    // Shared, because the callbacks that fill the list run after this function has returned.
    auto images = std::make_shared<QList<ExportDocument::Image>>();
    const QFuture<void> located = walkInOrder(window, ids.size(), [window, ids, images](qsizetype index) {
        // An image without a record is skipped and the walk goes on, so the result can be shorter
        // than the list of ids but keeps its order.
        if (!window->fileAssets().contains(ids[index])) return readyWork();
        const FileAsset asset = window->fileAssets().value(ids[index]);
        return thenOn(window->assetStorage().originalURL(asset), window,
                      [images, asset](const StorageResult<QString>& path) {
                          if (!path) return;
                          const auto extension = FileAsset::fileExtension(asset.contentType);
                          // The extension comes from the content type: a display name "Photo" with
                          // the extension "png" gives "Photo.png", and an unknown type leaves
                          // "Photo".
                          const QString name = asset.displayName() + (extension ? u'.' + *extension : QString());
                          images->append({asset.id, name, *path});
                      });
    });
    return thenOn(located, window, [images] { return *images; });
}

// The documents of `sources` in order.
QFuture<QList<ExportDocument>> makeDocuments(ContentView& view, const QList<DocumentSource>& sources) {
    // One document is made at a time, so appending in the callback is enough to keep the order of
    // the sources.
    ContentView* window = &view;
    auto made = std::make_shared<QList<ExportDocument>>();
    const QFuture<void> all = walkInOrder(window, sources.size(), [window, sources, made](qsizetype index) {
        return thenOn(window->makeExportDocument(sources[index].document, sources[index].fallbackTitle), window,
                      [made](const ExportDocument& document) { made->append(document); });
    });
    return thenOn(all, window, [made] { return *made; });
}

// Writes the documents off the window's thread; whether they were written.
QFuture<bool> writeDocuments(ContentView& view, const QList<ExportDocument>& documents) {
    // Nothing to write counts as not written and leaves the notice and the error untouched.
    if (documents.isEmpty()) return QtFuture::makeReadyFuture(false);
    const auto folder = view.downloadsFolder();
    if (!folder) {
        view.setExportError(noDownloadsFolder);
        return QtFuture::makeReadyFuture(false);
    }
    ContentView* window = &view;
    // The task holds its own copies of the folder and the documents. Its result comes back on the
    // window, where the notice or the error may be set.
    return thenOn(
        QtConcurrent::run(generalWorkers(),
                          [folder = *folder, documents] { return NoteExporter{folder}.exportAll(documents); }),
        window,
        [window](const FileResult<QStringList>& written) {
            if (!written) {
                window->setExportError(nothingSaved + written.error().text());
                return false;
            }
            QList<QUrl> urls;
            for (const QString& path : *written) urls.append(QUrl::fromLocalFile(path));
            window->setExportNotice(ContentView::ExportNotice{DownloadsWriter::savedMessage(*written), urls});
            return true;
        });
}

// One space export's gathering, step by step on the window's thread.
struct SpaceGathering {
    // The entries are the plan, made once before the walk, and the work is what gatherEntry fills
    // in from them. The callbacks share this record, so it lives until the last step is done.
    SpaceEntry entry;
    int cardCount = 0;
    QList<SpaceExport::Entry> entries;
    DownloadsWriter::SpaceExportWork work;
};

// One entry of the gathering: its document made, its file located or its links listed.
QFuture<void> gatherEntry(ContentView& view, const std::shared_ptr<SpaceGathering>& run, qsizetype index) {
    // This reference points into the shared record; the callbacks below capture copies of the
    // folder and title they need.
    const SpaceExport::Entry& entry = run->entries[index];
    ContentView* window = &view;
    if (const auto* document = std::get_if<SpaceExport::Document>(&entry.kind.value)) {
        const QStringList folder = entry.folder;
        const QString title = document->title;
        return thenOn(view.makeExportDocument(document->document, title), window,
                      [run, folder, title](ExportDocument made) {
                          // A note without a title already took the entry's title as its fallback.
                          // This also replaces the literal "Untitled Note", so the written file
                          // gets the name planned for it in the space.
                          if (made.title.isEmpty() || made.title == u"Untitled Note") made.title = title;
                          auto& groups = run->work.documents;
                          // Documents are grouped by their whole folder path. Entries in folders
                          // A, B and A give two groups, the first with two documents.
                          auto group =
                              std::ranges::find(groups, folder, &DownloadsWriter::SpaceExportWork::Documents::folder);
                          if (group == groups.end()) {
                              groups.append({folder, {}});
                              // Appending may move the list in memory, so the iterator is taken
                              // again and set to the new last group.
                              group = groups.end() - 1;
                          }
                          group->documents.append(made);
                      });
    }
    if (const auto* file = std::get_if<SpaceExport::File>(&entry.kind.value)) {
        // A file without a record is left out and the rest of the space is still exported.
        if (!view.fileAssets().contains(file->id)) return readyWork();
        const FileAsset asset = view.fileAssets().value(file->id);
        const QStringList folder = entry.folder;
        return thenOn(view.assetStorage().originalURL(asset), window,
                      [run, folder, asset](const StorageResult<QString>& path) {
                          // A file whose original cannot be located is skipped in the same way,
                          // without an error.
                          if (path) run->work.copies.append({folder, asset.fileName(), *path});
                      });
    }
    // The tests above leave only links here. std::get throws for any other kind, so a new kind of
    // entry needs its own branch before this line.
    const auto& links = std::get<SpaceExport::Links>(entry.kind.value);
    run->work.links.append({entry.folder, SpaceExport::linksDocument(links.urls)});
    return readyWork();
}

// The cached previews of the links in order, one read at a time; nothing is fetched. A link
// whose cache cannot be read has no entry, even when an earlier card of it had one.
QFuture<NotePrintPreviews> readPreviews(ContentView& view, const QList<Url>& links) {
    ContentView* window = &view;
    // Keyed by the text of the link, so a link that appears on two cards has one entry, decided by
    // the later read.
    auto previews = std::make_shared<NotePrintPreviews>();
    const QFuture<void> read = walkInOrder(window, links.size(), [window, links, previews](qsizetype index) {
        const Url link = links[index];
        return thenOn(window->linkStorage().load(link), window,
                      [previews, link](const std::optional<LinkPreview>& preview) {
                          if (preview) previews->insert(link.text(), *preview);
                          else previews->remove(link.text());
                      });
    });
    return thenOn(read, window, [previews] { return *previews; });
}

// The file for `base` in `folder`: "base.pdf", else the first free "base N.pdf" from 2 upwards.
QString freePDFName(const QString& folder, const QString& base) {
    const QDir target(folder);
    // With "Plan.pdf" and "Plan 2.pdf" already in the folder, the loop tries 2, finds it taken,
    // and returns "Plan 3.pdf".
    QString name = base + QStringLiteral(".pdf");
    for (qint64 number = 2; QFileInfo::exists(target.filePath(name)) && number < std::numeric_limits<qint64>::max(); ++number)
        name = base + u' ' + QString::number(number) + QStringLiteral(".pdf");
    return name;
}

}  // namespace

QFuture<void> ContentView::exportOpenNoteAsMarkdown() {
    // Has to run before note_ is read below, so that the editor can hand over what it still holds.
    if (actions_) actions_->flushEditor();
    // The event counts the request, before anything is written and whatever the write does.
    AnalyticsEvent::send(AnalyticsEvent::NotesExported{1});
    // The inner step returns a future of its own; unwrapping makes the returned future finish
    // after the write, not when the write is started.
    return unwrapOn(thenOn(makeExportDocument(note_.document, untitledNote), this,
                  [this](const ExportDocument& made) { return saveDocumentsToDownloads({made}); }), this);
}

// Prepares the open note for both printing and the PDF. Without an open editor the result is
// empty, and both callers then do nothing.
QFuture<std::optional<ContentView::OpenNotePrint>> ContentView::makeOpenNotePrintView() {
    if (!NoteEditorController::openNoteEditorController()) return QtFuture::makeReadyFuture(std::optional<OpenNotePrint>());
    if (actions_) actions_->flushEditor();
    return unwrapOn(thenOn(makeExportDocument(note_.document, untitledNote), this,
                  [this](const ExportDocument& made) {
                      auto pictures = std::make_shared<NotePrintPictures>();
                      for (const ExportDocument::Image& image : made.images) {
                          QImageReader reader(image.source);
                          // Applies the orientation stored in the picture file, and has to be set
                          // before read().
                          reader.setAutoTransform(true);
                          const QImage picture = reader.read();
                          // A picture that cannot be decoded is left out of the map instead of
                          // stopping the print.
                          if (!picture.isNull()) pictures->insert(image.id, picture);
                      }
                      // Link cards are collected in document order; their previews come from the
                      // cache alone.
                      QList<Url> links;
                      for (const NoteBlock& block : note_.document.blocks)
                          if (const auto* card = block.kind.as<NoteBlockKind::LinkCard>()) links.append(card->url());
                      return thenOn(readPreviews(*this, links), this,
                                    [this, pictures, title = made.title](const NotePrintPreviews& previews) {
                                        // The note as it stands now, after the waits.
                                        return std::optional(OpenNotePrint{
                                            makeNotePrintView(note_.document, *pictures, previews), title});
                                    });
                  }), this);
}

// The active window is looked up when the print view is ready, not when printing was asked for.
QFuture<void> ContentView::printOpenNote() {
    return thenOn(makeOpenNotePrintView(), this, [](const std::optional<OpenNotePrint>& made) {
        if (made) runNotePrintOperation(made->title, QApplication::activeWindow(), made->print);
    });
}

QFuture<void> ContentView::exportOpenNoteAsPDF() {
    return thenOn(makeOpenNotePrintView(), this, [this](const std::optional<OpenNotePrint>& made) {
        if (!made) return;
        // Looked up after the view is made, so a missing folder is reported only when there is a
        // note to write.
        const auto folder = downloadsFolder();
        if (!folder) {
            setExportError(noDownloadsFolder);
            return;
        }
        const QString name = freePDFName(*folder, exportFileName(made->title, untitledNote));
        const QString path = QDir(*folder).filePath(name);
        if (!writeNotePDF(path, made->print)) {
            // The name was free: whatever a failed write left there is ours to take away.
            QFile::remove(path);
            setExportError(QStringLiteral("Nothing was saved to Downloads."));
            return;
        }
        // Sent only once the PDF is written, whereas the Markdown exports count the request.
        AnalyticsEvent::send(AnalyticsEvent::NotesExported{1});
        // Cuts off the four characters of ".pdf", so "Plan 2.pdf" is shown as “Plan 2”.
        setExportNotice(ExportNotice{QStringLiteral("Saved “") + name.chopped(4) + QStringLiteral("” to Downloads"),
                                     {QUrl::fromLocalFile(path)}});
    });
}

// Replaces where exports go; passing an empty function brings back the user's own Downloads
// folder.
void ContentView::setDownloadsFolderSource(std::function<std::optional<QString>()> source) {
    downloadsFolder_ = std::move(source);
}

std::optional<QString> ContentView::downloadsFolder() const {
    // A source that returns no folder is taken at its word: the result stays empty and the user's
    // folder is not tried instead.
    return downloadsFolder_ ? downloadsFolder_() : DownloadsWriter::userDownloadsFolder();
}

bool ContentView::isMissingFileRecord(const QUuid& id) const { return !fileAssets_.contains(id); }

// Adds the records of these files to the window, reading only those it does not hold yet. Ids the
// store does not return stay missing, and later steps skip them.
QFuture<void> ContentView::loadMissingFileRecords(const QSet<QUuid>& ids) {
    QList<QUuid> missing;
    for (const QUuid& id : ids)
        if (isMissingFileRecord(id)) missing.append(id);
    if (missing.isEmpty()) return readyWork();
    return thenOn(assetStorage_->loadAssets(missing), this, [this](const QHash<QUuid, FileAsset>& read) {
        FileAssets assets = fileAssets_;
        // Records that reached the window during the wait are kept; the ones read here only fill
        // the gaps.
        for (auto it = read.cbegin(); it != read.cend(); ++it)
            if (!assets.contains(it.key())) assets.insert(it.key(), it.value());
        setFileAssets(assets);
    });
}

QFuture<ExportDocument> ContentView::makeExportDocument(const NoteDocument& document, const QString& fallbackTitle) {
    // An image used several times in the document is located once.
    QList<QUuid> ids;
    for (const NoteBlock& block : document.blocks)
        if (const auto* image = block.kind.as<NoteBlockKind::Image>(); image && !ids.contains(image->fileID()))
            ids.append(image->fileID());
    // A missing title and an empty one are treated alike: both give way to the fallback.
    const QString title = document.title().value_or(QString());
    ExportDocument made{title.isEmpty() ? fallbackTitle : title, document, {}};
    // This last step works only on captured values and never touches the window, so it is attached
    // without one.
    return locateImages(*this, ids)
        .then([made](const QList<ExportDocument::Image>& images) {
            ExportDocument result = made;
            result.images = images;
            return result;
        });
}

// Drops the yes or no of the write; callers see the outcome in the export notice or the export
// error.
QFuture<void> ContentView::saveDocumentsToDownloads(const QList<ExportDocument>& documents) {
    return writeDocuments(*this, documents).then([](bool) {});
}

QFuture<void> ContentView::exportCardsAsMarkdown(const QSet<QUuid>& ids) {
    if (!isStorageReady_) return readyWork();
    QList<DocumentSource> sources;
    // Walks the space and not the ids, so documents follow the order of the cards and ids that are
    // no longer there are ignored.
    for (const SpacePlacement& placement : space_.placements) {
        if (!ids.contains(placement.id)) continue;
        if (const auto* card = placement.content.as<PlacedNote>()) {
            // The note in the editor is read from note_, which holds its current document, and
            // other notes come from the list. A card whose note is in neither place is passed
            // over.
            if (isShowingEditor_ && note_.id == card->id) {
                sources.append({note_.document, QStringLiteral("Untitled Note"), {}});
            } else if (const auto note = std::ranges::find(notes_, card->id, &Note::id); note != notes_.end()) {
                sources.append({note->document, QStringLiteral("Untitled Note"), {}});
            }
        } else if (const auto* sticky = placement.content.as<Sticky>()) {
            sources.append({stickyDocument(*sticky), QStringLiteral("Sticky"), {}});
        }
    }
    if (sources.isEmpty()) return readyWork();
    // The event counts the request, before anything is written and whatever the write does.
    AnalyticsEvent::send(AnalyticsEvent::NotesExported{int(sources.size())});
    return unwrapOn(thenOn(makeDocuments(*this, sources), this,
                  [this](const QList<ExportDocument>& documents) { return saveDocumentsToDownloads(documents); }), this);
}

// Exports a card from the trash according to its kind, using the ordinary export paths, and then
// shows their outcome in the recently deleted notice. Kinds without a branch here end quietly.
QFuture<void> ContentView::exportDeletedRecord(const DeletedRecord& record) {
    if (!canChangeLibrary() || !record.placement) return readyWork();
    // Both messages are cleared first; otherwise showOutcome could present the result of an
    // earlier export as this one's.
    setExportNotice(std::nullopt);
    setExportError(std::nullopt);
    const auto showOutcome = [this] {
        // A notice wins over an error, and if neither was set the recently deleted notice is
        // cleared.
        setRecentlyDeletedNotice(exportNotice_ ? std::optional(exportNotice_->message) : exportError_);
    };
    // The record belongs to the caller, so the callbacks below capture copies and not this
    // reference.
    const PlacedContent& content = record.placement->content;
    std::optional<DocumentSource> source;
    if (const auto* card = content.as<PlacedNote>()) {
        std::optional<Note> note;
        // The trashed copy comes first. If there is none, a live note with the same id is used,
        // and only when both are missing is the note reported as gone.
        if (record.noteID) note = NoteStorage{spaceStorage_.directory}.loadTrashed(*record.noteID);
        if (!note) {
            if (const auto live = std::ranges::find(notes_, card->id, &Note::id); live != notes_.end()) note = *live;
        }
        if (!note) {
            setRecentlyDeletedNotice(noLongerInTrash(record.title));
            return readyWork();
        }
        const NoteDocument document = note->document;
        // Records come first, because makeExportDocument leaves out images whose record the window
        // does not hold.
        const QFuture<ExportDocument> made =
            unwrapOn(thenOn(loadMissingFileRecords(document.imageFileIDs()), this, [this, document] {
                return makeExportDocument(document, QStringLiteral("Untitled Note"));
            }), this);
        const QFuture<void> saved = unwrapOn(thenOn(made, this, [this](const ExportDocument& made) {
                                        return saveDocumentsToDownloads({made});
                                    }), this);
        return thenOn(saved, this, showOutcome);
    }
    if (const auto* text = content.as<PlacedText>()) {
        NoteBlock block{NoteBlockKind::paragraph(), {NoteRun{text->text, {}, std::nullopt}}};
        // The label becomes one paragraph, titled by its first 40 graphemes at most. It has no
        // images, so it goes straight to the write without makeExportDocument.
        const ExportDocument made{text::graphemePrefix(text->text, 40), NoteDocument{{block}}, {}};
        return thenOn(saveDocumentsToDownloads({made}), this, showOutcome);
    }
    if (const auto* sticky = content.as<Sticky>()) {
        const QFuture<void> saved =
            unwrapOn(thenOn(makeExportDocument(stickyDocument(*sticky), QStringLiteral("Sticky")), this,
                   [this](const ExportDocument& made) { return saveDocumentsToDownloads({made}); }), this);
        return thenOn(saved, this, showOutcome);
    }
    if (content.as<PlacedFile>()) return thenOn(exportTrashedFile(record), this, showOutcome);
    return readyWork();
}

// Copies the original of a trashed file to Downloads. It leaves its outcome in the export notice
// or error, which exportDeletedRecord then carries over.
QFuture<void> ContentView::exportTrashedFile(const DeletedRecord& record) {
    if (!record.fileID) {
        setExportError(noLongerInTrash(record.title));
        return readyWork();
    }
    return thenOn(
        assetStorage_->trashedAsset(*record.fileID), this,
        [this, title = record.title](const std::optional<FileAssetStorage::TrashedAsset>& trashed) {
            if (!trashed) {
                setExportError(noLongerInTrash(title));
                return;
            }
            // Asked for after the wait, right before the copy that needs it.
            const auto folder = downloadsFolder();
            if (!folder) {
                setExportError(noDownloadsFolder);
                return;
            }
            const auto extension = FileAsset::fileExtension(trashed->asset.contentType);
            const QString name = trashed->asset.displayName() + (extension ? u'.' + *extension : QString());
            const auto copied = DownloadsWriter::copyIntoFolder(trashed->originalPath, *folder, name);
            if (!copied) {
                setExportError(nothingSaved + copied.error().text());
                return;
            }
            // Read from the path that the copy returned and not from the requested name, so the
            // notice names the file that was really made.
            const QString shown = QFileInfo(*copied).fileName();
            setExportNotice(ExportNotice{QStringLiteral("Saved “") + shown + QStringLiteral("” to Downloads"),
                                         {QUrl::fromLocalFile(*copied)}});
        });
}

// Exports a whole space into a new folder in Downloads. It loads the missing file records, gathers
// the entries one after another, picks the folder name and writes on the pool. Failing to find a
// folder, to read the space or to find an entry ends it early with an error.
QFuture<void> ContentView::exportSpace(const SpaceEntry& entry) {
    if (!isStorageReady_ || isImportingFile_ || isChangingLibrary_) return readyWork();
    const auto downloads = downloadsFolder();
    if (!downloads) {
        setExportError(noDownloadsFolder);
        return readyWork();
    }
    Space exported;
    // The space on screen is taken from memory, so changes not yet saved are included; any other
    // space is read from storage.
    if (entry.id == space_.id) {
        exported = space_;
    } else if (auto read = readSpace(entry)) {
        exported = std::move(*read);
    } else {
        setExportError(QStringLiteral("The space “") + entry.name + QStringLiteral("” could not be read."));
        return readyWork();
    }
    QHash<QUuid, Note> notesByID;
    // If two notes share an id the first one counts, as it does in the searches through the note
    // list elsewhere.
    for (const Note& note : notes_)
        if (!notesByID.contains(note.id)) notesByID.insert(note.id, note);

    // Collects what needs a record: files on cards, and images inside notes and stickies. A card
    // whose note is unknown adds nothing.
    QSet<QUuid> fileIDs;
    for (const SpacePlacement& placement : exported.placements) {
        if (const auto* file = placement.content.as<PlacedFile>()) fileIDs.insert(file->id);
        else if (const auto* note = placement.content.as<PlacedNote>(); note && notesByID.contains(note->id))
            fileIDs.unite(notesByID.value(note->id).document.imageFileIDs());
        else if (const auto* sticky = placement.content.as<Sticky>())
            fileIDs.unite(stickyDocument(*sticky).imageFileIDs());
    }

    auto run = std::make_shared<SpaceGathering>();
    run->entry = entry;
    // Counts all cards of the space, even those that give no entry, and is reported once the
    // export has succeeded.
    run->cardCount = int(exported.placements.size());
    run->entries = SpaceExport::entries(exported, notesByID);
    if (run->entries.isEmpty()) {
        setExportError(QStringLiteral("“") + entry.name + QStringLiteral("” has nothing to export yet."));
        return readyWork();
    }
    // The records have to be there before the walk, since gatherEntry skips files without one. The
    // entries are then handled in turn, so they can add to the shared work without getting in each
    // other's way.
    const QFuture<void> gathered =
        unwrapOn(thenOn(loadMissingFileRecords(fileIDs), this, [this, run] {
            return walkInOrder(this, run->entries.size(),
                               [this, run](qsizetype index) { return gatherEntry(*this, run, index); });
        }), this);
    const QFuture<DownloadsWriter::SpaceExportWork> named = thenOn(gathered, this, [run, downloads = *downloads] {
        const QString name = exportFileName(run->entry.name, QStringLiteral("Space"));
        // The name is chosen after the gathering, close to the write. The path is kept in the
        // shared record too, because the last step needs it for the notice or for clearing up.
        run->work.folder = downloads + u'/' + DownloadsWriter::freeName(downloads, name, true);
        return run->work;
    });
    // Written on the pool, even if the window goes meanwhile; unwrapping a pool's future would
    // attach to it while it finishes.
    const QFuture<FileResult<void>> written =
        thenOnPool(named, QCoreApplication::instance(),
                   [](const DownloadsWriter::SpaceExportWork& work) { return DownloadsWriter::writeSpaceExport(work); });
    return thenOn(
        written, this, [this, run](const FileResult<void>& written) {
            // A failed write can leave a partly filled folder. Its name was free when it was
            // chosen, so the whole folder is removed before the error is shown.
            if (!written) {
                (void)files::remove(run->work.folder);
                setExportError(nothingSaved + written.error().text());
                return;
            }
            setExportNotice(ExportNotice{QStringLiteral("Exported “") + run->entry.name + QStringLiteral("” to Downloads"),
                                         {QUrl::fromLocalFile(run->work.folder)}});
            // Sent only after the folder has been written, so a failed export is not counted.
            AnalyticsEvent::send(AnalyticsEvent::SpaceExported{run->cardCount});
        });
}

}  // namespace quillory
