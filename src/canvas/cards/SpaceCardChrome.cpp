#include "canvas/cards/SpaceCardChrome.h"

#include "ui/kit/Glass.h"
#include "ui/kit/PaintBands.h"
#include "model/WorkerPool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCache>
#include <QCoreApplication>
#include <QHash>
#include <QTimer>
#include <QHashFunctions>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// A picture kept by what it shows: a few numbers, compared exactly. Made for every card drawn, so
// it is no text.
template <std::size_t N>
struct PictureKey {
    std::array<double, N> values;
    bool operator==(const PictureKey&) const = default;
};
template <std::size_t N>
size_t qHash(const PictureKey<N>& key, size_t seed = 0) {
    return qHashRange(key.values.begin(), key.values.end(), seed);
}

// A stamped picture, with the rectangle within it (in its pixels) where every pixel is the same:
// clear, drawn as nothing, or opaque, filled. Most of a card's stamp is its plain middle.
struct Stamp {
    QImage image;
    QRect plain;
    QRgb plainPixel = 0;
    // Within the plain middle, the columns and rows that repeat to the picture's edges: the columns
    // above and below it are alike, as are the rows beside it. Empty when the picture is not so made.
    QRect stretch;
    // The scale it was made at, and its margin in pixels.
    double made = 0;
    int pixelMargin = 0;
};

// The rectangle of pixels like the middle one around the middle, when it is clear or opaque and
// at least a quarter of the picture.
QRect plainMiddle(const QImage& image) {
    const int width = image.width(), height = image.height();
    if (width < 4 || height < 4 || image.format() != QImage::Format_ARGB32_Premultiplied) return {};
    const auto line = [&image](int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); };
    const int middleX = width / 2, middleY = height / 2;
    const QRgb pixel = line(middleY)[middleX];
    if (pixel != 0 && qAlpha(pixel) != 255) return {};
    int left = middleX, right = middleX;
    while (left > 0 && line(middleY)[left - 1] == pixel) --left;
    while (right < width - 1 && line(middleY)[right + 1] == pixel) ++right;
    const auto plainRow = [&](int y) {
        const QRgb* row = line(y);
        return std::all_of(row + left, row + right + 1, [pixel](QRgb p) { return p == pixel; });
    };
    int top = middleY, bottom = middleY;
    while (top > 0 && plainRow(top - 1)) --top;
    while (bottom < height - 1 && plainRow(bottom + 1)) ++bottom;
    const QRect plain(QPoint(left, top), QPoint(right, bottom));
    return 4 * plain.width() * plain.height() >= width * height ? plain : QRect();
}

// The part of `plain` whose columns are alike above and below it and whose rows are alike beside it
// (see Stamp::stretch): a card's shape with its shadow and outline is so made, its corners aside.
QRect stretchOf(const QImage& image, const QRect& plain) {
    if (plain.isEmpty()) return {};
    const auto pixel = [&image](int x, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]; };
    const int width = image.width(), height = image.height();
    const int middleX = plain.center().x(), middleY = plain.center().y();
    const auto columnAlike = [&](int x) {
        for (int y = 0; y < height; ++y)
            if ((y < plain.top() || y > plain.bottom()) && pixel(x, y) != pixel(middleX, y)) return false;
        return true;
    };
    const auto rowAlike = [&](int y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const QRgb* middle = reinterpret_cast<const QRgb*>(image.constScanLine(middleY));
        for (int x = 0; x < width; ++x)
            if ((x < plain.left() || x > plain.right()) && row[x] != middle[x]) return false;
        return true;
    };
    int left = middleX, right = middleX, top = middleY, bottom = middleY;
    while (left > plain.left() && columnAlike(left - 1)) --left;
    while (right < plain.right() && columnAlike(right + 1)) ++right;
    while (top > plain.top() && rowAlike(top - 1)) --top;
    while (bottom < plain.bottom() && rowAlike(bottom + 1)) ++bottom;
    // Only a middle that is most of the picture: a shape that narrows toward its edges (a diamond,
    // a label) would be widened, not scaled.
    const QRect stretch(QPoint(left, top), QPoint(right, bottom));
    return 3 * stretch.width() >= width && 3 * stretch.height() >= height ? stretch : QRect();
}

}  // namespace

