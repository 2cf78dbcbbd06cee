/*
 * Draws a folder as a canvas card: a tabbed back, a fan of up to five miniatures, and a front
 * pocket with the item count and name that covers the lower part of the fan. The surrounding
 * chrome reports hovering and expansion, which become the targets of two tweens; each step of
 * either runs layoutMiniatures again, and that turns the pure geometry of folder_card into
 * positions. Miniatures hand their presses, moves and releases back to the card, which keeps the
 * one selection, drag and last tap. The round open button is a separate item that tells its chrome
 * whenever it enters or leaves its resting look, so that the card's stamp can hold it.
 */
#include "canvas/cards/SpaceFolderCard.h"
#include "canvas/cards/SpaceCardView.h"

#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/SpaceCardClicks.h"
#include "model/space/CollageFrames.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PaintBands.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QFontMetricsF>
#include <QGraphicsView>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace quillory {

namespace folder_card {

// Grows with the width up to a cap: 200 wide gives 18, and from about 289 on it stays 26.
double cornerRadius(double width) { return std::min(0.09 * width, 26.0); }
// The pocket's top edge, measured down from the card's top: 34.4 on a card 200 high.
double lip(double height) { return 0.172 * height; }
// How far the front miniature's top stands above the lip. On a card 200 high that is 18 at rest
// and 60 hovered; the second is more than the lip's 34.4, so a hovered fan pokes out over the
// card's top.
double rise(double height, bool hovered) { return (hovered ? 0.3 : 0.09) * height; }

// Runs clockwise from the lower left. The tab's flat top ends at 0.3 w, and an S-curve then drops
// to the lower shoulder at 0.4 w. That shoulder, at 0.127 h, must stay above the lip at 0.172 h or
// the pocket would hide it: at 200 by 200 they lie at 25.4 and 34.4. The bottom corners use the
// same factor of 1.2 as the pocket's radius.
QPainterPath backShape(QSizeF size) {
    const double w = size.width(), h = size.height();
    const double r = cornerRadius(w), R = 1.2 * r, t = 0.127 * h;
    QPainterPath path;
    path.moveTo(0, h - R);
    path.lineTo(0, r);
    path.quadTo(0, 0, r, 0);
    path.lineTo(0.3 * w, 0);
    path.cubicTo(0.36 * w, 0, 0.34 * w, t, 0.4 * w, t);
    path.lineTo(w - r, t);
    path.quadTo(w, t, w, t + r);
    path.lineTo(w, h - R);
    path.quadTo(w, h, w - R, h);
    path.lineTo(R, h);
    path.quadTo(0, h, 0, h - R);
    path.closeSubpath();
    return path;
}

// Takes the rise as a number, so that a hover on its way can ask for values between the two ends.
// Each further index sits 0.055 W to the left and 0.03 H higher. On a 200 by 200 card with rise
// 18, index 1 of a 100 by 150 preview becomes 80 by 120 at x = 52 - 11 = 41, y = 34.4 - 18 - 6 =
// 10.4.
static QRectF collapsedSlotAtRise(int index, QSizeF card, QSizeF previewSize, double rise) {
    const double W = card.width(), H = card.height();
    const double width = 0.4 * W;
    // A preview without width gets height 0 instead of a division by zero.
    const double height = previewSize.width() > 0 ? previewSize.height() * width / previewSize.width() : 0;
    return {0.26 * W - 0.055 * W * index, lip(H) - rise - 0.03 * H * index, width, height};
}

QRectF collapsedSlot(int index, QSizeF card, QSizeF previewSize, bool hovered) {
    return collapsedSlotAtRise(index, card, previewSize, rise(card.height(), hovered));
}

// The collage is computed over the previews in reverse and its frames are read back in reverse, so
// the result lines up with the input again: of three previews, index 0 takes collage frame 2.
QList<QRectF> expandedSlots(const QList<QSizeF>& previewSizes, QSizeF card) {
    const QList<QSizeF> reversed(previewSizes.crbegin(), previewSizes.crend());
    const QList<QRectF> frames = collageFrames(reversed, card.width(), card.height());
    QList<QRectF> result;
    const qsizetype n = previewSizes.size();
    // value() gives an empty rectangle where the collage has no frame, so the result has one entry
    // for each preview.
    for (qsizetype i = 0; i < n; ++i) result.append(frames.value(n - 1 - i));
    return result;
}

// The floor of 34 holds up to a card width of about 192; at 200 the diameter is 35.4.
double openButtonDiameter(double cardWidth) { return std::max(0.177 * cardWidth, 34.0); }

// Puts the button's top edge 21% of the way down the pocket, then adds half a diameter. On a 200
// by 200 card the centre is at y = 34.4 + 34.8 + 17.7, about 86.9.
QPointF openButtonCenter(QSizeF card) {
    const double H = card.height();
    return {card.width() / 2, lip(H) + 0.21 * (H - lip(H)) + openButtonDiameter(card.width()) / 2};
}

// Zero takes the plural, "0 items".
QString itemCountText(int count) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

// Keeps the order and stops at five. A preview with an empty size is passed over without using up
// one of the five places, and the sizes that remain are positive, which the scaling in
// Miniature::place relies on.
QList<SpaceFolderPreview> visiblePreviews(const QList<SpaceFolderPreview>& previews) {
    QList<SpaceFolderPreview> visible;
    for (const SpaceFolderPreview& preview : previews) {
        if (visible.size() == 5) break;
        if (preview.size.width() > 0 && preview.size.height() > 0) visible.append(preview);
    }
    return visible;
}

}  // namespace folder_card

