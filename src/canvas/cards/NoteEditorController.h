#pragma once

#include "model/note/NoteDocument.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTextEdit>
#include <functional>
#include <memory>

class QAbstractScrollArea;

// The least of the note text system that the sticky editor needs: an editor of one note
// document that hands the edited document out a quarter second after typing stops. Its types
// carry the names the note text system will give them, in their own namespace, so that system
// can take their place without a second copy living beside it.
namespace quillory::basic_note_editor {

enum class NoteEditorStyle { note, sticky, cell };

// What a note editor's media attachments share; the sticky editor only calls `keepTyping`.
struct NoteMediaContext {
    std::function<void()> keepTyping = [] {};
};

class NoteEditorController;

// The text view: Escape goes to `onCancel` when one is set; giving up the keyboard focus (to
// another view, not to another window) is reported to the controller. Pasted text is plain.
class NoteTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit NoteTextView(NoteEditorController& controller, QWidget* parent = nullptr);

    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    NoteEditorController& controller_;
};

class NoteEditorController : public QObject {
    Q_OBJECT
public:
    static constexpr double emitDelay = 0.25;  // seconds after the last edit

    NoteEditorController(const NoteDocument& document, std::shared_ptr<NoteMediaContext> context,
                         NoteEditorStyle style, QObject* parent = nullptr);
    ~NoteEditorController() override;

    // The view to show (the text view scrolls itself) and the text view.
    QAbstractScrollArea* scrollView() const;
    NoteTextView* textView() const { return textView_; }
    NoteMediaContext& context() const { return *context_; }
    NoteEditorStyle style() const { return style_; }
    bool isFocused() const { return isFocused_; }

    // Called with the document after the pause and on a flush, only when it differs from the
    // last one handed out.
    std::function<void(const NoteDocument&)> onDocumentChange;
    // Called when the text view gives up the keyboard focus, after `isFocused` went false.
    std::function<void()> onFocusLost;

    void flushDocumentChange();
    // Gives the text view the keyboard focus of its window; nothing without a window.
    void focus();
    // The document as the text view holds it now.
    NoteDocument document() const;

private:
    friend class NoteTextView;
    void load(const NoteDocument& document);
    void edited();
    void handOut();
    void focusChanged(bool focused);

    std::shared_ptr<NoteMediaContext> context_;
    NoteEditorStyle style_;
    QPointer<NoteTextView> textView_;  // deleted with the controller, wherever it is shown
    QList<NoteBlock> blocks_;  // the loaded blocks: kinds, and media blocks kept whole
    NoteDocument lastHandedOut_;
    bool changed_ = false;
    int pending_ = 0;
    bool isFocused_ = false;
};

}  // namespace quillory::basic_note_editor
