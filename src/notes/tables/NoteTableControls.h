#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class NoteTableLayout;
struct ScreenDrag;

// The column edges over the drawn table: one 16-point strip centred on every column's right
// edge, the last included. A drag (from 1 point, measured on screen, so the strip may move under
// the pointer) resizes the column, never below 72 points; a double-click fits it to its content.
// The accent line stays lit while a drag carries the pointer off the strip.
class NoteTableColumnEdges : public QWidget {
    Q_OBJECT
public:
    static constexpr double stripWidth = 16;
    static constexpr double minimumWidth = 72;

    explicit NoteTableColumnEdges(QWidget* parent);

    void setLayout(std::shared_ptr<const NoteTableLayout> layout);
    std::function<void(int column, double width)> onDrag;
    std::function<void(int column, double width)> onEnd;
    std::function<void(int column)> onFit;

    const std::optional<double>& startWidth() const { return startWidth_; }
    const std::optional<int>& litColumn() const { return litColumn_; }
    // The strip of a column, while the layout has that column.
    QWidget* strip(int column) const;

    void hover(bool entered, int column);
    void dragChanged(int column, double translation);
    void dragEnded(int column, double translation);

private:
    double widthAfter(int column, double translation);

    std::shared_ptr<const NoteTableLayout> layout_;
    QList<QWidget*> strips_;
    std::optional<double> startWidth_;
    std::optional<int> litColumn_;
};

// A grab handle of a column (a bar above the table) or a row (a bar left of it). A click opens
// the line's menu; a drag from 4 points, measured on screen, moves the line.
class NoteTableHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr double dragThreshold = 4;

    NoteTableHandle(bool isOnColumn, QWidget* parent);
    ~NoteTableHandle() override;

    bool isOnColumn() const { return isOnColumn_; }
    bool isHovered() const { return isHovered_; }
    bool isDragging() const;
    QString label() const { return accessibleName(); }
    // The bar inside the hit area.
    QRectF barRect() const;

    std::function<void(QSizeF translation)> onDrag;
    std::function<void()> onDrop;
    std::function<void()> action;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool isOnColumn_;
    bool isHovered_ = false;
    std::unique_ptr<ScreenDrag> drag_;
};

}  // namespace quillory