namespace {

// Stacking inside the card: resting miniatures get 1.01 to 1.05, below the pocket at 2, and a
// dragged one goes to 3 so that it passes in front of the pocket.
constexpr double miniatureBaseZ = 1;
constexpr double pocketZ = 2;
constexpr double draggedZ = 3;

// Sets the alpha byte, because a plain 0xRRGGBB value would otherwise read as fully transparent.
QColor rgb(quint32 value) { return QColor::fromRgb(QRgb(0xFF000000 | value)); }

QColor cardBackground() { return Appearance::current().isDark() ? QColor(19, 26, 35) : QColor(Qt::white); }

// The gradient runs between the corners of the given rectangle, so the back and the pocket each
// show its full range instead of sharing one.
QBrush folderFill(const std::optional<FolderGradient>& gradient, const QRectF& rect) {
    if (!gradient) return cardBackground();
    QLinearGradient fill(rect.topLeft(), rect.bottomRight());
    fill.setColorAt(0, rgb(gradient->start));
    fill.setColorAt(1, rgb(gradient->end));
    return fill;
}

double lerp(double from, double to, double t) { return from + (to - from) * t; }

QRectF lerp(const QRectF& from, const QRectF& to, double t) {
    return {lerp(from.x(), to.x(), t), lerp(from.y(), to.y(), t), lerp(from.width(), to.width(), t),
            lerp(from.height(), to.height(), t)};
}

// One line cut at its end with an ellipsis, drawn as plain text; laid out once for its text,
// font and width, and kept in `kept`: a pan draws it again every frame.
struct LaidLine {
    // The text before it was cut, so that it can be compared with the next request.
    QString text;
    QFont font;
    // No box has a negative width, so the first comparison cannot match.
    double width = -1;
    std::unique_ptr<QTextLayout> layout;
};
void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
              LaidLine& kept) {
    // The colour is left out of the test: it comes from the pen at drawing time, so a change of
    // appearance needs no new layout.
    if (!kept.layout || kept.text != text || kept.width != box.width() || kept.font != font) {
        const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
        kept.layout = std::make_unique<QTextLayout>(shown, font);
        // Keeps the shaped glyphs after endLayout(); otherwise each draw would have to work them
        // out again.
        kept.layout->setCacheEnabled(true);
        kept.layout->beginLayout();
        QTextLine line = kept.layout->createLine();
        line.setLineWidth(box.width());
        kept.layout->endLayout();
        kept.text = text;
        kept.font = font;
        kept.width = box.width();
    }
    painter.setFont(font);
    painter.setPen(colour);
    kept.layout->draw(&painter, box.topLeft());
}

}  // namespace

