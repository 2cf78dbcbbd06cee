#pragma once

#include "model/note/NoteDocument.h"
#include "model/note/NoteLinks.h"
#include "storage/FileAsset.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QMessageBox;

namespace quillory {

class FileAssetStorage;
class LinkPreviewStorage;
class NoteEditorController;
class NoteEditorFlush;
class NoteFormattingBar;
class NoteFocusOverlays;
class NoteOutlineOverlay;
class NoteListShortcuts;
class LinkEditPanel;
class LinkEntryPanel;
class ParagraphAnchorReader;
class ParagraphHandle;
enum class NoteListKind : quint8;

// The notes a link can lead to. A window with many notes lists them only when a link is being
// made, not each time it hands the editor a newer note; the list is made once per value.
class NoteLinkTargetList {
public:
    NoteLinkTargetList() = default;
    NoteLinkTargetList(QList<NoteLinkTarget> targets) : made_(std::make_shared<Made>(Made{{}, std::move(targets)})) {}
    NoteLinkTargetList(std::initializer_list<NoteLinkTarget> targets) : NoteLinkTargetList(QList<NoteLinkTarget>(targets)) {}
    explicit NoteLinkTargetList(std::function<QList<NoteLinkTarget>()> make)
        : made_(std::make_shared<Made>(Made{std::move(make), std::nullopt})) {}

    const QList<NoteLinkTarget>& list() const {
        static const QList<NoteLinkTarget> none;
        if (!made_) return none;
        if (!made_->targets) made_->targets = made_->make ? made_->make() : QList<NoteLinkTarget>();
        return *made_->targets;
    }

private:
    struct Made {
        std::function<QList<NoteLinkTarget>()> make;
        std::optional<QList<NoteLinkTarget>> targets;
    };
    std::shared_ptr<Made> made_;
};

// What the window hands the note editor: the note with the way its edits go back, the window's
// flush handle, and the library services the editor passes on.
struct NoteEditorFields {
    Note note;
    std::function<void(const Note&)> setNote;  // the editor's edits of the note, carrying its id
    NoteEditorFlush* editorFlush = nullptr;
    std::shared_ptr<FileAssetStorage> assetStorage;
    std::shared_ptr<LinkPreviewStorage> linkStorage;
    QHash<QUuid, FileAsset> assets;
    std::function<void(const QString& path, std::function<void(const FileAsset*, const QString& error)> done)>
        importImage;
    std::function<void(const FileAsset&)> openImage;
    NoteLinkTargetList linkTargets;
    QList<NoteLinkTarget> backlinks;
    std::function<void(const QUuid&)> onOpenNote;
    std::function<void(const QString&)> onSearchTag;
};

// The note editor in the window: one per note. It owns the note's controller, made once from the
// note's document, puts the text view within its margins and floats the formatting bar over it
// while text is selected. Edits leave through `setNote` only; the window's later notes never
// reach the text.
class NoteEditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr double textColumnWidth = 760;
    static constexpr double minimumSideMargin = 32;
    static constexpr double leadingPadding = 40;
    static constexpr double topContentMargin = 100;
    static constexpr double handleInset = 56;  // the paragraph handle's slot, left of the margin

    // The side margin of a column `width` wide: half of what it exceeds 760 by, at least 32.
    static double sideMargin(double width);

    explicit NoteEditorView(NoteEditorFields fields, QWidget* parent = nullptr);
    // Hands out pending typing before the controller goes.
    ~NoteEditorView() override;

    // Refreshes the callbacks and inputs; never touches the text.
    void update(const NoteEditorFields& fields);
    using QWidget::update;

    NoteEditorController& controller() const { return *controller_; }
    const QUuid& noteID() const { return fields_.note.id; }
    double margin() const { return margin_; }
    // Where the paragraph handle stands, from the text view's leading edge.
    double handleSlotX() const { return margin_ - handleInset; }

    NoteFormattingBar* formattingBar() const;
    NoteListShortcuts* listShortcuts() const { return lists_; }
    const std::optional<QString>& editorError() const { return editorError_; }

    // The outline bar beside the text, the focus banner and the backlinks.
    NoteOutlineOverlay& outlineOverlay() const { return *outline_; }
    NoteFocusOverlays& focusOverlays() const { return *focusOverlays_; }
    QMessageBox* errorAlert() const;

    // Has the controller hand out what was typed: a table cell's text first, then the document.
    static void flushTyping(NoteEditorController& controller);
    // The bar's actions that are more than one call, and the list keys' action.
    static void clearFormatting(NoteEditorController& controller);
    static void pasteFormatting(NoteEditorController& controller);
    static void applyListShortcut(NoteEditorController& controller, NoteListKind kind);

    // The paragraph handle with its block menu, and the two link panels.
    ParagraphAnchorReader* anchorReader() const { return reader_; }
    ParagraphHandle* paragraphHandle() const { return handle_; }
    std::optional<double> paragraphHandleY() const { return paragraphHandleY_; }
    bool isParagraphMenuPresented() const { return isParagraphMenuPresented_; }
    // Stores a reported paragraph position unless the block menu is open.
    void setParagraphHandleY(std::optional<double> y);
    LinkEntryPanel* linkEntryPanel() const { return linkEntry_; }
    bool isEnteringLink() const { return isEnteringLink_; }
    void beginLinkEntry();
    void submitLinkEntry();
    void cancelLinkEntry();
    LinkEditPanel* linkEditPanel() const { return linkEditPanel_; }
    int linkSuggestionIndex() const { return linkSuggestionIndex_; }
    QList<NoteLinkTarget> linkSuggestions() const;
    void submitLinkEdit();
    void cancelLinkEdit();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void installCallbacks();
    void placeParts();
    void placeBar();
    void selectionChanged();
    void showError(const QString& message);
    void buildParagraphParts();
    void refreshAnchorReader();
    void placeParagraphParts();
    void placeLinkPanels();
    void focusText();
    void linkEditChanged();
    void prepareLinkEdit();
    void refreshLinkSuggestions();
    void moveLinkSuggestion(int step);

    NoteEditorFields fields_;
    NoteEditorController* controller_;
    double margin_ = minimumSideMargin;
    QPointer<NoteFormattingBar> bar_;
    NoteListShortcuts* lists_;
    std::optional<QString> editorError_;
    QPointer<QMessageBox> alert_;

    ParagraphAnchorReader* reader_ = nullptr;
    ParagraphHandle* handle_ = nullptr;
    bool handleInFocusMode_ = false;  // the focus mode the handle was last placed for
    std::optional<double> paragraphHandleY_;
    bool isParagraphMenuPresented_ = false;
    LinkEntryPanel* linkEntry_ = nullptr;
    bool isEnteringLink_ = false;
    LinkEditPanel* linkEditPanel_ = nullptr;
    int linkSuggestionIndex_ = 0;
    QList<NoteLinkTarget> shownSuggestions_;
    // The note a note link's edit began with, its title in the field.
    std::optional<NoteLinkTarget> prefilledNote_;

    NoteOutlineOverlay* outline_ = nullptr;
    NoteFocusOverlays* focusOverlays_ = nullptr;
};

}  // namespace quillory
