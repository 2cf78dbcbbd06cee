#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace quillory {

// The in-place editor of a board line's label: one centred line of text in a rounded,
// translucent box edged in the accent colour. It starts from the current label, takes the
// keyboard focus at once and reports the finished text exactly once, on the first of Return,
// Escape (which keeps what was typed) or the loss of focus.
class ConnectorLabelEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxLength = 120;  // graphemes
    static constexpr double width = 180;   // canvas points, as the overlay places it

    ConnectorLabelEditor(const QString& initial, std::function<void(const QString&)> onFinish,
                         QWidget* parent = nullptr);

    // The reported text: blanks and newlines trimmed from both ends, then cut to 120 graphemes.
    static QString result(const QString& text);

    QLineEdit* field() const { return field_; }
    bool isFinished() const { return finished_; }
    void finish();
    // Closes without reporting: the host took the editor away.
    void dismiss() { finished_ = true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_;
    std::function<void(const QString&)> onFinish_;
    bool finished_ = false;
};

}  // namespace quillory
