/*
 * Creates, updates and removes the outline bar as the margin, the headings and focus mode change.
 * The controller's three signals and setMargin all end in refresh, which decides from the current
 * state alone, so they may come in any order and repeat. The controller must outlive both this
 * object and the bar, as the bar's callbacks point to it.
 */
#include "notes/editor/NoteOutlineOverlay.h"

#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteOutlineBar.h"
#include "notes/editor/NoteTextView.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/ScaleFade.h"

#include <QTextDocument>
#include <QWidget>
#include <cmath>

namespace quillory {

bool NoteOutlineOverlay::showsBar(double horizontalMargin, qsizetype headings) {
    return horizontalMargin >= minimumMargin && headings >= 2;
}

NoteOutlineOverlay::NoteOutlineOverlay(NoteEditorController& controller, QWidget* host)
    : QObject(host), controller_(controller), host_(host) {
    for (auto signal : {&NoteEditorController::outlineChanged, &NoteEditorController::activeOutlineIndexChanged,
                        &NoteEditorController::isInFocusModeChanged})
        connect(&controller_, signal, this, &NoteOutlineOverlay::refresh);
}

// The bar is the host's child, not this object's, so it is deleted here; the pointer is null if
// the host has already taken it.
NoteOutlineOverlay::~NoteOutlineOverlay() { delete bar_.data(); }

NoteOutlineBar* NoteOutlineOverlay::bar() const { return bar_; }

void NoteOutlineOverlay::setMargin(double horizontalMargin) {
    margin_ = horizontalMargin;
    refresh();
}

QRect NoteOutlineOverlay::barRect() const {
    // A host 150 high would give -42; the bar gets height 0 instead.
    const double height = std::max(0.0, host_->height() - 2 * verticalPadding);
    return QRectF(leadingPadding, verticalPadding, NoteOutlineBar::barWidth, height).toAlignedRect();
}

void NoteOutlineOverlay::refresh() {
    if (!host_) return;
    const bool shows = !controller_.isInFocusMode() && showsBar(margin_, controller_.outline().size());
    const bool animated = !Appearance::current().reduceMotion();
    if (!shows) {
        if (NoteOutlineBar* leaving = bar_.data()) {
            // Forgotten before it fades, so a refresh during the fade makes a new bar instead of
            // feeding the leaving one.
            bar_.clear();
            leaving->dismissPreview();
            if (animated) scale_fade::leave(leaving, appFade);
            else delete leaving;
        }
        return;
    }
    NoteEditorController* controller = &controller_;
    NoteOutlineBar::Fields fields{
        controller_.outline(), controller_.activeOutlineIndex(),
        [controller](const NoteOutlineEntry& entry) {
            // Without a text there is nothing to preview: the bubble shows the title alone.
            const NoteTextView* text = controller->textView();
            return text ? noteSectionPreview(entry.location, *text->document(), previewLength) : QString();
        },
        [controller](int id) { controller->scrollToOutlineEntry(id); }};
    if (bar_) {
        // An existing bar is updated in place, which lets a hover survive new text.
        bar_->setGeometry(barRect());
        bar_->setFields(std::move(fields));
        return;
    }
    bar_ = new NoteOutlineBar(std::move(fields), host_, host_);
    bar_->setGeometry(barRect());
    bar_->raise();
    bar_->show();
    // Scale 1 makes this a pure fade.
    if (animated) scale_fade::enter(bar_, 1, QPointF(0, 0.5), appFade);
}

}  // namespace quillory
