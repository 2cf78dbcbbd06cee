/*
 * Creates a cycling text widget inside a graphics proxy, and later sizes that proxy so that no
 * phrase is cut off when the lines change.
 */
#include "canvas/cards/PlayfulPlaceholder.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/PlayfulText.h"

#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <algorithm>

namespace quillory {

QGraphicsProxyWidget* makePlayfulPlaceholder(QGraphicsItem* parent, const QStringList& lines, const QFont& font) {
    PlayfulText::Fields fields;
    fields.lines = lines;
    fields.font = font;
    fields.color = Appearance::current().secondary();
    fields.alignment = Qt::AlignLeft;
    fields.interval = 4.2;
    fields.isActive = true;
    auto* text = new PlayfulText(fields);
    text->setAttribute(Qt::WA_TranslucentBackground);
    auto* proxy = new QGraphicsProxyWidget(parent);
    // The proxy takes ownership of the widget, and the parent item owns the proxy.
    proxy->setWidget(text);
    // Clicks pass through to the item beneath.
    proxy->setAcceptedMouseButtons(Qt::NoButton);
    return proxy;
}

void placePlayfulPlaceholder(QGraphicsProxyWidget& placeholder, QPointF origin, double width) {
    // The cast is unchecked, so the proxy must come from makePlayfulPlaceholder().
    const auto* text = static_cast<const PlayfulText*>(placeholder.widget());
    const QFontMetricsF metrics(text->fields().font);
    // One line is the least height, even with no phrases.
    double height = metrics.height();
    for (const QString& line : text->fields().lines)
        height = std::max(height, metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6),
                                                       Qt::AlignLeft | Qt::TextWordWrap, line).height());
    // Rounded up with one spare unit: 37.2 becomes 39.
    placeholder.setGeometry(QRectF(origin, QSizeF(std::max(0.0, width), std::ceil(height) + 1)));
}

}  // namespace quillory
