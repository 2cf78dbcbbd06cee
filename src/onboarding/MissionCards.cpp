/*
 * Paints the five example cards and animates them between hidden and shown, and between scattered
 * and aligned. setPinned and setAligned record the wanted state and start tweens; each tween's
 * valueChanged requests a repaint, and paintEvent asks look() for every card's current frame,
 * turn, scale and opacity. Places are fractions of a centred square, so the arrangement scales
 * with the widget. Heights are not stored but follow from the width through faceHeight, which has
 * to agree with the paddings and fonts in paintFace.
 */
#include "onboarding/MissionCards.h"

#include "onboarding/OnboardingLines.h"
#include "onboarding/WelcomeContent.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Tween.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QUrl>
#include <cmath>

namespace quillory {

namespace {

// Also the painting order: later cards cover earlier ones, so the list lies at the bottom. The
// enum values index pins_, so they must stay within 0 to 4.
constexpr std::array allCards{MissionCard::list, MissionCard::reference, MissionCard::picture, MissionCard::question,
                              MissionCard::answer};
// Fractions of the width left inside the list card's padding, one bar each.
constexpr std::array barLengths{1.0, 0.7, 0.85, 0.7, 1.0};
constexpr double barHeight = 7;
constexpr double barGap = 9;
constexpr double listPadding = 14;
constexpr double cornerRadius = 12;
constexpr Animation pinSpring = Animation::spring(0.45, 0.62);
constexpr Animation alignSpring = Animation::spring(0.9, 1.0);
constexpr Animation reducedPin = Animation::easeOut(0.3);

const QColor& surfaceColor() {
    static const QColor color = QColor::fromRgbF(0.145f, 0.153f, 0.169f);
    return color;
}
const QColor& questionSurface() {
    static const QColor color = QColor::fromRgbF(0.784f, 0.953f, 0.839f);
    return color;
}
const QColor& questionText() {
    static const QColor color = QColor::fromRgbF(0.07f, 0.19f, 0.12f);
    return color;
}

const QString referenceTitle = QStringLiteral("Rayleigh scattering");
const QString questionWords = QStringLiteral("Why is the sky blue?");
const QString answerWords =
    QStringLiteral("Blue light scatters the most, so it reaches you from every part of the sky.");

QFont titleFont() { return systemFont(12, QFont::DemiBold); }
QFont hostFont() { return systemFont(10); }
QFont questionFont() { return systemFont(13, QFont::DemiBold); }
QFont answerFont() { return monospacedFont(11); }

// Wrapped text in `width`: its height, and drawn at `origin` when a painter is given.
double wrappedText(const QString& words, const QFont& font, double width, QPainter* painter = nullptr,
                   QPointF origin = {}) {
    QTextLayout layout(words, font);
    // Laying out comes first in either use: the layout has no lines to draw until this has run.
    const double height = layOutWrapped(layout, width);
    if (painter) layout.draw(painter, origin);
    return height;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

// Aligned cards form two columns 0.46 wide with a 0.08 gap, as the right one starts at 0.54 and
// ends at 1. The picture stands over the reference on the left, the question over the answer on
// the right. The list has one placement for both states, so aligning does not move it.
MissionCards::Placement MissionCards::placement(MissionCard card, bool aligned) {
    switch (card) {
    case MissionCard::list: return {0.22, 0.22, 0.56, 0};
    case MissionCard::reference: return aligned ? Placement{0, 0.68, 0.46, 0} : Placement{0, 0.06, 0.42, -5};
    case MissionCard::picture: return aligned ? Placement{0, 0, 0.46, 0} : Placement{0.52, 0, 0.38, 4};
    case MissionCard::question: return aligned ? Placement{0.54, 0, 0.46, 0} : Placement{0.04, 0.5, 0.38, 3};
    case MissionCard::answer: return aligned ? Placement{0.54, 0.24, 0.46, 0} : Placement{0.5, 0.64, 0.46, -3};
    }
    return {};
}

// Bounds of 600 by 400 give a 400 square that starts 100 in from the left.
QRectF MissionCards::square(const QRectF& bounds) {
    const double side = std::min(bounds.width(), bounds.height());
    return {bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side};
}

const QImage& MissionCards::palmsPicture() {
    // The static is filled on the first call and kept. A missing resource leaves a null image,
    // which gives the picture card no height, so paintEvent skips it.
    static const QImage picture = [] {
        const auto resource = demoArtResource(DemoArt::palms);
        return resource ? QImage(*resource) : QImage();
    }();
    return picture;
}

double MissionCards::faceHeight(MissionCard card, double width, const QImage& picture) {
    switch (card) {
    case MissionCard::list:
        // Five bars give 2 * 14 + 5 * 7 + 4 * 9 = 99, whatever the width.
        return 2 * listPadding + barLengths.size() * barHeight + (barLengths.size() - 1) * barGap;
    case MissionCard::reference:
        // Padding, title line, a gap of 4, host line, padding: the same numbers paintFace uses to
        // place the two texts.
        return 10 + QFontMetricsF(titleFont()).height() + 4 + QFontMetricsF(hostFont()).height() + 10;
    case MissionCard::picture:
        // Keeps the picture's proportions: 800 by 600 at width 200 gives 150. The check also
        // prevents a division by zero.
        return picture.isNull() || picture.width() == 0 ? 0 : width * picture.height() / picture.width();
    // The 24 is 12 of padding on both sides. paintFace wraps at the same reduced width; if the two
    // differed, the lines could break differently and overflow the card.
    case MissionCard::question: return 24 + wrappedText(questionWords, questionFont(), width - 24);
    case MissionCard::answer: return 24 + wrappedText(answerWords, answerFont(), width - 24);
    }
    return 0;
}

// Fills the plain rectangle and relies on the caller's clip for rounded corners. `rect` should
// have the height faceHeight gives for its width, as nothing here adapts to another height.
void MissionCards::paintFace(QPainter& painter, MissionCard card, const QRectF& rect, const QImage& picture) {
    switch (card) {
    case MissionCard::list: {
        painter.fillRect(rect, surfaceColor());
        const double inner = rect.width() - 2 * listPadding;
        double y = rect.top() + listPadding;
        for (double length : barLengths) {
            painter.fillPath(capsule(QRectF(rect.left() + listPadding, y, inner * length, barHeight)),
                             QColor::fromRgbF(1, 1, 1, 0.12f));
            y += barHeight + barGap;
        }
        return;
    }
    case MissionCard::reference: {
        painter.fillRect(rect, surfaceColor());
        const QFontMetricsF title(titleFont());
        const QRectF text = rect.adjusted(12, 10, -12, -10);
        painter.setFont(titleFont());
        painter.setPen(Qt::white);
        painter.drawText(QRectF(text.left(), text.top(), text.width(), title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         title.elidedText(referenceTitle, Qt::ElideRight, text.width()));
        painter.setFont(hostFont());
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.55f));
        // The host is taken from referencePage, so the text on the card follows that constant.
        painter.drawText(QRectF(text.left(), text.top() + title.height() + 4, text.width(),
                                QFontMetricsF(hostFont()).height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QUrl(QString::fromLatin1(referencePage)).host());
        return;
    }
    case MissionCard::picture:
        if (!picture.isNull()) painter.drawImage(rect, picture);
        return;
    case MissionCard::question:
        painter.fillRect(rect, questionSurface());
        // The text layout draws with the painter's current pen, so the colour has to be set before
        // wrappedText.
        painter.setPen(questionText());
        wrappedText(questionWords, questionFont(), rect.width() - 24, &painter, rect.topLeft() + QPointF(12, 12));
        return;
    case MissionCard::answer:
        painter.fillRect(rect, surfaceColor());
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.85f));
        wrappedText(answerWords, answerFont(), rect.width() - 24, &painter, rect.topLeft() + QPointF(12, 12));
        return;
    }
}

MissionCards::MissionCards(QWidget* parent)
    : QWidget(parent), alignment_(new Tween(0, this)), picture_(palmsPicture()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    // The tweens are children of this widget and are deleted with it.
    for (Tween*& pin : pins_) {
        pin = new Tween(0, this);
        connect(pin, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    }
    connect(alignment_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
}

MissionCards::~MissionCards() = default;

void MissionCards::setPinned(const MissionCardSet& pinned) {
    const bool reduce = Appearance::current().reduceMotion();
    for (MissionCard card : allCards) {
        const bool now = pinned.contains(card);
        // Unchanged cards are left alone, so a tween still running for one of them is not
        // restarted.
        if (now == pinned_.contains(card)) continue;
        pins_[std::size_t(card)]->animateTo(now ? 1 : 0, reduce ? reducedPin : pinSpring);
    }
    // Stored after the loop, which needs the old set to tell what changed.
    pinned_ = pinned;
}

void MissionCards::setAligned(bool aligned) {
    if (aligned_ == aligned) return;
    aligned_ = aligned;
    alignment_->moveTo(aligned ? 1 : 0, alignSpring, !Appearance::current().reduceMotion());
}

void MissionCards::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

MissionCards::Look MissionCards::look(MissionCard card) const {
    const QRectF area = square(rect());
    const double s = area.width();
    const Placement loose = placement(card, false);
    const Placement tidy = placement(card, true);
    const double t = alignment_->value();
    // At s = 400 the reference card is 168 wide loose and 184 aligned, so 176 halfway. Its height
    // is computed from this blended width, so text cards may rewrap during the move.
    const double width = lerp(loose.width, tidy.width, t) * s;
    const QPointF origin = area.topLeft() + QPointF(lerp(loose.x, tidy.x, t) * s, lerp(loose.y, tidy.y, t) * s);
    const double pin = pins_[std::size_t(card)]->value();
    const bool reduce = Appearance::current().reduceMotion();
    // A spring can carry the pin past 1. The scale follows it, so 1.1 gives 1.02 and a slight
    // bounce, while opacity is clamped to its valid range. With reduced motion the scale stays at
    // 1 and the card just fades.
    return {QRectF(origin, QSizeF(width, faceHeight(card, width, picture_))), lerp(loose.angle, tidy.angle, t),
            reduce ? 1 : 0.8 + 0.2 * pin, std::clamp(pin, 0.0, 1.0)};
}

void MissionCards::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (MissionCard card : allCards) {
        const Look drawn = look(card);
        if (drawn.opacity <= 0 || drawn.frame.isEmpty()) continue;
        painter.save();
        painter.setOpacity(drawn.opacity);
        // Moving the origin to the card's centre before turning and scaling makes it turn and grow
        // about its own middle; that is why `face` is centred on zero.
        painter.translate(drawn.frame.center());
        painter.rotate(drawn.angle);
        painter.scale(drawn.scale, drawn.scale);
        const QRectF face(-drawn.frame.width() / 2, -drawn.frame.height() / 2, drawn.frame.width(),
                          drawn.frame.height());
        // Drawn before the clip is set, because the shadow falls outside the card's outline and
        // would be cut off.
        paintSoftShadow(painter, face, cornerRadius, QColor::fromRgbF(0, 0, 0, 0.22f), 18, QPointF(0, 10));
        painter.setClipPath(continuousRoundedRect(face, cornerRadius));
        paintFace(painter, card, face, picture_);
        // Drops this card's transform, clip and opacity, which would otherwise carry over to the
        // next card.
        painter.restore();
    }
}

}  // namespace quillory
