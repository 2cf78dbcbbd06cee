#pragma once

#include "ui/kit/PressableButton.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QShortcut;

namespace quillory {

class NoteEditorController;
class Tween;

// The square symbol button of the formatting bar: highlighted while its style is in effect or
// the pointer is over it, with a glass tooltip of its title and key above it.
class TextFormattingButton : public PressableButton {
    Q_OBJECT
public:
    static constexpr double side = 36;
    static constexpr double tooltipLift = 40;

    struct Fields {
        QString systemImage;
        QString title;
        QList<QKeySequence> shortcut;  // empty: the button carries no key of its own
        QString shortcutLabel;         // in portable form ("Ctrl+Shift+X"); may be empty
        bool isActive = false;
        std::function<void()> action;
    };

    explicit TextFormattingButton(Fields fields, QWidget* parent = nullptr);
    ~TextFormattingButton() override;

    const Fields& fields() const { return fields_; }
    bool isActive() const { return fields_.isActive; }
    void setActive(bool active);
    // The highlight's opacity now: 1 while active or hovered, easing between.
    double highlightOpacity() const;
    // The tooltip while the pointer is over the button; its texts are the title and the key as
    // this platform writes it.
    QWidget* tooltip() const { return tooltip_; }
    static QString tooltipKeyText(const QString& shortcutLabel);

    QSize sizeHint() const override { return QSize(int(side), int(side)); }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override;
    void hoverChanged(bool hovered) override;

private:
    void placeTooltip();

    Fields fields_;
    Tween* highlight_;
    QPointer<QWidget> tooltip_;
};

// The floating capsule of inline styles, shown while text is selected. Its key equivalents live
// exactly as long as it does: they are made with it and go when it is retired.
class NoteFormattingBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double bottomPadding = 100;
    static constexpr double insertionScale = 0.96;

    // `keyScope` is the widget whose focus (its own or a child's) lets the keys act.
    NoteFormattingBar(NoteEditorController& controller, QWidget* keyScope, QWidget* parent = nullptr);
    ~NoteFormattingBar() override;

    // The ten buttons' fields, left to right (the divider stands after the seventh).
    static QList<TextFormattingButton::Fields> buttonFields(NoteEditorController& controller);

    QList<TextFormattingButton*> buttons() const { return buttons_; }
    TextFormattingButton* button(const QString& title) const;
    const QList<QShortcut*>& shortcuts() const { return shortcuts_; }
    // The bar is on its way out: its keys go at once.
    void retire();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<NoteEditorController> controller_;
    QList<TextFormattingButton*> buttons_;
    QList<QShortcut*> shortcuts_;
};

// The three list keys, kept for as long as the editor shows: invisible, reachable only by key.
class NoteListShortcuts : public QWidget {
    Q_OBJECT
public:
    NoteListShortcuts(NoteEditorController& controller, QWidget* keyScope, QWidget* parent = nullptr);
    ~NoteListShortcuts() override;

    const QList<QShortcut*>& shortcuts() const { return shortcuts_; }

private:
    QList<QShortcut*> shortcuts_;
};

}  // namespace quillory
