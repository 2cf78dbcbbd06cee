/*
 * Builds the stack of layers that fills a library window and keeps them in step with the
 * ContentView it is given. The constructor creates the permanent layers, connects the view's
 * change signals to update methods and then runs updates once, so that the first look matches the
 * state already there. An update method reads the view afresh and creates, refreshes or removes
 * its layer; relayout() and restack() then settle geometry and order. Input travels the other way:
 * callbacks handed to the layers call the view's setters and commands. Reactions that reach beyond
 * drawing, such as stopping playback, wait for startHandlers().
 */
#include "window/WindowBody.h"

#include "account/Account.h"
#include "platform/HostedService.h"
#include "platform/Workspace.h"
#include "canvas/SpaceCardCommands.h"
#include "canvas/SpaceView.h"
#include "canvas/SpaceViewGeometry.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "media/AssetPreview.h"
#include "media/AssetPreviewContainer.h"
#include "media/MediaNotePages.h"
#include "media/MediaOpeningModel.h"
#include "model/space/SpaceLayout.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFReaderModel.h"
#include "search/LibraryMenu.h"
#include "search/SearchPalette.h"
#include "search/SpaceSwitcher.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/DimmedPanel.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Pill.h"
#include "ui/kit/PlayfulText.h"
#include "ui/kit/ProgressSpinner.h"
#include "ui/kit/RecentlyDeletedView.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Toast.h"
#include "window/BasicsChecklistOverlay.h"
#include "window/ContentView.h"
#include "window/FileImportPicker.h"
#include "window/LibraryBanners.h"
#include "window/OnboardingOverlay.h"
#include "window/SearchOverlay.h"
#include "window/SpaceLevelCanvas.h"
#include "window/WindowLayers.h"
#include "window/WindowLibrary.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLineF>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

namespace quillory {

namespace {

// updateAlerts() keeps the wanted kind in an int where -1 means no alert, so these values must
// stay at zero or above.
enum AlertKind { exportAlert, importAlert, unavailableAlert, loadAlert };

// The ids come out in the order of the placements, because spaceChanged() reports a change of
// order as well as a change of cards.
QList<QUuid> placementIDs(const Space& space) {
    QList<QUuid> ids;
    ids.reserve(space.placements.size());
    for (const SpacePlacement& card : space.placements) ids.append(card.id);
    return ids;
}

// A toast of a symbol and a text: `lines` lines at most.
Toast* makeToast(ToastSymbol::Fields symbol, QLabel*& text, int lines, QWidget* parent, QWidget* extra = nullptr) {
    auto* toast = new Toast({}, parent);
    toast->addContent(new ToastSymbol(std::move(symbol), toast));
    // The label goes back to the caller through the reference, since updateToasts() has to refit
    // it for each new message.
    text = new QLabel(toast);
    text->setTextFormat(Qt::PlainText);
    text->setFont(appBodyMedium());
    text->setWordWrap(lines > 1);
    // This cap is read back by fitToastText() as maximumHeight(). With a line spacing of 20, two
    // lines give 42.
    text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * lines + 2);
    toast->addContent(text);
    if (extra) toast->addContent(extra);
    toast->hide();
    return toast;
}

// Sizes a toast's label for its text: one line up to `maxWidth`, wrapping beyond it.
void fitToastText(QLabel* label, const QString& text, int maxWidth) {
    label->setText(text);
    // With a limit of 420, a text 150 wide gives a label of 152, while one 600 wide gives 420 and
    // wraps if the label has word wrap on.
    const int width = std::min(QFontMetrics(label->font()).horizontalAdvance(text) + 2, maxWidth);
    label->setFixedWidth(width);
    // The text must already be set here: heightForWidth() measures the label's present contents,
    // and makeToast()'s line cap limits the result.
    label->setFixedHeight(std::min(label->heightForWidth(width), label->maximumHeight()));
}

// The widest text in either summary toast; updateToasts() passes it for both.
constexpr int toastTextWidth = 420;

// updateToasts() chooses between these two sets, and the importing lines win when an import and a
// load run together.
const QStringList importingLines{QStringLiteral("Importing…"), QStringLiteral("Unpacking your files…"),
                                 QStringLiteral("Sorting things out…")};
const QStringList loadingLines{QStringLiteral("Loading space…"), QStringLiteral("Gathering your things…"),
                               QStringLiteral("Dusting off the shelves…")};

// The search palette grows from 96 % about its top edge as it fades in.
constexpr double paletteEntryScale = 0.96;
// A note opened without a card fades in and out as a whole.
constexpr Animation noteFadeInWithoutCard = Animation::easeOut(0.16);
// The length is taken from ContentView, so the fade here and the view's own closing of such a note
// share one number.
constexpr Animation noteFadeWithoutCard = Animation::easeOut(ContentView::noteCloseWithoutCard);

}  // namespace

