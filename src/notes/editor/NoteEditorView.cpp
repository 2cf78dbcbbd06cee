/*
 * Assembles the editor widget around one controller: it lays out the text view, shows the
 * formatting bar and error alert on demand, and connects the controller to the window's callbacks.
 * Edits run from the controller through the installed callbacks to the window, tagged with the
 * note's id. Showing the widget registers its controller as the open one and claims the flush
 * handle; hiding or destroying it gives up the registration if it still holds it. Layout starts
 * from the margin, which the paragraph handle and outline then use.
 */
#include "notes/editor/NoteEditorView.h"

#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorFlush.h"
#include "notes/editor/NoteFocusOverlays.h"
#include "notes/editor/NoteFormattingBar.h"
#include "notes/editor/NoteLinkPanels.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteOutlineOverlay.h"
#include "notes/editor/NoteTextView.h"
#include "notes/editor/ParagraphAnchorReader.h"
#include "notes/editor/ParagraphHandle.h"
#include "platform/EditorHooks.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/ScaleFade.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

const QString errorTitle = QStringLiteral("Could not add to note");

}  // namespace

// A width of 1000 gives (1000 - 760) / 2 = 120. Below 824 the half would drop under 32, so the
// minimum holds and the column gets narrower than 760 instead.
double NoteEditorView::sideMargin(double width) { return std::max((width - textColumnWidth) / 2, minimumSideMargin); }

NoteEditorView::NoteEditorView(NoteEditorFields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
    setObjectName(QStringLiteral("noteEditorView"));
    setAttribute(Qt::WA_NoSystemBackground);
    // The controller comes first and once: the text view lives as long as this view.
    auto context = std::make_shared<NoteMediaContext>(fields_.assetStorage, fields_.linkStorage);
    context->assets = fields_.assets;
    // Without a handler from the window, the context keeps the one it was made with.
    if (fields_.openImage) context->openImage = fields_.openImage;
    controller_ = new NoteEditorController(fields_.note.document, std::move(context), NoteEditorStyle::note(), this);
    controller_->scrollView()->setParent(this);
    // Qt hides a widget when its parent is set, so the text view has to be shown explicitly.
    controller_->scrollView()->show();
    setFocusProxy(controller_->scrollView());
    lists_ = new NoteListShortcuts(*controller_, this, this);
    connect(controller_, &NoteEditorController::hasSelectionChanged, this, &NoteEditorView::selectionChanged);
    outline_ = new NoteOutlineOverlay(*controller_, this);
    focusOverlays_ = new NoteFocusOverlays(*controller_, this);
    // The overlays must exist by now, since the backlinks are handed to them here; placeParts
    // comes last because it positions what the calls before it made.
    installCallbacks();
    buildParagraphParts();
    placeParts();
}

NoteEditorView::~NoteEditorView() {
    // What was typed in the last quarter second reaches the note before the text goes; the note
    // id it carries keeps it out of whichever note the window shows by now.
    flushTyping(*controller_);
    // Another editor may have become the open one since, and its registration must stay.
    if (NoteEditorController::openNoteEditorController() == controller_) {
        NoteEditorController::clearOpenNoteEditorController(controller_);
        clearActiveNoteEditor(controller_);
    }
    // The parts made with a reference to the controller go before it. Left to QWidget's own
    // cleanup, they would be deleted only after this class's members were gone.
    delete alert_.data();
    delete bar_.data();
    delete handle_;
    delete reader_;
    delete lists_;
    // The pointer is cleared before the deletion, so a layout pass set off meanwhile finds null in
    // placeParts and skips the overlay.
    delete std::exchange(outline_, nullptr);
    delete std::exchange(focusOverlays_, nullptr);
    delete controller_;
}

NoteFormattingBar* NoteEditorView::formattingBar() const { return bar_; }

QMessageBox* NoteEditorView::errorAlert() const { return alert_; }

void NoteEditorView::update(const NoteEditorFields& fields) {
    fields_ = fields;
    installCallbacks();
    // The new fields can bring other link targets, so an open link panel has its rows searched
    // again.
    if (linkEditPanel_ && linkEditPanel_->isVisibleTo(this)) refreshLinkSuggestions();
}

// Runs on construction, on each update and on each show. The lambdas hold copies of the window's
// functions, so a newer set takes effect only when this runs again.
void NoteEditorView::installCallbacks() {
    const QPointer<NoteEditorController> controller(controller_);
    const QPointer<NoteEditorView> self(this);
    // The id is captured with the callback, so an edit handed out late still names the note it was
    // typed in.
    controller_->onDocumentChange = [setNote = fields_.setNote, id = fields_.note.id](const NoteDocument& document) {
        if (setNote) setNote(Note{id, document});
    };
    controller_->onOpenNote = [open = fields_.onOpenNote](const QUuid& id) {
        if (open) open(id);
    };
    controller_->onSearchTag = [search = fields_.onSearchTag](const QString& tag) {
        if (search) search(tag);
    };
    controller_->importImage = [import = fields_.importImage](
                                   const QString& path, std::function<void(const FileAsset*, const QString&)> done) {
        // Without an importer `done` is still called, with no asset, so that whoever waits for the
        // image gets an answer.
        if (import) import(path, std::move(done));
        else done(nullptr, QString());
    };
    controller_->onError = [self](const QString& message) {
        if (self) self->showError(message);
    };
    if (focusOverlays_) focusOverlays_->setBacklinks(fields_.backlinks, fields_.onOpenNote);
    // Only a visible editor takes the flush handle; a hidden one being updated would otherwise
    // displace the editor on screen. The one that is shown later takes it through showEvent.
    if (fields_.editorFlush && isVisible()) {
        fields_.editorFlush->flush = [controller] {
            if (controller) flushTyping(*controller);
        };
    }
}

void NoteEditorView::flushTyping(NoteEditorController& controller) {
    controller.context().keepTyping();
    controller.flushDocumentChange();
}

void NoteEditorView::clearFormatting(NoteEditorController& controller) {
    if (NoteTextView* text = controller.textView(); text && text->textCursor().hasSelection())
        text->applyStyleToSelection(NoteInlineStyle());
}

// The copied style is left in place, so it can be applied to further selections.
void NoteEditorView::pasteFormatting(NoteEditorController& controller) {
    if (NoteTextView* text = controller.textView(); text && controller.copiedStyle())
        text->applyStyleToSelection(*controller.copiedStyle());
}

void NoteEditorView::applyListShortcut(NoteEditorController& controller, NoteListKind kind) {
    const NoteBlockChoice list{NoteBlockChoice::List{kind}};
    // The keys act on the text that has the keyboard: a table cell's while one is edited, never
    // the note's paragraph at its hidden caret; while cells are only selected, on nothing.
    if (auto* focused = qobject_cast<NoteTextView*>(QApplication::focusWidget()); focused && focused != controller.textView()) {
        if (NoteEditorController* cell = focused->controller(); cell && !cell->selectsCells) focused->setBlockChoice(list);
        return;
    }
    // The typed "/" goes while its stored location still fits the text, before the paragraph
    // becomes a list.
    controller.consumePendingSlash();
    if (NoteTextView* text = controller.textView()) text->setBlockChoice(list);
}

void NoteEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Installed again because the flush handle is claimed only while visible, which was not yet so
    // in the constructor.
    installCallbacks();
    NoteEditorController::setOpenNoteEditorController(controller_);
    setActiveNoteEditor(controller_, [controller = QPointer<NoteEditorController>(controller_)] {
        if (controller) controller->toggleFocusMode();
    });
}

void NoteEditorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // When the next editor is shown before this one hides, the registration already belongs to
    // that editor.
    if (NoteEditorController::openNoteEditorController() != controller_) return;
    NoteEditorController::clearOpenNoteEditorController(controller_);
    clearActiveNoteEditor(controller_);
}

void NoteEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeParts();
}

void NoteEditorView::placeParts() {
    // The margin is set first, as the anchor reader, the handle and the outline all take it from
    // here.
    margin_ = sideMargin(width());
    NoteTextView* text = controller_->scrollView();
    // At a width of 1000 the text view starts at 40 and is 960 wide; a view narrower than 40 gives
    // it a width of 0 rather than a negative one.
    text->setGeometry(int(leadingPadding), 0, std::max(0, width() - int(leadingPadding)), height());
    placeParagraphParts();
    placeBar();
    if (outline_) outline_->setMargin(margin_);
    if (focusOverlays_) focusOverlays_->place();
}

void NoteEditorView::placeBar() {
    if (!bar_) return;
    const QSize size = bar_->sizeHint();
    bar_->setGeometry((width() - size.width()) / 2, height() - int(NoteFormattingBar::bottomPadding) - size.height(),
                      size.width(), size.height());
}

// The bar exists only while something is selected: it is made when a selection appears and let go
// when the selection ends.
void NoteEditorView::selectionChanged() {
    const bool animated = !Appearance::current().reduceMotion();
    if (controller_->hasSelection()) {
        if (bar_) return;
        bar_ = new NoteFormattingBar(*controller_, this, this);
        placeBar();
        bar_->show();
        bar_->raise();
        if (animated) scale_fade::enter(bar_, NoteFormattingBar::insertionScale, QPointF(0.5, 1), appFade);
        return;
    }
    if (!bar_) return;
    // The member is emptied before the bar fades out, so a selection made during the fade gets a
    // new bar instead of the leaving one.
    NoteFormattingBar* leaving = std::exchange(bar_, nullptr);
    leaving->retire();
    if (animated) scale_fade::leave(leaving, appQuick);
    else delete leaving;
}

void NoteEditorView::showError(const QString& message) {
    editorError_ = message;
    if (alert_) {
        // A second error while the alert is up replaces its message.
        alert_->setInformativeText(message);
        return;
    }
    auto* alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("noteErrorAlert"));
    alert->setWindowTitle(errorTitle);
    alert->setText(errorTitle);
    alert->setInformativeText(message);
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Warning);
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setWindowModality(Qt::WindowModal);
    // Closing deletes the alert, which also clears the QPointer in `alert_`, so the next error
    // builds a new one.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // OK, Escape and closing the window all end here.
    connect(alert, &QMessageBox::finished, this, [this] { editorError_.reset(); });
    alert_ = alert;
    // open() returns at once instead of waiting for an answer, so the controller's error callback
    // is not held up.
    alert->open();
}

}  // namespace quillory
