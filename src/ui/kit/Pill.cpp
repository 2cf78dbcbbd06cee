/*
 * Sizes, draws and hit-tests a capsule button from one set of fields; press feedback, hover state
 * and the running of the action come from its base. New fields go through setFields(), which hands
 * title and action on to the base, while painting and sizing read the stored fields afresh.
 */
#include "ui/kit/Pill.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>

namespace quillory {

namespace {
constexpr double pillHeight = 30;
constexpr double sidePadding = 16;
constexpr double logoSide = 16;
constexpr double spacing = 8;
}  // namespace

Pill::Pill(Fields fields, QWidget* parent) : PressableButton(PressableButtonStyle{0.96}, parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFields(std::move(fields));
}

void Pill::setFields(Fields fields) {
    fields_ = std::move(fields);
    setTitleAndAction(fields_.title, fields_.action);
}

double Pill::backgroundLevel(bool isProminent, bool isHovered) {
    if (isProminent) return isHovered ? 0.22 : 0.14;
    return isHovered ? 0.16 : 0.08;
}

QSize Pill::sizeHint() const {
    // Rounded up so that the title is not cut short: a title 50.3 wide beside a logo gives 50.3 +
    // 32 + 24 = 106.3, so 107.
    double width = QFontMetricsF(appBodyMedium()).horizontalAdvance(fields_.title) + 2 * sidePadding;
    if (fields_.logo) width += logoSide + spacing;
    return QSize(int(std::ceil(width)), int(pillHeight));
}

void Pill::paintLabel(QPainter& painter, const QRectF& rect) {
    const Appearance& appearance = Appearance::current();
    painter.fillPath(capsule(rect), appearance.primary(backgroundLevel()));
    QRectF content = rect.adjusted(sidePadding, 0, -sidePadding, 0);
    if (fields_.logo) {
        const QRectF logo(content.left(), rect.center().y() - logoSide / 2, logoSide, logoSide);
        QIcon(*fields_.logo).paint(&painter, logo.toAlignedRect());
        content.setLeft(logo.right() + spacing);
    }
    painter.setFont(appBodyMedium());
    painter.setPen(appearance.primary());
    painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, fields_.title);
}

// Clicks in the rectangle's corners, outside the rounded ends, do not count.
bool Pill::hitButton(const QPoint& position) const { return capsule(rect()).contains(position); }

}  // namespace quillory