// The layers are created before any signal is connected, because the update methods use the
// permanent ones without null checks. Layers that come and go, such as the note slot or the media
// viewer, start out absent and are made by their update methods.
WindowBody::WindowBody(ContentView& view, WindowLibrary& library, WindowBodyEnvironment environment, QWidget* parent)
    : QWidget(parent),
      view_(view),
      library_(library),
      environment_(std::move(environment)),
      clock_(KitClock::current()) {
    setObjectName(QStringLiteral("windowBody"));
    // Media pages and the cards they open from are measured in this body.
    setProperty("previewHost", true);
    setMinimumSize(minimumWidth, minimumHeight);
    setAutoFillBackground(true);
    // The body paints a base colour of its own, which matters when updateCanvas() hides the canvas
    // level.
    setBackgroundRole(QPalette::Base);

    // 1. The canvas level.
    canvasHost_ = new QWidget(this);
    canvasHost_->setObjectName(QStringLiteral("canvasLevel"));
    // The level and its switch snapshot are children of the host and not of the body. Hiding the
    // host hides both, and a space switch can move the level inside it without touching the other
    // layers.
    spaceLevel_ = new SpaceView(canvasHost_);
    spaceLevel_->setCardLayer(makeSpaceCardLayer());
    switchSnapshot_ = new SwitchSnapshot(canvasHost_);
    // The last space seen is kept here because view_.space() already holds the new one by the time
    // spaceChanged() runs.
    shownSpace_ = view_.space();

    // 2. The switcher group.
    switcherBackdrop_ = new ClickCatcher([this] { view_.closeSpacesMenus(); }, this);
    switcherBackdrop_->setObjectName(QStringLiteral("spacesBackdrop"));
    switcher_ = new SpaceSwitcher({}, this);
    libraryMenu_ = new LibraryMenu({}, this);
    // Watching them lets eventFilter() lay the body out again when their size hints change.
    switcher_->installEventFilter(this);
    libraryMenu_->installEventFilter(this);

    // Overlays.
    searchButton_ = makeSearchButton(view_, this);
    banners_ = new LibraryBanners(view_, library_, this);
    banners_->installEventFilter(this);
    // The overlay of a running import or load: a spinner and playful lines.
    progressToast_ = new Toast({}, this);
    progressToast_->setObjectName(QStringLiteral("loadingOverlay"));
    progressToast_->addContent(new ProgressSpinner(progressToast_));
    progressText_ = new PlayfulText({.lines = loadingLines, .font = appBodyMedium(), .color = std::nullopt,
                                     .alignment = Qt::AlignLeft, .interval = loadingLineSeconds, .isActive = true},
                                    progressToast_);
    progressToast_->addContent(progressText_);
    progressToast_->hide();
    // The import summary lets clicks through to the cards beneath it.
    importToast_ = makeToast({QStringLiteral("square.and.arrow.down.fill"), Appearance::current().secondary()}, importText_, 2, this);
    importToast_->setObjectName(QStringLiteral("importToast"));
    importToast_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Unlike the import summary this toast takes clicks, since its button leads to
    // revealExportedFiles().
    exportToast_ = makeToast({QStringLiteral("checkmark.circle.fill"), QColor(52, 199, 89)}, exportText_, 1, this,
                             new TintedTextButton(QStringLiteral("Show in Folder"), appBodyMedium(),
                                                  [] { return AppAccent(); }, [this] { revealExportedFiles(); }));
    exportToast_->setObjectName(QStringLiteral("exportToast"));
    // Each slide gets relayout() as its callback, and relayout() asks the slide for its current
    // offset, so the toast's position is computed in one place. relayout() passes over a toast
    // whose slide does not exist yet.
    importSlide_ = new EdgeSlide(importToast_, [this] { relayout(); });
    exportSlide_ = new EdgeSlide(exportToast_, [this] { relayout(); });
    for (Toast* toast : {progressToast_, importToast_, exportToast_}) toast->installEventFilter(this);
    // The file picker of the canvas's import command.
    new FileImportPicker(view_, this);

    // The hidden "Close Spaces" button of the Escape key.
    closeSpaces_ = new QAction(QStringLiteral("Close Spaces"), this);
    // The action is not added to the widget here. updateCloseSpaces() adds it just while a menu is
    // open, which leaves Escape to the other layers the rest of the time.
    closeSpaces_->setShortcut(QKeySequence(Qt::Key_Escape));
    closeSpaces_->setShortcutContext(Qt::WindowShortcut);
    connect(closeSpaces_, &QAction::triggered, this, [this] { view_.closeSpacesMenus(); });

    // What each layer reads.
    const auto on = [this](auto signal, auto slot) { connect(&view_, signal, this, slot); };
    // Each canvas level's host follows the window's state by itself.
    SpaceLevelCanvas::install(view_, std::nullopt, *spaceLevel_);
    on(&ContentView::isSwitchingSpaceChanged, &WindowBody::followSwitching);
    on(&ContentView::spaceChanged, &WindowBody::spaceChanged);
    // These are the three values that together decide whether a note covers the canvas. The note
    // slot follows the same signals, because showing or ending the editor creates or removes its
    // surface.
    for (auto signal : {&ContentView::isShowingEditorChanged, &ContentView::noteSurfaceExpandedChanged,
                        &ContentView::showEditorContentChanged})
        on(signal, [this] {
            updateCanvas();
            updateNoteSlot();
        });
    on(&ContentView::noteSurfaceOpacityChanged, &WindowBody::updateNoteSlot);
    // The editor, the open folders and the open file decide whether the group shows at all; the
    // other signals stand for values copied into its fields. A value newly read in
    // updateSwitcherGroup() needs its signal here, or the menus go on showing the old one.
    for (auto signal : {&ContentView::openFolderIDsChanged, &ContentView::isShowingEditorChanged,
                        &ContentView::openedFileChanged, &ContentView::isSwitcherOpenChanged,
                        &ContentView::isLibraryMenuOpenChanged, &ContentView::spaceIndexChanged,
                        &ContentView::deletedRecordsChanged, &ContentView::isStorageReadyChanged,
                        &ContentView::isImportingFileChanged, &ContentView::isRenamingFileChanged,
                        &ContentView::isChangingLibraryChanged, &ContentView::showingOnboardingChanged,
                        &ContentView::spaceArrivalsChanged, &ContentView::appearanceChanged})
        on(signal, &WindowBody::updateSwitcherGroup);
    // The view may have no account object. When it has one, a change of its state refreshes the
    // account rows of the library menu.
    if (Account* account = view_.account()) connect(account, &Account::stateChanged, this, &WindowBody::updateSwitcherGroup);
    on(&ContentView::isSwitcherOpenChanged, &WindowBody::updateCloseSpaces);
    on(&ContentView::isLibraryMenuOpenChanged, &WindowBody::updateCloseSpaces);
    // Only one of the two is open at a time.
    on(&ContentView::isLibraryMenuOpenChanged, [this] {
        // Closing the switcher runs the handler below as well, but that one finds the switcher
        // closed and does nothing, so the two cannot go on toggling each other.
        if (view_.isLibraryMenuOpen()) view_.setSwitcherOpen(false);
    });
    on(&ContentView::isSwitcherOpenChanged, [this] {
        if (view_.isSwitcherOpen()) view_.setLibraryMenuOpen(false);
    });
    on(&ContentView::openFolderIDsChanged, &WindowBody::updateFolderLevels);
    on(&ContentView::revealedFolderIDsChanged, &WindowBody::updateFolderLevels);
    on(&ContentView::openedFileChanged, &WindowBody::updateMediaViewer);
    for (auto signal : {&ContentView::showRecentlyDeletedChanged, &ContentView::deletedRecordsChanged,
                        &ContentView::recentlyDeletedNoticeChanged})
        on(signal, &WindowBody::updateRecentlyDeleted);
    for (auto signal : {&ContentView::isImportingFileChanged, &ContentView::isLoadingLibraryChanged,
                        &ContentView::importSummaryChanged, &ContentView::exportNoticeChanged,
                        &ContentView::appearanceChanged})
        on(signal, &WindowBody::updateToasts);
    for (auto signal : {&ContentView::spaceIndexChanged, &ContentView::isStorageReadyChanged,
                        &ContentView::isImportingFileChanged, &ContentView::isRenamingFileChanged,
                        &ContentView::isChangingLibraryChanged, &ContentView::isShowingEditorChanged,
                        &ContentView::openedFileChanged, &ContentView::showingOnboardingChanged})
        on(signal, &WindowBody::updateShortcuts);
    for (auto signal : {&ContentView::exportErrorChanged, &ContentView::importErrorChanged,
                        &ContentView::unavailableContentMessageChanged, &ContentView::showingLoadConfirmationChanged})
        on(signal, &WindowBody::updateAlerts);
    // The search palette and its button.
    for (auto signal : {&ContentView::showSearchChanged, &ContentView::searchEntriesChanged,
                        &ContentView::isBuildingSearchChanged, &ContentView::isShowingEditorChanged,
                        &ContentView::openedFileChanged, &ContentView::showRecentlyDeletedChanged,
                        &ContentView::showingOnboardingChanged, &ContentView::openFolderIDsChanged})
        on(signal, &WindowBody::updateSearch);

    // The basics checklist, the first-run story and the confirmation of a space's deletion.
    for (auto signal : {&ContentView::showsBasicsChecklistChanged, &ContentView::isBasicsChecklistCollapsedChanged,
                        &ContentView::learnedBasicsSavedChanged, &ContentView::showingOnboardingChanged,
                        &ContentView::openFolderIDsChanged, &ContentView::isShowingEditorChanged,
                        &ContentView::openedFileChanged, &ContentView::showSearchChanged,
                        &ContentView::showRecentlyDeletedChanged, &ContentView::spaceIndexChanged,
                        &ContentView::spaceChanged, &ContentView::appearanceChanged})
        on(signal, &WindowBody::updateChecklist);
    on(&ContentView::showingOnboardingChanged, &WindowBody::updateOnboarding);
    on(&ContentView::spacePendingDeletionChanged, &WindowBody::updateDeleteDialog);

    // Each keyed toast dismissal restarts with its key.
    on(&ContentView::importSummaryChanged, [this] {
        // The pending dismissal is cancelled first. Otherwise the timer of an earlier summary
        // would take down a later one before its own time was up. An id of 0 stands for no timer.
        clock_.cancel(std::exchange(importDismissal_, 0));
        if (view_.importSummary())
            importDismissal_ = clock_.after(importToastSeconds, this, [this] { view_.setImportSummary(std::nullopt); });
    });
    on(&ContentView::exportNoticeChanged, [this] {
        clock_.cancel(std::exchange(exportDismissal_, 0));
        if (view_.exportNotice())
            exportDismissal_ = clock_.after(exportToastSeconds, this, [this] { view_.setExportNotice(std::nullopt); });
    });

    // Signals tell only of later changes, so whatever the view already holds is taken in by these
    // calls.
    updateCanvas();
    updateSwitcherGroup();
    updateFolderLevels();
    updateNoteSlot();
    updateMediaViewer();
    updateRecentlyDeleted();
    updateToasts();
    updateShortcuts();
    updateCloseSpaces();
    updateAlerts();
    updateChecklist();
    updateOnboarding();
    updateDeleteDialog();
    updateSearch();
}