// The selection ring of a miniature, inside its rounded edge.
class SpaceFolderCard::Pocket : public QGraphicsItem {
public:
    // The folder's front, with its shadow, edge and two labels. It reads size and fields from the
    // card each time it paints, so it holds no copies that could go stale, and it is owned by the
    // card as a child item.
    explicit Pocket(SpaceFolderCard& card) : QGraphicsItem(&card), card_(card) {
        setZValue(pocketZ);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override {
        const QSizeF size = card_.size();
        // The extra 40 on each side is for the shadow, which falls outside the pocket.
        return QRectF(-40, folder_card::lip(size.height()) - 40, size.width() + 80,
                      size.height() - folder_card::lip(size.height()) + 80);
    }
    // An empty shape is never hit, so the pointer reaches miniatures lying under the pocket.
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QSizeF size = card_.size();
        const double W = size.width(), H = size.height();
        if (W <= 0 || H <= 0) return;
        const auto& gradient = card_.fields_.gradient;
        const Appearance& look = Appearance::current();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);  // the shadow's picture, zoomed
        const double radius = 1.2 * folder_card::cornerRadius(W);
        const QRectF pocket(0, folder_card::lip(H), W, H - folder_card::lip(H));
        const double hover = hover_;
        // The shadow grows with the hover: halfway, the blur is 20 and the drop 10.
        const double blur = lerp(16, 24, hover), drop = lerp(8, 12, hover);
        const QColor edge = gradient ? QColor::fromRgbF(1, 1, 1, 0.22f) : look.primary(0.07);
        const QColor plain = cardBackground();
        const auto drawPocket = [&](QPainter& p) {
            // The shadow comes first, so the fill then covers the part of it that lies inside the
            // pocket.
            paintSoftShadow(p, pocket, radius,
                            QColor::fromRgbF(0, 0, 0, float(lerp(0.14, 0.24, hover))), blur,
                            QPointF(0, drop));
            const QPainterPath path = continuousRoundedRect(pocket, radius);
            p.fillPath(path, folderFill(gradient, pocket));
            p.setPen(QPen(edge, 1));
            p.setBrush(Qt::NoBrush);
            // Inset by half the pen's width, which keeps the 1-wide edge inside the pocket's
            // outline.
            p.drawPath(continuousRoundedRect(pocket.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
        };
        // Pockets of one size and look are one picture, kept: its shadow, gradient and edge cost
        // more than all else a folder draws. Stamped from the card's corner, which lies on the
        // pixel grid where the pocket's top does not. A hover on its way draws each of its steps
        // once: it draws them straight rather than keep a picture of each.
        if (hover > 0 && hover < 1) {
            drawPocket(*painter);
        } else {
            // Whatever changes the picture besides its size has to be in the key, or a folder
            // would be given another look's picture. The -1 marks a pocket without a gradient,
            // since no colour value is negative. The margin follows the shadow: 16 * 1.5 + 8 + 1 =
            // 33 at rest and 49 hovered.
            paintStamped(*painter, QRectF(0, 0, W, H), blur * 1.5 + drop + 1,
                         {folderPocketStamp, hover, gradient ? double(gradient->start) : double(plain.rgba()),
                          gradient ? double(gradient->end) : -1.0, double(edge.rgba())},
                         drawPocket, std::nullopt, zoomPassesOver(this, *painter));
        }

        // The count above the name, 0.8 W wide, 0.1 W in, its bottom 0.1 H above the card's.
        QFont countFont = systemFont(std::max(0.055 * W, 11.0));
        // Both fonts stop shrinking at 11, reached at a card width of 200, while the boxes go on
        // narrowing; smaller cards therefore cut a name sooner.
        QFont nameFont = systemFont(std::max(0.055 * W, 11.0), QFont::DemiBold);
        const double countHeight = QFontMetricsF(countFont).height();
        const double nameHeight = QFontMetricsF(nameFont).height();
        const double bottom = H - 0.1 * H;
        // Laid out from the bottom up: the name stands on the bottom line, and the count is placed
        // 2 above the name's top.
        const QRectF name(0.1 * W, bottom - nameHeight, 0.8 * W, nameHeight);
        const QRectF count(0.1 * W, name.top() - 2 - countHeight, 0.8 * W, countHeight);
        const QColor countInk = gradient ? QColor::fromRgbF(1, 1, 1, 0.78f) : look.secondary();
        const QColor nameInk = gradient ? QColor(Qt::white) : look.primary();
        const auto drawLabels = [&](QPainter& p) {
            ++cardDrawings().contents;
            drawLine(p, count, folder_card::itemCountText(card_.fields_.itemCount), countFont, countInk, countLine_);
            drawLine(p, name, card_.fields_.name, nameFont, nameInk, nameLine_);
        };
        if (!zoomPassesOver(this, *painter)) return drawLabels(*painter);
        // While the zoom passes, the count and name are one picture made at the nearest step.
        paintStamped(*painter, count.united(name), 2,
                     {folderLabelStamp, double(labelsSerial_), double(countInk.rgba()), double(nameInk.rgba()), 0, 0, 0},
                     drawLabels, std::nullopt, true);
    }
    void sizeChanged() { prepareGeometryChange(); }
    void setHover(double hover) {
        if (hover == hover_) return;
        hover_ = hover;
        update();
    }

private:
    SpaceFolderCard& card_;
    double hover_ = 0;
    LaidLine countLine_, nameLine_;
    const quint64 labelsSerial_ = newStampedContent();  // its count and name, told apart in a picture
};

// A card of the folder drawn small: the card's own view at full size, on the card background,
// clipped to a rounded rectangle and scaled into its slot. It handles its own pointer while the
// folder is expanded, and the pointer of the view inside it.
class SpaceFolderCard::Miniature : public QGraphicsObject {
public:
    // Takes ownership of the view that the preview's factory makes, by parenting it here. Both a
    // missing factory and a null view are accepted; the miniature then shows just its background.
    Miniature(SpaceFolderCard& card, int index, const SpaceFolderPreview& preview)
        : QGraphicsObject(&card), card_(card), index_(index), preview_(preview) {
        setFlag(ItemClipsChildrenToShape);
        // A press here keeps the folder card's keyboard focus.
        setFlag(ItemStopsFocusHandling);
        // Sends the inner view's events through sceneEventFilter first.
        setFiltersChildEvents(true);
        // Stays closed to the pointer until setEnvironment reports the folder expanded.
        setAcceptedMouseButtons(Qt::NoButton);
        if (preview.content) {
            if (QGraphicsItem* content = preview.content()) {
                content->setParentItem(this);
                content->setPos(0, 0);
            }
        }
    }

    const SpaceFolderPreview& preview() const { return preview_; }

    // Scales evenly by width, so the frame's height is not read. The radius is divided by the
    // scale because it is drawn in the preview's own units: on a card 200 wide it is 8, which at
    // scale 0.4 becomes 20 here and looks like 8 again.
    void place(const QRectF& frame, double shadow, double cardWidth) {
        const double s = preview_.size.width() > 0 ? frame.width() / preview_.size.width() : 1;
        const double radius = std::max(0.04 * cardWidth, 8.0) / (s > 0 ? s : 1);
        // boundingRect() depends on scale_, so the scene has to be told before the new value is
        // stored.
        if (radius != radius_ || s != scale_) prepareGeometryChange();
        radius_ = radius;
        scale_ = s > 0 ? s : 1;
        shadow_ = shadow;
        setScale(scale_);
        setPos(frame.topLeft());
        update();
    }
    void setSelected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        update();
    }

