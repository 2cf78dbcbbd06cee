#pragma once

#include "account/Account.h"
#include "canvas/SpaceCardGeometry.h"
#include "canvas/SpaceFolderLevel.h"
#include "canvas/SpaceResizePolicy.h"
#include "canvas/SpaceRevealRequest.h"
#include "feedback/FeedbackBoard.h"
#include "model/Files.h"
#include "model/note/NoteDocument.h"
#include "model/note/NoteLinks.h"
#include "model/space/Space.h"
#include "model/space/SpaceCardCopy.h"
#include "model/space/SpaceFrame.h"
#include "model/space/SpaceIndex.h"
#include "model/space/SpaceViewCommand.h"
#include "onboarding/BasicsLearned.h"
#include "onboarding/OnboardingAnswers.h"
#include "search/SearchEntry.h"
#include "search/SearchThumbnail.h"
#include "storage/DeletedRecord.h"
#include "storage/FileAsset.h"
#include "storage/PdfWorkerOptions.h"
#include "storage/SpaceStorage.h"
#include "ui/kit/AnimationCurves.h"
#include "window/NoteSurfaceModel.h"
#include "window/PaletteDelegate.h"
#include "window/SpaceCardContent.h"
#include "window/WindowState.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>


namespace quillory {

class AppSettings;
struct SearchKept;
struct SearchTitles;
struct SearchFiles;
class FileAssetStorage;
class KitClock;
class LibraryActions;
class VideoPlaybackCenter;
class LinkPreviewFetcher;
class LinkPreviewStorage;
class PosterFrameProvider;
class UndoHistory;
class UndoRegistry;
struct ConnectorChange;
struct DeletedPlacement;
struct ExportDocument;
struct PileChange;
struct UndoAction;

// What the window is made with: its library folder and the objects of the application that
// it reads but does not own.
struct ContentViewEnvironment {
    std::optional<QString> libraryDirectory;  // none: the default library folder
    AppSettings* settings = nullptr;          // none: the application's own settings
    Account* account = nullptr;               // none: no account covers the window
    FeedbackBoard* feedback = nullptr;        // the application's feedback board, when made
    KitClock* clock = nullptr;                // times the window's steps; none: the kit's current clock
    std::shared_ptr<LinkPreviewFetcher> linkFetcher;  // serves the link-preview store's fetches
    std::shared_ptr<PosterFrameProvider> posterFrames;  // makes movie frames; none: no video imports
    PdfWorkerOptions pdfWorker;  // where and under which limits PDFs are read; main() keeps the defaults
    // Ends this machine's session and reports whether it ended; none: signing out does nothing.
    std::function<QFuture<bool>()> signOutLocally;
};

// How the canvas of the new space replaces the old one during a switch.
struct SpaceSwitchTransition {
    bool slides = true;          // false: a plain cross-fade (Reduce Motion)
    double insertionOffset = 0;  // x offset in points from which the new canvas moves in
    double removalOffset = 0;    // x offset in points to which the old canvas moves out
    Animation animation;         // the motion that installs the new space
    bool operator==(const SpaceSwitchTransition&) const = default;
};

// The main window's per-window library state and its operations on the list of spaces. It owns
// no widget: the window's views read its members and connect to their change signals.
// Everything here runs on the main thread.
class ContentView : public QObject {
    Q_OBJECT

public:
    struct ExportNotice {
        QString message;
        QList<QUrl> urls;
        bool operator==(const ExportNotice&) const = default;
    };
    struct LibraryWarning {
        QString message;
        QList<QUrl> urls;
        bool operator==(const LibraryWarning&) const = default;
    };
    enum class ColorScheme { light, dark };
    using FileAssets = QHash<QUuid, FileAsset>;

    // The length of a folder or board level's opening and closing, in seconds.
    static constexpr double cardTransitionDuration = 0.46;
    // A space switch installs the new space after this wait and ends this long after it.
    static constexpr double switchInstallDelay = 0.02;
    static constexpr double switchSettle = 0.32;
    static constexpr double switchSettleReducedMotion = 0.17;
    // How far a switching canvas slides, in points.
    static constexpr double switchSlide = 72;

    explicit ContentView(ContentViewEnvironment environment = {}, QObject* parent = nullptr);
    ~ContentView() override;

    // The window's saving and undo; without them nothing but the space list is saved.
    void setLibraryActions(LibraryActions* actions);

    const SpaceStorage& spaceStorage() const { return spaceStorage_; }
    FileAssetStorage& assetStorage() { return *assetStorage_; }
    LinkPreviewStorage& linkStorage() { return *linkStorage_; }
    Account* account() const { return account_; }

