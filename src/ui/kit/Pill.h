#pragma once

#include "ui/kit/PressableButton.h"

#include <optional>

namespace quillory {

// A capsule text button for the actions of sheets, panels and sidebars, quiet or prominent,
// with an optional 16 × 16 logo before the title. Disable it with setEnabled(false).
class Pill : public PressableButton {
    Q_OBJECT
public:
    struct Fields {
        QString title{};
        bool isProminent = false;
        std::optional<QString> logo{};  // an image resource (":/…" or a file), drawn before the title
        std::function<void()> action{};
    };

    explicit Pill(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    // The capsule's wash of the primary colour.
    static double backgroundLevel(bool isProminent, bool isHovered);
    double backgroundLevel() const { return backgroundLevel(fields_.isProminent, isHovered()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override;
    bool hitButton(const QPoint& position) const override;

private:
    Fields fields_;
};

}  // namespace quillory
