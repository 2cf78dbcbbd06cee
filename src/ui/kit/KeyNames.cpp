#include "ui/kit/KeyNames.h"

namespace quillory {

QString shortcutText(QAnyStringView portable) {
    return shortcutText(QKeySequence(portable.toString(), QKeySequence::PortableText));
}

QString shortcutText(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

QString modifierName(Qt::KeyboardModifier modifier) {
    // The modifier alone has no text of its own; take it from a chord and drop the key.
    const QString key = QKeySequence(Qt::Key_A).toString(QKeySequence::NativeText);
    QString chord = QKeySequence(QKeyCombination(modifier, Qt::Key_A)).toString(QKeySequence::NativeText);
    chord.chop(key.size());
    if (chord.endsWith(u'+')) chord.chop(1);
    return chord;
}

}  // namespace quillory
