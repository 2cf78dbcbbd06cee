#pragma once

#include "ui/kit/RowButton.h"

#include <functional>
#include <optional>

namespace quillory {

// The general row of menus, popovers and palettes: an optional leading symbol, the title, and
// an optional trailing text, symbol or badge. Highlights under the pointer, when told to, and
// when the menu's keyboard selection is its title; a dimmed row fades and leaves keyboard
// navigation but still takes clicks. A disabled row never highlights.
class MenuRow : public RowButton {
    Q_OBJECT
public:
    struct Trailing {
        enum class Kind { text, symbol, badge };
        Kind kind;
        QString value;

        static Trailing text(QString value) { return {Kind::text, std::move(value)}; }
        static Trailing symbol(QString name) { return {Kind::symbol, std::move(name)}; }
        static Trailing badge(QString label) { return {Kind::badge, std::move(label)}; }
        bool operator==(const Trailing&) const = default;
    };

    struct Fields {
        QString title{};
        std::optional<QString> symbol{};
        std::optional<Trailing> trailing{};
        bool isCompact = false;
        bool isHighlighted = false;
        bool isDimmed = false;
        std::function<void(bool)> onHover{};
        std::function<void()> action{};
    };

    explicit MenuRow(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    // The resting highlight handed to RowButtonStyle: 0.1 or 0.
    static double highlightLevel(bool isHovered, bool isHighlighted, const std::optional<QString>& keyboardSelection,
                                 const QString& title);
    double highlightLevel() const override;

    QList<MenuKeyboardItem> menuKeyboardItems() const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintRow(QPainter& painter, const QRectF& bounds) override;
    void hoverChanged(bool hovered) override;
    void activated() override;

private:
    double rowHeight() const { return fields_.isCompact ? 28 : 36; }
    double sidePadding() const { return fields_.isCompact ? 8 : 12; }
    QSizeF trailingSize() const;

    Fields fields_;
};

}  // namespace quillory
