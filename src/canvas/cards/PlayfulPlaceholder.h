#pragma once

#include <QFont>
#include <QPointF>
#include <QStringList>

class QGraphicsItem;
class QGraphicsProxyWidget;

namespace quillory {

// The cycling placeholder lines of an empty card: secondary text, one phrase every 4.2 seconds.
QGraphicsProxyWidget* makePlayfulPlaceholder(QGraphicsItem* parent, const QStringList& lines, const QFont& font);
// Sets it at `origin`, `width` wide and tall enough for its longest phrase wrapped at that width.
void placePlayfulPlaceholder(QGraphicsProxyWidget& placeholder, QPointF origin, double width);

}  // namespace quillory
