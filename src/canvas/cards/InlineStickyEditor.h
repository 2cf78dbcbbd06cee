#pragma once

#include "model/space/Sticky.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace quillory {

class NoteEditorController;
class NoteMediaContext;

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

    NoteEditorController& controller() const { return *controller_; }
    QWidget* textView() const;

    static QString accessibleLabel() { return QStringLiteral("Sticky text"); }
    // The room a sticky editor keeps around its text.
    static constexpr double textInset = 14;

private:
    void configure();
    void finishEditing();

    Sticky sticky_;
    Change onChange_;
    Finish onFinish_;
    NoteEditorController* controller_;
    std::shared_ptr<NoteMediaContext> context_;
};

}  // namespace quillory
