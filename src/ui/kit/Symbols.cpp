/*
 * Draws named icons from SVG resources in a requested colour, size and stroke weight. A name is
 * looked up in a table built on first use, the SVG text has its stroke widths rescaled for the
 * weight, and the drawing is rendered and then recoloured through its own coverage. symbolImage is
 * the centre: paintSymbol and symbolIcon turn a text size into a square side and ask it for
 * pixels. Rewritten SVG text and finished images stay in static caches without a lock, so calls
 * must keep to one thread.
 */
#include "ui/kit/Symbols.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <cmath>

// The icon resources live in a static library; they must be registered by hand.
static void initSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace quillory {

namespace {

// Symbol name to icon file. Several names may share one drawing.
const QHash<QString, QString>& symbolFiles() {
    // Built once, on the first call, and unchanged afterwards. A name whose drawing is absent is
    // left out, so hasSymbol answers false for it and symbolImage draws the placeholder.
    static const QHash<QString, QString> files = [] {
        const char* names[] = {
            "airplane", "arrow.counterclockwise", "arrow.down", "arrow.down.circle", "arrow.down.doc", "arrow.left",
            "arrow.left.arrow.right", "arrow.right", "arrow.up", "arrow.up.forward.square",
            "arrow.up.left.and.arrow.down.right", "bolt", "book", "bookmark", "briefcase", "camera", "checklist",
            "checkmark", "checkmark.circle.fill", "checkmark.square.fill", "chevron.down", "chevron.left",
            "chevron.right", "chevron.up", "circle.fill", "doc.badge.exclamationmark", "doc.on.doc", "doc.richtext", "doc.text", "ellipsis",
            "exclamationmark.bubble", "exclamationmark.circle.fill", "exclamationmark.octagon",
            "exclamationmark.triangle", "exclamationmark.triangle.fill", "face.smiling", "film", "film.stack",
            "flag", "flame", "folder", "folder.badge.minus", "gearshape", "globe", "graduationcap", "hand.raised",
            "heart", "house", "info.circle", "leaf", "lightbulb", "link", "magnifyingglass", "minus", "music.note",
            "note", "note.text", "paintpalette", "pencil", "person.crop.circle", "photo", "photo.badge.exclamationmark", "play.rectangle", "plus",
            "plus.magnifyingglass", "plus.square.on.square", "point.3.connected.trianglepath.dotted",
            "questionmark.circle", "rectangle.badge.minus", "rectangle.portrait.and.arrow.right", "shippingbox.fill",
            "sidebar.left", "slash.circle", "square", "square.3.layers.3d", "square.and.arrow.down",
            "square.and.arrow.down.fill", "square.and.arrow.up", "square.grid.2x2", "square.on.circle",
            "square.on.square", "square.stack.3d.down.right", "star", "textformat", "trash", "tray.and.arrow.down",
            "tray.full", "xmark", "xmark.circle.fill",
            "circle.grid.3x3.fill", "bold", "italic", "underline", "strikethrough", "highlighter",
            "chevron.left.chevron.right", "eraser", "paintbrush",
            // The PDF reader's toolbar.
            "text.bubble", "plus.rectangle.on.rectangle",

            // the backlinks button
            "arrow.turn.up.left",

            // the note table's move grip
            "arrow.up.and.down.and.arrow.left.and.right",

            // the feedback panel: vote arrows, the team's note, the report link, the empty shipped tab
            "arrowtriangle.up", "arrowtriangle.up.fill", "bubble.left.fill", "ladybug", "shippingbox",

            // the palette's commands and an unavailable file
            "1.magnifyingglass", "doc", "envelope", "printer", "scope",
        };
        // A name counts as drawn only with its drawing in the resources.
        initSymbolResources();
        QHash<QString, QString> map;
        for (const char* name : names) {
            const QString file = QStringLiteral(":/symbols/%1.svg").arg(QLatin1String(name));
            if (QFile::exists(file)) map.insert(QLatin1String(name), file);
        }
        return map;
    }();
    return files;
}

// Stroke widths scale with the weight, like the weights of a symbol font.
double strokeScale(QFont::Weight weight) {
    // Light and below share 0.8, and Normal keeps the drawn width. Medium falls past the second
    // test and gets 1.12, DemiBold gets 1.25, and Bold and above get 1.4.
    if (weight <= QFont::Light) return 0.8;
    if (weight < QFont::Medium) return 1.0;
    if (weight < QFont::DemiBold) return 1.12;
    if (weight < QFont::Bold) return 1.25;
    return 1.4;
}

// The icon's SVG text with its stroke widths scaled for the weight, kept per name and weight. A
// file that cannot be opened gives an empty text, and that result is kept too.
QByteArray svgSource(const QString& name, QFont::Weight weight) {
    static QHash<QString, QByteArray> sources;
    const QString key = name + QLatin1Char('/') + QString::number(int(weight));
    if (auto it = sources.constFind(key); it != sources.constEnd()) return *it;
    QFile file(symbolFiles().value(name));
    QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    const double scale = strokeScale(weight);
    static const QRegularExpression width(QStringLiteral("stroke-width=\"([0-9.]+)\""));
    QString scaled;
    qsizetype last = 0;
    // Copies the text between matches as it stands and writes each width anew: at Medium, a width
    // of 2 becomes 2.240.
    for (auto it = width.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        scaled += text.mid(last, match.capturedStart() - last);
        scaled += QStringLiteral("stroke-width=\"%1\"").arg(match.captured(1).toDouble() * scale, 0, 'f', 3);
        last = match.capturedEnd();
    }
    // The rest after the last match; with no match at all this is the whole text.
    scaled += text.mid(last);
    return *sources.insert(key, scaled.toUtf8());
}

}  // namespace

// A hash has no fixed order, so the names are sorted to give callers a stable list.
QStringList symbolNames() {
    QStringList names = symbolFiles().keys();
    names.sort();
    return names;
}

bool hasSymbol(const QString& name) { return symbolFiles().contains(name); }

// Whole sides keep the symbol on even pixels: 14 points give 17.5, rounded to 18, and 13 points
// give 16.25, rounded to 16.
double symbolSide(double pointSize) { return std::round(pointSize * 1.25); }

QImage symbolImage(const QString& name, double side, const QColor& color, QFont::Weight weight,
                   qreal devicePixelRatio) {
    // The limit is counted in bytes, as the insert below passes four per pixel. A 36 pixel image
    // costs 5184, so about 800 of them fit before old ones are dropped.
    static QCache<QString, QImage> cache(4 * 1024 * 1024);
    // Rounded up so that a fractional ratio does not lose detail: 18 at 1.25 is 22.5, so 23
    // pixels. At least one pixel, because an image of no size cannot be painted on.
    const int pixels = std::max(1, int(std::ceil(side * devicePixelRatio)));
    // The key holds the pixel count and not the ratio, so side 18 at ratio 2 and side 36 at ratio
    // 1 share one entry. The ratio is therefore set on the copy handed out.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(pixels).arg(color.rgba()).arg(int(weight));
    if (QImage* cached = cache.object(key)) {
        QImage copy = *cached;
        copy.setDevicePixelRatio(devicePixelRatio);
        return copy;
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is copied into the cache and returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasSymbol(name)) {
            QSvgRenderer renderer(svgSource(name, weight));
            renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        } else {
            // The alpha of 90 out of 255 survives the recolouring below, which leaves the
            // placeholder at about a third of the colour's strength.
            painter.setPen(QPen(QColor(0, 0, 0, 90), pixels / 14.0, Qt::DashLine));
            painter.drawRoundedRect(QRectF(pixels * 0.2, pixels * 0.2, pixels * 0.6, pixels * 0.6), pixels * 0.1, pixels * 0.1);
        }
        // The drawing is black; its coverage becomes the requested colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The fill covers the whole image, but it shows only as far as the pixels already drawn
        // are opaque, so the background stays transparent.
        painter.fillRect(image.rect(), color);
    }
    // The cache owns the new image and may delete it at once when its cost exceeds the limit, so
    // the local image is the one returned.
    cache.insert(key, new QImage(image), pixels * pixels * 4);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void paintSymbol(QPainter& painter, const QRectF& box, const QString& name, double pointSize, const QColor& color,
                 QFont::Weight weight) {
    const double side = symbolSide(pointSize);
    qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // A painter scaled by 1.5 on a screen of ratio 2 asks for three times the side, which keeps a
    // zoomed symbol sharp. A shrunken painter still gets at least ratio 1.
    ratio *= std::max(std::abs(painter.worldTransform().m11()), std::abs(painter.worldTransform().m22()));
    const QImage image = symbolImage(name, side, color, weight, std::max<qreal>(1, ratio));
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

// Holds the symbol at ratios 1 and 2, so Qt can choose the pixmap that suits the screen.
QIcon symbolIcon(const QString& name, const QColor& color, double pointSize) {
    QIcon icon;
    const double side = symbolSide(pointSize);
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(QPixmap::fromImage(symbolImage(name, side, color, QFont::Normal, ratio)));
    return icon;
}

}  // namespace quillory