    QRectF localRect() const { return {QPointF(0, 0), preview_.size}; }
    QRectF boundingRect() const override {
        // 40 in the card's units whatever the scale, as room for the shadow.
        const double margin = 40 / scale_;
        return localRect().adjusted(-margin, -margin, margin, margin);
    }
    // One outline serves three uses: it clips the view inside, decides what the pointer hits, and
    // is the background that paint() fills.
    QPainterPath shape() const override { return continuousRoundedRect(localRect(), radius_); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);  // the shadow's picture, scaled
        // Matched by id against the card's drag, so the heavier shadow goes with the dragged card.
        const bool dragged = card_.dragging_ && card_.dragging_->id == preview_.id;
        if (shadow_ > 0) {
            const double opacity = (dragged ? 0.4 : 0.28) * shadow_;
            // Blur and offset are divided by the scale to keep their size on the card: a blur of
            // 14 at scale 0.4 is 35 in local units.
            paintSoftShadow(*painter, localRect(), radius_, QColor::fromRgbF(0, 0, 0, float(opacity)),
                            (dragged ? 22 : 14) / scale_, QPointF(0, (dragged ? 10 : 6) / scale_));
        }
        painter->fillPath(shape(), cardBackground());
    }

    // Children draw above paint(): the ring is painted by a child of its own.
    bool selected() const { return selected_; }
    // Appears 3 wide on the card at each scale.
    double ringWidth() const { return 3 / scale_; }
    double radius() const { return radius_; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        // Kept in scene coordinates, because the miniature moves under the pointer during a drag
        // and its own coordinates move with it.
        pressScene_ = event->scenePos();
        pressed_ = true;
        // Accepting makes Qt send the following moves and the release here.
        event->accept();
        card_.pressMiniature(index_);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
        if (pressed_) card_.moveMiniature(index_, translation(event->scenePos()));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        // pressed_ is cleared before the card is called, so the loss of the grab that follows an
        // ordinary release is not taken for a cancelled drag in sceneEvent.
        if (event->button() != Qt::LeftButton || !std::exchange(pressed_, false)) return;
        card_.releaseMiniature(index_, translation(event->scenePos()));
    }
    bool sceneEvent(QEvent* event) override {
        if (event->type() == QEvent::UngrabMouse && std::exchange(pressed_, false) && card_.dragging_) {
            // The grab went before the release: the miniature goes back without a drop.
            card_.dragging_.reset();
            card_.layoutMiniatures();
        }
        return QGraphicsObject::sceneEvent(event);
    }
    bool sceneEventFilter(QGraphicsItem*, QEvent* event) override {
        // The card's view inside takes no pointer of its own: presses on it are the miniature's.
        switch (event->type()) {
        case QEvent::GraphicsSceneMousePress:
        case QEvent::GraphicsSceneMouseMove:
        case QEvent::GraphicsSceneMouseRelease:
        // Qt sends the second press of a quick pair as a double click, and its default handler
        // calls mousePressEvent. Passing it on lets the second release count as a tap too.
        case QEvent::GraphicsSceneMouseDoubleClick:
            // With the folder collapsed the miniature accepts no button, and the event goes on to
            // the inner view.
            if (!(acceptedMouseButtons() & Qt::LeftButton)) return false;
            // Handled as if it had arrived here directly. That works because the handlers read
            // scenePos(); pos() would be in the inner view's coordinates.
            sceneEvent(event);
            return true;
        default: return false;
        }
    }

private:
    // Subtracts after mapping both points into the card, so the result is in the card's units
    // under any zoom: on a card shown at half scale, a scene move of 10 is a translation of 20.
    QSizeF translation(QPointF scenePoint) const {
        const QPointF moved = card_.mapFromScene(scenePoint) - card_.mapFromScene(pressScene_);
        return {moved.x(), moved.y()};
    }

    SpaceFolderCard& card_;
    int index_;
    // Fixed for the miniature's life; its size is the unscaled local rectangle.
    SpaceFolderPreview preview_;
    double radius_ = 8;
    // Kept above zero by place(), since margins, shadow and ring width divide by it.
    double scale_ = 1;
    // Follows the expansion: 0 in the collapsed fan, where paint() leaves the shadow out.
    double shadow_ = 0;
    bool selected_ = false;
    bool pressed_ = false;
    QPointF pressScene_;
};

