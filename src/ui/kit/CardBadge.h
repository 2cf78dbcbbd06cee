#pragma once

#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <optional>

namespace quillory {

// A small read-only capsule on a card or row: a short text with an optional leading symbol,
// quiet (white on dark glass) or prominent (accent).
class CardBadge : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString text{};
        std::optional<QString> symbol{};
        bool isProminent = false;
    };

    explicit CardBadge(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    QColor textColor() const { return textColor(fields_); }
    QColor fillColor() const { return fillColor(fields_); }
    static QColor textColor(const Fields& fields);
    static QColor fillColor(const Fields& fields);
    // The badge's size and drawing, for views that paint it themselves (canvas cards).
    static QSizeF size(const Fields& fields);
    static void paint(QPainter& painter, const QRectF& bounds, const Fields& fields);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields fields_;
};

}  // namespace quillory