WindowBody::~WindowBody() = default;

// Starts the reactions that act on the view. A second call does nothing, since connecting again
// would run each handler twice.
void WindowBody::startHandlers() {
    if (handlersStarted_) return;
    handlersStarted_ = true;
    // The present space and file become the baseline, so the handlers answer to changes from now
    // on and not to what was already open.
    shownSpace_ = view_.space();
    shownFile_ = view_.openedFile() ? std::optional(view_.openedFile()->id) : std::nullopt;
    const auto on = [this](auto signal, auto slot) { connect(&view_, signal, this, slot); };
    // This runs on opening and on closing alike, and the argument tells the view which of the two
    // it was.
    on(&ContentView::showRecentlyDeletedChanged, [this] { view_.clearRecentlyDeletedNotice(view_.showRecentlyDeleted()); });
    on(&ContentView::isShowingEditorChanged, [this] {
        // Only opening the editor stops playback; closing it leaves playback as it is.
        if (view_.isShowingEditor()) view_.stopPlayback();
    });
    on(&ContentView::openFolderIDsChanged, [this] { view_.stopPlayback(); });
    on(&ContentView::openedFileChanged, [this] {
        // The signal can also come while the same file stays open, for instance after a rename, so
        // the ids are compared and playback goes on. Closing stores nullopt, which makes opening
        // the same file again count as a change.
        const auto file = view_.openedFile() ? std::optional(view_.openedFile()->id) : std::nullopt;
        if (file == shownFile_) return;
        shownFile_ = file;
        if (file) view_.stopPlayback();
    });

    // Until this object exists updateErrorsShown() returns at once. The call right after it takes
    // in errors that are already showing.
    errorsShown_ = std::make_unique<ErrorsShownTracking>();
    updateErrorsShown();
    for (auto signal : {&ContentView::importErrorChanged, &ContentView::exportErrorChanged,
                        &ContentView::unavailableContentMessageChanged, &ContentView::saveFailedChanged,
                        &ContentView::libraryWarningChanged})
        on(signal, &WindowBody::updateErrorsShown);
}

void WindowBody::updateErrorsShown() {
    if (!errorsShown_) return;
    // All five values are read afresh whichever signal came, so the tracking receives one
    // consistent picture.
    errorsShown_->update({view_.importError(), view_.exportError(), view_.unavailableContentMessage(),
                          view_.saveFailed(), view_.libraryWarning().has_value()});
}

// MARK: Canvas level

void WindowBody::spaceChanged() {
    // The old space is copied before shownSpace_ is overwritten, as both are needed below. The ids
    // are equal when the signal reports an edit within one space; then nothing slides and playback
    // goes on.
    const Space old = shownSpace_;
    shownSpace_ = view_.space();
    // Only a switch between spaces slides: the first load and the welcome hand-off just appear.
    if (old.id != shownSpace_.id && view_.isSwitchingSpace()) transitionSpace(old);
    // Before startHandlers() the picture follows a change, but the view gets no calls back.
    if (!handlersStarted_) return;
    if (old.id != shownSpace_.id) view_.stopPlayback();
    view_.spaceDidChange(old, shownSpace_);
    // The list of ids is passed on only when the cards or their order differ, so other edits stop
    // at spaceDidChange().
    if (!sameCardsInOrder(old.placements, shownSpace_.placements))
        view_.placementIDsDidChange(placementIDs(shownSpace_));
}

// Runs when a switch begins and again when it ends. The second run drops a picture that was not
// used, so no pixmap of the window is held between switches.
void WindowBody::followSwitching() {
    // The picture of the level is taken as the switch begins, a moment before the new space
    // comes. Taken when it comes, its drawing would add to the turn that installs the space and
    // builds its first cards, the one that holds the window longest with a large space.
    if (view_.isSwitchingSpace() && isVisible() && !spaceLevel_->size().isEmpty())
        leavingLevel_ = spaceLevel_->grab();
    else
        leavingLevel_ = QPixmap();
}

void WindowBody::transitionSpace(const Space&) {
    // The picture is taken out of the member first, so it is released even when the method returns
    // early.
    QPixmap old = std::exchange(leavingLevel_, QPixmap());
    if (!isVisible() || spaceLevel_->size().isEmpty()) return;
    // The old level leaves as a picture over the new one, which slides in beneath it.
    const SpaceSwitchTransition transition = view_.spaceSwitchTransition();
    // Taken otherwise, or of another size: the window was resized meanwhile.
    if (old.isNull() || old.deviceIndependentSize().toSize() != spaceLevel_->size()) old = spaceLevel_->grab();
    const double insertion = transition.insertionOffset;
    switchSnapshot_->setGeometry(canvasHost_->rect());
    // The callback places the new level for a progress t: with an insertion offset of 800 it lies
    // at x 800 for t = 0, at 400 for t = 0.5 and at 0 for t = 1. While the snapshot plays,
    // relayout() leaves the level alone, or a layout in mid-slide would set it back to 0.
    switchSnapshot_->play(std::move(old), transition.removalOffset, transition.animation.duration,
                          transition.slides, [this, insertion](double t) {
                              spaceLevel_->move(int(std::lround(insertion * (1 - t))), 0);
                          });
}

void WindowBody::updateCanvas() {
    // Under an expanded note the level only turns invisible: its camera stays where it was.
    const bool covered = view_.isShowingEditor() && view_.noteSurfaceExpanded() && view_.showEditorContent();
    // Since all three conditions must hold, the canvas can still be seen around a note that has
    // not fully opened.
    canvasHost_->setVisible(!covered);
}

// MARK: Switcher and library menu