namespace {

// The accent ring of the selected miniature, laid over the card view inside it.
class MiniatureRing : public QGraphicsItem {
public:
    using Owner = QGraphicsObject;
    // Asks for selection, width and radius at each paint instead of storing them, as the last two
    // change with every step of the miniature's scale.
    MiniatureRing(QGraphicsObject* owner, std::function<bool()> selected, std::function<double()> width,
                  std::function<double()> radius, QSizeF size)
        : QGraphicsItem(owner), selected_(std::move(selected)), width_(std::move(width)), radius_(std::move(radius)),
          size_(size) {
        // High enough to lie over the card view, which is a sibling inside the same miniature.
        setZValue(1e6);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        if (!selected_()) return;
        const double width = width_();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(AppAccent(), width));
        painter->setBrush(Qt::NoBrush);
        // Moved inward by half its width, because the miniature clips its children and would cut
        // off the outer half of the stroke. At scale 0.4 the ring is 7.5 wide locally and moves in
        // by 3.75.
        const double half = width / 2;
        painter->drawPath(continuousRoundedRect(boundingRect().adjusted(half, half, -half, -half),
                                                std::max(0.0, radius_() - half)));
    }

private:
    std::function<bool()> selected_;
    std::function<double()> width_;
    std::function<double()> radius_;
    QSizeF size_;
};

}  // namespace

SpaceFolderCard::SpaceFolderCard(Fields fields, QGraphicsItem* parent)
    : QGraphicsWidget(parent), fields_(std::move(fields)), hover_(new Tween(0, this)), expand_(new Tween(0, this)) {
    setAcceptedMouseButtons(Qt::NoButton);
    // Filtered before the miniatures are built, so one index means the same preview in
    // fields_.previews and in miniatures_.
    fields_.previews = folder_card::visiblePreviews(fields_.previews);
    const int n = int(fields_.previews.size());
    for (int i = 0; i < n; ++i) {
        auto* miniature = new Miniature(*this, i, fields_.previews[i]);
        // Earlier previews lie on top: three of them get 1.03, 1.02 and 1.01.
        miniature->setZValue(miniatureBaseZ + (n - i) * 0.01);
        // Owned by the miniature as its child, so the miniature captured in these functions
        // outlives the ring.
        new MiniatureRing(
            miniature, [miniature] { return miniature->selected(); }, [miniature] { return miniature->ringWidth(); },
            [miniature] { return miniature->radius(); }, fields_.previews[i].size);
        miniatures_.append(miniature);
    }
    pocket_ = new Pocket(*this);
    // A hover changes two things at each step: the pocket's shadow and the height of the fan.
    connect(hover_, &Tween::valueChanged, this, [this] {
        pocket_->setHover(hover_->value());
        layoutMiniatures();
    });
    connect(expand_, &Tween::valueChanged, this, &SpaceFolderCard::layoutMiniatures);
    connect(&Appearance::current(), &Appearance::changed, this, [this] { update(); });
}

SpaceFolderCard::~SpaceFolderCard() = default;

// Null for an index out of range.
QGraphicsObject* SpaceFolderCard::miniature(int index) const { return miniatures_.value(index); }

// Reads the frame back from the item as place() left it, a drag's offset included; empty when
// there is no such miniature.
QRectF SpaceFolderCard::miniatureFrame(int index) const {
    const Miniature* miniature = miniatures_.value(index);
    if (!miniature) return {};
    return QRectF(miniature->pos(), miniature->preview().size * miniature->scale());
}

// The enclosing chrome can become known, or change, at either of these moments.
QVariant SpaceFolderCard::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged || change == ItemParentHasChanged) followChrome();
    return QGraphicsWidget::itemChange(change, value);
}

void SpaceFolderCard::followChrome() {
    SpaceCard* chrome = enclosingSpaceCard(this);
    if (chrome == chrome_) return;
    // Without this the former chrome would go on driving the folder's hover and expansion.
    if (chrome_) disconnect(chrome_, nullptr, this, nullptr);
    chrome_ = chrome;
    if (chrome_) {
        connect(chrome_, &SpaceCard::environmentChanged, this, &SpaceFolderCard::readChrome);
        // The signal reports later changes, so the present state has to be read once by hand.
        readChrome();
    }
}

void SpaceFolderCard::readChrome() {
    if (chrome_) setEnvironment(chrome_->isExpanded(), chrome_->isHovered());
}

// Turns the chrome's two flags into tween targets, and acts on a flag only when it differs from
// the last one seen. With reduced motion the tweens are told not to animate.
void SpaceFolderCard::setEnvironment(bool expanded, bool hovering) {
    const bool animated = !Appearance::current().reduceMotion();
    if (hovering != hovering_) {
        hovering_ = hovering;
        hover_->moveTo(hovering ? 1 : 0, appHoverSpring, animated);
    }
    if (expanded != expanded_) {
        expanded_ = expanded;
        // Collapsing drops the selection. The comparison in the loop below then fails for each
        // miniature, which takes the ring off.
        if (!expanded) selectedID_.reset();
        for (Miniature* miniature : miniatures_) {
            miniature->setAcceptedMouseButtons(expanded ? Qt::LeftButton : Qt::NoButton);
            miniature->setSelected(selectedID_ == miniature->preview().id);
        }
        expand_->moveTo(expanded ? 1 : 0, appHoverSpring, animated);
    }
    layoutMiniatures();
}

void SpaceFolderCard::resizeEvent(QGraphicsSceneResizeEvent* event) {
    QGraphicsWidget::resizeEvent(event);
    pocket_->sizeChanged();
    layoutMiniatures();
}

