/*
 * A line edit that is painted as a plain label until it is clicked or focused. Both ways in lead
 * to startEditing, which fills the field from name_ and makes it writable; Return, Escape and a
 * real loss of focus lead to finish, which puts the title back at rest and may call onRename_.
 * name_ changes only in setLevel, so a rename shows once the owner passes the new name back.
 */
#include "canvas/SpaceFolderTitle.h"

#include "model/Text.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace quillory {

SpaceFolderTitle::SpaceFolderTitle(QWidget* parent) : QLineEdit(parent) {
    setFont(systemFont(14, QFont::Medium));
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QStringLiteral("Rename"));
    setFixedHeight(rowHeight);
    setReadOnly(true);
    setCursor(Qt::PointingHandCursor);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, Appearance::current().secondary());
    colors.setColor(QPalette::PlaceholderText, Appearance::current().tertiary());
    setPalette(colors);
}

void SpaceFolderTitle::setLevel(const QString& name, const QString& placeholder,
                                std::function<void(const QString&)> onRename) {
    onRename_ = std::move(onRename);
    // Drawn only by the field while editing; the title at rest paints the name alone.
    setPlaceholderText(placeholder);
    setAccessibleName(QStringLiteral("Rename ") + name);
    // During an edit the field holds the user's draft, so its text is compared with the name only
    // at rest.
    if (name == name_ && (editing_ || text() == name)) return;
    name_ = name;
    // A draft survives a change of name; finish then compares it with the new name, and Escape
    // returns to that one.
    if (!editing_) setText(name);
    update();
}

QString SpaceFolderTitle::shownName() const {
    // The 4 matches the 2 that paintEvent takes off each side: a title 100 wide leaves 96 for the
    // name.
    return fontMetrics().elidedText(name_, Qt::ElideRight, std::max(0, width() - 4));
}

void SpaceFolderTitle::beginEditing() {
    startEditing();
    setFocus(Qt::MouseFocusReason);
}

void SpaceFolderTitle::startEditing() {
    // beginEditing can arrive here twice, the second time through focusInEvent. Stopping keeps the
    // text and selection of an edit under way.
    if (editing_) return;
    editing_ = true;
    setReadOnly(false);
    setCursor(Qt::IBeamCursor);
    setText(name_);
    selectAll();
    update();
}

void SpaceFolderTitle::mousePressEvent(QMouseEvent* event) {
    if (!editing_) {
        // This press is not passed on: the base class would place the cursor and lose the
        // selection of the whole name.
        beginEditing();
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void SpaceFolderTitle::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Coming back to the window finds the edit as it was left.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) startEditing();
}

void SpaceFolderTitle::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    finish(true);
}

void SpaceFolderTitle::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // The edit must end before clearFocus, or the loss of focus would commit the draft.
        finish(false);
        setText(name_);
        clearFocus();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finish(true);
        clearFocus();
        return;
    default: break;
    }
    QLineEdit::keyPressEvent(event);
}

void SpaceFolderTitle::finish(bool commit) {
    // At rest first: the focus loss after a Return finds nothing left to rename.
    if (!editing_) return;
    editing_ = false;
    const QString draft = text::trimmed(text());
    setText(name_);
    setReadOnly(true);
    setCursor(Qt::PointingHandCursor);
    deselect();
    update();
    // Called last, with the title already at rest, so a setLevel from inside the callback can show
    // the new name at once.
    if (commit && !draft.isEmpty() && draft != name_ && onRename_) onRename_(draft);
}

void SpaceFolderTitle::paintEvent(QPaintEvent* event) {
    if (editing_) {
        QLineEdit::paintEvent(event);
        return;
    }
    // At rest: the name as plain text on one line, cut at its end, against the trailing edge.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Appearance::current().secondary());
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     shownName());
}

}  // namespace quillory
