#pragma once

#include "ui/kit/PressableButton.h"

namespace quillory {

// The strongly coloured call to action: the accent capsule that also answers Return anywhere in
// its window.
class AccentPill : public PressableButton {
    Q_OBJECT
public:
    struct Fields {
        QString title{};
        std::function<void()> action{};
    };

    explicit AccentPill(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override;
    bool hitButton(const QPoint& position) const override;

private:
    Fields fields_;
};

}  // namespace quillory