void WindowBody::updateSwitcherGroup() {
    // The Search button sits over the canvas like the switcher, so it takes the same scheme.
    searchButton_->setDark(view_.overlayColorScheme() == ContentView::ColorScheme::dark);
    // The group belongs to the bare space, so an open folder, note or file hides it. The backdrop
    // also needs an open menu; otherwise it would catch clicks meant for the canvas.
    const bool present = view_.openFolderIDs().isEmpty() && !view_.isShowingEditor() && !view_.openedFile();
    const bool open = view_.isSwitcherOpen() || view_.isLibraryMenuOpen();
    switcherBackdrop_->setVisible(present && open);
    switcher_->setVisible(present);
    libraryMenu_->setVisible(present);
    // Hidden menus are not refreshed. When the group comes back, the signal that brings it back
    // runs this method again and fills in the current values.
    if (!present) return;

    const bool dark = view_.overlayColorScheme() == ContentView::ColorScheme::dark;
    // The callbacks below hold this pointer and may be called long after the method returns, so
    // the view must outlive the switcher and the menu.
    ContentView* view = &view_;
    SpaceSwitcher::Fields switcher;
    switcher.entries = view_.spaceIndex().entries;
    switcher.activeID = view_.space().id;
    switcher.isEnabled = view_.canSwitchSpaces();
    switcher.isPresented = view_.isSwitcherOpen();
    switcher.arrivals = view_.spaceArrivals();
    switcher.setPresented = [view](bool open) { view->setSwitcherOpen(open); };
    switcher.onSelect = [view](const QUuid& id) { view->openSpace(id); };
    switcher.onCreate = [view] { view->createSpace(); };
    switcher.onRename = [view](const QUuid& id, const QString& name) { view->renameSpace(id, name); };
    switcher.onChangeIcon = [view](const QUuid& id, const QString& symbol) { view->setSpaceIcon(id, symbol); };
    switcher.onChangeColor = [view](const QUuid& id, const QString& key) { view->setSpaceColor(id, key); };
    // Choosing delete only marks the entry. updateDeleteDialog() asks for confirmation, and the
    // deletion follows from there.
    switcher.onDelete = [view](const SpaceEntry& entry) { view->setSpacePendingDeletion(entry); };
    switcher.onExport = [view](const SpaceEntry& entry) { view->exportSpace(entry); };
    switcher.onMove = [view](const QUuid& moved, const QUuid& target) { view->moveSpaceEntry(moved, target); };
    switcher_->setFields(std::move(switcher));
    switcher_->setDark(dark);

    LibraryMenu::Fields menu;
    menu.isPresented = view_.isLibraryMenuOpen();
    menu.setPresented = [view](bool open) { view->setLibraryMenuOpen(open); };
    menu.isEnabled = view_.canSwitchSpaces();
    menu.recentlyDeletedCount = int(view_.deletedRecords().size());
    menu.onShowRecentlyDeleted = [view] { view->setShowRecentlyDeleted(true); };
    menu.accountName = view_.accountName();
    menu.onShowAccount = [view] { view->showAccount(); };
    menu.onSignOut = [view] { view->signOut(); };
    if (view_.accountsUnavailable()) menu.accountUnavailable = accountsNotSetUpSentence.toString();
    libraryMenu_->setFields(std::move(menu));
    libraryMenu_->setDark(dark);
    // The new fields can change the size hints of both menus, and relayout() places them by those
    // hints.
    relayout();
    restack();
}

// These getters answer with null for a layer that cannot be seen. isVisible() is also false while
// the window itself is hidden, so they give null then too.
SpaceSwitcher* WindowBody::switcher() const { return switcher_->isVisible() ? switcher_ : nullptr; }
LibraryMenu* WindowBody::libraryMenu() const { return libraryMenu_->isVisible() ? libraryMenu_ : nullptr; }
QWidget* WindowBody::switcherBackdrop() const {
    return switcherBackdrop_->isVisible() ? switcherBackdrop_ : nullptr;
}

// The shortcut works only while its action belongs to the widget, so adding and removing it
// switches Escape on and off. The signals of both menus lead here, and the action may already be
// present when one menu takes over from the other.
void WindowBody::updateCloseSpaces() {
    const bool open = view_.isSwitcherOpen() || view_.isLibraryMenuOpen();
    if (open && !actions().contains(closeSpaces_)) addAction(closeSpaces_);
    if (!open) removeAction(closeSpaces_);
}

// Being among the widget's actions is the sign that the shortcut is in force, so no separate flag
// is kept.
QAction* WindowBody::closeSpacesAction() const { return actions().contains(closeSpaces_) ? closeSpaces_ : nullptr; }

// MARK: Space shortcuts

void WindowBody::updateShortcuts() {
    const QList<SpaceEntry>& entries = view_.spaceIndex().entries;
    // There is one shortcut for each digit from 1 to 9: three spaces give three actions, twelve
    // give nine.
    const qsizetype count = std::min<qsizetype>(entries.size(), 9);
    while (shortcuts_.size() > count) {
        // Taking actions off the end keeps the digits of the others right, because the action at
        // index i carries the digit i + 1.
        QAction* action = shortcuts_.takeLast();
        removeAction(action);
        delete action;
    }
    while (shortcuts_.size() < count) {
        auto* action = new QAction(this);
        // The size is read before the append, so the first action gets Ctrl+1 and the third, made
        // when the list holds two, gets Ctrl+3.
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + shortcuts_.size())));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        shortcuts_.append(action);
    }
    for (qsizetype i = 0; i < count; ++i) {
        const SpaceEntry& entry = entries[i];
        QAction* action = shortcuts_[i];
        action->setText(entry.name);
        // The action of the space on show stays in the list but disabled, so the digits of the
        // spaces after it do not shift.
        action->setEnabled(view_.canSwitchSpaces() && entry.id != view_.space().id);
        // Actions are reused across updates. Without this the old connection would remain, and one
        // key press would also open the space that used to hold this position.
        action->disconnect(this);
        // The id is copied for the callback, because the entry is a reference into an index that
        // can change before the key is pressed.
        const QUuid id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { view_.openSpace(id); });
    }
}

// MARK: Folder levels

std::optional<QRect> WindowBody::cardFrame(int level, const QUuid& card) const {
    // Level 0 is the space itself and level n is folderLevels_[n - 1], so the caller passes the
    // index of the opened folder and gets the canvas its card lies on. The folder at index 2 has
    // its card on folderLevels_[1]. The level must lie between 0 and folderLevels_.size().
    const SpaceView* canvas = level == 0 ? spaceLevel_ : folderLevels_.value(level - 1)->canvas();
    if (!canvas) return std::nullopt;
    const auto placements = canvas->inputs().space.placements;
    const auto found = std::ranges::find(placements, card, &SpacePlacement::id);
    if (found == placements.end()) return std::nullopt;
    // Placements count from the canvas origin, while the scene has its own zero point; the origin
    // is added to get from one to the other.
    const QRectF scene(spaceCanvasOrigin + QPointF(found->x, found->y), QSizeF(found->width, found->height));
    const QRect inView = canvas->mapFromScene(scene).boundingRect();
    // mapFromScene() gives viewport coordinates with scrolling and zoom already applied, so the
    // size can be used as it is and only the position is carried over to this body.
    return QRect(canvas->viewport()->mapTo(this, inView.topLeft()), inView.size());
}

QList<FolderLevelView*> WindowBody::folderLevels() const {
    QList<FolderLevelView*> levels;
    for (FolderLevelView* level : folderLevels_) {
        // A level that is shrinking stays in folderLevels_ until its animation is over, but no
        // longer counts as open.
        if (!level->isLeaving()) levels.append(level);
    }
    return levels;
}

// Brings the level widgets in line with the view's list by comparing ids. If the list goes from A,
// B to A, C, the level of B shrinks away, A stays untouched and C grows.
void WindowBody::updateFolderLevels() {
    const QList<QUuid>& open = view_.openFolderIDs();
    // In a window that is not visible nobody would see the movement, so levels take their final
    // state without it.
    const bool animated = !view_.reduceMotion() && isVisible();
    // Levels that closed shrink back into their cards and go.
    for (qsizetype i = folderLevels_.size() - 1; i >= 0; --i) {
        FolderLevelView* level = folderLevels_[i];
        if (level->isLeaving() || open.contains(level->id())) continue;
        // When the card cannot be found, perhaps because it was deleted with its folder open, the
        // level shrinks to a single point in the middle of the body.
        const QRect card = cardFrame(int(i), level->id()).value_or(QRect(rect().center(), QSize(1, 1)));
        // The level may be destroyed before its animation reports back, so the callback holds a
        // guarded pointer.
        QPointer<FolderLevelView> leaving = level;
        // The level leaves the list only in this callback, so layers() still places it in the
        // stack while it shrinks. Should the callback come at once, the list gets shorter within
        // the loop; running from the end keeps the indexes still to come valid.
        level->shrink(card, animated, [this, leaving] {
            if (!leaving) return;
            folderLevels_.removeOne(leaving.data());
            leaving->deleteLater();
        });
    }
    // New levels grow out of their cards, in the order they were opened.
    for (qsizetype i = 0; i < open.size(); ++i) {
        const QUuid& id = open[i];
        // A leaving level does not count as existing, so a folder opened again while its old level
        // still shrinks gets a fresh one.
        const auto existing = std::ranges::find_if(folderLevels_, [&](FolderLevelView* level) {
            return level->id() == id && !level->isLeaving();
        });
        if (existing != folderLevels_.end()) continue;
        auto* level = new FolderLevelView(id, view_, this);
        // The card is measured before the new level joins the list. Earlier rounds of the loop
        // have made sure that the folders before this one have their levels.
        const QRect card = cardFrame(int(i), id).value_or(QRect(rect().center(), QSize(1, 1)));
        folderLevels_.append(level);
        level->show();
        level->grow(card, rect(), animated);
    }
    for (FolderLevelView* level : folderLevels_) {
        if (!level->isLeaving()) level->setRevealed(view_.revealedFolderIDs().contains(level->id()), animated);
    }
    // Opening or closing folders also decides whether the switcher group shows. With a folder open
    // that method returns before its own restack(), so the new level still has to be put in order
    // below.
    updateSwitcherGroup();
    restack();
}

