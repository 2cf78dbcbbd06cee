#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace quillory {

// The symbols that views name ("xmark", "note.text", "square.3.layers.3d", ...), drawn from
// the application's own icon set. Names stay data: records store them, views pass them on.

QStringList symbolNames();
bool hasSymbol(const QString& name);

// A symbol set beside text of `pointSize` takes a square of this side.
double symbolSide(double pointSize);

// The symbol in `color`, `side` device-independent pixels square, at `devicePixelRatio`. Heavier
// weights draw thicker strokes. An unknown name draws a faint placeholder square.
QImage symbolImage(const QString& name, double side, const QColor& color, QFont::Weight weight = QFont::Normal,
                   qreal devicePixelRatio = 1);

// Draws the symbol for text of `pointSize`, centred in `box`, at the painter's device pixel ratio.
void paintSymbol(QPainter& painter, const QRectF& box, const QString& name, double pointSize, const QColor& color,
                 QFont::Weight weight = QFont::Normal);

// For QAction and other Qt places that take an icon.
QIcon symbolIcon(const QString& name, const QColor& color, double pointSize = 14);

}  // namespace quillory
