/*
 * Builds a menu panel with an address field and an error hint, both backed by the view's state.
 * Typing writes linkText and clears linkEntryFailed through changeState, and sync carries the
 * state back into the widgets. The event filter on the field takes Escape and Return for itself
 * and mirrors the field's focus into isLinkFieldFocused.
 */
#include "canvas/SpaceLinkEntry.h"

#include "canvas/SpaceCanvasMenus.h"
#include "canvas/SpaceView.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillory {

SpaceLinkEntry::SpaceLinkEntry(SpaceView& view, QWidget* parent) : SpaceMenuPanel(panelWidth, parent), view_(view) {
    stack()->setAlignment(Qt::AlignLeft);
    auto* row = new QWidget(this);
    row->setFixedHeight(36);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 0, 12, 0);
    line->setSpacing(14);
    auto* symbol = new QLabel(row);
    symbol->setFixedWidth(24);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(symbolIcon(QStringLiteral("link"), Appearance::current().primary(0.8), 16).pixmap(18, 18));
    field_ = new QLineEdit(row);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Paste or type a web address"));
    field_->setFont(appBodyMedium());
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    field_->installEventFilter(this);
    line->addWidget(symbol);
    line->addWidget(field_, 1);
    stack()->addWidget(row);

    hint_ = new QLabel(hintText, this);
    hint_->setFont(appCaption());
    hint_->setContentsMargins(12, 0, 12, 6);
    hint_->setStyleSheet(QStringLiteral("color: %1;").arg(Appearance::current().destructiveRed().name()));
    stack()->addWidget(hint_);

    // textEdited reports the user's typing but not setText, so sync can fill the field without
    // writing to the state again.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        view_.changeState([&](SpaceViewState& s) {
            s.linkText = text;
            s.linkEntryFailed = false;
        });
    });
    // Takes over a text or failure already in the state, and hides the hint when there is no
    // failure.
    sync();
}

// Losing focus as it goes must not reach the canvas.
SpaceLinkEntry::~SpaceLinkEntry() { field_->removeEventFilter(this); }

void SpaceLinkEntry::sync() {
    const SpaceViewState& state = view_.state();
    // Equal text is left alone, because setText would send the cursor to the end in the middle of
    // typing.
    if (field_->text() != state.linkText) field_->setText(state.linkText);
    // isHidden tells the label's own setting even before the panel is on screen, where isVisible
    // would be false either way. Equal values mean the hint is out of step: not hidden and not
    // failed, for example, hides it.
    if (hint_->isHidden() == state.linkEntryFailed) {
        hint_->setVisible(state.linkEntryFailed);
        adjustSize();
    }
}

bool SpaceLinkEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        // Both keys end here: the field would pass Return on, and the entry closing under it
        // gives the canvas back its keys, which would open the card focused before.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
            view_.closeMenus();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            submitLink(view_);
            return true;
        default:
            break;
        }
    }
    // The focus changes are only recorded; unlike the keys above, they are not claimed here.
    if (watched == field_ && event->type() == QEvent::FocusIn)
        view_.changeState([](SpaceViewState& s) { s.isLinkFieldFocused = true; });
    if (watched == field_ && event->type() == QEvent::FocusOut)
        view_.changeState([](SpaceViewState& s) { s.isLinkFieldFocused = false; });
    return SpaceMenuPanel::eventFilter(watched, event);
}

void SpaceLinkEntry::showEvent(QShowEvent* event) {
    SpaceMenuPanel::showEvent(event);
    // The field can take the focus only once shown, and the FocusIn that follows is what the
    // filter records.
    field_->setFocus(Qt::OtherFocusReason);
}

}  // namespace quillory