    // The settings of the window, stored under "hasCompletedOnboarding", "learnedBasics",
    // "showsBasicsChecklist", "basicsChecklistCollapsed" and "recentlyOpenedCards".
    bool hasCompletedOnboarding() const;
    void setHasCompletedOnboarding(bool done);
    QString learnedBasicsSaved() const;
    void setLearnedBasicsSaved(const QString& steps);
    bool showsBasicsChecklist() const;
    void setShowsBasicsChecklist(bool shows);
    bool isBasicsChecklistCollapsed() const;
    void setBasicsChecklistCollapsed(bool collapsed);
    QString recentCardsSaved() const;
    void setRecentCardsSaved(const QString& cards);

    // The system's wishes and look, as the kit's appearance reports them.
    bool reduceMotion() const;
    bool reduceTransparency() const;
    ColorScheme colorScheme() const;

    // The sign-in screen, the profile panel or the feedback board lies over the canvas.
    bool isCanvasCovered() const;

    // The gate of every change of the space on screen or of the list of spaces.
    bool canSwitchSpaces() const;

    // The library actions' saving, with the space list retried when an earlier write of it failed.
    bool flushAndSaveIfNeeded();
    // The same, but a space list that cannot be written, though shown, does not hold up a note
    // being opened or closed: false only while busy or when the note or the space stays unwritten.
    bool flushAndSaveForNote();
    bool save();
    // The save after an edit on the canvas: the space's file may be written off the window's
    // thread; a save later waits for it.
    bool saveEdit();
    bool hasUnsavedChanges() const;
    void resetCanvasUndoHistory();

    // Writes the space list. A failure is printed, sets `saveFailed` and leaves the list marked
    // unsaved until a later write succeeds.
    bool saveSpaceIndex();

    // The space of one index entry, as stored in its file: a missing file gives an empty space.
    // The entry's id and name always win over those in the file.
    StorageResult<Space> readSpace(const SpaceEntry& entry) const;
    // As readSpace, but a file whose bytes the search has kept decoded is not decoded again: a
    // large space's decoding would hold the window for a frame or more. A large file is read and
    // decoded off the window thread (a space of a hundred thousand cards takes seconds); a small
    // one at once, the future finished when it returns.
    QFuture<StorageResult<Space>> readSpaceAsKept(const SpaceEntry& entry) const;
    // The same read through any copy of the storage, for work off the window thread.
    static StorageResult<Space> readSpace(const SpaceStorage& storage, const SpaceEntry& entry);
    // The space of an entry from the read of its file.
    static StorageResult<Space> spaceFromFile(const FileResult<QByteArray>& bytes, const SpaceEntry& entry);

    // Switches to the space with that id, or to a neighbour in the list (wrapping around).
    // The futures finish when the switch is over or was dropped.
    QFuture<void> openSpace(const QUuid& id);
    QFuture<void> openAdjacentSpace(int offset);
    // -1 when the target comes before the space on screen in the list, else 1.
    double switchDirection(const QUuid& target) const;
    // The animated hand-over to a loaded space, used by every operation that changes it.
    QFuture<void> performSpaceSwitch(const Space& space, double direction);
    // Makes a loaded space current and writes the space list with it as the active one.
    void applySpace(const Space& space);
    // Loads the records of the space's file cards that `fileAssets` lacks.
    QFuture<void> refreshFileAssets(const Space& space);
    SpaceSwitchTransition spaceSwitchTransition() const;

    // Posts a one-shot command to the canvas, withdrawn after 0.3 s unless replaced.
    void postViewCommand(SpaceViewCommand::Action action);

    // Creates an empty space at the end of the list and switches to it.
    QFuture<void> createSpace();
    // Shows the first-run story again.
    void replayWelcome();

    // The space switcher's edits of the list; each writes the space list at once.
    void moveSpaceEntry(const QUuid& moved, const QUuid& target);
    void renameSpace(const QUuid& id, const QString& typedName);
    void setSpaceColor(const QUuid& id, const QString& themeKey);
    void setSpaceIcon(const QUuid& id, const QString& symbol);

    // Records basics steps as learned, sending one event for each step new to the user.
    void markBasicsStepsDone(const BasicsSteps& steps);

    // The window body's operations.
    // Asked before the window closes: false while busy or when the save fails.
    bool canCloseWindow();
    bool isBusy() const;
    // The library is loaded and no import, rename or library change runs.
    bool canChangeLibrary() const;
    VideoPlaybackCenter& playback() { return *playback_; }
    // Ends the live video, if there is one.
    void stopPlayback();
    // Learned basics and usage events of a change of the current space.
    void spaceDidChange(const Space& old, const Space& now);
    // Keeps the live video and the open folder levels in step with the cards that still exist.
    void placementIDsDidChange(const QList<QUuid>& ids);
    void clearRecentlyDeletedNotice(bool shown);
    void closeSpacesMenus();
    // The menu commands Recently Deleted and Learn the Basics.
    void showRecentlyDeletedCommand();
    void showBasicsCommand();