// MARK: Note slot and media viewer

void WindowBody::updateNoteSlot() {
    const bool animated = !view_.reduceMotion();
    if (!view_.isShowingEditor()) {
        // A note that opened without a card fades out whole; one that shrank into its card has
        // already faded by itself.
        if (noteSlot_ && animated && noteSlot_->drawnOpacity() > 0.5) {
            QObject::disconnect(&view_, nullptr, noteSlot_, nullptr);  // it keeps its last look
            // The member is cleared as the fade begins, so a note opened meanwhile gets a surface
            // of its own and is not mistaken for the one that is leaving.
            scale_fade::leave(std::exchange(noteSlot_, nullptr), noteFadeWithoutCard);
        } else {
            delete std::exchange(noteSlot_, nullptr);
        }
        return;
    }
    // The expansion and opacity signals lead here too while a note is open. The standing surface
    // must be kept then, as building a new one would replace the editor in use.
    if (noteSlot_) return;
    // The surface draws its own opacity, so no effect lies over the editor while it stands.
    noteSlot_ = new NoteSurface(view_, &library_, environment_.noteEditor, this, noteCarets_);
    noteSlot_->setGeometry(rect());
    noteSlot_->show();
    // A scale of 1 makes this a plain fade. It is used only for a note without a card, as one with
    // a card has that card to open from.
    if (animated && !view_.openedCard()) scale_fade::enter(noteSlot_, 1, QPointF(0.5, 0.5), noteFadeInWithoutCard);
    restack();
}

void WindowBody::updateMediaViewer() {
    const auto& file = view_.openedFile();
    const std::optional<QUuid> id = file ? std::optional(file->id) : std::nullopt;
    // The viewer keeps its own opening while the same file stays open.
    if (id == mediaViewerFile_ && (mediaViewer_ != nullptr) == id.has_value()) {
        // A rename shows in the open page's title.
        if (auto* page = qobject_cast<AssetPreviewBase*>(mediaViewer_); page && file)
            page->frame()->setTitle(file->displayName());
        return;
    }
    // Reached when another file was opened or the file was closed; in both cases the old page goes
    // before a new one is made.
    delete std::exchange(mediaViewer_, nullptr);
    mediaViewerFile_ = id;
    if (!file) return;

    ContentView* view = &view_;
    AssetPreviewFields fields;
    fields.asset = *file;
    fields.storage = &view_.assetStorage();
    fields.onClose = [view] { view->closeMediaViewer(); };
    const QUuid fileID = file->id;
    // The page shows the store's own sentence when a rename or a note cannot be stored.
    const auto withSentence = [](QFuture<StorageResult<void>> stored) {
        using Done = std::expected<void, QString>;
        // The continuation only converts the result: success becomes an empty value, and a failure
        // keeps nothing but its message. It touches no widget, so it does not matter which thread
        // finishes the storing.
        return stored.then([](const StorageResult<void>& done) {
            return done ? Done() : Done(std::unexpected(done.error().message));
        });
    };
    // The callbacks hold the file's id and not the reference to the opened file, which may have
    // changed by the time a rename or a note arrives.
    fields.onRename = [view, fileID, withSentence](const QString& name) {
        return withSentence(view->renameFile(fileID, name));
    };
    fields.onSaveNote = [view, fileID, withSentence](const QString& note) {
        return withSentence(view->setFileNote(fileID, note));
    };
    // The canvas measures the card in the window; the page measures itself in this body.
    std::optional<SpaceCardGeometry> card = view_.openedFileCard();
    // mapTo() gives this body's offset within the window, and subtracting it changes the card's
    // frame into body coordinates. If the body starts 30 below the window's top, a card at y 200
    // comes out at 170.
    if (card && window()) card->frame.translate(-mapTo(window(), QPoint(0, 0)));
    auto* opening = new MediaOpeningModel(card);
    switch (ContentView::mediaViewerKind(file->contentType)) {
    case ContentView::MediaViewerKind::pdf: {
        auto* reader = new PDFAssetPreview(std::move(fields), std::nullopt, opening, this);
        // A marked copy goes where the window's other exports go, and says so as they do.
        reader->model().setDownloadsFolderSource([view] { return view->downloadsFolder(); });
        reader->onSaved = [view](const QString& notice, const QUrl& url) {
            view->setExportNotice(ContentView::ExportNotice{notice, {url}});
        };
        reader->onAddPage = [this, fileID](qint64 page, QSizeF size) { addPDFPageCard(fileID, page, size); };
        mediaViewer_ = reader;
        break;
    }
    case ContentView::MediaViewerKind::video:
        mediaViewer_ = new VideoAssetPreview(std::move(fields), opening, this);
        break;
    case ContentView::MediaViewerKind::image:
        mediaViewer_ = new ImageAssetPreview(std::move(fields), opening, this);
        break;
    }
    // From here on mediaViewer_ is used without a null check, which relies on a case above having
    // set it. A new viewer kind therefore needs a case of its own.
    mediaViewer_->setGeometry(rect());
    // The page is made in the turn of the click that opened it and first drawn in a later one,
    // after the window's due timers: no turn of the window does both.
    QWidget* page = mediaViewer_;
    // Updates are switched off before the page is shown, so showing it does not draw it in this
    // turn.
    page->setUpdatesEnabled(false);
    page->show();
    restack();
    // The timer is a child of the page and its callback is bound to the page, so closing the
    // viewer before the timer fires takes both away.
    auto* drawing = new QTimer(page);
    drawing->setSingleShot(true);
    connect(drawing, &QTimer::timeout, page, [page, drawing] {
        page->setUpdatesEnabled(true);
        drawing->deleteLater();
    });
    drawing->start(0);
}

