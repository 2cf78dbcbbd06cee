/*
 * Measures and paints a menu row from one set of fields and ties it to the keyboard navigation
 * around it. setFields replaces the whole set, tells the host when the published item may differ,
 * and asks for a new layout and a repaint. The title doubles as the item's id: the host hands back
 * a selected id, and the row lights up when it equals its title. sizeHint and paintRow add up the
 * same gaps, so at its hinted width a row shows its title uncut.
 */
#include "ui/kit/MenuRow.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quillory {

namespace {
constexpr double spacing = 12;
constexpr double symbolColumn = 24;
constexpr double minimumGap = 8;
constexpr double badgePaddingX = 8;
constexpr double badgePaddingY = 2;

QFont titleFont(bool compact) { return systemFont(compact ? 12 : 14); }
QFont badgeFont() { return systemFont(11, QFont::Medium); }
}  // namespace

MenuRow::MenuRow(Fields fields, QWidget* parent) : RowButton(parent) { setFields(std::move(fields)); }

void MenuRow::setFields(Fields fields) {
    // The title is the item's id and dimming withdraws the item, so the host has to hear of
    // either. Compared here because the next line overwrites the old fields.
    const bool keyboardChanged = fields.title != fields_.title || fields.isDimmed != fields_.isDimmed;
    fields_ = std::move(fields);
    setText(fields_.title);
    setAccessibleName(fields_.title);
    if (keyboardChanged) menuKeyboardItemsChanged(this);
    updateGeometry();
    update();
}

double MenuRow::highlightLevel(bool isHovered, bool isHighlighted, const std::optional<QString>& keyboardSelection,
                               const QString& title) {
    // The reasons do not add up: a row both hovered and selected still gets 0.1.
    return isHovered || isHighlighted || (keyboardSelection && *keyboardSelection == title) ? 0.1 : 0;
}

double MenuRow::highlightLevel() const {
    if (!isEnabled()) return 0;
    // The selection is looked up afresh on each call, so a repaint is all a row needs when it
    // moves.
    return highlightLevel(isHovered(), fields_.isHighlighted, menuKeyboardSelection(this), fields_.title);
}

// Return pressed in a navigated menu does not pass through here: the host runs the action of the
// published item.
void MenuRow::activated() {
    if (fields_.action) fields_.action();
}

void MenuRow::hoverChanged(bool hovered) {
    if (fields_.onHover) fields_.onHover(hovered);
}

QList<MenuKeyboardItem> MenuRow::menuKeyboardItems() const {
    if (fields_.isDimmed) return {};
    return {MenuKeyboardItem{fields_.title, fields_.action}};
}

QSizeF MenuRow::trailingSize() const {
    // The empty result is an invalid QSizeF of width -1, so callers test `trailing` before using
    // it.
    if (!fields_.trailing) return {};
    switch (fields_.trailing->kind) {
    case Trailing::Kind::text:
        // Text and symbols are drawn over the full row height, so only a badge gives a height of
        // its own.
        return {QFontMetricsF(systemFont(12)).horizontalAdvance(fields_.trailing->value), 0};
    case Trailing::Kind::symbol:
        return {symbolSide(12), 0};
    case Trailing::Kind::badge: {
        const QFontMetricsF metrics(badgeFont());
        // A label 20 wide and 13 high makes a badge of 20 + 16 = 36 by 13 + 4 = 17.
        return {metrics.horizontalAdvance(fields_.trailing->value) + 2 * badgePaddingX, metrics.height() + 2 * badgePaddingY};
    }
    }
    return {};
}

QSize MenuRow::sizeHint() const {
    // A regular row with a symbol and a title 80 wide: 24 + 80 + 36 + 20 = 160; a trailing part of
    // 30 adds 42. Rounded up, since a lost fraction would cut the title.
    double width = 2 * sidePadding() + QFontMetricsF(titleFont(fields_.isCompact)).horizontalAdvance(fields_.title);
    if (fields_.symbol) width += symbolColumn + spacing;
    width += spacing + minimumGap;
    if (fields_.trailing) width += spacing + trailingSize().width();
    return QSize(int(std::ceil(width)), int(rowHeight()));
}

// The title is left out because it can be elided to nothing; a compact row may shrink to 16 + 8 =
// 24.
QSize MenuRow::minimumSizeHint() const { return QSize(int(2 * sidePadding() + minimumGap), int(rowHeight())); }

void MenuRow::paintRow(QPainter& painter, const QRectF& bounds) {
    const Appearance& appearance = Appearance::current();
    if (fields_.isDimmed) painter.setOpacity(0.4);

    QRectF content = bounds.adjusted(sidePadding(), 0, -sidePadding(), 0);
    if (fields_.symbol) {
        paintSymbol(painter, QRectF(content.left(), bounds.top(), symbolColumn, bounds.height()), *fields_.symbol, 16,
                    appearance.primary());
        content.setLeft(content.left() + symbolColumn + spacing);
    }
    // The trailing part keeps its width; the title is cut to what remains (stack spacing on both
    // sides of a spacer of at least 8).
    const QSizeF trailing = trailingSize();
    if (fields_.trailing) {
        const QRectF area(content.right() - trailing.width(), bounds.top(), trailing.width(), bounds.height());
        switch (fields_.trailing->kind) {
        case Trailing::Kind::text:
            painter.setFont(systemFont(12));
            painter.setPen(appearance.secondary());
            painter.drawText(area, Qt::AlignVCenter | Qt::AlignRight, fields_.trailing->value);
            break;
        case Trailing::Kind::symbol:
            paintSymbol(painter, area, fields_.trailing->value, 12, appearance.secondary(), QFont::DemiBold);
            break;
        case Trailing::Kind::badge: {
            const QRectF badge(area.left(), bounds.center().y() - trailing.height() / 2, trailing.width(), trailing.height());
            painter.fillPath(capsule(badge), withOpacity(AppAccent(), 0.1));
            painter.setFont(badgeFont());
            painter.setPen(AppAccent());
            painter.drawText(badge, Qt::AlignCenter, fields_.trailing->value);
            break;
        }
        }
        // Takes off the same two spacings and gap that sizeHint added, 32 in all.
        content.setRight(area.left() - (2 * spacing + minimumGap));
    } else {
        content.setRight(content.right() - (spacing + minimumGap));
    }
    const QFont font = titleFont(fields_.isCompact);
    painter.setFont(font);
    painter.setPen(appearance.primary());
    // In a row narrower than its fixed parts the width left is negative, hence the floor at 0.
    const QString title = QFontMetricsF(font).elidedText(fields_.title, Qt::ElideRight, std::max(0.0, content.width()));
    painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
}

}  // namespace quillory