    // The scheme the current space's theme asks for: "ink" and "cobalt" dark, "notebook"
    // light, the system's otherwise.
    ColorScheme canvasColorScheme() const;
    // The scheme of the switcher, the library menu and the search button: the space's at its
    // top level, the system's inside a folder.
    ColorScheme overlayColorScheme() const;
    // The signed-in account's name, else its e-mail; empty otherwise.
    QString accountName() const;
    // The window's account has no service anyone could sign in to: its account entries are
    // disabled and do nothing.
    bool accountsUnavailable() const;
    void showAccount();
    QFuture<void> signOut();

    // Folder and board levels, the media viewer and the note surface.
    void openFolderLevel(const QUuid& id);
    void closeFolderLevel();
    void closeMediaViewer();
    void resetNoteSurface();
    enum class MediaViewerKind { pdf, video, image };
    static MediaViewerKind mediaViewerKind(const QString& contentType);
    // How long a folder level's canvas takes to fade in or out, in seconds.
    static constexpr double folderRevealDuration = 0.14;

    // Changes of whole spaces: moving cards to another space, deleting a space, the hand-off at
    // the end of the first-run story and the basics checklist.
    // Moves the cards `ids` with everything inside them to the end of the space `target`; the
    // roots land beside its top-level cards. True when both spaces were saved.
    bool moveCardsToSpace(const QSet<QUuid>& ids, const QUuid& target);
    // Moves the space of `entry` with its notes and files into the trash (the confirmation
    // dialog's "Delete Space"); everything moved comes back when a write fails.
    QFuture<void> deleteSpace(const SpaceEntry& entry);
    // The story's finish: fills the library with the welcome space and takes the story away.
    QFuture<void> finishOnboarding(const OnboardingAnswers& answers);
    void startFinishingOnboarding(const OnboardingAnswers& answers);
    // The checklist is wanted and nothing covers the canvas level it sits on.
    bool showsBasicsChecklistOverlay() const;
    void toggleBasicsStep(BasicsStep step);
    void closeBasicsChecklist();
    // How long after the story leaves the canvas frames the welcome space, in seconds.
    static constexpr double fitAfterOnboarding = 0.9;

    // Search, the command palette, note links and the note surface (ContentViewSearch.cpp and
    // ContentViewNotes.cpp).
    // A search result's note opens this long after its card is revealed, in seconds.
    static constexpr double searchNoteDelay = 0.45;
    // Waiting for the note editor to leave: this many polls, this far apart.
    static constexpr int closeNotePolls = 40;
    static constexpr double closeNotePollInterval = 0.05;
    // An opening from a card waits this long before the surface starts to grow.
    static constexpr double noteLaunchDelay = 0.03;
    static constexpr double noteFadeIn = 0.08;
    static constexpr double noteContentFadeIn = 0.14;
    static constexpr double noteFadeOut = 0.12;
    static constexpr double noteCloseWithoutCard = 0.2;
    // Opens the palette with that query; nothing unless the library is ready and nothing covers it.
    QFuture<void> openSearch(const QString& query);
    // The entries of the whole library: the space on screen as it is in memory, the others from disk.
    // `arrived`, when given, takes them on the window's thread before the future ends.
    QFuture<QList<SearchEntry>> loadSearchEntries(std::function<void(const QList<SearchEntry>&)> arrived = {});
    // How many turns of the window's thread the builds of the entries took so far, from the
    // opening to the entries handed over.
    static int searchBuildTurns();
    // Reads the other spaces' files a moment after the load, on a thread below the window's
    // priority, and keeps them (their bytes and what they hold) for the palette's first opening,
    // which then decodes only the files written since; then the PDFs' texts, which a worker
    // process reads. Nothing of the entries or their folded text is made ahead: a library's would
    // stay in memory for a palette that may never open.
    // Nothing once the palette has read the library; an opening meanwhile stops it.
    void prepareSearch();
    // How long after the load the window waits before it reads ahead.
    static constexpr double searchAheadDelay = 0.2;
    // Whether the window holds the entries a build made (with their folded text), for the next
    // opening to keep.
    bool holdsSearchEntries() const;
    // Whether the window holds the space files read for the palette, ahead of it or by a build.
    bool holdsSearchFiles() const;
    // The index of searchEntries() made with them; none before the first build.
    std::shared_ptr<const SearchTitles> searchTitles() const;
    // Freed memory given back to the system after reading ahead, and how often that ran below
    // the window's priority.
    struct MemoryTrims {
        int trims = 0;
        int belowWindow = 0;
    };
    static MemoryTrims memoryTrims();
    // How many space files the palette's reads (and the read ahead of them) took from the disk;
    // a file unchanged since the last read is not read again.
    static int spaceFilesReadForSearch();
    // The palette's commands as they stand now; `openSettings` is the Settings row's action.
    QList<PaletteCommand> paletteCommands(const std::function<void()>& openSettings = {});
    // Where the palette's commands reach the application: asked each time the list is built.
    void setPaletteDelegate(std::function<PaletteDelegate()> source);
    // The card of a result drawn at its placement's size, for the palette's miniature; none for
    // an entry without a card, a text card, a file whose record is missing and a container of
    // another space (its children are not at hand).
    std::optional<CardPainter> searchThumbnail(const SearchEntry& entry);
    bool showsSearchButton() const;
    // The search button's distance from the leading edge: further in while a folder is open.
    int searchButtonLeading() const;
    // Goes to the result's space and card; a note card's note opens shortly after. The entry is
    // taken by value: closing the search, the first step, drops the list it was chosen from.
    QFuture<void> openSearchResult(SearchEntry entry, bool revealOnly);
    // Opens a card as a click on it does: a note in the editor, a folder's level, a file's viewer.
    void openCard(const SpacePlacement& placement, const std::optional<SpaceCardGeometry>& geometry);
    // The notes whose text links to the note, titled, in the localized order of their titles.
    QList<NoteLinkTarget> backlinks(const QUuid& noteID) const;
    // Every note but the open one, for the editor's note-link entry.
    QList<NoteLinkTarget> linkTargets() const;
    QFuture<void> openLinkedNote(const QUuid& id);
    // Closes the note and waits until its editor has left; false when it did not.
    QFuture<bool> closeNoteAndWait();
    void closeNote();
    // The note editor's tag action: closes the note, then searches for "#" and the tag.
    QFuture<void> searchTag(const QString& tag);
    // The open note taken out (ContentViewExport.cpp). The printable view exists only while a
    // note editor view is on screen; the three below end in `exportNotice` or `exportError`.
    struct OpenNotePrint;  // window/ContentViewExports.h
    QFuture<std::optional<OpenNotePrint>> makeOpenNotePrintView();
    QFuture<void> printOpenNote();
    QFuture<void> exportOpenNoteAsPDF();
    QFuture<void> exportOpenNoteAsMarkdown();

