#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace quillory {

// Text shown as it is (never read as markup) in at most `maxLines` lines, the last one cut with
// an ellipsis: it never reaches past its own height.
class ClampedText : public QWidget {
    Q_OBJECT
public:
    ClampedText(const QFont& font, int maxLines, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColor(const QColor& color);
    // The lines drawn at `width`, the last one elided when the text does not fit.
    QStringList linesAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    int maxLines_;
};

}  // namespace quillory