namespace {

// Where a page of a PDF goes on its level: to the right of the PDF's card, top edges level, past
// the cards already lying there (pages put there before among them). The card is the one opened
// last, else the one nearest the view's centre; with none on the level, the view's centre.
QPointF pageCardCentre(const QList<SpacePlacement>& placements, const QUuid& fileID, const std::optional<QUuid>& parent,
                       QSizeF size, QPointF viewCentre, const QString& recentCards) {
    // The first list holds every card on the level, as obstacles; the second holds only those that
    // show this PDF, as candidates to start from. Both point into the placements passed in and are
    // not kept beyond this call.
    QList<const SpacePlacement*> level;
    QList<const SpacePlacement*> cards;
    for (const SpacePlacement& card : placements) {
        if (card.parentID != parent) continue;
        level.append(&card);
        if (const auto* file = card.content.as<PlacedFile>(); file && file->id == fileID) cards.append(&card);
    }
    // Besides giving the fallback position, this return guarantees that the search for the nearest
    // card below has at least one to choose from.
    if (cards.isEmpty()) return viewCentre;
    const auto frameOf = [](const SpacePlacement& card) { return QRectF(card.x, card.y, card.width, card.height); };
    const SpacePlacement* source = nullptr;
    // The string is a comma-separated list of ids, read from the front, and the first one that is
    // a card of this PDF on this level wins. Ids of other cards and pieces that are not valid ids
    // are passed over.
    for (const QStringView piece : QStringView(recentCards).split(u',')) {
        const QUuid id = QUuid::fromString(piece.trimmed());
        const auto found = std::ranges::find(cards, id, &SpacePlacement::id);
        if (!id.isNull() && found != cards.end()) {
            source = *found;
            break;
        }
    }
    // No recent card matched, so the distances from the candidates' centres to the view's centre
    // decide. On a tie the earlier placement wins.
    if (!source)
        source = *std::ranges::min_element(cards, {}, [&](const SpacePlacement* card) {
            return QLineF(frameOf(*card).center(), viewCentre).length();
        });
    // The page starts one gap to the right of the source card. A card at x 100 with a width of 200
    // puts the page's left edge at 300 plus the gap.
    QRectF frame(frameOf(*source).right() + SpaceLayout::gap, source->y, size.width(), size.height());
    // Passes repeat until one finds no overlap, because a move can land the page on a card that
    // was checked earlier. With a gap of 20, a page 100 wide at 320 meets a card from 350 to 450
    // and moves to 470; there it meets one from 500 to 600 and moves to 620. The page only moves
    // right, past the card it met, so the loop comes to an end.
    for (bool moved = true; moved;) {
        moved = false;
        for (const SpacePlacement* card : level) {
            if (!frame.intersects(frameOf(*card))) continue;
            frame.moveLeft(frameOf(*card).right() + SpaceLayout::gap);
            moved = true;
        }
    }
    return frame.center();
}

}  // namespace

void WindowBody::addPDFPageCard(const QUuid& fileID, qint64 page, QSizeF size) {
    // The level the reader was opened over: the innermost open folder, else the space.
    const QList<FolderLevelView*> levels = folderLevels();
    // Levels that are shrinking away are left out by folderLevels(), so the last one is the
    // innermost folder still open.
    SpaceView* canvas = levels.isEmpty() ? spaceLevel_ : levels.last()->canvas();
    if (!canvas) return;
    const std::optional<QUuid> parent = levels.isEmpty() ? std::nullopt : std::optional(levels.last()->id());
    // The centre is turned from viewport pixels into the canvas's own coordinates, the ones that
    // placements are stored in.
    const QPointF centre = canvas->worldPoint(QRectF(canvas->viewport()->rect()).center());
    const QPointF point = pageCardCentre(view_.space().placements, fileID, parent, size, centre, view_.recentCardsSaved());
    const auto added = view_.createPDFPageCard(fileID, page, size, point, parent);
    // Without a new card there is nothing to select.
    if (!added) return;
    const QPointer<SpaceView> target(canvas);
    const QUuid id = *added;
    // Selected once the canvas has taken the new space in.
    QTimer::singleShot(0, canvas, [target, id] {
        if (target) selectNewCards(*target, {id});
    });
}

// MARK: Overlays

void WindowBody::updateRecentlyDeleted() {
    if (!view_.showRecentlyDeleted()) {
        // The pointer is given up before the fade starts, so showing Recently Deleted again during
        // the fade builds a new panel.
        if (recentlyDeleted_ && !view_.reduceMotion())
            scale_fade::leave(std::exchange(recentlyDeleted_, nullptr), appFade);
        else
            delete std::exchange(recentlyDeleted_, nullptr);
        // The view sits inside the panel and goes with it, so this pointer must be cleared at the
        // same time.
        recentlyDeletedView_ = nullptr;
        return;
    }
    ContentView* view = &view_;
    RecentlyDeletedView::Fields fields;
    fields.records = view_.deletedRecords();
    fields.notice = view_.recentlyDeletedNotice();
    fields.onClose = [view] { view->setShowRecentlyDeleted(false); };
    fields.onExport = [view](const DeletedRecord& record) { view->exportDeletedRecord(record); };
    fields.onRestore = [view](const DeletedRecord& record) { view->restoreDeletedRecord(record); };
    fields.onDeleteForever = [view](const DeletedRecord& record) { view->deleteRecordForGood(record); };
    fields.onEmpty = [view] { view->emptyRecentlyDeleted(); };
    // An open panel is refreshed in place. Rebuilding it for each restored or deleted record would
    // play its entrance again.
    if (recentlyDeletedView_) {
        recentlyDeletedView_->setFields(std::move(fields));
        return;
    }
    // It is created without a parent and handed to the panel in the next statement. The second
    // pointer is kept only so that later updates can reach its fields.
    recentlyDeletedView_ = new RecentlyDeletedView(std::move(fields));
    recentlyDeleted_ = new DimmedPanel({Qt::AlignCenter, 24, [view] { view->setShowRecentlyDeleted(false); }},
                                       recentlyDeletedView_, this);
    recentlyDeleted_->setObjectName(QStringLiteral("recentlyDeleted"));
    recentlyDeleted_->setGeometry(rect());
    recentlyDeleted_->show();
    if (!view_.reduceMotion()) scale_fade::enter(recentlyDeleted_, 1, QPointF(0.5, 0.5), appFade);
    restack();
}

void WindowBody::updateToasts() {
    const bool importing = view_.isImportingFile();
    const bool overlay = importing || view_.isLoadingLibrary();
    if (overlay) {
        PlayfulText::Fields fields = progressText_->fields();
        fields.lines = importing ? importingLines : loadingLines;
        // This method also runs for signals that have nothing to do with these lines, so they are
        // set only when they differ and a running sequence is left undisturbed.
        if (fields.lines != progressText_->fields().lines) progressText_->setFields(std::move(fields));
    }
    progressToast_->setVisible(overlay);
    const bool animated = !view_.reduceMotion() && isVisible();
    // The summary's symbol takes the secondary colour of the appearance now.
    if (auto* symbol = importToast_->findChild<ToastSymbol*>())
        symbol->setFields({QStringLiteral("square.and.arrow.down.fill"), Appearance::current().secondary()});
    // A toast that leaves keeps its words while it goes.
    if (view_.importSummary()) fitToastText(importText_, *view_.importSummary(), toastTextWidth);
    importSlide_->setShown(view_.importSummary().has_value(), animated);
    if (view_.exportNotice()) fitToastText(exportText_, view_.exportNotice()->message, toastTextWidth);
    exportSlide_->setShown(view_.exportNotice().has_value(), animated);
    relayout();
    restack();
}

void WindowBody::revealExportedFiles() {
    // The button can still be clicked while the toast slides out after its dismissal, when the
    // notice and its files are already gone.
    if (!view_.exportNotice()) return;
    workspace::reveal(view_.exportNotice()->urls);
    // Clearing the notice slides the toast out and also cancels its pending dismissal, through the
    // handler connected in the constructor.
    view_.setExportNotice(std::nullopt);
}