    // The canvas host's side of every card and level (ContentViewCanvas.cpp).
    // What a card shows, decided from the library; the card views are made from it.
    SpaceCardContent cardContent(const SpacePlacement& placement) const;
    QString cardTitle(const SpacePlacement& placement) const;
    std::optional<QString> cardCaption(const SpacePlacement& placement) const;
    SpaceResizePolicy resizePolicy(const SpacePlacement& placement) const;
    // Renames a folder or board (trimmed, at most 80 characters); left to the autosave.
    void renameContainer(const QUuid& id, const QString& name);
    // Keeps a canvas level's settled view in the space (the top level's, or its container's).
    void recordViewport(const SpaceViewport& viewport, const QUuid& spaceID, const std::optional<QUuid>& containerID);
    // Shows the file importer for the point on the level of `containerID`.
    void beginFileImport(QPointF point, const std::optional<QUuid>& containerID);
    // The title and controls of the open folder or board `containerID`.
    SpaceFolderLevel folderLevel(const QUuid& containerID);
    // A folder card's fan item opened: a folder or board opens inside the folder, else the card.
    void openFolderCardItem(const QUuid& itemID, const SpacePlacement& folder);

    // Creating and editing cards (ContentViewCards.cpp). A new card is centred on the point, in
    // the container `parentID` (none: the top level), and saved at once. Its origin never lies
    // left of or above these limits, except a plain sticky's.
    static constexpr double cardOriginMinimumX = -29500;
    static constexpr double cardOriginMinimumY = -23500;
    // The most characters a shape's label keeps (a text card keeps all it is given).
    static constexpr qsizetype cardTextLimit = 500;
    // A new note opens in the editor at once, fully grown.
    void createNote(NoteCardStyle style, QPointF point, const std::optional<QUuid>& parentID);
    std::optional<QUuid> createSticky(QPointF point, const std::optional<QUuid>& parentID);
    std::optional<QUuid> createText(QPointF point, const std::optional<QUuid>& parentID);
    // Only web links are added.
    void createLink(const Url& url, QPointF point, const std::optional<QUuid>& parentID);
    std::optional<QUuid> createShape(DiagramShapeKind kind, QPointF point, const std::optional<QUuid>& parentID);
    std::optional<QUuid> createContainer(SpaceContainerKind kind, QPointF point, const std::optional<QUuid>& parentID);
    // A card of one page (1-based) of an imported PDF, `size` in canvas points, undoable.
    std::optional<QUuid> createPDFPageCard(const QUuid& fileID, qint64 page, QSizeF size, QPointF point,
                                           const std::optional<QUuid>& parentID);
    // Edits of a card's own content; only editText saves, the others leave it to the autosave.
    void editSticky(const QUuid& id, const QString& text);
    // Trimmed and cut to the limit, with the height measured again; a blank text removes the card.
    void editText(const QUuid& id, const QString& text);
    void editShapeText(const QUuid& id, const QString& text);
    // Sets a folder gradient id on stickies, shapes and folders, or clears it with none.
    void setCardColor(const QList<QUuid>& ids, const std::optional<QString>& color);
    void setContainerViewport(const QUuid& id, const SpaceViewport& viewport);
    // Copies a picture the note editor shows into the library and records it in `fileAssets`.
    QFuture<StorageResult<FileAsset>> importImage(const QString& path);

