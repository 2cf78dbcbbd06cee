/*
 * Paints an accent capsule sized to its title and runs one action for a click on the capsule and
 * for Return or Enter in its window. The fields set last drive it: the base button is handed the
 * title and action, while the key handler, the size and the painting read the stored copy when
 * they need it.
 */
#include "ui/kit/AccentPill.h"

#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QShortcut>

namespace quillory {

namespace {
constexpr double pillHeight = 38;
constexpr double padding = 18;

QFont titleFont() {
    QFont font = appBodyMedium();
    font.setWeight(QFont::DemiBold);
    return font;
}
}  // namespace

AccentPill::AccentPill(Fields fields, QWidget* parent) : PressableButton(PressableButtonStyle{0.96}, parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The window's default action.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Looked up at each key press, so a later setFields() needs no new shortcuts.
            if (isEnabled() && isVisible() && fields_.action) fields_.action();
        });
    }
    setFields(std::move(fields));
}

void AccentPill::setFields(Fields fields) {
    fields_ = std::move(fields);
    setTitleAndAction(fields_.title, fields_.action);
}

QSize AccentPill::sizeHint() const {
    // Rounded up so the text keeps its full width: 60.2 of text plus 36 of padding gives 97.
    return QSize(int(std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(fields_.title) + 2 * padding)), int(pillHeight));
}

void AccentPill::paintLabel(QPainter& painter, const QRectF& rect) {
    painter.fillPath(capsule(rect), AppAccent());
    painter.setFont(titleFont());
    painter.setPen(AppAccentLabel());
    painter.drawText(rect.adjusted(padding, 0, -padding, 0), Qt::AlignCenter, fields_.title);
}

bool AccentPill::hitButton(const QPoint& position) const { return capsule(rect()).contains(position); }

}  // namespace quillory
