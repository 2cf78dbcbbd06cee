#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <utility>

namespace quillory::test {

// Keys as the user presses them on `view`: text typed a character at a time, named keys in angle
// brackets ("<Shift+Left>") and text an input method commits in braces.
inline void pressKeys(QWidget& view, const QStringList& keys) {
    static const QHash<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> named{
        {QStringLiteral("<Return>"), {Qt::Key_Return, Qt::NoModifier}},
        {QStringLiteral("<Backspace>"), {Qt::Key_Backspace, Qt::NoModifier}},
        {QStringLiteral("<Home>"), {Qt::Key_Home, Qt::NoModifier}},
        {QStringLiteral("<Up>"), {Qt::Key_Up, Qt::NoModifier}},
        {QStringLiteral("<Down>"), {Qt::Key_Down, Qt::NoModifier}},
        {QStringLiteral("<Right>"), {Qt::Key_Right, Qt::NoModifier}},
        {QStringLiteral("<Ctrl+End>"), {Qt::Key_End, Qt::ControlModifier}},
        {QStringLiteral("<Shift+Left>"), {Qt::Key_Left, Qt::ShiftModifier}},
        {QStringLiteral("<Shift+Right>"), {Qt::Key_Right, Qt::ShiftModifier}},
        {QStringLiteral("<Undo>"), {Qt::Key_Z, Qt::ControlModifier}},
    };
    for (const QString& key : keys) {
        if (const auto found = named.constFind(key); found != named.cend()) {
            QTest::keyClick(&view, found->first, found->second);
        } else if (key.startsWith(u'{')) {
            QInputMethodEvent commit;
            commit.setCommitString(key.mid(1, key.size() - 2));
            QCoreApplication::sendEvent(&view, &commit);
        } else {
            QTest::keyClicks(&view, key);
        }
    }
}

}  // namespace quillory::test