    // Imported files' names and notes (ContentViewFiles.cpp): the stored record replaces the one in
    // `fileAssets` and in the open viewer. A rename sets `isRenamingFile` while it runs.
    QFuture<StorageResult<void>> renameFile(const QUuid& id, const QString& name);
    QFuture<StorageResult<void>> setFileNote(const QUuid& id, const QString& note);

    // The canvas undo history (ContentViewUndo.cpp). Each structural command pushes one step;
    // the window's undo registry offers it as Undo under the step's name, and applying a step
    // puts its inverse on the other stack under the same name.
    UndoHistory& undo() { return *undo_; }
    const UndoHistory& undo() const { return *undo_; }
    void pushUndoStep(UndoAction action, const QString& name);
    // What the registry's Undo and Redo entries run: queue the step's work and file the
    // counterpart entry at once.
    void undoCanvasStep(const QString& name);
    void redoCanvasStep(const QString& name);
    // Starts `work` once every earlier undo or redo work has finished.
    void enqueueUndoWork(std::function<QFuture<void>()> work);
    // Finishes once no import, rename or library change runs, with whether the library is loaded.
    QFuture<bool> waitUntilLibraryIdle();
    // Carries out one action on the space and saves; the result is its inverse, or none.
    QFuture<std::optional<UndoAction>> applyUndoAction(const UndoAction& action);

    // Piles, frames, grouping, moving between containers and board connectors
    // (ContentViewStructure.cpp); each accepted change is one undo step and one save.
    void applyPileChange(const PileChange& change);
    void updateFrames(const SpaceFrames& frames);
    // Gives the cards the parent `parentID`, takes them out of their piles, sets the frames given
    // for them and moves them to the end of the space (after `container`, when one is added).
    void reparentPlacements(const QList<SpacePlacement>& cards, const std::optional<QUuid>& parentID,
                            const SpaceFrames& frames, const std::optional<SpacePlacement>& container);
    // Groups the selected cards of the level `levelParent` into a new folder; its id.
    std::optional<QUuid> groupIntoFolder(const QSet<QUuid>& ids, const std::optional<QUuid>& levelParent);
    void moveIntoFolder(const QSet<QUuid>& ids, const QUuid& target);
    // Lays the cards out in a band to the right of the container on the container's own level.
    void moveOutOfContainer(const QSet<QUuid>& ids, const QUuid& containerID);
    // An item dragged out of a folder card's fan, dropped at `point` in the card's coordinates.
    void dragOutOfFolderCard(const QUuid& itemID, const SpacePlacement& folder, QPointF point);
    void changeConnectors(const QUuid& boardID, const ConnectorChange& change);

    // Importing files, folders and texts (ContentViewImport.cpp). A run imports its items one
    // after another, then adds every new card to the space at once and saves once; it registers
    // no undo step.
    struct ImportedNote {
        QUuid id;
        QString title;  // the file name without its extension
    };
    // One run's counts and working maps, shared by every step of the run.
    struct ImportTally {
        int notes = 0;
        int files = 0;
        int folders = 0;
        int skipped = 0;
        std::optional<QString> firstError;
        QList<ImportedNote> imported;
        QHash<QString, QUuid> pictures;  // canonical path of a note picture -> its file id
        // Per search root: lower-cased file name -> path, for every file below it.
        QHash<QString, QHash<QString, QString>> namedFiles;
        QList<SpacePlacement> inside;  // cards inside imported folders, deepest folders first
    };
    using ImportRun = std::shared_ptr<ImportTally>;
    // `point` lays the cards out around it; else they line up beside the cards of `parent`.
    QFuture<void> importFiles(const QList<QUrl>& urls, std::optional<QPointF> point, const std::optional<QUuid>& parent);
    // A drop on the level `levelContainer`, onto the folder or board card `dropContainer` if any.
    void importDroppedFiles(const QList<QUrl>& urls, QPointF point, const std::optional<QUuid>& dropContainer,
                            const std::optional<QUuid>& levelContainer);
    // The file picker's end: its URLs are imported at `fileImportCenter` into `fileImportParent`.
    void handleFileImporterResult(const std::expected<QList<QUrl>, QString>& result);
    // The top-level cards made for one file or folder (none, or one).
    QFuture<QList<SpacePlacement>> importItem(const QString& path, const std::optional<QUuid>& parent,
                                              const std::optional<QString>& root, const ImportRun& tally);
    void placeImportedCards(const QList<SpacePlacement>& cards, std::optional<QPointF> point,
                            const std::optional<QUuid>& parent);
    // Rewrites and stores the imported notes on a worker thread; the window takes them after.
    QFuture<void> linkImportedNotes(const ImportTally& tally);
    void reportImport(const ImportTally& tally, int urlCount);

