#pragma once

#include "notes/editor/NoteEditorView.h"

#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QGraphicsScene>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {

class ContentView;
class GlassRoundButton;
class KitClock;
class NoteOpeningSurface;
class NoteTitlebarFill;
class WindowLibrary;

// The note editor view, as the note surface builds it: one per note (a new note id gets a
// fresh editor), kept up to date through `update`.
class NoteEditorWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void update(const NoteEditorFields& fields) = 0;
    // Where the caret stands in the note's text; none without a text.
    virtual std::optional<int> caretPosition() const { return std::nullopt; }
    // Gives the note's text the keyboard, the caret at `caret`, or at the end of the text when
    // none is given or it lies past that.
    virtual void focusText(std::optional<int> caret) { Q_UNUSED(caret); setFocus(Qt::OtherFocusReason); }
    // Whether the text can take its caret at `caret` (none: its end) now: a long note still going
    // in cannot before its text there is in. `textGrew` tells when to ask again.
    virtual bool canPlaceCaret(std::optional<int> caret) const { Q_UNUSED(caret); return true; }
signals:
    void textGrew();
};
// Where the caret stood in each note when its editor went, for the next opening.
using NoteCaretMemory = QHash<QUuid, int>;
using NoteEditorFactory = std::function<NoteEditorWidget*(const NoteEditorFields& fields, QWidget* parent)>;

// The open note's surface: it grows out of the note's card until it fills the window, then
// shows the editor with the Back and Export buttons; closing runs the same way back. It draws
// what the window's state says and animates between the states it is given.
class NoteSurface : public QWidget {
    Q_OBJECT
public:
    // `library`, when given, lends the editors its flush handle and stores their edits of a note
    // the window has left.
    // `carets`, when given, is read for the caret of an opened note and told where it was left.
    NoteSurface(ContentView& view, WindowLibrary* library, NoteEditorFactory editor, QWidget* parent = nullptr,
                std::shared_ptr<NoteCaretMemory> carets = nullptr);
    ~NoteSurface() override;

    NoteEditorWidget* editor() const { return editor_; }
    GlassRoundButton* backButton() const { return back_; }
    GlassRoundButton* exportButton() const { return export_; }
    // The surface's frame now: the card's, the window's, or on the way between them.
    QRectF surfaceRect() const;
    double drawnOpacity() const { return opacity_; }
    // The card growing into the editor, present while the note opens from or closes onto a card.
    NoteOpeningSurface* openingSurface() const { return opening_; }
    NoteTitlebarFill* titlebarFill() const { return titlebar_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The note's text takes the keyboard (caret where it was last); keys typed while the card
    // was still opening follow into it.
    void giveTextTheKeyboard();
    void handOverKeyboard();
    void rememberCaret();
    void updateContent();
    void updateExpansion();
    void updateOpacity();
    void step();
    void startMotion();
    NoteEditorFields editorFields() const;
    void updateOpening();
    void paintOpenedCard(QPainter& painter);
    bool cardIsDark() const;
    QColor editorFill() const;

    ContentView& view_;
    QPointer<WindowLibrary> library_;
    NoteEditorFactory makeEditor_;
    KitClock& clock_;
    NoteEditorWidget* editor_ = nullptr;
    std::optional<QUuid> editorNote_;
    std::shared_ptr<NoteCaretMemory> carets_;
    bool wantsTextFocus_ = false;  // the editor takes the keyboard once it can
    bool handingOver_ = false;
    std::vector<std::unique_ptr<QKeyEvent>> typedAhead_;
    GlassRoundButton* back_;
    GlassRoundButton* export_;

    // Expansion from the card (0) to the window (1), and the surface's opacity, each moving
    // from where it is towards its target.
    double expansion_ = 0, expansionFrom_ = 0, expansionTo_ = 0, expansionStart_ = 0;
    bool expanding_ = true;
    double opacity_ = 1, opacityFrom_ = 1, opacityTo_ = 1, opacityStart_ = 0, opacityDuration_ = 0;
    bool holdingFrames_ = false;
    bool contentShown_ = false;  // the editor and its buttons, as last asked

    NoteTitlebarFill* titlebar_;
    NoteOpeningSurface* opening_ = nullptr;
    // The opened card's own view, drawn into the opening surface at the card's size.
    std::unique_ptr<QGraphicsScene> cardScene_;
    std::optional<QUuid> cardPlacement_;
};

}  // namespace quillory
