/*
 * Paints a fixed set of tilted cards across the window and moves them in, out and along with the
 * pointer. A table gives each card its place, tilt, depth and content; `placeSignInCard` combines
 * an entry with the animation progress into a position, rotation and opacity, and keeps no state.
 * The widget owns two tweens per card, one for landing and one for flying off, and two for the
 * pointer, and a change in any of them asks for a repaint. Painting draws cached pictures of the
 * faces, which are thrown away when the appearance changes. Measuring and drawing a face use the
 * same distances in two separate functions, so a change to one has to be made in the other.
 */
#include "account/SignInCards.h"

#include "model/space/FolderGradient.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <cmath>

namespace quillory {

namespace {

// Used by both the clip and the shadow, so that the shadow follows the card's rounded corners.
constexpr double cornerRadius = 12;
// Room around a face for its shadow (blur 18, 10 down).
constexpr double shadowMargin = 40;
// A share of the window's width: in a window 1000 wide a card starts 450 outside its place.
constexpr double landingPush = 0.45;
constexpr double landingTurn = 22;
constexpr double flyingTurn = 18;
// Multiplies the card's distance from the window's centre, unlike `landingPush`, which is a share
// of the width.
constexpr double flyingPush = 1.2;

}  // namespace

// Built once. A card's index here is also its index into the tweens and part of its cache key, and
// it sets both the starting order and the painting order, with later cards on top. The minimum
// widths leave four cards in a window narrower than 900, six from 900 and all ten from 1100.
const std::vector<SignInCard>& signInCards() {
    static const std::vector<SignInCard> cards{
        {0.13, 0.17, -6, 10, 0, PhotoCard{DemoArt::palms, QStringLiteral("Mood for the trip"), 200, 132}},
        {0.31, 0.06, 4, 6, 1100,
         StickyCard{QStringLiteral("aurora"), QStringLiteral("Ask about the quiz"),
                    QStringLiteral("Does it cover chapter 5 too?"), 170}},
        {0.11, 0.52, -3, 14, 0,
         ChecklistCard{QStringLiteral("This week"),
                       {QStringLiteral("Read chapter 4"), QStringLiteral("Flashcards for Friday"),
                        QStringLiteral("Email the professor")},
                       1}},
        {0.25, 0.88, 5, 18, 900, DocumentCard{QStringLiteral("Lab report.pdf"), QStringLiteral("6 pages")}},
        {0.04, 0.86, 7, 22, 1100, PhotoCard{DemoArt::riso, std::nullopt, 150, 150}},
        {0.86, 0.15, 5, 9, 0, PhotoCard{DemoArt::bridge, QStringLiteral("Fishing under the Golden Gate"), 210, 130}},
        {0.68, 0.05, -4, 5, 1100, LinkCard{QStringLiteral("Leaf structure"), QStringLiteral("greenschoolhouse.org")}},
        {0.90, 0.50, 3, 15, 0,
         StickyCard{QStringLiteral("sunset"), QStringLiteral("Chlorophyll = green"),
                    QStringLiteral("It reflects green light and absorbs red and blue."), 180}},
        {0.76, 0.87, -5, 20, 900, PhotoCard{DemoArt::constructivist, std::nullopt, 150, 190}},
        {0.97, 0.84, 6, 24, 1100, LinkCard{QStringLiteral("Light and color"), QStringLiteral("skyagency.gov")}},
    };
    return cards;
}

namespace {

// Reads the number as 0xRRGGBB and ignores the top byte: 0x3366CC gives 51, 102, 204.
QColor fromRGB(quint32 rgb) { return QColor::fromRgb((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

double textHeight(const QFont& font, const QString& text, double width) {
    // The height of 10000 is simply more room than the text needs, so that only the width limits
    // it. The word-wrap flag has to match the one used for drawing, or the measured height would
    // not fit the drawn lines.
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap, text).height();
}

double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// One line with 8 above and 8 below. The caption is drawn 8 under the photo to match.
double captionHeight() { return 8 + lineHeight(appBadge()) + 8; }

QSizeF documentPreview() { return {112, 140}; }

// Two lines of text stand beside one symbol, and the taller side decides.
double documentRowHeight() { return std::max(2 * lineHeight(appBadge()), symbolSide(11)); }

double documentRowWidth(const DocumentCard& card) {
    return symbolSide(11) + 4 + std::max(textWidth(appBadge(), card.name), textWidth(appBadge(), card.detail));
}

double checklistRowHeight() { return std::max(lineHeight(appCaption()), symbolSide(12)); }

// Expects the painter's origin at the card's top left corner. It replaces the current clip, so the
// caller saves the painter first.
void clipToCard(QPainter& painter, const QSizeF& size) {
    painter.setClipPath(continuousRoundedRect(QRectF(QPointF(0, 0), size), cornerRadius));
}

}  // namespace

SignInCardPlacement placeSignInCard(const SignInCard& card, QSizeF size, QPointF pointer, double landed,
                                    double flown, bool reduceMotion) {
    SignInCardPlacement placement;
    const double width = size.width();
    const double height = size.height();
    // Leaves before `shown` is set, and `paintEvent` skips such a card. A window exactly as wide
    // as the minimum still shows it.
    if (card.minimumWindowWidth > width) return placement;
    placement.shown = true;
    placement.centre = QPointF(width * card.x, height * card.y);
    // The direction away from the middle: -1 for the left half, 1 for the right half and for a
    // card exactly at 0.5.
    const double side = card.x < 0.5 ? -1 : 1;
    // The same pointer movement shifts a card with a larger depth further, which makes the cards
    // seem to lie at different distances.
    const QPointF resting(pointer.x() * card.depth, pointer.y() * card.depth);
    QPointF landingOffset;
    QPointF flyingOffset;
    double landingTilt = 0;
    double flyingTilt = 0;
    // With reduced motion these offsets and tilts stay zero, so landing and leaving show as a fade
    // in place.
    if (!reduceMotion) {
        // Sideways only. For the first card in a window 1000 wide this is -450 from a centre at
        // 130, so it starts at -320, beyond the left edge.
        landingOffset = QPointF(side * landingPush * width, 0);
        landingTilt = side * landingTurn;
        // Points from the window's centre through the card, so the cards scatter in all
        // directions. In a window of 1000 by 800 the first card gets (-370, -264) times 1.2, which
        // is (-444, -316.8).
        flyingOffset = QPointF(width * (card.x - 0.5), height * (card.y - 0.5)) * flyingPush;
        flyingTilt = side * flyingTurn;
    }
    // Landing moves from the pushed-aside place to the resting one; flying adds to the resting one.
    placement.offset = landingOffset * (1 - landed) + (resting + flyingOffset * flown) * landed;
    // The first card has a tilt of -6. It starts at -6 - 22 = -28 degrees, rests at -6 and leaves
    // towards -6 - 18 = -24. Multiplying by `landed` keeps a card that has not arrived from taking
    // on the leaving turn.
    placement.rotation = card.tilt + landingTilt * (1 - landed) + flyingTilt * flown * landed;
    // A landed card that is a quarter of the way out has an opacity of 0.75. The clamp is needed
    // because a spring can run past its target, which would take the product outside 0 to 1.
    placement.opacity = std::clamp(landed * (1 - flown), 0.0, 1.0);
    return placement;
}

QSizeF signInCardFaceSize(const SignInCardFace& face) {
    return std::visit(
        [](const auto& card) -> QSizeF {
            using Card = std::decay_t<decltype(card)>;
            if constexpr (std::is_same_v<Card, PhotoCard>) {
                // The caption's strip is added only when there is a caption; without one the photo
                // fills the whole card.
                return {card.width, card.height + (card.caption ? captionHeight() : 0)};
            } else if constexpr (std::is_same_v<Card, StickyCard>) {
                // 12 of padding on each side: a card 170 wide leaves 146 for the text, and the
                // wrapping depends on that width.
                const double inner = card.width - 24;
                return {card.width, 12 + textHeight(appBodyMedium(), card.title, inner) + 4
                                        + textHeight(appCaption(), card.note, inner) + 12};
            } else if constexpr (std::is_same_v<Card, ChecklistCard>) {
                // Each item brings its own gap of 8 above it, so an empty list adds nothing below
                // the title.
                return {200, 12 + lineHeight(appBodyMedium()) + card.items.size() * (8 + checklistRowHeight()) + 12};
            } else if constexpr (std::is_same_v<Card, DocumentCard>) {
                // The preview sets the least width, and a long file name widens the card beyond
                // it.
                const double inner = std::max(documentPreview().width(), documentRowWidth(card));
                return {8 + inner + 8, 8 + documentPreview().height() + 8 + documentRowHeight() + 8};
            } else {
                // This branch takes whatever type the others did not name. A new kind of card
                // without `title` and `host` would fail to compile here, which is the reminder to
                // give it a branch of its own.
                const double text = std::max(textWidth(appBodyMedium(), card.title), textWidth(appCaption(), card.host));
                const double inner = std::max(symbolSide(15), lineHeight(appBodyMedium()) + lineHeight(appCaption()));
                return {12 + symbolSide(15) + 8 + text + 12, 8 + inner + 8};
            }
        },
        face);
}

bool paintSignInCardFace(QPainter& painter, const SignInCardFace& face) {
    const Appearance& look = Appearance::current();
    // Measured here again rather than passed in, so the background and the clip match the size
    // that callers get from `signInCardFaceSize`.
    const QSizeF size = signInCardFaceSize(face);
    const QRectF bounds(QPointF(0, 0), size);
    // Paired with the `restore` at the end, so the caller's painter gets back its clip, font and
    // pen.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    clipToCard(painter, size);
    bool complete = true;
    std::visit(
        [&](const auto& card) {
            using Card = std::decay_t<decltype(card)>;
            if constexpr (std::is_same_v<Card, PhotoCard>) {
                painter.fillRect(bounds, look.windowBackground());
                const QRectF frame(0, 0, card.width, card.height);
                const QImage image = demoArtImage(card.art);
                if (image.isNull()) {
                    complete = false;
                    painter.fillRect(frame, look.primary(0.05));
                } else {
                    // Fills the frame with its proportions kept, cut to the frame.
                    const QSizeF scaled = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
                    // Centred, so the excess is cut equally on both sides. A 400 by 400 picture in
                    // a 200 by 132 frame scales to 200 by 200 and starts at y = 66 - 100 = -34,
                    // losing 34 at the top and 34 at the bottom.
                    const QRectF target(frame.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
                    painter.save();
                    // Intersected with the rounded clip already set. Replacing that clip would let
                    // the picture fill the card's corners.
                    painter.setClipRect(frame, Qt::IntersectClip);
                    painter.drawImage(target, image);
                    // Lifts the frame's clip again, because the caption lies below the frame and
                    // would be cut away.
                    painter.restore();
                }
                if (card.caption) {
                    painter.setFont(appBadge());
                    painter.setPen(look.secondary());
                    const QRectF line(8, card.height + 8, card.width - 16, lineHeight(appBadge()));
                    // A caption too long for the card ends in an ellipsis rather than running into
                    // the edge.
                    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                                     QFontMetricsF(appBadge()).elidedText(*card.caption, Qt::ElideRight, line.width()));
                }
            } else if constexpr (std::is_same_v<Card, StickyCard>) {
                if (const auto preset = FolderGradient::preset(card.gradient)) {
                    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
                    gradient.setColorAt(0, fromRGB(preset->start));
                    gradient.setColorAt(1, fromRGB(preset->end));
                    painter.fillRect(bounds, gradient);
                } else {
                    // A plain grey when the gradient's name matches no preset, so that the white
                    // text still has a dark enough ground.
                    painter.fillRect(bounds, QColor(142, 142, 147));
                }
                const double inner = card.width - 24;
                // The same measurement as in `signInCardFaceSize`, so the note begins exactly
                // where the size left room for it.
                const double titleHeight = textHeight(appBodyMedium(), card.title, inner);
                painter.setPen(Qt::white);
                painter.setFont(appBodyMedium());
                painter.drawText(QRectF(12, 12, inner, titleHeight), Qt::TextWordWrap, card.title);
                painter.setFont(appCaption());
                painter.setPen(withOpacity(Qt::white, 0.85));
                // The height is left open because the card was already sized to hold the whole
                // note.
                painter.drawText(QRectF(12, 12 + titleHeight + 4, inner, 10000), Qt::TextWordWrap, card.note);
            } else if constexpr (std::is_same_v<Card, ChecklistCard>) {
                painter.fillRect(bounds, look.windowBackground());
                painter.setFont(appBodyMedium());
                painter.setPen(look.primary());
                painter.drawText(QRectF(12, 12, 176, lineHeight(appBodyMedium())), Qt::AlignLeft | Qt::AlignVCenter,
                                 card.title);
                double y = 12 + lineHeight(appBodyMedium()) + 8;
                const double row = checklistRowHeight();
                const double symbol = symbolSide(12);
                for (int k = 0; k < card.items.size(); ++k) {
                    // The first `ticked` items count as done. With a value of 1 and three items,
                    // the first is struck out and the other two are open.
                    const bool done = k < card.ticked;
                    paintSymbol(painter, QRectF(12, y + (row - symbol) / 2, symbol, symbol),
                                done ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"), 12,
                                done ? AppAccent() : look.secondary());
                    // A fresh copy for each row, so the strike-out of a done item does not carry
                    // over to the next one.
                    QFont font = appCaption();
                    font.setStrikeOut(done);
                    painter.setFont(font);
                    painter.setPen(done ? look.secondary() : look.primary());
                    painter.drawText(QRectF(12 + symbol + 8, y, 176 - symbol - 8, row), Qt::AlignLeft | Qt::AlignVCenter,
                                     card.items.at(k));
                    y += row + 8;
                }
            } else if constexpr (std::is_same_v<Card, DocumentCard>) {
                painter.fillRect(bounds, look.windowBackground());
                const QRectF preview(QPointF(8, 8), documentPreview());
                painter.fillPath(continuousRoundedRect(preview, 8), look.primary(0.05));
                double y = preview.top() + 12;
                // The preview is 112 wide with 12 inside on either side, which leaves 88. A
                // fraction of 0.5 draws a bar 44 long.
                const double lineArea = preview.width() - 24;
                for (double fraction : DocumentCard::lineWidths) {
                    painter.fillPath(capsule(QRectF(preview.left() + 12, y, lineArea * fraction, 4)), look.primary(0.1));
                    // The bar's own height of 4 and a gap of 4.
                    y += 4 + 4;
                }
                const double rowTop = preview.bottom() + 8;
                const double row = documentRowHeight();
                const double symbol = symbolSide(11);
                paintSymbol(painter, QRectF(8, rowTop + (row - symbol) / 2, symbol, symbol),
                            QStringLiteral("doc.richtext"), 11, look.primary());
                painter.setFont(appBadge());
                const double textLeft = 8 + symbol + 4;
                // Centres the two lines in the row, which matters when the symbol is the taller
                // part.
                const double textTop = rowTop + (row - 2 * lineHeight(appBadge())) / 2;
                painter.setPen(look.primary());
                // Drawing at a point puts the text's baseline there, so the ascent is added to get
                // from the top of the line to its baseline.
                painter.drawText(QPointF(textLeft, textTop + QFontMetricsF(appBadge()).ascent()), card.name);
                painter.setPen(look.secondary());
                painter.drawText(QPointF(textLeft, textTop + lineHeight(appBadge()) + QFontMetricsF(appBadge()).ascent()),
                                 card.detail);
            } else {
                painter.fillRect(bounds, look.windowBackground());
                const double symbol = symbolSide(15);
                paintSymbol(painter, QRectF(12, (size.height() - symbol) / 2, symbol, symbol), QStringLiteral("globe"), 15,
                            look.secondary(), QFont::DemiBold);
                const double left = 12 + symbol + 8;
                // Centres title and host as one block, since the symbol may be taller than the two
                // lines together.
                const double top = (size.height() - lineHeight(appBodyMedium()) - lineHeight(appCaption())) / 2;
                painter.setFont(appBodyMedium());
                painter.setPen(look.primary());
                painter.drawText(QPointF(left, top + QFontMetricsF(appBodyMedium()).ascent()), card.title);
                painter.setFont(appCaption());
                painter.setPen(look.secondary());
                painter.drawText(
                    QPointF(left, top + lineHeight(appBodyMedium()) + QFontMetricsF(appCaption()).ascent()), card.host);
            }
        },
        face);
    painter.restore();
    return complete;
}

// MARK: The backdrop

SignInCards::SignInCards(QWidget* parent)
    : QWidget(parent),
      clock_(KitClock::current()),
      pointerX_(new Tween(0, this)),
      pointerY_(new Tween(0, this)) {
    setObjectName(QStringLiteral("signInCards"));
    // Mouse events go past the cards to the widgets under them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const auto count = signInCards().size();
    // One pair of tweens for each entry in the table, in the same order, since everything else
    // finds them by the card's index.
    for (std::size_t i = 0; i < count; ++i) {
        landed_.push_back(new Tween(0, this));
        flown_.push_back(new Tween(0, this));
        connect(landed_.back(), &Tween::valueChanged, this, qOverload<>(&QWidget::update));
        connect(flown_.back(), &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // 0 means that no start is waiting. The vectors have their final size from here on, which the
    // delayed starts in `moveCards` rely on.
    landingStarts_.assign(count, 0);
    leavingStarts_.assign(count, 0);
    connect(pointerX_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(pointerY_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    // The faces follow the appearance.
    connect(&Appearance::current(), &Appearance::changed, this, [this] {
        // A face's colours are baked into its picture, so repainting alone would show the old
        // ones.
        faces_.clear();
        update();
    });
}

SignInCards::~SignInCards() {
    // A waiting start writes into these vectors through a reference, so it must not run once they
    // are gone.
    for (int id : landingStarts_) clock_.cancel(id);
    for (int id : leavingStarts_) clock_.cancel(id);
}

void SignInCards::setPointer(QPointF pointer) {
    if (pointer_ == pointer) return;
    pointer_ = pointer;
    // With reduced motion the cards still follow the pointer, but `moveTo` is told not to animate.
    const bool animated = !Appearance::current().reduceMotion();
    pointerX_->moveTo(pointer.x(), appSpring, animated);
    pointerY_->moveTo(pointer.y(), appSpring, animated);
}

void SignInCards::setHasLanded(bool landed) {
    // A repeated call with the same value must not start the staggered movement over again.
    if (hasLanded_ == landed) return;
    hasLanded_ = landed;
    moveCards(landed_, landingStarts_, landed, landingStagger);
}

void SignInCards::setLeaving(bool leaving) {
    if (isLeaving_ == leaving) return;
    isLeaving_ = leaving;
    moveCards(flown_, leavingStarts_, leaving, leavingStagger);
}

// Sends one set of tweens to 1 or back to 0, one card after another. It serves landing and leaving
// alike, with `pending` holding the clock's id for each card still waiting.
void SignInCards::moveCards(std::vector<Tween*>& tweens, std::vector<int>& pending, bool on, double stagger) {
    const bool reduceMotion = Appearance::current().reduceMotion();
    for (std::size_t i = 0; i < tweens.size(); ++i) {
        // Cancels what an earlier call left waiting. Otherwise, after a quick reversal, a late
        // start would send its card to the old target.
        clock_.cancel(std::exchange(pending[i], 0));
        Tween* tween = tweens[i];
        const double target = on ? 1 : 0;
        // Reduced: every card fades at once.
        if (reduceMotion) {
            tween->animateTo(target, appFade);
            continue;
        }
        // With a stagger of 0.05 the third card waits 0.1. The first card's delay is 0, so it
        // moves at once without going through the clock.
        const double delay = double(i) * stagger;
        if (delay <= 0) {
            tween->animateTo(target, appSlowSpring);
            continue;
        }
        // `pending` is captured by reference. That works because callers pass member vectors, and
        // the destructor cancels the starts that are still waiting.
        pending[i] = clock_.after(delay, tween, [tween, target, &pending, i] {
            // The start is used up, so its id is forgotten and a later call does not try to cancel
            // it.
            pending[i] = 0;
            tween->animateTo(target, appSlowSpring);
        });
    }
}

// `at` checks the range, and a negative index becomes a huge unsigned number, so it throws as
// well.
double SignInCards::landedProgress(int index) const { return landed_.at(std::size_t(index))->value(); }
double SignInCards::flownProgress(int index) const { return flown_.at(std::size_t(index))->value(); }

SignInCardPlacement SignInCards::placement(int index) const {
    return placeSignInCard(signInCards().at(std::size_t(index)), QSizeF(size()),
                           QPointF(pointerX_->value(), pointerY_->value()), landedProgress(index),
                           flownProgress(index), Appearance::current().reduceMotion());
}

QPixmap SignInCards::face(int index, qreal devicePixelRatio, bool* complete) {
    // The pixel ratio is part of the key, so a window moved to a screen with another ratio gets a
    // picture drawn for it rather than a scaled one.
    const QString key = QStringLiteral("%1|%2").arg(index).arg(devicePixelRatio);
    if (const auto hit = faces_.constFind(key); hit != faces_.constEnd()) {
        *complete = true;
        return *hit;
    }
    const SignInCardFace& content = signInCards().at(std::size_t(index)).content;
    const QSizeF size = signInCardFaceSize(content);
    // Margin on all four sides: a face of 150 by 150 takes 230 by 230, and at a ratio of 2 the
    // pixmap has 460 by 460 pixels.
    const QSizeF logical = size + QSizeF(2 * shadowMargin, 2 * shadowMargin);
    QPixmap pixmap((logical * devicePixelRatio).toSize());
    // Lets the painter below work in logical units while the pixmap holds device pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        const QRectF card(QPointF(shadowMargin, shadowMargin), size);
        // Drawn before the face, whose clip would otherwise cut the shadow off at the card's edge.
        paintSoftShadow(painter, card, cornerRadius, QColor::fromRgbF(0, 0, 0, 0.22), 18, QPointF(0, 10));
        // The face is drawn from the origin, so the origin moves to the card's corner inside the
        // margin.
        painter.translate(card.topLeft());
        *complete = paintSignInCardFace(painter, content);
    }
    // A face without its picture is drawn again next time, when the picture may be there.
    if (*complete) faces_.insert(key, pixmap);
    return pixmap;
}

void SignInCards::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ratio = devicePixelRatioF();
    for (int i = 0; i < int(signInCards().size()); ++i) {
        const SignInCardPlacement place = placement(i);
        // Checked before the face is fetched, so no picture is made for a card that cannot be
        // seen.
        if (!place.shown || place.opacity <= 0) continue;
        bool complete = true;
        const QPixmap pixmap = face(i, ratio, &complete);
        // Back from device pixels to the logical size, which includes the shadow's margin.
        const QSizeF logical = QSizeF(pixmap.size()) / ratio;
        painter.save();
        painter.setOpacity(place.opacity);
        // The origin moves to the card's centre first and turns after that, so the card rotates
        // about its own middle. The other way round, it would swing about the window's corner.
        painter.translate(place.centre + place.offset);
        painter.rotate(place.rotation);
        // Half the size back from the origin. The margin is equal on all sides, so the pixmap's
        // centre is also the card's centre.
        painter.drawPixmap(QPointF(-logical.width() / 2, -logical.height() / 2), pixmap);
        painter.restore();
    }
}

}  // namespace quillory
