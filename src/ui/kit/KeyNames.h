#pragma once

#include <QAnyStringView>
#include <QKeySequence>
#include <QString>

namespace quillory {

// Keys as this platform writes them: "Ctrl+N" and "Alt" here, never another platform's
// symbols. Every visible text that names a key takes its words from here.

// `portable` is a shortcut in QKeySequence's portable form ("Ctrl+Shift+N").
QString shortcutText(QAnyStringView portable);
QString shortcutText(const QKeySequence& keys);

// The word for one modifier key ("Ctrl", "Alt", "Shift").
QString modifierName(Qt::KeyboardModifier modifier);

}  // namespace quillory