// Works out each frame afresh from three inputs: the hover sets the rise, the expansion blends
// from fan to collage, and a drag adds its offset. On a card 200 high, half a hover gives a rise
// of 39, midway between 18 and 60. Nothing accumulates, so it can be called at any time.
void SpaceFolderCard::layoutMiniatures() {
    const QSizeF card = size();
    if (card.isEmpty()) return;
    QList<QSizeF> sizes;
    for (const SpaceFolderPreview& preview : fields_.previews) sizes.append(preview.size);
    const QList<QRectF> spread = folder_card::expandedSlots(sizes, card);
    const double rise = lerp(folder_card::rise(card.height(), false), folder_card::rise(card.height(), true),
                             hover_->value());
    const double e = expand_->value();
    const int n = int(miniatures_.size());
    for (int i = 0; i < n; ++i) {
        Miniature* miniature = miniatures_[i];
        QRectF frame = lerp(folder_card::collapsedSlotAtRise(i, card, sizes[i], rise), spread.value(i), e);
        const bool dragged = dragging_ && dragging_->id == miniature->preview().id;
        // The offset is added after the blend, so the miniature keeps to the pointer even while
        // the folder is still opening.
        if (dragged) frame.translate(dragging_->translation.width(), dragging_->translation.height());
        miniature->setZValue(dragged ? draggedZ : miniatureBaseZ + (n - i) * 0.01);
        // The expansion doubles as the strength of the shadow.
        miniature->place(frame, e, card.width());
    }
}

// Selects on the press itself, before it is known whether a tap or a drag follows, and moves the
// ring from any earlier choice.
void SpaceFolderCard::pressMiniature(int index) {
    selectedID_ = fields_.previews[index].id;
    for (Miniature* miniature : miniatures_) miniature->setSelected(selectedID_ == miniature->preview().id);
}

void SpaceFolderCard::moveMiniature(int index, QSizeF translation) {
    pressMiniature(index);
    // The threshold counts just until the drag has begun; after that the miniature follows even
    // when brought back close to its start.
    if (!dragging_ && std::hypot(translation.width(), translation.height()) < dragDistance) return;
    // The translation is the whole way since the press, so it replaces the former one and is not
    // added to it.
    dragging_ = Drag{fields_.previews[index].id, translation};
    layoutMiniatures();
}

// Ends either a drag or a tap. A drag never counts toward a double click, as it returns before
// lastTap_ is read.
void SpaceFolderCard::releaseMiniature(int index, QSizeF translation) {
    const QUuid id = fields_.previews[index].id;
    if (dragging_) {
        // Cleared before the layout, so that miniatureFrame() gives the resting slot; otherwise
        // the translation would be counted twice. A slot centred at (60, 50) with a move of (30,
        // -80) reports (90, -30).
        dragging_.reset();
        // The centre where it was let go, from its resting slot: the caller may take it out.
        layoutMiniatures();
        const QRectF slot = miniatureFrame(index);
        const QPointF centre = slot.center() + QPointF(translation.width(), translation.height());
        if (fields_.onDragOut) fields_.onDragOut(id, centre);
        return;
    }
    const double now = KitClock::current().seconds();
    // Two taps open an item when both are on the same id and close enough in time.
    if (lastTap_ && lastTap_->id == id && now - lastTap_->time <= cardDoubleClickInterval()) {
        // Forgotten after opening, so a third quick click starts a new pair instead of opening
        // again.
        lastTap_.reset();
        if (fields_.onOpenItem) fields_.onOpenItem(id);
        return;
    }
    lastTap_ = Tap{id, now};
}

quint64 SpaceFolderCard::fillLookKey() const { return fillLookKeyIn(fields_.gradient); }

void SpaceFolderCard::paintFillLook(QPainter& painter, const QSizeF& size) const {
    paintFillLookIn(painter, size, fields_.gradient);
}

// Has to cover whatever paintFillLookIn reads besides the size. The separate flag tells a gradient
// of two zero colours from no gradient, and the appearance decides the plain colours.
quint64 SpaceFolderCard::fillLookKeyIn(const std::optional<FolderGradient>& gradient) {
    return qHashMulti(0, gradient.has_value(), gradient ? gradient->start : 0, gradient ? gradient->end : 0,
                      Appearance::current().isDark());
}