    // Hand-offs from the notch panel; both answer at once and register no undo step. The target
    // is the listed space named, else the space on screen. A sticky for another space is written
    // into its file; false leaves the sticky queued. Files are taken (true) unless the library
    // cannot change; their import closes the gate until it ends and puts the cards into the
    // target kept by id, in memory when it is on screen by then, else into its file.
    bool receiveQuickSticky(const QuickStickyDraft& draft);
    bool receiveQuickFiles(const QList<QUrl>& urls, const std::optional<QUuid>& spaceID);

    // Exports into the Downloads folder (ContentViewExport.cpp); each ends in `exportNotice` or
    // `exportError`.
    // Where exports go; none: the user's Downloads folder.
    void setDownloadsFolderSource(std::function<std::optional<QString>()> source);
    std::optional<QString> downloadsFolder() const;
    QFuture<ExportDocument> makeExportDocument(const NoteDocument& document, const QString& fallbackTitle);
    QFuture<void> saveDocumentsToDownloads(const QList<ExportDocument>& documents);
    bool isMissingFileRecord(const QUuid& id) const;
    // Reads into `fileAssets` the records of `ids` that it lacks and the library holds.
    QFuture<void> loadMissingFileRecords(const QSet<QUuid>& ids);
    QFuture<void> exportDeletedRecord(const DeletedRecord& record);
    QFuture<void> exportTrashedFile(const DeletedRecord& record);
    QFuture<void> exportCardsAsMarkdown(const QSet<QUuid>& ids);
    QFuture<void> exportSpace(const SpaceEntry& entry);

    // Deleting cards to the trash and Recently Deleted's restore and delete for good
    // (ContentViewTrash.cpp). A delete returns what it took out, for an undo to bring back.
    QFuture<QList<DeletedPlacement>> deletePlacements(const QSet<QUuid>& ids, bool recordsUndo);
    // Deletes the record's file and drops it from the list; nothing for none.
    void removeDeletedRecord(const std::optional<QUuid>& id);
    // Takes the record's card out of every "Delete" step of the undo stack (and of the redo
    // stack with `redoToo`, once the card is back), dropping steps left empty.
    void pruneUndoSteps(const QUuid& recordID, bool redoToo = false);
    // Applies a "Delete" step's action: the cards whose note and file leave the trash come back.
    QFuture<std::optional<UndoAction>> bringBackDeleted(const QList<DeletedPlacement>& entries);
    // Both take the record by value: the list it usually comes from changes while they run.
    QFuture<void> restoreDeletedRecord(DeletedRecord record);
    QFuture<void> deleteRecordForGood(DeletedRecord record);
    QFuture<void> emptyRecentlyDeleted();

    // Copy, cut, paste and duplicate of cards (ContentViewClipboard.cpp). Pasted notes and files
    // are new copies, so a pasted card never shares them with its source.
    void copyCards(const QSet<QUuid>& ids);
    QFuture<void> cutCards(const QSet<QUuid>& ids);
    QFuture<QList<QUuid>> duplicateCards(const QSet<QUuid>& ids, const std::optional<QUuid>& container);
    // The ids of the new top-level cards, which land in `container` moved by the offset.
    QFuture<QList<QUuid>> pasteCardCopy(const SpaceCardCopy& copy, const std::optional<QUuid>& container,
                                        const QString& name, QSizeF offset);

signals:
    void hasCompletedOnboardingChanged();
    void learnedBasicsSavedChanged();
    void showsBasicsChecklistChanged();
    void isBasicsChecklistCollapsedChanged();
    void recentCardsSavedChanged();
    void isCanvasCoveredChanged();
    void appearanceChanged();

    // Notes and editor.
    QUILLORY_WINDOW_STATE(Note, note, setNote, Note{uuid::random(), {}})
    // The library's notes. A new list is announced without being compared with the old one
    // (a compare of every note costs more than the redraw it would spare); one note changes
    // through `putNote`, found by id through an index.
public:
    const QList<Note>& notes() const { return notes_; }
    void setNotes(const QList<Note>& notes);
    // The listed note of that id (the first, should two share one); null when none is.
    const Note* findNote(const QUuid& id) const;
    // Replaces the listed note of its id, or appends it; announced only when it changed.
    void putNote(const Note& note);
    Q_SIGNAL void notesChanged();

private:
    QList<Note> notes_;
    mutable std::optional<QHash<QUuid, qsizetype>> noteIndex_;  // made at the first look-up
    const QHash<QUuid, qsizetype>& noteIndex() const;

