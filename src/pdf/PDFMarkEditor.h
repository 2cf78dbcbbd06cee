#pragma once

#include "storage/PDFMark.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace quillory {

class GlassRoundButton;
class MarkSwatch;

// The floating card in which the user edits one mark: its kind, one of the four colours, a
// comment (a note's text) and Remove. It changes nothing itself; every change goes up through
// the callbacks, and the reader model redraws and saves the mark.
class PDFMarkEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF cardSize{288, 196};
    static constexpr double shadowRoom = 36;  // around the card, for its shadow

    struct Callbacks {
        std::function<void(PDFMarkColor, const QString&)> onChange;
        std::function<void()> onDelete;
        std::function<void()> onClose;
    };

    PDFMarkEditor(PDFMark mark, Callbacks callbacks, QWidget* parent = nullptr);

    const PDFMark& mark() const { return mark_; }
    PDFMarkColor color() const { return color_; }
    QString text() const;
    QString title() const;
    QPlainTextEdit* textEditor() const { return editor_; }
    GlassRoundButton* removeButton() const { return remove_; }
    QList<QAbstractButton*> swatches() const;
    // The card's rectangle inside the widget.
    QRectF cardRect() const;

    // Where the card's centre goes over an area W × H of the PDF view, beside a mark whose
    // bounds there are `anchor`: below the mark when the card fits, else above it without
    // leaving the top; centred on the mark, 8 points from either side.
    static QPointF placement(const QRectF& anchor, QSizeF area);
    // Centres the widget's card on `center` of its parent.
    void placeCard(QPointF center);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseColor(PDFMarkColor color);
    void textDidChange();

    PDFMark mark_;
    Callbacks callbacks_;
    PDFMarkColor color_;
    QLabel* title_;
    GlassRoundButton* remove_;
    QList<MarkSwatch*> swatches_;
    QPlainTextEdit* editor_;
    QString lastText_;
};

}  // namespace quillory