// A reduced folder of back, shade and pocket, without miniatures, labels, shadow or edges. It
// saves and restores the painter, which belongs to the caller.
void SpaceFolderCard::paintFillLookIn(QPainter& painter, const QSizeF& size,
                                      const std::optional<FolderGradient>& gradient) {
    const double W = size.width(), H = size.height();
    if (W <= 0 || H <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath back = folder_card::backShape(size);
    painter.fillPath(back, folderFill(gradient, QRectF(QPointF(0, 0), size)));
    // The same shade that paint() lays on the back, to set it off from the pocket.
    painter.fillPath(back, gradient ? QColor::fromRgbF(0, 0, 0, 0.22f) : Appearance::current().primary(0.06));
    const QRectF pocket(0, folder_card::lip(H), W, H - folder_card::lip(H));
    painter.fillPath(continuousRoundedRect(pocket, 1.2 * folder_card::cornerRadius(W)), folderFill(gradient, pocket));
    painter.restore();
}

// Draws the back alone; the miniatures and the pocket are child items, which Qt paints after it.
void SpaceFolderCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QSizeF card = size();
    if (card.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    const auto& gradient = fields_.gradient;
    const QColor shade = gradient ? QColor::fromRgbF(0, 0, 0, 0.22f) : Appearance::current().primary(0.06);
    const QColor edge = gradient ? QColor::fromRgbF(1, 1, 1, 0.18f) : Appearance::current().primary(0.07);
    const auto draw = [&](QPainter& into) {
        ++cardDrawings().contents;
        const QPainterPath back = folder_card::backShape(card);
        into.fillPath(back, folderFill(gradient, QRectF(QPointF(0, 0), card)));
        into.fillPath(back, shade);
        into.setPen(QPen(edge, 1));
        into.setBrush(Qt::NoBrush);
        into.drawPath(back);
    };
    if (!zoomPassesOver(this, *painter)) return draw(*painter);
    // While the zoom passes, folders that look alike share one picture of their back, drawn to scale.
    paintStamped(*painter, QRectF(QPointF(0, 0), card), 1,
                 {folderBodyStamp, gradient ? double(gradient->start) : double(cardBackground().rgba()),
                  gradient ? double(gradient->end) : -1.0, double(shade.rgba()), double(edge.rgba()), 0, 0},
                 draw, std::nullopt, true);
}

// MARK: Open button

namespace {

// The open button as assistive technology reaches it: a button named "Open folder" inside its
// card, pressed by its default action.
class OpenButtonAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit OpenButtonAccessible(SpaceFolderOpenButton* button) : QAccessibleObject(button), button_(button) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is a second base class at its own address, so a
        // plain conversion of this to void* would hand out the wrong pointer.
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }
    QAccessibleInterface* parent() const override {
        QGraphicsObject* card = button_->parentObject();
        return card ? QAccessible::queryAccessibleInterface(card) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name || t == QAccessible::Description ? SpaceFolderOpenButton::accessibleLabel()
                                                                        : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !SpaceCardView::showsOnCanvas(button_);
        state.disabled = !button_->isEnabled();
        return state;
    }
    QRect rect() const override {
        const QGraphicsScene* scene = button_->scene();
        if (!scene || scene->views().isEmpty()) return {};
        const QGraphicsView* view = scene->views().constFirst();
        // Goes from scene to viewport to screen, through the scene's first view; without a scene
        // or a view the rectangle is empty.
        const QRect inViewport = view->mapFromScene(button_->sceneBoundingRect()).boundingRect();
        return QRect(view->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Presses under the same conditions that state() reports, so a hidden or disabled button
        // does not act.
        if (name == pressAction() && SpaceCardView::showsOnCanvas(button_) && button_->isEnabled()) button_->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    SpaceFolderOpenButton* button_;
};

QAccessibleInterface* openButtonAccessibleFactory(const QString&, QObject* object) {
    if (auto* button = qobject_cast<SpaceFolderOpenButton*>(object)) return new OpenButtonAccessible(button);
    // Null tells Qt that this factory does not serve the object, and it goes on to others.
    return nullptr;
}

}  // namespace

SpaceFolderOpenButton::SpaceFolderOpenButton(QSizeF cardSize, bool isColored, std::function<void()> action,
                                             QGraphicsItem* parent)
    : QGraphicsObject(parent), size_(cardSize), colored_(isColored), action_(std::move(action)),
      hover_(new Tween(0, this)) {
    // A static local, so the factory is installed once however many buttons are made.
    static const bool accessible = (QAccessible::installFactory(openButtonAccessibleFactory), true);
    Q_UNUSED(accessible);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setToolTip(accessibleLabel());
    setCursor(Qt::PointingHandCursor);
    connect(hover_, &Tween::valueChanged, this, [this] {
        // Each step needs a redraw, and the first step away from 0 or the last one back to it also
        // changes whether the button rests.
        update();
        restMayHaveChanged();
    });
}

void SpaceFolderOpenButton::setCard(QSizeF cardSize, bool isColored) {
    if (cardSize == size_ && isColored == colored_) return;
    // The bounds come from size_, so this has to precede the assignment.
    if (cardSize != size_) prepareGeometryChange();
    size_ = cardSize;
    colored_ = isColored;
    update();
    // A stamp with the button drawn in it shows the old one.
    if (drawnByFill_ && chrome_) chrome_->refreshBatching();
}

QRectF SpaceFolderOpenButton::boundingRect() const {
    const double d = diameter();
    const QPointF centre = folder_card::openButtonCenter(size_);
    return {centre.x() - d / 2, centre.y() - d / 2, d, d};
}

// A circle, so the corners of the bounding square neither react to the pointer nor count as a
// click.
QPainterPath SpaceFolderOpenButton::shape() const {
    QPainterPath circle;
    circle.addEllipse(boundingRect());
    return circle;
}

void SpaceFolderOpenButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (drawnByFill_) return;
    // In bands: the raster engine hands a round face's spans to its threads and waits for them,
    // which costs more than the drawing.
    paintInBands(*painter, boundingRect(), [&](QPainter& band) { paintButton(band, hover_->value(), pressed_); });
}

