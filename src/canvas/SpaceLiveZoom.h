#pragma once

#include <QObject>

namespace quillory {

// The scale drawn right now, which changes every frame of a pinch, zoom chase or flight. Only its
// readers follow it; setting an equal value stores it without telling anyone.
class SpaceLiveZoom : public QObject {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)
public:
    explicit SpaceLiveZoom(QObject* parent = nullptr) : QObject(parent) {}

    double scale() const { return scale_; }  // screen points per canvas point
    void setScale(double scale);

signals:
    void scaleChanged(double scale);

private:
    double scale_ = 1.0;
};

}  // namespace quillory
