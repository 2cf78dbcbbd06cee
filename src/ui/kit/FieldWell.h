#pragma once

#include <QWidget>

class QLineEdit;

namespace quillory {

class Tween;

// The application's input well around a plain text field: a faint rounded fill, and an accent
// ring that fades in while the field has keyboard focus. Clicks anywhere in the well, ring
// included, reach the field.
class FieldWell : public QWidget {
    Q_OBJECT
public:
    explicit FieldWell(double verticalPadding, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    bool isFocused() const { return focused_; }
    double ringOpacity() const;        // now
    double targetRingOpacity() const;  // where it is heading

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFocused(bool focused);
    void applyAppearance();

    QLineEdit* field_;
    Tween* ring_;
    bool focused_ = false;
};

}  // namespace quillory
