/*
 * Lays out a checkable menu row in fixed columns around a title that takes what is left. setFields
 * mirrors the selected and dimmed fields into the button's checked and enabled states and tells
 * the keyboard host when the published item may differ. Painting works inward, number from the
 * left, then checkmark and notation from the right, and the title is elided into the remainder.
 */
#include "ui/kit/NumberedMenuRow.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quillory {

namespace {
constexpr double rowHeight = 36;
constexpr double padding = 12;
constexpr double numberSpacing = 12;
constexpr double numberColumn = 24;
constexpr double notationColumn = 32;
constexpr double checkColumn = 12;
constexpr double numberMinimumGap = 12;
}  // namespace

NumberedMenuRow::NumberedMenuRow(Fields fields, QWidget* parent) : RowButton(parent) {
    // Has to come before setFields, whose setChecked has no effect on a button that is not
    // checkable.
    setCheckable(true);
    setFields(std::move(fields));
}

void NumberedMenuRow::setFields(Fields fields) {
    // Compared before the fields are replaced; number, notation and selection play no part in
    // navigation, so they cause no new gathering.
    const bool keyboardChanged = fields.title != fields_.title || fields.isDimmed != fields_.isDimmed;
    fields_ = std::move(fields);
    setText(fields_.title);
    setAccessibleName(fields_.title);
    setChecked(fields_.isSelected);
    setEnabled(!fields_.isDimmed);
    if (keyboardChanged) menuKeyboardItemsChanged(this);
    updateGeometry();
    update();
}

double NumberedMenuRow::highlightLevel(bool isHovered, bool isDimmed, const std::optional<QString>& keyboardSelection,
                                       const QString& title) {
    // Dimming cancels only the hover: a dimmed row publishes no item for the keyboard to select.
    return (isHovered && !isDimmed) || (keyboardSelection && *keyboardSelection == title) ? 0.1 : 0;
}

double NumberedMenuRow::highlightLevel() const {
    return highlightLevel(isHovered(), fields_.isDimmed, menuKeyboardSelection(this), fields_.title);
}

void NumberedMenuRow::activated() {
    if (fields_.action) fields_.action();
}

QList<MenuKeyboardItem> NumberedMenuRow::menuKeyboardItems() const {
    if (fields_.isDimmed) return {};
    return {MenuKeyboardItem{fields_.title, fields_.action}};
}

QSize NumberedMenuRow::sizeHint() const {
    // A title 80 wide gives 24 + 24 + 12 + 80 + 12 + 12 + 12 + 12 = 188; a notation adds 32 + 12
    // for 232.
    double width = 2 * padding + numberColumn + numberSpacing + QFontMetricsF(systemFont(14)).horizontalAdvance(fields_.title)
                 + numberSpacing + numberMinimumGap + numberSpacing + checkColumn;
    if (!fields_.notation.isEmpty()) width += notationColumn + numberSpacing;
    return QSize(int(std::ceil(width)), int(rowHeight));
}

QSize NumberedMenuRow::minimumSizeHint() const {
    // Room for the number and the checkmark only, 24 + 24 + 12 + 24 = 84, as the title can be
    // elided away.
    return QSize(int(2 * padding + numberColumn + checkColumn + 2 * numberSpacing), int(rowHeight));
}

void NumberedMenuRow::paintRow(QPainter& painter, const QRectF& bounds) {
    const Appearance& appearance = Appearance::current();
    if (fields_.isDimmed) painter.setOpacity(0.4);

    QRectF content = bounds.adjusted(padding, 0, -padding, 0);
    painter.setFont(monospacedFont(14, QFont::DemiBold));
    painter.setPen(appearance.secondary());
    painter.drawText(QRectF(content.left(), bounds.top(), numberColumn, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     fields_.number);
    content.setLeft(content.left() + numberColumn + numberSpacing);

    const QRectF check(content.right() - checkColumn, bounds.top(), checkColumn, bounds.height());
    if (fields_.isSelected) paintSymbol(painter, check, QStringLiteral("checkmark"), 11, appearance.primary(), QFont::Medium);
    // The check column is set aside even when no mark is drawn, so selecting a row does not shift
    // its notation or cut its title differently.
    content.setRight(check.left() - numberSpacing);
    if (!fields_.notation.isEmpty()) {
        const QRectF notation(content.right() - notationColumn, bounds.top(), notationColumn, bounds.height());
        painter.setFont(monospacedFont(14));
        painter.setPen(appearance.secondary());
        painter.drawText(notation, Qt::AlignVCenter | Qt::AlignRight, fields_.notation);
        content.setRight(notation.left() - numberSpacing);
    }
    // Matches the gap and spacing in sizeHint, which leaves the title exactly its measured width
    // at the hinted size.
    content.setRight(content.right() - numberMinimumGap - numberSpacing);
    const QFont font = systemFont(14);
    painter.setFont(font);
    painter.setPen(appearance.primary());
    painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(fields_.title, Qt::ElideRight, std::max(0.0, content.width())));
}

}  // namespace quillory
