#pragma once

#include <QLayout>
#include <QList>
#include <QSizeF>
#include <limits>

namespace quillory {

// Lays its items out in rows, left to right, wrapping to a new row when the next item would
// pass the width; `spacing` apart both within a row and between rows.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    struct Row {
        QList<int> indices;
        double width = 0;
        double height = 0;
        double y = 0;  // top of the row, from the layout's top
        bool operator==(const Row&) const = default;
    };

    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The rows of items of these ideal sizes within `maxWidth` (infinite: one row). An item
    // wider than the width stays on a row that is still empty.
    static QList<Row> rows(const QList<QSizeF>& sizes, double maxWidth, double spacing);
    static constexpr double unlimited = std::numeric_limits<double>::infinity();

    double flowSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> itemSizes() const;
    QSizeF fittingSize(double maxWidth) const;

    double spacing_;
    QList<QLayoutItem*> items_;
};

}  // namespace quillory
