#pragma once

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

    QColor textColor() const;
    QColor fillColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields fields_;
};

}  // namespace quillory