bool passingShadowsStepped = true;

SpaceCardLookKind cardLookKind(const PlacedContent& content) {
    switch (content.kind()) {
    case PlacedContent::Kind::text: return SpaceCardLookKind::text;
    case PlacedContent::Kind::folder: return SpaceCardLookKind::folder;
    default: return SpaceCardLookKind::ordinary;
    }
}

bool isBareCard(const PlacedContent& content) { return cardLookKind(content) != SpaceCardLookKind::ordinary; }

SpaceCardLook SpaceCardLook::interpolated(const SpaceCardLook& from, const SpaceCardLook& to, double t) {
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {{mix(from.shadow.opacity, to.shadow.opacity), mix(from.shadow.radius, to.shadow.radius),
             mix(from.shadow.yOffset, to.shadow.yOffset)},
            mix(from.outlineOpacity, to.outlineOpacity),
            mix(from.outlineWidth, to.outlineWidth)};
}

SpaceCardShadow cardShadow(const SpaceCardFlags& flags, bool isBare, double zoomScale) {
    const auto shadow = [&](double opacity, double radius, double yOffset) {
        return SpaceCardShadow{isBare ? 0 : opacity, radius / zoomScale, yOffset / zoomScale};
    };
    if (flags.isDragging) return shadow(0.26, 36, 20);
    if (flags.isHovered || flags.isResizing) return shadow(0.22, 24, 12);
    return shadow(0.12, 16, 8);
}

double cardOutlineOpacity(const SpaceCardFlags& flags, SpaceCardLookKind kind) {
    if (flags.isFocused) return 0.45;
    if (flags.isHovered || flags.isDragging || flags.isResizing) return kind == SpaceCardLookKind::folder ? 0 : 0.22;
    return kind == SpaceCardLookKind::ordinary ? 0.07 : 0;
}

SpaceCardLook cardLook(SpaceCardLookKind kind, const SpaceCardFlags& flags, double zoomScale) {
    return {cardShadow(flags, kind != SpaceCardLookKind::ordinary, zoomScale), cardOutlineOpacity(flags, kind),
            (flags.isFocused ? 2 : 1) / zoomScale};
}

double cardSelectionRingWidth(double zoomScale) { return 2 / zoomScale; }

double cardDragScale(bool isDragging, bool reduceMotion) { return isDragging && !reduceMotion ? 1.02 : 1.0; }

bool cardIsExpanded(const SpaceCardFlags& flags) { return flags.isFocused && !flags.isDragging; }

std::optional<Animation> cardLookAnimation(const SpaceCardFlags& from, const SpaceCardFlags& to, bool reduceMotion) {
    if (reduceMotion || to.isResizing) return std::nullopt;
    const bool keyChanged =
        from.isHovered != to.isHovered || from.isDragging != to.isDragging || from.isResizing != to.isResizing;
    if (!keyChanged) return std::nullopt;
    return appQuick;
}

std::optional<Animation> cardSelectionAnimation(bool reduceMotion) {
    if (reduceMotion) return std::nullopt;
    return appQuick;
}

std::optional<Animation> cardScaleAnimation(bool reduceMotion) {
    if (reduceMotion) return std::nullopt;
    return appHoverSpring;
}

SpaceCardBackground cardBackgroundStyle(const SpacePlacement& placement, bool dark, bool reduceTransparency) {
    using Kind = SpaceCardBackground::Kind;
    const PlacedContent& content = placement.content;
    const bool stickyLook = content.kind() == PlacedContent::Kind::sticky ||
                            (content.kind() == PlacedContent::Kind::note &&
                             content.as<PlacedNote>()->style == NoteCardStyle::sticky);
    // Our material: the canvas shows through a little, as through frosted glass.
    if (!reduceTransparency && stickyLook)
        return {Kind::material, dark ? QColor(44, 46, 52, 204) : QColor(250, 250, 251, 214)};
    if (dark) return {Kind::opaqueDark, QColor(19, 26, 35)};
    return {Kind::controlBackground, QColor(255, 255, 255)};
}

SpaceCardDetail cardDetail(double screenScale) {
    if (screenScale < cardFillBelowScale) return SpaceCardDetail::fill;
    if (screenScale < cardPictureBelowScale) return SpaceCardDetail::picture;
    return SpaceCardDetail::full;
}

