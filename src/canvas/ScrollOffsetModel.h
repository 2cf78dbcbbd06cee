#pragma once

#include <QObject>
#include <QPointF>

namespace quillory {

// The canvas's scroll offset (screen points) as the dot grid reads it. Only the grid follows it;
// writing an equal point tells no one.
class ScrollOffsetModel : public QObject {
    Q_OBJECT
public:
    explicit ScrollOffsetModel(QObject* parent = nullptr) : QObject(parent) {}

    QPointF value() const { return value_; }
    void setValue(QPointF value) {
        if (value.x() == value_.x() && value.y() == value_.y()) return;  // exact: any move counts
        value_ = value;
        emit valueChanged(value_);
    }

signals:
    void valueChanged(QPointF value);

private:
    QPointF value_;
};

}  // namespace quillory
