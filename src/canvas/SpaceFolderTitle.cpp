#include "canvas/SpaceFolderTitle.h"

#include "model/Text.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"

#include <QKeyEvent>

namespace quillory {

SpaceFolderTitle::SpaceFolderTitle(QWidget* parent) : QLineEdit(parent) {
    setFont(systemFont(14, QFont::Medium));
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QStringLiteral("Rename"));
    setFixedHeight(rowHeight);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, Appearance::current().secondary());
    colors.setColor(QPalette::PlaceholderText, Appearance::current().tertiary());
    setPalette(colors);
    connect(this, &QLineEdit::editingFinished, this, [this] { finish(true); });
}

void SpaceFolderTitle::setLevel(const QString& name, const QString& placeholder,
                                std::function<void(const QString&)> onRename) {
    onRename_ = std::move(onRename);
    setPlaceholderText(placeholder);
    setAccessibleName(QStringLiteral("Rename ") + name);
    if (name == name_ && (hasFocus() || text() == name)) return;
    name_ = name;
    if (!hasFocus()) setText(name);
}

void SpaceFolderTitle::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(false);
        clearFocus();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SpaceFolderTitle::finish(bool commit) {
    const QString draft = text::trimmed(text());
    // The name shows again at once; a rename brings the new one back through the level.
    setText(name_);
    if (commit && !draft.isEmpty() && draft != name_ && onRename_) onRename_(draft);
}

}  // namespace quillory
