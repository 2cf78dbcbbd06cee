#pragma once

#include "model/space/Sticky.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace quillory {

namespace basic_note_editor {
class NoteEditorController;
struct NoteMediaContext;
}  // namespace basic_note_editor

// A sticky edited in place: a note editor in the sticky style over the card. It reads the
// sticky's text once, when made; hands the edited text out as Markdown through `onChange` a
// quarter second after typing stops; and on Escape or when the text gives up the keyboard focus
// hands out what is pending, then calls `onFinish`. Going away hands out what is pending
// without `onFinish`. It never writes the sticky itself.
class InlineStickyEditor : public QWidget {
    Q_OBJECT
public:
    using Change = std::function<void(const QString& markdown)>;
    using Finish = std::function<void()>;

    InlineStickyEditor(const Sticky& sticky, Change onChange, Finish onFinish, QWidget* parent = nullptr);
    ~InlineStickyEditor() override;

    // An update: the callbacks are replaced, the text is not read again.
    void setCallbacks(Change onChange, Finish onFinish);

    basic_note_editor::NoteEditorController& controller() const { return *controller_; }
    QWidget* textView() const;

    static QString accessibleLabel() { return QStringLiteral("Sticky text"); }

private:
    void configure();
    void finishEditing();

    Sticky sticky_;
    Change onChange_;
    Finish onFinish_;
    basic_note_editor::NoteEditorController* controller_;
    std::shared_ptr<basic_note_editor::NoteMediaContext> context_;
};

}  // namespace quillory