void SpaceFolderOpenButton::paintButton(QPainter& painter, double hover, bool pressed) const {
    paintButton(painter, size_, colored_, isEnabled(), hover, pressed);
}

// Takes everything it needs as arguments, so the live button, the card's stamp and paintAtRest
// share one drawing and cannot drift apart.
void SpaceFolderOpenButton::paintButton(QPainter& painter, QSizeF cardSize, bool isColored, bool enabled,
                                        double hover, bool pressed) {
    const double diameter = folder_card::openButtonDiameter(cardSize.width());
    const QPointF centre = folder_card::openButtonCenter(cardSize);
    const QRectF circle(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(PressableButtonStyle::opacityFor(pressed, enabled));
    if (pressed && !Appearance::current().reduceMotion()) {
        // Shrinks about the circle's centre; scaling alone would pull the button toward the card's
        // corner. A diameter of 34 becomes about 32.
        painter.translate(circle.center());
        painter.scale(0.94, 0.94);
        painter.translate(-circle.center());
    }
    const Appearance& look = Appearance::current();
    const QColor face = isColored ? QColor::fromRgbF(1, 1, 1, float(lerp(0.16, 0.28, hover))) : look.primary(lerp(0.07, 0.16, hover));
    const QColor symbol = isColored ? QColor::fromRgbF(1, 1, 1, float(lerp(0.70, 0.95, hover))) : look.primary(lerp(0.28, 0.75, hover));
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawEllipse(circle);
    const double d = circle.width();
    paintSymbol(painter, circle, QStringLiteral("arrow.up"), 0.36 * d, symbol, QFont::DemiBold);
    painter.restore();
}

SpaceFolderOpenButton::~SpaceFolderOpenButton() {
    // Before the item goes: the chrome stops asking it.
    if (chrome_) chrome_->setFillCompanion(nullptr);
}

// Leaves the former chrome before joining the new one; a null chrome just leaves.
void SpaceFolderOpenButton::joinFill(SpaceCard* chrome) {
    if (chrome == chrome_) return;
    if (chrome_) chrome_->setFillCompanion(nullptr);
    chrome_ = chrome;
    // Set before the chrome learns of the button, so restMayHaveChanged compares with a current
    // value.
    rested_ = restsInFill();
    if (chrome_) chrome_->setFillCompanion(this);
}

bool SpaceFolderOpenButton::restsInFill() const {
    // The hover must be back at exactly 0: a button still fading differs from the stamped one.
    return SpaceCardView::showsOnCanvas(this) && isEnabled() && !pressed_ && hover_->value() == 0;
}

quint64 SpaceFolderOpenButton::fillCompanionKey() const { return fillCompanionKeyOf(colored_); }

void SpaceFolderOpenButton::paintInFill(QPainter& painter) const { paintButton(painter, 0, false); }

quint64 SpaceFolderOpenButton::fillCompanionKeyOf(bool isColored) {
    // The coloured face and symbol are shades of white, so their key ignores the appearance; the
    // plain ones take the primary colour into it.
    return qHashMulti(1, isColored, isColored ? 0 : Appearance::current().primary(1).rgba());
}

void SpaceFolderOpenButton::paintAtRest(QPainter& painter, QSizeF cardSize, bool isColored) {
    paintButton(painter, cardSize, isColored, true, 0, false);
}

void SpaceFolderOpenButton::setDrawnByFill(bool drawn) {
    if (drawn == drawnByFill_) return;
    drawnByFill_ = drawn;
    // Without contents the scene's drawing passes the item by; it still takes the pointer.
    setFlag(ItemHasNoContents, drawn);
    // Going back to drawing itself, the button has to ask for a repaint.
    if (!drawn) update();
}

void SpaceFolderOpenButton::restMayHaveChanged() {
    const bool rests = restsInFill();
    // Reports changes alone, so a hover fading in over many steps refreshes the batch once, at the
    // first step.
    if (rests == rested_) return;
    rested_ = rests;
    if (chrome_) chrome_->refreshBatching();
}

QVariant SpaceFolderOpenButton::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Hiding or disabling the button ends its rest as surely as a hover does.
    if (change == ItemVisibleHasChanged || change == ItemEnabledHasChanged) restMayHaveChanged();
    return QGraphicsObject::itemChange(change, value);
}

void SpaceFolderOpenButton::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    hovering_ = true;
    hover_->moveTo(1, appQuick, !Appearance::current().reduceMotion());
}

void SpaceFolderOpenButton::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    hovering_ = false;
    hover_->moveTo(0, appQuick, !Appearance::current().reduceMotion());
}

void SpaceFolderOpenButton::setPressed(bool pressed) {
    if (pressed == pressed_) return;
    pressed_ = pressed;
    update();
    restMayHaveChanged();
}

void SpaceFolderOpenButton::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    setPressed(true);
}

void SpaceFolderOpenButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (!pressed_) return;
    // The press is cleared before the click, so nothing here touches the button after an action
    // that might remove it.
    setPressed(false);
    // Letting go outside the circle cancels the click.
    if (shape().contains(event->pos())) click();
}

// The common end of a pointer click and of the accessible press; without an action it does
// nothing.
void SpaceFolderOpenButton::click() {
    if (action_) action_();
}

}  // namespace quillory
