#pragma once

#include "canvas/cards/SpaceFillLook.h"

#include "model/space/SpacePlacement.h"

#include <QGraphicsWidget>
#include <QPlainTextEdit>
#include <functional>
#include <optional>

namespace quillory {

// The font size of a free text: the width times a usable text scale, at least 8; else 40.
double textCardFontSize(const SpacePlacement& placement);
// The padding around a free text, on every edge: a fifth of its font size.
inline double textCardPadding(double fontSize) { return fontSize * 8 / 40; }

// A free text at rest: the text verbatim, semibold at its font size, wrapped at the card's width,
// from the top-leading corner.
class SpaceTextCard : public QGraphicsWidget, public SpaceFillLook {
    Q_OBJECT
public:
    quint64 fillLookKey() const override;
    void paintFillLook(QPainter& painter, const QSizeF& size) const override;
    // The same of any free text at `fontSize`, with or without its card.
    static quint64 fillLookKeyAt(double fontSize);
    static void paintFillLookAt(QPainter& painter, const QSizeF& size, double fontSize);
    SpaceTextCard(const QString& text, double fontSize, QGraphicsItem* parent = nullptr);

    const QString& text() const { return text_; }
    double fontSize() const { return fontSize_; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString text_;
    double fontSize_;
    quint64 drawnSerial_;  // its words, told apart from every other card's in a picture
};

// A free text edited in place. The draft starts as the card's text; Return finishes with it
// (Shift+Return breaks the line, held Return finishes once), Escape finishes with nothing and
// losing the focus finishes with the draft. `onFinish` runs at most once. Nothing typed or pasted
// is ever cut: the draft holds all of it.
class InlineTextEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    using Finish = std::function<void(const std::optional<QString>& text)>;

    InlineTextEditor(const QString& initialText, double width, double fontSize, Finish onFinish,
                     QWidget* parent = nullptr);

    QString draft() const { return toPlainText(); }
    bool isFinished() const { return isFinished_; }
    void finish(const std::optional<QString>& text);

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void fitHeight();

    double width_;
    double padding_;
    Finish onFinish_;
    bool isFinished_ = false;
};

}  // namespace quillory