double painterScale(const QPainter& painter) { return std::sqrt(std::abs(painter.worldTransform().determinant())); }

QPainterPath cardShape(const QRectF& rect, double cornerRadius) { return continuousRoundedRect(rect, cornerRadius); }

void paintCardFill(QPainter& painter, const QRectF& rect, const SpacePlacement& placement, bool dark,
                   bool reduceTransparency) {
    if (isBareCard(placement.content)) return;
    paintCardFill(painter, cardShape(rect), placement, dark, reduceTransparency);
}

void paintCardFill(QPainter& painter, const QPainterPath& shape, const SpacePlacement& placement, bool dark,
                   bool reduceTransparency) {
    if (isBareCard(placement.content)) return;
    painter.fillPath(shape, cardBackgroundStyle(placement, dark, reduceTransparency).color);
    if (const auto tint = stickyTintGradient(placement)) painter.fillPath(shape, *tint);
}

namespace {

// A card's shadow blurred once, kept by its card's size on screen, its look there (radius, offset,
// opacity) and the pixel ratio.
using ShadowKey = PictureKey<6>;

QCache<ShadowKey, QImage>& shadowStamps() {
    static QCache<ShadowKey, QImage> stamps(8 * 1024);  // kilobytes
    return stamps;
}

int shadowMargin(const ShadowKey& key) { return int(std::ceil(key.values[2] * 1.5 + std::abs(key.values[3]))) + 1; }

// The stamp of `key`, its margin around the card, made at `made` (the painter's scale): the card's
// shape blurred as the kit's soft shadows are, without their caches, which are the window
// thread's. Touches nothing shared, so a worker may make it.
QImage blurShadow(const ShadowKey& key, double made) {
    const auto& [width, height, radius, offsetY, opacity, ratio] = key.values;
    const int margin = shadowMargin(key);
    const QSizeF onScreen(width, height);
    const QSizeF logical = onScreen + QSizeF(2 * margin, 2 * margin);
    QImage image((logical * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const int blurMargin = int(std::ceil(radius * 1.5));
    QImage tinted = softShadowMask(onScreen, spaceCardCornerRadius * made, radius, ratio);
    tintSoftShadow(tinted, QColor::fromRgbF(0, 0, 0, float(opacity)));
    QPainter into(&image);
    into.drawImage(QPointF(margin, margin + offsetY) - QPointF(blurMargin, blurMargin), tinted);
    into.end();
    return image;
}

// Stamps a worker is making, with what runs once each is kept.
QHash<ShadowKey, QList<std::function<void()>>>& shadowsInMaking() {
    static QHash<ShadowKey, QList<std::function<void()>>> making;
    return making;
}

QThreadPool* shadowWorkers() {
    static WorkerPool pool({.maxThreads = 1});
    return pool.get();
}

void keepShadow(const ShadowKey& key, const QImage& image) {
    ++cardDrawings().shadows;
    shadowStamps().insert(key, new QImage(image), int(image.sizeInBytes() / 1024) + 1);
}

}  // namespace

bool paintCardShadow(QPainter& painter, const QRectF& rect, const SpaceCardShadow& shadow, bool passing,
                     const std::function<void()>& ready) {
    if (shadow.opacity <= 0) return true;
    const double scale = painterScale(painter);
    if (!(scale > 0) || !std::isfinite(scale)) return true;
    // A scale the zoom only passes through borrows the shadow of the nearest of sixteen steps per
    // doubling, drawn to size: a soft shadow scaled by two hundredths at most differs by a few
    // levels of 255, and a pinch then blurs once per step instead of once per frame.
    const double made =
        passing ? std::exp2(std::round(std::log2(scale) * passingShadowSteps) / passingShadowSteps) : scale;
    // Cards of one size at one zoom cast the same shadow: it is blurred once into a stamp, kept by
    // its size on screen and its look, and every card draws the stamp.
    const qreal ratio = std::min<qreal>(2, paintedPixelRatio(painter));
    const QSizeF onScreen = rect.size() * made;
    const ShadowKey key{{onScreen.width(), onScreen.height(), shadow.radius * made, shadow.yOffset * made,
                         shadow.opacity, ratio}};
    const QImage* stamp = shadowStamps().object(key);
    QImage image;
    if (!stamp && ready) {
        auto& making = shadowsInMaking();
        ++cardDrawings().shadowsInMaking;
        const bool started = making.contains(key);
        making[key].append(ready);
        if (!started) {
            QtConcurrent::run(shadowWorkers(), [key, made] { return blurShadow(key, made); })
                .then(QCoreApplication::instance(), [key](const QImage& made) {
                    if (!shadowStamps().contains(key)) {
                        keepShadow(key, made);
                        ++cardDrawings().shadowsFromWorkers;
                    }
                    const QList<std::function<void()>> waiting = shadowsInMaking().take(key);
                    cardDrawings().shadowsInMaking -= int(waiting.size());
                    for (const auto& run : waiting) run();
                });
        }
        return false;
    }
    if (!stamp) {
        image = blurShadow(key, made);
        keepShadow(key, image);
        stamp = &image;
    }
    const int margin = shadowMargin(key);
    painter.save();
    if (made != scale) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(1 / made, 1 / made);
    painter.drawImage(rect.topLeft() * made - QPointF(margin, margin), *stamp);
    painter.restore();
    return true;
}

qreal paintedPixelRatio(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
    if (target && target->devType() == QInternal::Image) return static_cast<const QImage*>(target)->devicePixelRatio();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1;
}

bool cardLooksStamped = true;

void placeAtPassingStep(QPainter& painter, int stepsPerDoubling) {
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    if (device.type() > QTransform::TxScale || !(scale > 0) || scale != device.m22() || !std::isfinite(scale)) return;
    const double step = std::exp2(std::round(std::log2(scale) * stepsPerDoubling) / stepsPerDoubling);
    const QPointF corner = device.map(QPointF(0, 0));
    // What the painter applies beyond its own transforms (the pixel ratio, where a widget sits in
    // the window it paints into) is taken back out of the one laid in device pixels.
    painter.resetTransform();
    const QTransform beyond = painter.deviceTransform();
    painter.setWorldTransform(
        QTransform(step, 0, 0, step, std::round(corner.x()), std::round(corner.y())) * beyond.inverted());
}

quint64 newStampedContent() {
    static quint64 made = 0;
    return ++made;
}

void CardDrawings::drewWordsAt(double scale) {
    if (!wordScales.isEmpty() && wordScales.last() == scale) return;
    wordScales.removeOne(scale);
    if (wordScales.size() == 64) wordScales.removeFirst();
    wordScales.append(scale);
}

CardDrawings& cardDrawings() {
    static CardDrawings counted;
    return counted;
}

namespace {

constexpr std::size_t placing = 5;
using StampKey = PictureKey<placing + std::tuple_size_v<StampedLook>>;
// A card's look and size apart from the scale: the pictures made of it at any scale.
using LookKey = PictureKey<3 + std::tuple_size_v<StampedLook>>;

// Draws `draw` at `made` into a picture `onScreen` large with `pixelMargin` around it.
Stamp makeStamp(const QRectF& rect, QSizeF onScreen, double made, int pixelMargin, qreal ratio,
                QPainter::RenderHints hints, const std::function<void(QPainter&)>& draw, std::optional<double> lines,
                bool passing) {
    Stamp fresh;
    fresh.made = made;
    fresh.pixelMargin = pixelMargin;
    fresh.image = QImage(QSize(int(std::ceil(onScreen.width())), int(std::ceil(onScreen.height()))) +
                             QSize(2 * pixelMargin, 2 * pixelMargin),
                         QImage::Format_ARGB32_Premultiplied);
    fresh.image.fill(Qt::transparent);
    QPainter into(&fresh.image);
    into.setRenderHints(hints);
    const auto drawAtScale = [&](QPainter& at) {
        at.translate(pixelMargin, pixelMargin);
        at.scale(made, made);
        at.translate(-rect.topLeft());
        draw(at);
    };
    // The raster engine draws a line of a pixel or less apart from shapes (a little above: not
    // by what the engine rounds).
    if (lines && (*lines == 0 || *lines * made > 1.01)) {
        paintInBands(into, QRectF(fresh.image.rect()), drawAtScale);
    } else {
        drawAtScale(into);
    }
    into.end();
    fresh.image.setDevicePixelRatio(ratio);
    fresh.plain = plainMiddle(fresh.image);
    if (!fresh.plain.isEmpty())
        fresh.plainPixel =
            reinterpret_cast<const QRgb*>(fresh.image.constScanLine(fresh.plain.top()))[fresh.plain.left()];
    if (passing) fresh.stretch = stretchOf(fresh.image, fresh.plain);
    ++cardDrawings().stamps;
    return fresh;
}

// Pictures a pinch asked for while it drew an older one of the same look to size: made between
// frames, one a turn, so that a frame that first reaches a step of the zoom costs no more than the others.
struct LaterStamp {
    StampKey key;
    QRectF rect;
    QSizeF onScreen;
    double made;
    int pixelMargin;
    qreal ratio;
    QPainter::RenderHints hints;
    std::function<void(QPainter&)> draw;
    std::optional<double> lines;
};

// Lays `laid` over `rect` and its margin, on the pixel grid of `device` at `scale`.
void layStamp(QPainter& painter, const QRectF& rect, const Stamp& laid, const QTransform& device, double scale,
              qreal ratio);

QCache<StampKey, Stamp>& settledStamps() {
    static QCache<StampKey, Stamp> stamps(16 * 1024);  // kilobytes
    return stamps;
}
// Apart, so that a pinch over pictures of many cards' own looks lets the settled ones be.
QCache<StampKey, Stamp>& passingStamps() {
    static QCache<StampKey, Stamp> stamps(32 * 1024);  // kilobytes
    return stamps;
}
// The latest picture made of each look and size, at whatever scale.
QHash<LookKey, StampKey>& latestStamps() {
    static QHash<LookKey, StampKey> latest;
    return latest;
}
std::vector<LaterStamp>& owedStamps() {
    static std::vector<LaterStamp> owed;
    return owed;
}

// The look and size of `key`, a picture of a card `rect` large.
LookKey lookOf(const StampKey& key, const QRectF& rect) {
    LookKey look{{rect.width(), rect.height(), key.values[4]}};
    std::copy(key.values.begin() + placing, key.values.end(), look.values.begin() + 3);
    return look;
}

// Keeps `made` in `in`, and as the latest picture of its look when `latest`.
void keepStamp(QCache<StampKey, Stamp>& in, const StampKey& key, const QRectF& rect, const Stamp& made, bool latest) {
    in.insert(key, new Stamp(made), int(made.image.sizeInBytes() / 1024) + 1);
    if (latest) latestStamps().insert(lookOf(key, rect), key);
}

// Makes the first picture owed, and the next on a later turn.
void makeOwedStamp() {
    std::vector<LaterStamp>& owed = owedStamps();
    if (owed.empty()) return;
    const LaterStamp next = std::move(owed.front());
    owed.erase(owed.begin());
    if (!passingStamps().contains(next.key))
        keepStamp(passingStamps(), next.key, next.rect,
                  makeStamp(next.rect, next.onScreen, next.made, next.pixelMargin, next.ratio, next.hints, next.draw,
                            next.lines, true),
                  true);
    if (!owed.empty()) QTimer::singleShot(0, QCoreApplication::instance(), makeOwedStamp);
}

}  // namespace

void paintStamped(QPainter& painter, const QRectF& rect, double margin, const StampedLook& look,
                  const std::function<void(QPainter&)>& draw, std::optional<double> lines, bool passing,
                  int stepsPerDoubling, const std::function<std::function<void(QPainter&)>()>& later) {
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    if (!cardLooksStamped || device.type() > QTransform::TxScale || !(scale > 0) || scale != device.m22() ||
        !std::isfinite(scale)) {
        draw(painter);
        return;
    }
    // A scale the zoom only passes through draws the picture of the nearest step, scaled: each
    // frame of a pinch would otherwise draw every picture anew.
    const double made =
        passing ? std::exp2(std::round(std::log2(scale) * stepsPerDoubling) / stepsPerDoubling) : scale;
    QCache<StampKey, Stamp>& stamps = made == scale ? settledStamps() : passingStamps();
    const int pixelMargin = int(std::ceil(margin * made)) + 1;
    const QSizeF onScreen = rect.size() * made;
    const qreal ratio = paintedPixelRatio(painter);
    StampKey fullKey{{onScreen.width(), onScreen.height(), made, double(pixelMargin), ratio}};
    std::copy(look.begin(), look.end(), fullKey.values.begin() + placing);
    const Stamp* stamp = stamps.object(fullKey);
    if (!stamp && passing && later && ratio == 1) {
        // An older picture of the look is laid to size meanwhile (by its stretching middle where it
        // has one, else by its nearest pixels), and this step's is made after the frame.
        const auto older = latestStamps().constFind(lookOf(fullKey, rect));
        const Stamp* borrowed = older == latestStamps().cend() ? nullptr : passingStamps().object(*older);
        if (borrowed) {
            std::vector<LaterStamp>& owed = owedStamps();
            if (std::ranges::none_of(owed, [&](const LaterStamp& o) { return o.key == fullKey; })) {
                if (owed.empty()) QTimer::singleShot(0, QCoreApplication::instance(), makeOwedStamp);
                owed.push_back({fullKey, rect, onScreen, made, pixelMargin, ratio, painter.renderHints(), later(), lines});
            }
            stamp = borrowed;
        }
    }
    Stamp fresh;
    if (!stamp) {
        fresh = makeStamp(rect, onScreen, made, pixelMargin, ratio, painter.renderHints(), draw, lines, passing);
        keepStamp(stamps, fullKey, rect, fresh, later && passing);
        stamp = &fresh;
    }
    // Laid at the scale the picture was made at (an older one's, while this step's is owed).
    return layStamp(painter, rect, *stamp, device, scale, ratio);
}

namespace {

void layStamp(QPainter& painter, const QRectF& rect, const Stamp& laid, const QTransform& device, double scale,
              qreal ratio) {
    const Stamp* stamp = &laid;
    const double made = laid.made;
    const int pixelMargin = laid.pixelMargin;
    // On the pixel grid, in device pixels: the card's corner lands on the pixel its exact place rounds to.
    const QPointF corner = device.map(rect.topLeft());
    const QPoint at(int(std::round(corner.x())) - pixelMargin, int(std::round(corner.y())) - pixelMargin);
    // A picture made at a nearby step whose middle stretches: its corners and edges are laid as made,
    // and its middle moves them apart or together by what the card's size on screen differs by.
    const QSize grown(int(std::round(corner.x() + rect.width() * scale - std::round(corner.x()) - rect.width() * made)),
                      int(std::round(corner.y() + rect.height() * scale - std::round(corner.y()) - rect.height() * made)));
    const bool stretched = made != scale && ratio == 1 && !stamp->stretch.isEmpty() &&
                           stamp->stretch.width() + grown.width() > 0 && stamp->stretch.height() + grown.height() > 0;
    if (made != scale && !stretched) {
        // Stretched over the card and its margin, by the nearest pixels: it moves on, and the
        // settle draws it anew at its own scale; blending each pixel from four was most of a
        // pinch frame.
        const double around = pixelMargin / made;
        const QRectF over(rect.left() - around, rect.top() - around, stamp->image.width() / made,
                          stamp->image.height() / made);
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // In bands for the same reason as below, of an image's height: it gives one span a row.
        paintInBands(painter, over, [&](QPainter& p) {
            if (p.testRenderHint(QPainter::SmoothPixmapTransform)) ++cardDrawings().blendedScalings;
            p.drawImage(over, stamp->image, QRectF(stamp->image.rect()));
        }, imageBandPixels);
        if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform);
        return;
    }
    // Only the transform changes: a whole saved state for each of thousands of cards costs more
    // than the stamp.
    const bool viewTransform = painter.viewTransformEnabled();
    const QTransform world = painter.worldTransform();
    if (viewTransform) {
        painter.save();
        painter.resetTransform();
    } else {
        painter.setWorldTransform(QTransform());
    }
    // What the painter applies beyond its own transforms (the pixel ratio, and where a widget sits
    // in the window whose backing store it paints into) still applies: device pixels are taken
    // back through it.
    const QTransform fromDevice = painter.deviceTransform().inverted();
    const auto placed = [&](QPointF pixel) { return fromDevice.map(pixel); };
    // In bands: the raster engine hands a tall image's rows to its thread pool, and for images this
    // small waking the threads costs more than the blending.
    const auto drawPartAt = [&](const QRect& part, const QPoint& to) {
        if (part.isEmpty()) return;  // an empty source would be taken for the whole picture
        constexpr int band = 64;
        for (int y = 0; y < part.height(); y += band) {
            const QRect rows(part.left(), part.top() + y, part.width(), std::min(band, part.height() - y));
            painter.drawImage(placed(QPointF(to.x(), to.y() + y)), stamp->image, rows);
        }
    };
    const auto drawPart = [&](const QRect& part) { drawPartAt(part, at + part.topLeft()); };
    // A plain part is the same as a fill of its colour where nothing blends it with what is below.
    const bool fills = painter.opacity() == 1 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    const auto fillPlain = [&](const QRect& part, const QPoint& to) {
        if (stamp->plainPixel == 0 || part.isEmpty()) return;
        constexpr int band = 64;
        for (int y = 0; y < part.height(); y += band) {
            const QSizeF rows(part.width(), std::min(band, part.height() - y));
            painter.fillRect(QRectF(placed(QPointF(to.x(), to.y() + y)), rows), QColor::fromRgb(stamp->plainPixel));
        }
    };
    // Parts that start within a row are drawn at whole device pixels only without a pixel ratio.
    const QRect whole = stamp->image.rect(), plain = ratio == 1 ? stamp->plain : QRect();
    if (stretched) {
        // Three spans a side: before the stretch, the stretch, after it. A part in the stretch is
        // made of alike columns (or rows), so it is laid again side by side as far as it must reach.
        const QRect& middle = stamp->stretch;
        const int xs[] = {0, middle.left(), middle.right() + 1, whole.width()};
        const int ys[] = {0, middle.top(), middle.bottom() + 1, whole.height()};
        const int shiftX[] = {0, 0, grown.width()}, shiftY[] = {0, 0, grown.height()};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const QRect source(QPoint(xs[column], ys[row]), QPoint(xs[column + 1] - 1, ys[row + 1] - 1));
                if (source.isEmpty()) continue;
                const QSize reach(source.width() + (column == 1 ? grown.width() : 0),
                                  source.height() + (row == 1 ? grown.height() : 0));
                const QPoint to = at + QPoint(source.left() + shiftX[column], source.top() + shiftY[row]);
                if (row == 1 && column == 1 && (fills || stamp->plainPixel == 0)) {
                    fillPlain(QRect(QPoint(0, 0), reach), to);
                    continue;
                }
                for (int y = 0; y < reach.height(); y += source.height()) {
                    for (int x = 0; x < reach.width(); x += source.width()) {
                        const QRect piece(source.topLeft(), QSize(std::min(source.width(), reach.width() - x),
                                                                  std::min(source.height(), reach.height() - y)));
                        drawPartAt(piece, to + QPoint(x, y));
                    }
                }
            }
        }
    } else if (plain.isEmpty()) {
        drawPart(whole);
    } else {
        // Around the plain middle, then the middle: a clear one draws nothing, an opaque one is
        // the same as a fill of its colour, where nothing blends it with what is below.
        drawPart(QRect(0, 0, whole.width(), plain.top()));
        drawPart(QRect(0, plain.top(), plain.left(), plain.height()));
        drawPart(QRect(plain.right() + 1, plain.top(), whole.width() - plain.right() - 1, plain.height()));
        drawPart(QRect(0, plain.bottom() + 1, whole.width(), whole.height() - plain.bottom() - 1));
        if (stamp->plainPixel != 0) {
            if (fills)
                fillPlain(plain, at + plain.topLeft());
            else
                drawPart(plain);
        }
    }
    if (viewTransform)
        painter.restore();
    else
        painter.setWorldTransform(world);
}

}  // namespace

void strokeCardShapeInside(QPainter& painter, const QRectF& rect, const QColor& color, double width,
                           double cornerRadius) {
    if (width <= 0 || color.alpha() == 0) return;
    const double half = width / 2;
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(cardShape(rect.adjusted(half, half, -half, -half), std::max(0.0, cornerRadius - half)));
    painter.restore();
}

}  // namespace quillory