// Handles three cases: the palette opens, it closes, or it is already open and only needs its
// contents refreshed. The button's visibility is settled afterwards in each of them.
void WindowBody::updateSearch() {
    if (view_.showSearch() && !searchOverlay_) {
        // The canvases take what the palette changes of them (and any change still queued) before
        // the picture below is taken: arriving a turn later, it would throw that picture away.
        for (SpaceView* canvas : findChildren<SpaceView*>())
            if (SpaceLevelCanvas* level = SpaceLevelCanvas::of(*canvas)) level->update();
        searchUnderlay_ = new SearchUnderlay(this);
        searchUnderlay_->setGeometry(rect());
        searchUnderlay_->show();
        searchOverlay_ = new SearchOverlay(view_, environment_.openSettings, this);
        searchOverlay_->setGeometry(rect());
        searchOverlay_->show();
        searchOverlay_->palette().setFocus();
        // The palette learns from the underlay whether its glass may be kept. Once the underlay is
        // deleted nothing tells it any more, which is why the closing branch sets the value
        // itself.
        connect(searchUnderlay_, &SearchUnderlay::keptChanged, &searchOverlay_->palette(), &SearchPalette::setGlassKeepable);
        if (!view_.reduceMotion()) {
            scale_fade::enter(searchOverlay_, 1, QPointF(0.5, 0.5), appFade);  // the dim layer
            scale_fade::enter(&searchOverlay_->palette(), paletteEntryScale, QPointF(0.5, 0), appFade);
        }
    } else if (!view_.showSearch()) {
        // The window below is live again under the layer as it goes.
        if (searchOverlay_) searchOverlay_->palette().setGlassKeepable(false);
        delete std::exchange(searchUnderlay_, nullptr);
        if (searchOverlay_ && !view_.reduceMotion())
            scale_fade::leave(std::exchange(searchOverlay_, nullptr), appQuick);
        else
            delete std::exchange(searchOverlay_, nullptr);
    } else {
        // The palette stays as it is while entries arrive or the index is being built.
        searchOverlay_->refresh();
    }
    searchButton_->setVisible(view_.showsSearchButton());
    relayout();
    restack();
}

GlassRoundButton* WindowBody::searchButton() const { return searchButton_->isVisible() ? searchButton_ : nullptr; }

Toast* WindowBody::progressToast() const { return progressToast_->isVisible() ? progressToast_ : nullptr; }
// A summary toast remains visible while it slides out, so these two ask the slide whether the
// toast is meant to be shown and not the widget.
Toast* WindowBody::importToast() const { return importSlide_->isShown() ? importToast_ : nullptr; }
Toast* WindowBody::exportToast() const { return exportSlide_->isShown() ? exportToast_ : nullptr; }

// MARK: Alerts