    // The children of each folder and board, by position in the space's placements, in their
    // order. Held with the list it was made from: any change to the placements gives the space a
    // list of its own, so a stale index is seen and made again at the next look-up.
    struct PlacementChildren {
        QList<SpacePlacement> placements;
        QHash<QUuid, QList<qsizetype>> byParent;
    };
    mutable std::optional<PlacementChildren> placementChildren_;
    QList<const SpacePlacement*> childrenOf(const QUuid& containerID) const;

    QUILLORY_WINDOW_STATE(Note, savedNote, setSavedNote, Note{uuid::random(), {}})
    // Files.
    QUILLORY_WINDOW_STATE(FileAssets, fileAssets, setFileAssets, {})
    QUILLORY_WINDOW_STATE(bool, showingFileImporter, setShowingFileImporter, false)
    QUILLORY_WINDOW_STATE(bool, isImportingFile, setImportingFile, false)
    QUILLORY_WINDOW_STATE(bool, isRenamingFile, setRenamingFile, false)
    QUILLORY_WINDOW_STATE(bool, isLoadingLibrary, setLoadingLibrary, false)
    QUILLORY_WINDOW_STATE(QPointF, fileImportCenter, setFileImportCenter, {})
    QUILLORY_WINDOW_STATE(std::optional<QUuid>, fileImportParent, setFileImportParent, std::nullopt)
    QUILLORY_WINDOW_STATE(std::optional<FileAsset>, openedFile, setOpenedFile, std::nullopt)
    // Where the card of the opened file lies on screen; none when it opened without one.
    QUILLORY_WINDOW_STATE(std::optional<SpaceCardGeometry>, openedFileCard, setOpenedFileCard, std::nullopt)
    // Messages.
    QUILLORY_WINDOW_STATE(std::optional<QString>, importError, setImportError, std::nullopt)
    QUILLORY_WINDOW_STATE(std::optional<ExportNotice>, exportNotice, setExportNotice, std::nullopt)
    QUILLORY_WINDOW_STATE(std::optional<QString>, exportError, setExportError, std::nullopt)
    QUILLORY_WINDOW_STATE(std::optional<QString>, importSummary, setImportSummary, std::nullopt)
    QUILLORY_WINDOW_STATE(std::optional<LibraryWarning>, libraryWarning, setLibraryWarning, std::nullopt)
    QUILLORY_WINDOW_STATE(bool, isChangingLibrary, setChangingLibrary, false)
    // Trash: the Recently Deleted list, newest first.
    QUILLORY_WINDOW_STATE(QList<DeletedRecord>, deletedRecords, setDeletedRecords, {})
    QUILLORY_WINDOW_STATE(bool, showRecentlyDeleted, setShowRecentlyDeleted, false)
    QUILLORY_WINDOW_STATE(std::optional<QString>, recentlyDeletedNotice, setRecentlyDeletedNotice, std::nullopt)
    // Spaces.
    QUILLORY_WINDOW_STATE(Space, space, setSpace, {})
    QUILLORY_WINDOW_STATE(std::optional<Space>, savedSpace, setSavedSpace, std::nullopt)
    QUILLORY_WINDOW_STATE(SpaceIndex, spaceIndex, setSpaceIndex, {})
    // The space list differs from the file: its last write failed.
    QUILLORY_WINDOW_STATE(bool, spaceIndexNeedsSave, setSpaceIndexNeedsSave, false)
    QUILLORY_WINDOW_STATE(std::optional<SpaceEntry>, spacePendingDeletion, setSpacePendingDeletion, std::nullopt)
    QUILLORY_WINDOW_STATE(bool, showingOnboarding, setShowingOnboarding, false)
    // 1 when the last switch went forwards, -1 backwards.
    QUILLORY_WINDOW_STATE(double, spaceSwitchDirection, setSpaceSwitchDirection, 1.0)
    QUILLORY_WINDOW_STATE(bool, isSwitchingSpace, setSwitchingSpace, false)
    QUILLORY_WINDOW_STATE(bool, isSwitcherOpen, setSwitcherOpen, false)
    QUILLORY_WINDOW_STATE(bool, isLibraryMenuOpen, setLibraryMenuOpen, false)
    QUILLORY_WINDOW_STATE(std::optional<SpaceViewCommand>, viewCommand, setViewCommand, std::nullopt)
    QUILLORY_WINDOW_STATE(std::optional<SpaceRevealRequest>, revealRequest, setRevealRequest, std::nullopt)
    QUILLORY_WINDOW_STATE(int, spaceArrivals, setSpaceArrivals, 0)
    // Search.
    QUILLORY_WINDOW_STATE(bool, showSearch, setShowSearch, false)
    QUILLORY_WINDOW_STATE(bool, isBuildingSearch, setBuildingSearch, false)
    QUILLORY_WINDOW_STATE(QString, searchInitialQuery, setSearchInitialQuery, {})
    QUILLORY_WINDOW_STATE(QList<SearchEntry>, searchEntries, setSearchEntries, {})
    // The notes that link to the open note.
    QUILLORY_WINDOW_STATE(QList<NoteLinkTarget>, backlinkTargets, setBacklinkTargets, {})
    // The note surface and the folder levels.
    QUILLORY_WINDOW_STATE(bool, isShowingEditor, setShowingEditor, false)
    QUILLORY_WINDOW_STATE(std::optional<SpacePlacement>, openedPlacement, setOpenedPlacement, std::nullopt)
    QUILLORY_WINDOW_STATE(QList<QUuid>, openFolderIDs, setOpenFolderIDs, {})
    QUILLORY_WINDOW_STATE(QSet<QUuid>, revealedFolderIDs, setRevealedFolderIDs, {})
    QUILLORY_WINDOW_STATE(bool, showEditorContent, setShowEditorContent, false)
    // Where the card of the open note lies on screen; none when the note opened without one.
    QUILLORY_WINDOW_STATE(std::optional<SpaceCardGeometry>, openedCard, setOpenedCard, std::nullopt)
    QUILLORY_WINDOW_STATE(bool, noteSurfaceExpanded, setNoteSurfaceExpanded, false)
    QUILLORY_WINDOW_STATE(double, noteSurfaceOpacity, setNoteSurfaceOpacity, 1.0)
    QUILLORY_WINDOW_STATE(int, noteTransition, setNoteTransition, 0)
    // Library.
    QUILLORY_WINDOW_STATE(QString, statusMessage, setStatusMessage, QStringLiteral("Ready"))
    QUILLORY_WINDOW_STATE(bool, showingLoadConfirmation, setShowingLoadConfirmation, false)
    QUILLORY_WINDOW_STATE(bool, didAttemptInitialLoad, setDidAttemptInitialLoad, false)
    QUILLORY_WINDOW_STATE(bool, isStorageReady, setStorageReady, false)
    QUILLORY_WINDOW_STATE(bool, saveFailed, setSaveFailed, false)
    // The last library load failed; the error banner offers to retry it.
    QUILLORY_WINDOW_STATE(bool, loadFailed, setLoadFailed, false)
    QUILLORY_WINDOW_STATE(std::optional<QString>, unavailableContentMessage, setUnavailableContentMessage, std::nullopt)

private:
    void after(double seconds, std::function<void()> action);
    void watchCover();
    void updateCanvasCovered();
    std::optional<SpaceEntry> entry(const QUuid& id) const;
    // Replaces the entry with that id through `change`; false when there is none.
    bool editEntry(const QUuid& id, const std::function<void(SpaceEntry&)>& change);
    // Opening cards (ContentViewOpening.cpp).
    void openNote(const Note& note, const SpacePlacement& placement, const std::optional<SpaceCardGeometry>& geometry);
    void recordOpenedCard(const QUuid& id);
    // Hands the editor's pending typing over and saves the note before another takes its place;
    // false when the note or the space stays unwritten (a space list that cannot be written is
    // shown, but does not hold the note).
    bool settleOpenNote();

