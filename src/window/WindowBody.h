#pragma once

#include "model/space/Space.h"
#include "platform/ErrorsShownTracking.h"
#include "window/NoteSurface.h"

#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;

namespace quillory {

class ContentView;
class DimmedPanel;
class EdgeSlide;
class FolderLevelView;
class GlassRoundButton;
class SearchOverlay;
class SearchUnderlay;
class KitClock;
class LibraryBanners;
class LibraryMenu;
class BasicsChecklistOverlay;
class OnboardingOverlay;
class PlayfulText;
class RecentlyDeletedView;
class SpaceSwitcher;
class SpaceView;
class SwitchSnapshot;
class Toast;
class Tween;
class WindowLibrary;

struct WindowBodyEnvironment {
    std::function<void()> openSettings;  // the library menu's "Settings"
    NoteEditorFactory noteEditor;        // none: the note text editor
};

// The main window's content: the current space's canvas, the switcher and library menu, the
// open folder levels, the note surface slot and the media viewer, bottom to top, with the
// Recently Deleted panel, the banners and the toasts above them, the hidden space shortcuts
// and the alerts. It keeps no state of its own beyond what animates: everything is drawn from
// the window's state and every action goes back into it.
class WindowBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 560;
    static constexpr int minimumHeight = 500;
    static constexpr int switcherLeading = 136;
    static constexpr int menuTrailing = 68;
    static constexpr int menusBottom = 24;
    static constexpr double importToastSeconds = 5;
    static constexpr double exportToastSeconds = 6;
    // The loading overlay's distance from the bottom edge, the summaries' and the overlay's pace.
    static constexpr int loadingOverlayInset = 24;
    static constexpr int summaryToastInset = 72;
    static constexpr double loadingLineSeconds = 2.6;

    WindowBody(ContentView& view, WindowLibrary& library, WindowBodyEnvironment environment = {},
               QWidget* parent = nullptr);
    ~WindowBody() override;

    // The change handlers start with the first appearance: values before it report nothing.
    void startHandlers();

    // The layers as they are now (for tests and the window).
    SpaceView& spaceLevel() const { return *spaceLevel_; }
    QList<FolderLevelView*> folderLevels() const;
    SpaceSwitcher* switcher() const;      // none while hidden
    LibraryMenu* libraryMenu() const;     // none while hidden
    QWidget* switcherBackdrop() const;    // none while both are closed
    NoteSurface* noteSlot() const { return noteSlot_; }
    SearchOverlay* searchOverlay() const { return searchOverlay_; }  // none while hidden
    GlassRoundButton* searchButton() const;                          // none while hidden
    QWidget* mediaViewer() const { return mediaViewer_; }
    DimmedPanel* recentlyDeletedPanel() const { return recentlyDeleted_; }
    LibraryBanners& banners() const { return *banners_; }
    // The loading overlay, while an import or a load runs, and its playful lines.
    Toast* progressToast() const;
    PlayfulText* progressText() const { return progressText_; }
    Toast* importToast() const;
    Toast* exportToast() const;
    QList<QAction*> spaceShortcuts() const { return shortcuts_; }
    QAction* closeSpacesAction() const;  // none while the switcher and menu are closed
    QMessageBox* alert() const { return alert_; }
    // The basics checklist, the first-run story (also while it leaves) and the confirmation of a
    // space's deletion; none while not shown.
    BasicsChecklistOverlay* checklistOverlay() const { return checklist_; }
    OnboardingOverlay* onboardingOverlay() const { return onboarding_; }
    QMessageBox* deleteSpaceDialog() const { return deleteDialog_; }
    // The children from bottom to top, as drawn.
    QList<QWidget*> layers() const;

    QSize minimumSizeHint() const override { return {minimumWidth, minimumHeight}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateCanvas();
    void transitionSpace(const Space& old);
    void followSwitching();
    void updateSwitcherGroup();
    void updateFolderLevels();
    std::optional<QRect> cardFrame(int level, const QUuid& card) const;
    void updateNoteSlot();
    void updateSearch();
    void updateMediaViewer();
    // "Put this page on the space": a card of the page, centred in the level shown under the
    // reader and selected there.
    void addPDFPageCard(const QUuid& fileID, qint64 page, QSizeF size);
    void updateRecentlyDeleted();
    void updateToasts();
    // The export notice's "Show in Folder": every file in one window, and the notice goes.
    void revealExportedFiles();
    void updateShortcuts();
    void updateCloseSpaces();
    void updateAlerts();
    void updateChecklist();
    void updateOnboarding();
    void updateDeleteDialog();
    void updateErrorsShown();
    void spaceChanged();
    void relayout();
    void restack();

    ContentView& view_;
    WindowLibrary& library_;
    WindowBodyEnvironment environment_;
    KitClock& clock_;

    QWidget* canvasHost_;
    SpaceView* spaceLevel_;
    SwitchSnapshot* switchSnapshot_;
    // The level as it was when a switch began, until the new space comes (see followSwitching).
    QPixmap leavingLevel_;
    QWidget* switcherBackdrop_;
    SpaceSwitcher* switcher_;
    LibraryMenu* libraryMenu_;
    QList<FolderLevelView*> folderLevels_;
    NoteSurface* noteSlot_ = nullptr;
    // Shared with the surfaces, which may outlive this body's members as its children.
    std::shared_ptr<NoteCaretMemory> noteCarets_ = std::make_shared<NoteCaretMemory>();
    SearchOverlay* searchOverlay_ = nullptr;
    SearchUnderlay* searchUnderlay_ = nullptr;  // right below the overlay while it is open
    GlassRoundButton* searchButton_ = nullptr;
    QWidget* mediaViewer_ = nullptr;
    std::optional<QUuid> mediaViewerFile_;
    DimmedPanel* recentlyDeleted_ = nullptr;
    RecentlyDeletedView* recentlyDeletedView_ = nullptr;
    LibraryBanners* banners_;
    Toast* progressToast_;
    PlayfulText* progressText_;
    Toast* importToast_;
    QLabel* importText_;
    Toast* exportToast_;
    QLabel* exportText_;
    EdgeSlide* importSlide_ = nullptr;
    EdgeSlide* exportSlide_ = nullptr;
    int importDismissal_ = 0;
    int exportDismissal_ = 0;
    QList<QAction*> shortcuts_;
    QAction* closeSpaces_;
    QPointer<QMessageBox> alert_;
    int alertKind_ = -1;
    BasicsChecklistOverlay* checklist_ = nullptr;
    OnboardingOverlay* onboarding_ = nullptr;
    QPointer<QMessageBox> deleteDialog_;

    bool handlersStarted_ = false;
    Space shownSpace_;
    std::optional<QUuid> shownFile_;
    std::unique_ptr<ErrorsShownTracking> errorsShown_;
};

}  // namespace quillory