void WindowBody::updateAlerts() {
    // One alert shows at a time and the first match wins. With an export error and a load
    // confirmation both standing, the export alert comes first; when it is finished, the handler
    // calls this method again and the confirmation follows.
    int wanted = -1;
    if (view_.exportError()) wanted = exportAlert;
    else if (view_.importError()) wanted = importAlert;
    else if (view_.unavailableContentMessage()) wanted = unavailableAlert;
    else if (view_.showingLoadConfirmation()) wanted = loadAlert;
    // The signals of other messages lead here as well, and the alert on screen must not be torn
    // down and opened again for them.
    if (alert_ && alertKind_ == wanted) return;
    if (alert_) {
        // The message went away without the alert: the alert goes too.
        QMessageBox* stale = alert_;
        // The member is cleared and the box disconnected before it is closed. close() makes the
        // box emit finished(), and the handler below would otherwise clear messages and call
        // updateAlerts() in the middle of this call.
        alert_ = nullptr;
        stale->disconnect(this);
        stale->close();
        stale->deleteLater();
    }
    alertKind_ = wanted;
    if (wanted < 0) return;

    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* discard = nullptr;
    switch (wanted) {
    case exportAlert:
        box->setText(QStringLiteral("Could not export"));
        // The optional can be read without a test, as this kind is chosen only when the error is
        // set. The same goes for the two cases that follow.
        box->setInformativeText(*view_.exportError());
        break;
    case importAlert:
        box->setText(QStringLiteral("Could not import file"));
        box->setInformativeText(*view_.importError());
        break;
    case unavailableAlert:
        box->setText(QStringLiteral("Content unavailable"));
        box->setInformativeText(*view_.unavailableContentMessage());
        break;
    default:
        box->setText(QStringLiteral("Discard unsaved changes?"));
        box->setInformativeText(QStringLiteral("Loading will replace your current edits. Are you sure?"));
        break;
    }
    if (wanted == loadAlert) {
        box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        discard = box->addButton(QStringLiteral("Discard and Load"), QMessageBox::DestructiveRole);
    } else {
        box->setDefaultButton(box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    }
    // Escape answers with OK, or with Cancel in the load alert, so the key does not discard edits.
    box->setEscapeButton(box->buttons().first());
    alert_ = box;
    connect(box, &QMessageBox::finished, this, [this, box, wanted, discard] {
        // For alerts other than the load confirmation the button pointer is null, so they cannot
        // start a load.
        const bool load = discard && box->clickedButton() == discard;
        if (alert_ == box) alert_ = nullptr;
        // This is reset before the setters below run. Their signals can lead straight back to
        // updateAlerts(), which must find no alert standing if it is to open the next one.
        alertKind_ = -1;
        box->deleteLater();
        // However the alert goes, its message goes with it, so the same message shows again later.
        switch (wanted) {
        case exportAlert: view_.setExportError(std::nullopt); break;
        case importAlert: view_.setImportError(std::nullopt); break;
        case unavailableAlert: view_.setUnavailableContentMessage(std::nullopt); break;
        default: view_.setShowingLoadConfirmation(false); break;
        }
        if (load) library_.loadLibrary();
        // Brings up a message that was waiting behind this one. If a setter's signal has already
        // opened its alert, the call returns at the first check.
        updateAlerts();
    });
    // open() returns at once and the answer arrives through finished(), so the rest of the
    // window's work goes on while the alert is up.
    box->open();
}

// MARK: First run and space deletion

void WindowBody::updateChecklist() {
    // The member is cleared as soon as the overlay starts to leave, so a checklist asked for
    // during that time is a new one.
    if (!view_.showsBasicsChecklistOverlay()) {
        // It may be the checklist's own close button that hides it.
        if (BasicsChecklistOverlay* gone = std::exchange(checklist_, nullptr))
            gone->leave(isVisible(), [gone] { gone->deleteLater(); });
        return;
    }
    // The overlay is built once and then gets a full set of fields on each change, so its entrance
    // plays only the first time.
    if (!checklist_) {
        checklist_ = new BasicsChecklistOverlay(this);
        checklist_->show();
        checklist_->appear(isVisible());
    }
    ContentView* view = &view_;
    checklist_->setFields({learnedSet(view_.learnedBasicsSaved()), view_.isBasicsChecklistCollapsed(),
                           [view](bool collapsed) { view->setBasicsChecklistCollapsed(collapsed); },
                           [view](BasicsStep step) { view->toggleBasicsStep(step); },
                           [view] { view->closeBasicsChecklist(); }});
    checklist_->setDark(view_.canvasColorScheme() == ContentView::ColorScheme::dark);
    relayout();
    restack();
}

void WindowBody::updateOnboarding() {
    if (view_.showingOnboarding()) {
        // A story in progress is left alone, since replacing it would lose the reader's place in
        // it.
        if (onboarding_ && !onboarding_->isLeaving()) return;
        if (onboarding_) onboarding_->deleteLater();
        ContentView* view = &view_;
        OnboardingStory::Environment story;
        story.onFinish = [view](const OnboardingAnswers& answers) { view->startFinishingOnboarding(answers); };
        story.hasSeenStory = [view] { return view->hasCompletedOnboarding(); };
        // This is settled when the story is created, whereas whether it has been seen before is
        // asked through a callback when the story wants to know.
        story.hasAccounts = !view_.accountsUnavailable();
        onboarding_ = new OnboardingOverlay(std::move(story), this);
        onboarding_->setGeometry(rect());
        onboarding_->show();
        restack();
        return;
    }
    // Also covers a story already on its way out, so its exit is not started twice.
    if (!onboarding_ || onboarding_->isLeaving()) return;
    if (!isVisible()) {
        // Later: the story that ends may still be running its last step.
        OnboardingOverlay* gone = std::exchange(onboarding_, nullptr);
        gone->hide();
        gone->deleteLater();
        return;
    }
    // The overlay can be gone before its exit ends, because showing the story again deletes one
    // that is still leaving.
    QPointer<OnboardingOverlay> leaving = onboarding_;
    onboarding_->leave(view_.reduceMotion(), [this, leaving] {
        if (!leaving) return;
        // By now the member may point to a newer story, which has to stay.
        if (onboarding_ == leaving) onboarding_ = nullptr;
        leaving->deleteLater();
    });
}

void WindowBody::updateDeleteDialog() {
    const auto& pending = view_.spacePendingDeletion();
    if (!pending) {
        if (QMessageBox* gone = deleteDialog_) {
            deleteDialog_ = nullptr;
            // Disconnected before closing, as in updateAlerts(): the finished() handler would
            // otherwise treat this as an answer from the user.
            gone->disconnect(this);
            gone->close();
            gone->deleteLater();
        }
        return;
    }
    // An open dialog stays with the entry it was opened for, even if another entry becomes
    // pending.
    if (deleteDialog_) return;
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("deleteSpaceDialog"));
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setText(QStringLiteral("Delete “") + pending->name + QStringLiteral("”?"));
    box->setInformativeText(QStringLiteral(
        "The space and everything in it move to Recently Deleted. You can restore them for 30 days."));
    QPushButton* confirm = box->addButton(QStringLiteral("Delete Space"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel is the default as well as the Escape button, so neither Return nor Escape deletes a
    // space by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The deletion works on the entry the dialog was opened for.
    const SpaceEntry entry = *pending;
    deleteDialog_ = box;
    connect(box, &QMessageBox::finished, this, [this, box, confirm, entry] {
        const bool confirmed = box->clickedButton() == confirm;
        if (deleteDialog_ == box) deleteDialog_ = nullptr;
        box->deleteLater();
        // The dialog's pointer is cleared before this call, because the signal it sets off runs
        // updateDeleteDialog(), which would close the same box once more.
        view_.setSpacePendingDeletion(std::nullopt);
        // The deletion comes last and uses the copied entry, since the pending one has just been
        // reset.
        if (confirmed) view_.deleteSpace(entry);
    });
    box->open();
}

// MARK: Layout

void WindowBody::relayout() {
    // Every position is computed anew from the body's rectangle and the layers' size hints, so
    // this can be called at any time and any number of times. Layers that may be absent are tested
    // for null.
    const QRect area = rect();
    canvasHost_->setGeometry(area);
    if (!switchSnapshot_->isPlaying()) spaceLevel_->setGeometry(canvasHost_->rect());
    switchSnapshot_->setGeometry(canvasHost_->rect());
    switcherBackdrop_->setGeometry(area);
    const QSize switcher = switcher_->sizeHint();
    // The switcher is held by its bottom edge: when its size hint grows, the top moves up and the
    // bottom stays where it was. The library menu works the same way from the right-hand side.
    switcher_->setGeometry(switcherLeading, area.height() - menusBottom - switcher.height(), switcher.width(),
                           switcher.height());
    const QSize menu = libraryMenu_->sizeHint();
    libraryMenu_->setGeometry(area.width() - menuTrailing - menu.width(), area.height() - menusBottom - menu.height(),
                              menu.width(), menu.height());
    for (FolderLevelView* level : folderLevels_) {
        // A level that is growing or shrinking has its geometry set by its own animation, and
        // setting it here would make it jump to full size.
        if (!level->isMoving()) level->setGeometry(area);
    }
    const QSize search = searchButton_->sizeHint();
    searchButton_->setGeometry(view_.searchButtonLeading(), 24, search.width(), search.height());
    // The casts bring the pointers to one type for the list; those that are null at the moment are
    // skipped.
    for (QWidget* full : {static_cast<QWidget*>(noteSlot_), mediaViewer_, static_cast<QWidget*>(recentlyDeleted_),
                          static_cast<QWidget*>(searchUnderlay_), static_cast<QWidget*>(searchOverlay_)}) {
        if (full) full->setGeometry(area);
    }
    banners_->place(area.width());
    banners_->move(0, 0);
    // The overlay sits 24 points above the bottom edge; the summaries 72, moving up from the
    // edge as they come. A notice above a summary when both show.
    const auto bottomCentre = [&](QWidget* toast, int inset, int travel) {
        // In an area of 1000 by 800, a toast of 300 by 40 with an inset of 72 gets x 350 and top
        // 688. A positive travel moves it down from there.
        const QSize size = toast->sizeHint();
        const int top = area.height() - inset - size.height();
        toast->setGeometry((area.width() - size.width()) / 2, top + travel, size.width(), size.height());
    };
    // isHidden() looks at the toast's own flag, so it is laid out correctly even before the window
    // is on screen, when isVisible() would still be false.
    if (!progressToast_->isHidden()) bottomCentre(progressToast_, loadingOverlayInset, 0);
    int summaryInset = summaryToastInset;
    for (const auto& [toast, slide] : {std::pair{importToast_, importSlide_}, std::pair{exportToast_, exportSlide_}}) {
        if (!slide || toast->isHidden()) continue;
        // The slide is given the full way out of sight: with an inset of 72 and a height of 40
        // that is 112, which takes the top from 688 to 800, just below the edge.
        bottomCentre(toast, summaryInset, slide->offset(summaryInset + toast->sizeHint().height()));
        // The next toast goes above this one. After an import summary 40 high, the export notice
        // gets an inset of 72 + 40 + 8 = 120.
        summaryInset += toast->sizeHint().height() + 8;
    }
    if (checklist_) checklist_->place(area);
    if (onboarding_) onboarding_->setGeometry(area);
}

// Lists the layers from bottom to top. This is the one place that settles which layer covers
// which, and restack() follows it.
QList<QWidget*> WindowBody::layers() const {
    QList<QWidget*> order{canvasHost_, switcherBackdrop_, switcher_, libraryMenu_};
    for (FolderLevelView* level : folderLevels_) order.append(level);
    order << noteSlot_ << mediaViewer_ << recentlyDeleted_ << searchUnderlay_ << searchOverlay_ << searchButton_ << banners_
          << progressToast_ << importToast_ << exportToast_;
    // The checklist and the story lie right above Recently Deleted.
    const qsizetype aboveRecentlyDeleted = 4 + folderLevels_.size() + 3;
    // The index counts four base layers, the folder levels, and the note, the viewer and Recently
    // Deleted: with two folders it is 9. Absent layers are still in the list as nulls, so the
    // count holds. Inserting the checklist second, at the same index, puts it below the story.
    order.insert(aboveRecentlyDeleted, onboarding_);
    order.insert(aboveRecentlyDeleted, checklist_);
    // Nulls may go only after the insertions, because the index above counts them.
    order.removeAll(nullptr);
    return order;
}

void WindowBody::restack() {
    // Each raise() puts its widget on top of its siblings, so going through the list from the
    // bottom leaves the last one uppermost. A newly created layer starts out on top, which is why
    // the methods that make one end here.
    for (QWidget* layer : layers()) layer->raise();
    if (alert_) alert_->raise();
}

void WindowBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// A layout request means that a size hint may have changed. A show event matters because
// relayout() passes over hidden toasts, so one that has just appeared still needs its place. The
// event itself is handed on as usual.
bool WindowBody::eventFilter(QObject* watched, QEvent* event) {
    // The switcher, the menu, the banners and the toasts size themselves.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) relayout();
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillory
