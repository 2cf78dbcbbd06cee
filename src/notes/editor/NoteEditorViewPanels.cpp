// The editor view's paragraph handle with its block menu, and its two link panels.
#include "model/WebUrl.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteLinkPanels.h"
#include "notes/editor/NoteLinkSuggestions.h"
#include "notes/editor/NoteMedia.h"
#include "notes/editor/NoteTextView.h"
#include "notes/editor/ParagraphAnchorReader.h"
#include "notes/editor/ParagraphHandle.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/ScaleFade.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <cmath>

namespace quillory {

// Called once by the constructor, when the controller exists. It makes the anchor reader, the
// handle and both link panels, all but the reader hidden at first, and ties them to the
// controller's signals.
void NoteEditorView::buildParagraphParts() {
    NoteEditorController& controller = *controller_;
    reader_ = new ParagraphAnchorReader(this);
    reader_->lower();  // behind the text
    const QPointer<NoteEditorView> self(this);
    ParagraphHandle::Callbacks callbacks;
    callbacks.onPresent = [this] {
        // The flag is set before the refresh because refreshAnchorReader reads it: an open menu
        // switches the reader off, and setParagraphHandleY then ignores positions.
        isParagraphMenuPresented_ = true;
        refreshAnchorReader();
    };
    callbacks.onDismiss = [this] {
        isParagraphMenuPresented_ = false;
        controller_->forgetPendingSlash();
        // A row that opened a link panel keeps the keyboard in its field.
        if (!isEnteringLink_ && !controller_->linkEdit()) focusText();
        refreshAnchorReader();
    };
    callbacks.onChoose = [this](const NoteBlockChoice& choice) {
        // The "/" is removed first, while its location is still right and before the paragraph
        // changes its kind.
        controller_->consumePendingSlash();
        if (NoteTextView* text = controller_->textView()) text->setBlockChoice(choice);
    };
    callbacks.onInsertImage = [this] { controller_->chooseImages(); };
    callbacks.onInsertLink = [this] { beginLinkEntry(); };
    callbacks.onInsertTable = [this] { controller_->insertTable(); };
    callbacks.onInsertDivider = [this] { controller_->insertDivider(); };
    handle_ = new ParagraphHandle(std::move(callbacks), this);
    // The signals connected below report later changes only, so the handle is given the present
    // values by hand.
    handle_->setCurrent(controller.paragraph());
    handle_->setActivityID(controller.activity());
    handle_->setPresentRequest(controller.slashMenuRequest());
    handle_->hide();
    // With the handle as context, these connections end when it is deleted, which the destructor
    // does before deleting the controller.
    connect(&controller, &NoteEditorController::paragraphChanged, handle_,
            [this] { handle_->setCurrent(controller_->paragraph()); });
    connect(&controller, &NoteEditorController::activityChanged, handle_,
            [this] { handle_->setActivityID(controller_->activity()); });
    // The request is a growing number, so two slash commands at the same place still count as two
    // requests.
    connect(&controller, &NoteEditorController::slashMenuRequestChanged, handle_,
            [this] { handle_->setPresentRequest(controller_->slashMenuRequest()); });
    connect(&controller, &NoteEditorController::isFocusedChanged, this, &NoteEditorView::refreshAnchorReader);
    connect(&controller, &NoteEditorController::isInFocusModeChanged, this, &NoteEditorView::placeParagraphParts);

    linkEntry_ = new LinkEntryPanel(this);
    linkEntry_->hide();
    linkEntry_->onSubmit = [this] { submitLinkEntry(); };
    linkEntry_->onCancel = [this] { cancelLinkEntry(); };
    linkEntry_->onTextChange = [this] { linkEntry_->setFailure(QString()); };

    linkEditPanel_ = new LinkEditPanel(this);
    linkEditPanel_->hide();
    linkEditPanel_->onSubmit = [this] { submitLinkEdit(); };
    linkEditPanel_->onCancel = [this] { cancelLinkEdit(); };
    linkEditPanel_->onTextChange = [this] {
        linkEditPanel_->setFailure(QString());
        // New text gives a new list, so the highlight returns to the first row before the search
        // is run.
        linkSuggestionIndex_ = 0;
        refreshLinkSuggestions();
    };
    linkEditPanel_->onArrow = [this](int step) { moveLinkSuggestion(step); };
    // Hovering sets the same index as the arrow keys, so submitting takes whichever row was marked
    // last.
    linkEditPanel_->onHoverRow = [this](int index) {
        linkSuggestionIndex_ = index;
        refreshLinkSuggestions();
    };
    linkEditPanel_->onClickRow = [this](int index) {
        if (index < 0 || index >= shownSuggestions_.size()) return;
        // The row is looked up among the suggestions on display, and copied: applying the link
        // edits the note, and an update from the window can rebuild that list while the panel is
        // open.
        const NoteLinkTarget target = shownSuggestions_[index];
        controller_->applyNoteLink(target.id, target.title);
    };
    connect(&controller, &NoteEditorController::linkEditChanged, this, &NoteEditorView::linkEditChanged);
}

void NoteEditorView::refreshAnchorReader() {
    if (!reader_) return;
    const QPointer<NoteEditorView> self(this);
    // The reader is active only while the text has the keyboard and the block menu is closed. Its
    // callback holds a QPointer, so a report that comes after the view is gone does nothing.
    reader_->update(ParagraphAnchorReader::Fields{
        controller_->textView(), controller_->isFocused() && !isParagraphMenuPresented_, margin_, topContentMargin,
        [self](std::optional<double> y) {
            if (self) self->setParagraphHandleY(y);
        }});
}

void NoteEditorView::setParagraphHandleY(std::optional<double> y) {
    // While the menu is open the handle and its menu stay where the menu opened.
    if (isParagraphMenuPresented_ || paragraphHandleY_ == y) return;
    paragraphHandleY_ = y;
    placeParagraphParts();
}

// Runs when the view is laid out, when the marked paragraph moves and when focus mode turns.
void NoteEditorView::placeParagraphParts() {
    if (!reader_) return;
    const QRect text = controller_->scrollView()->geometry();
    if (reader_->geometry() != text) reader_->setGeometry(text);
    // The refresh may report a new position, so it comes before `paragraphHandleY_` is read for
    // placing the handle.
    refreshAnchorReader();
    const bool focusMode = controller_->isInFocusMode();
    const bool shown = paragraphHandleY_ && !focusMode;
    // At a view width of 1000 the margin is 120, so the handle stands at 40 + (120 - 56) = 104.
    // Half its side is taken off the height so that its middle meets the reported line.
    if (shown) {
        // 56 points left of the margin line, centred on the paragraph's first line.
        const double x = text.left() + handleSlotX();
        const double y = text.top() + *paragraphHandleY_ - ParagraphHandle::side / 2;
        handle_->move(int(std::lround(x)), int(std::lround(y)));
        handle_->raise();
    }
    // Focus mode takes the handle away, and gives it back, with the same fade as the outline bar
    // and the banner; a paragraph it no longer marks takes it at once.
    const bool turned = std::exchange(handleInFocusMode_, focusMode) != focusMode;
    // Only a call in which focus mode changed may fade, and reduced motion turns even that off.
    scale_fade::setVisible(handle_, shown, appFade, turned && !Appearance::current().reduceMotion());
    placeLinkPanels();
}

void NoteEditorView::placeLinkPanels() {
    for (QWidget* panel : {static_cast<QWidget*>(linkEntry_), static_cast<QWidget*>(linkEditPanel_)}) {
        // isVisibleTo asks whether the panel would show along with this view, so an open panel is
        // placed even while the view itself is hidden.
        if (!panel || !panel->isVisibleTo(this)) continue;
        // A failure text or another number of rows can change the size, so it is worked out again
        // each time.
        panel->adjustSize();
        const QSize size = panel->sizeHint();
        // The glass sits 40 points above the bottom; the widget's margins hold its shadow.
        const int shadow = panel->layout()->contentsMargins().bottom();
        // Adding the shadow margin moves the widget down by what its glass is inset. In a view 800
        // high with a hint of 120, a shadow of 20 and a padding of 40, the top is 660 and the
        // widget ends at 780, its glass at 760.
        panel->setGeometry((width() - size.width()) / 2,
                           height() - int(LinkFieldPanel::bottomPadding) - size.height() + shadow, size.width(),
                           size.height());
        panel->raise();
    }
}

void NoteEditorView::focusText() {
    NoteTextView* text = controller_->textView();
    if (text && text->window() && text->isVisible()) text->setFocus(Qt::OtherFocusReason);
}

// MARK: - Link card entry

void NoteEditorView::beginLinkEntry() {
    // The "/" that summoned the menu goes before the panel opens.
    controller_->consumePendingSlash();
    linkEntry_->field()->clear();
    linkEntry_->setFailure(QString());
    // The menu's dismissal reads this flag and leaves the keyboard alone while it is set.
    isEnteringLink_ = true;
    linkEntry_->show();
    placeLinkPanels();
    linkEntry_->field()->setFocus(Qt::OtherFocusReason);
}

void NoteEditorView::submitLinkEntry() {
    const QString typed = linkEntry_->field()->text();
    const std::optional<Url> url = webURLFromText(typed, true);
    // Text that is no address keeps the panel open with its field untouched, so it can be
    // corrected.
    if (!url) {
        linkEntry_->setFailure(LinkEntryPanel::failureText);
        placeLinkPanels();
        return;
    }
    isEnteringLink_ = false;
    linkEntry_->hide();
    NoteTextView* text = controller_->textView();
    // A missing text view gives an empty list and so takes the same way back as a refused
    // insertion.
    const auto inserted = text ? text->insertMedia({NoteMedia{NoteMedia::LinkCard{*url}}}, controller_->sharedContext())
                               : QList<std::shared_ptr<NoteAttachment>>();
    if (inserted.isEmpty()) {
        // Nothing went in (the text refused it): the panel comes back with what was typed.
        isEnteringLink_ = true;
        linkEntry_->show();
        placeLinkPanels();
        linkEntry_->field()->setText(typed);
        linkEntry_->field()->setFocus(Qt::OtherFocusReason);
        return;
    }
    focusText();
}

// What was typed stays in the hidden field until beginLinkEntry clears it.
void NoteEditorView::cancelLinkEntry() {
    isEnteringLink_ = false;
    linkEntry_->hide();
    focusText();
}

// MARK: - Link editing

QList<NoteLinkTarget> NoteEditorView::linkSuggestions() const {
    const auto& edit = controller_->linkEdit();
    // Returning here while no edit is pending also keeps the list of link targets from being made
    // before it is needed.
    if (!edit) return {};
    return noteLinkSuggestions(linkEditPanel_->field()->text(), edit->noteMode, fields_.linkTargets.list());
}

// Opens, refreshes or closes the panel to match the controller's pending edit, so ending the edit
// there is enough to close it.
void NoteEditorView::linkEditChanged() {
    const auto& edit = controller_->linkEdit();
    if (!edit) {
        // However the edit ended, the keyboard goes back to the note.
        const bool hadKeyboard = linkEditPanel_->isAncestorOf(QApplication::focusWidget());
        // Hiding takes the focus away from the field, which is why its place was noted beforehand.
        // A keyboard that was elsewhere is left there.
        linkEditPanel_->hide();
        if (hadKeyboard) focusText();
        return;
    }
    linkEditPanel_->setMode(edit->noteMode, edit->existing.has_value());
    // A new edit replacing a pending one keeps the panel's field as it is.
    if (!linkEditPanel_->isVisibleTo(this)) prepareLinkEdit();
    else refreshLinkSuggestions();
}

void NoteEditorView::prepareLinkEdit() {
    const auto& edit = controller_->linkEdit();
    prefilledNote_.reset();
    QString initial;
    if (edit && edit->existing) {
        initial = linkEditInitialText(*edit->existing, fields_.linkTargets.list());
        // Remembered so that submitLinkEdit can tell an untouched title from a newly typed
        // address. A web link, or a note link with no text to show, leaves it empty.
        if (const auto id = noteLinkID(*edit->existing); id && !initial.isEmpty()) prefilledNote_ = NoteLinkTarget{*id, initial};
    }
    linkEditPanel_->field()->setText(initial);
    linkEditPanel_->setFailure(QString());
    linkSuggestionIndex_ = 0;
    // The panel is shown before the refresh, because placeLinkPanels passes over hidden ones.
    linkEditPanel_->show();
    refreshLinkSuggestions();
    linkEditPanel_->field()->setFocus(Qt::OtherFocusReason);
}

// Keeps the rows on display in `shownSuggestions_`, which clicks and arrow keys go by, and places
// the panel again as its height may have changed.
void NoteEditorView::refreshLinkSuggestions() {
    shownSuggestions_ = linkSuggestions();
    linkEditPanel_->showSuggestions(shownSuggestions_, linkSuggestionIndex_);
    placeLinkPanels();
}

// The highlight stops at both ends instead of wrapping: with three rows, down from 2 stays at 2
// and up from 0 stays at 0. The search is not repeated.
void NoteEditorView::moveLinkSuggestion(int step) {
    const int count = int(shownSuggestions_.size());
    if (count == 0) linkSuggestionIndex_ = 0;
    else if (step > 0) linkSuggestionIndex_ = std::min(linkSuggestionIndex_ + 1, count - 1);
    else linkSuggestionIndex_ = std::max(linkSuggestionIndex_ - 1, 0);
    linkEditPanel_->showSuggestions(shownSuggestions_, linkSuggestionIndex_);
}

// The tests run in order: an unchanged note title, a web address, the highlighted suggestion, an
// empty field. Text that fits none of them gets a failure message and leaves the panel open.
void NoteEditorView::submitLinkEdit() {
    const QString typed = linkEditPanel_->field()->text().trimmed();
    const QList<NoteLinkTarget> suggestions = linkSuggestions();
    // A note link whose title is still in the field stays that note link, even when the title
    // reads as an address ("v1.2 plan").
    if (prefilledNote_ && typed == prefilledNote_->title && looksLikeWebAddress(typed)) {
        const NoteLinkTarget target = *prefilledNote_;
        controller_->applyNoteLink(target.id, target.title);
        return;
    }
    if (looksLikeWebAddress(typed)) {
        // A successful commit clears the edit, and linkEditChanged then closes the panel; a
        // refused address leaves both as they are.
        if (!controller_->commitLinkEdit(typed)) {
            linkEditPanel_->setFailure(LinkEditPanel::addressFailure);
            placeLinkPanels();
        }
        return;
    }
    if (linkSuggestionIndex_ >= 0 && linkSuggestionIndex_ < suggestions.size()) {
        const NoteLinkTarget target = suggestions[linkSuggestionIndex_];
        controller_->applyNoteLink(target.id, target.title);
        return;
    }
    // Reached only when no suggestion is highlighted. The empty text takes off an existing link,
    // or simply ends the edit if there was none.
    if (typed.isEmpty()) {
        controller_->commitLinkEdit(QString());
        return;
    }
    linkEditPanel_->setFailure(LinkEditPanel::noteFailure);
    placeLinkPanels();
}

void NoteEditorView::cancelLinkEdit() {
    controller_->setLinkEdit(std::nullopt);
    // linkEditChanged hands the keyboard back only if the panel had it; this call covers the other
    // case.
    focusText();
}

}  // namespace quillory