    SpaceStorage spaceStorage_;
    std::unique_ptr<FileAssetStorage> assetStorage_;
    std::unique_ptr<LinkPreviewStorage> linkStorage_;
    std::unique_ptr<AppSettings> ownSettings_;
    AppSettings* settings_;
    QPointer<Account> account_;
    QPointer<FeedbackBoard> feedback_;
    KitClock* clock_;
    std::unique_ptr<VideoPlaybackCenter> playback_;
    std::function<QFuture<bool>()> signOutLocally_;
    std::function<PaletteDelegate()> paletteDelegate_;
    // What the last build of the search entries read and folded, for the next one to keep.
    std::shared_ptr<const SearchKept> searchKept_;
    std::shared_ptr<std::atomic_bool> searchReadAhead_;  // set when the palette reads for itself
    // The PDFs' texts read ahead of the palette, folded already, until a build keeps them.
    QFuture<PdfSearchTexts> pdfTextsAhead_;
    // The records of the files shown by cards (`fileIDs`) and the search texts of the PDFs among
    // them; with `keepRecords`, records read for it join the window's.
    QFuture<SearchFiles> searchFiles(const QList<QUuid>& fileIDs, bool keepRecords);
    LibraryActions* actions_ = nullptr;
    bool isCanvasCovered_ = false;
    std::function<std::optional<QString>()> downloadsFolder_;
    // The canvas undo history's registry and the chain of its undo and redo work.
    std::unique_ptr<UndoHistory> undo_;
    struct UndoWorkQueue;
    std::shared_ptr<UndoWorkQueue> undoQueue_;
};

}  // namespace quillory
