#pragma once

#include <QWidget>

class QHBoxLayout;

namespace quillory {

class KitClock;
class Tween;

// The look of the small transient notices: a 36-high glass capsule around the caller's content
// (usually a ToastSymbol, a one-line label and sometimes a small button); taller content, such
// as two lines of text, makes it a rounded rectangle of the same corners. Where it stands, how
// it comes and goes and how long it stays belong to the view that shows it.
class Toast : public QWidget {
    Q_OBJECT
public:
    explicit Toast(const QList<QWidget*>& content = {}, QWidget* parent = nullptr);
    void addContent(QWidget* widget);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* layout_;
};

// The leading symbol of a toast; it bounces once each time it comes on screen.
class ToastSymbol : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString name{};
        QColor style{};
    };

    explicit ToastSymbol(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    bool hasArrived() const { return arrived_; }
    double bounceScale() const;
    bool isBouncing() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double pointSize() const;

    Fields fields_;
    Tween* bounce_;
    bool arrived_ = false;
};

}  // namespace quillory
