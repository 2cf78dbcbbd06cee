#pragma once

#include "ui/kit/RowButton.h"

#include <functional>

namespace quillory {

// A menu row with a number column, the title, an optional notation column and a checkmark
// (block styles in the paragraph menu). Dimmed, it fades, is disabled and leaves navigation.
class NumberedMenuRow : public RowButton {
    Q_OBJECT
public:
    struct Fields {
        QString number{};
        QString title{};
        QString notation{};  // empty: no notation column
        bool isSelected = false;
        bool isDimmed = false;
        std::function<void()> action{};
    };

    explicit NumberedMenuRow(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    static double highlightLevel(bool isHovered, bool isDimmed, const std::optional<QString>& keyboardSelection,
                                 const QString& title);
    double highlightLevel() const override;

    QList<MenuKeyboardItem> menuKeyboardItems() const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintRow(QPainter& painter, const QRectF& bounds) override;
    void activated() override;
    // The checked state mirrors isSelected (for accessibility); a click never toggles it.
    void nextCheckState() override {}

private:
    Fields fields_;
};

}  // namespace quillory
