#pragma once

#include <QColor>
#include <QWidget>

namespace quillory {

class Tween;

// The editor's colour behind the window's top strip while a note is open. The system draws the
// title bar here, so the fill is a strip at the top of the note's surface; it fades with the
// standard motion and takes no clicks.
class NoteTitlebarFill : public QWidget {
    Q_OBJECT
public:
    static constexpr double stripHeight = 28;

    NoteTitlebarFill(QColor color, bool isVisible, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    void setFillVisible(bool isVisible);
    bool isFillVisible() const { return isVisible_; }
    double fillOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    bool isVisible_;
    Tween* opacity_;
};

}  // namespace quillory
