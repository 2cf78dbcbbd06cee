/*
 * Shows a link as a media area above a footer with icon, title and host. Entering the scene starts
 * a cache read, and a miss goes on to a network fetch; both hand their result to the setters,
 * which change the state, ask for a repaint and emit. Leaving the scene cancels a running fetch
 * and raises a generation number, so answers still under way are ignored. Painting only reads this
 * state and draws it either directly or, while the zoom passes, through a kept picture.
 */
#include "media/SpaceLinkCard.h"

#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"

#include "model/Continuation.h"
#include "storage/LinkPreviewStorage.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/LoadingWash.h"
#include "ui/kit/Tween.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>

namespace quillory {

namespace {

QFont titleFont() { return systemFont(13, QFont::DemiBold); }  // the subheadline, semibold

// Up to `maxLines` lines of `text` wrapped to `width`, the last one elided.
QStringList wrappedLines(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList lines;
    if (width <= 0) return lines;
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The line's length is known only once it has a width, so this comes before any reading of
        // it.
        line.setLineWidth(width);
        // The last allowed line takes the whole rest of the text, not just what fits, so that the
        // elision sees there is more. With two lines allowed this is the pass where one is already
        // stored. Line breaks in the rest become spaces.
        if (lines.size() == maxLines - 1) {
            lines.append(metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

}  // namespace

SpaceLinkCard::SpaceLinkCard(Url url, LinkPreviewStorage& storage, QGraphicsItem* parent)
    : QGraphicsWidget(parent),
      url_(std::move(url)),
      storage_(storage),
      imageFade_(new Tween(0, this)),
      spinner_(new WashSpinner(this)) {
    setAcceptedMouseButtons(Qt::NoButton);
    connect(imageFade_, &Tween::valueChanged, this, [this] { update(); });
    connect(spinner_, &WashSpinner::changed, this, [this] { update(); });
    connect(&Appearance::current(), &Appearance::changed, this, [this] { update(); });
}

SpaceLinkCard::~SpaceLinkCard() {
    // A fetch still running ends unsaved. A finished one is left alone: cancelling it would run
    // its continuations again.
    if (!fetch_.isFinished()) fetch_.cancel();
}

std::optional<QString> SpaceLinkCard::washSymbol() const {
    if (isLoading_) return std::nullopt;
    return QStringLiteral("link");
}

QString SpaceLinkCard::hostText() const {
    if (const auto host = url_.host(); host && !host->isEmpty()) return *host;
    return url_.text();
}

QString SpaceLinkCard::titleText() const {
    if (preview_ && preview_->title) return *preview_->title;
    return hostText();
}

QVariant SpaceLinkCard::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged) {
        if (value.value<QGraphicsScene*>()) {
            if (!started_) load();
        } else if (started_) {
            // Off the canvas: the load ends; a later showing starts it again.
            started_ = false;
            // Cancelling reaches only a fetch. The cache read has no handle here, so the new
            // number is what makes its late answer return unused.
            ++generation_;
            if (!fetch_.isFinished()) fetch_.cancel();
            // An empty QFuture counts as finished, so the destructor and a later removal find
            // nothing to cancel.
            fetch_ = {};
            setLoading(false);
        }
    }
    return QGraphicsWidget::itemChange(change, value);
}

void SpaceLinkCard::load() {
    started_ = true;
    const int generation = ++generation_;
    thenLaterOn(storage_.load(url_), this, [this, generation](const std::optional<LinkPreview>& cached) {
        if (generation != generation_) return;
        // A miss passes an empty value, which also clears a preview left from an earlier showing.
        setPreview(cached);
        // A cache hit never shows the loading state and never asks the network.
        if (cached) return;
        setLoading(true);
        // The cache was just read: the miss goes straight to the network.
        fetch_ = storage_.fetchAndSave(url_);
        thenLaterOn(fetch_, this, [this, generation](const LinkFetchResult& fetched) {
            if (generation != generation_) return;
            fetch_ = {};
            // A failed fetch leaves the preview empty and only ends the loading state. As started_
            // stays true, the next try comes when the card leaves the scene and enters one again.
            if (fetched) setPreview(*fetched);
            setLoading(false);
        });
    });
}

void SpaceLinkCard::setPreview(std::optional<LinkPreview> preview) {
    // An equal preview stops here, so the images are not built again and no signal goes out.
    if (preview == preview_) return;
    preview_ = std::move(preview);
    // Read before images_ is replaced: the fade runs only when an image appears or goes. One image
    // taking the place of another leaves the fade where it is.
    const bool hadImage = images_.image.has_value();
    images_ = LinkPreviewImages(preview_);
    if (images_.image.has_value() != hadImage) imageFade_->animateTo(images_.image ? 1 : 0, appFade);
    update();
    emit previewChanged();
}

void SpaceLinkCard::setLoading(bool loading) {
    if (loading == isLoading_) return;
    isLoading_ = loading;
    spinner_->setWaiting(loading);
    update();
    emit isLoadingChanged();
}

void SpaceLinkCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF area(QPointF(0, 0), size());
    if (area.isEmpty()) return;
    // A spinner or a fade on its way moves: only a card at rest is kept as a picture.
    const double fade = imageFade_->value();
    if (spinner_->opacity() > 0 || (fade > 0 && fade < 1) || !zoomPassesOver(this, *painter))
        return paintLink(*painter);
    // While the zoom passes, the card is drawn from a picture of it made at the nearest zoom step.
    const Appearance& look = Appearance::current();
    // Whatever shapes the drawing must be part of the key, or a stale picture would be shown.
    // Texts, symbol, fade and images are hashed here; the colours and the dark look follow as
    // plain values, so a change of appearance makes a new picture.
    const auto [high, low] = stampedKeyHalves(
        qHashMulti(0, titleText(), hostText(), washSymbol().value_or(QString()), fade,
                   images_.image ? images_.image->cacheKey() : 0, images_.icon ? images_.icon->cacheKey() : 0));
    paintStamped(*painter, area, 0,
                 {linkStamp, high, low, double(look.primary().rgba()), double(look.secondary().rgba()),
                  double(look.isDark()), 0},
                 [this](QPainter& into) { paintLink(into); }, std::nullopt, true);
}

void SpaceLinkCard::paintLink(QPainter& into) const {
    ++cardDrawings().contents;
    QPainter* painter = &into;
    const QRectF area(QPointF(0, 0), size());
    const Appearance& look = Appearance::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(continuousRoundedRect(area, cornerRadius), Qt::IntersectClip);

    // The footer first: the media area takes what it leaves.
    const QFont title = titleFont();
    const QFont host = appCaption();
    // On a card 300 wide with an icon, the icon takes 24 + 10 = 34 and the text gets 300 - 24 - 34
    // = 242. It then starts at 46 and ends at 288, one padding short of the edge.
    const double iconWidth = images_.icon ? iconSide + footerSpacing : 0;
    const double textWidth = std::max(0.0, area.width() - 2 * footerPadding - iconWidth);
    const QStringList titleLines = wrappedLines(titleText(), title, textWidth, 2);
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF hostMetrics(host);
    // Two title lines of 16 and a host line of 14 make 2 * 16 + 2 + 14 = 48, so the footer is 24 +
    // 48 = 72 high. The icon's side sets the height only where the text is lower than 24.
    const double textHeight = titleLines.size() * titleMetrics.lineSpacing() + 2 + hostMetrics.height();
    const double footerHeight = 2 * footerPadding + std::max(images_.icon ? iconSide : 0.0, textHeight);
    const QRectF footer(area.left(), area.bottom() - footerHeight, area.width(), footerHeight);
    // On a card lower than its footer the media height stays at 0 instead of turning negative.
    const QRectF media(area.topLeft(), QSizeF(area.width(), std::max(0.0, area.height() - footerHeight)));

    painter->save();
    painter->setClipRect(media, Qt::IntersectClip);
    const double fade = imageFade_->value();
    // The wash stays beneath a half-faded image and is left out only once the image is fully
    // opaque.
    if (!images_.image || fade < 1) LoadingWash::paint(*painter, media, washSymbol(), spinner_->opacity(), spinner_->seconds());
    if (images_.image && !images_.image->isNull()) {
        // The image covers the area and keeps its proportions: a 400 by 400 image over 300 by 150
        // is scaled to 300 by 300, and the clip above cuts 75 from the top and the bottom.
        const QSizeF filled = QSizeF(images_.image->size()).scaled(media.size(), Qt::KeepAspectRatioByExpanding);
        painter->setOpacity(fade);
        painter->drawImage(QRectF(media.center() - QPointF(filled.width() / 2, filled.height() / 2), filled),
                           *images_.image);
        painter->setOpacity(1);
    }
    painter->restore();

    double x = footer.left() + footerPadding;
    if (images_.icon && !images_.icon->isNull()) {
        const QRectF frame(x, footer.center().y() - iconSide / 2, iconSide, iconSide);
        painter->save();
        painter->setClipPath(continuousRoundedRect(frame, iconRadius), Qt::IntersectClip);
        // Unlike the page's image, the icon is fitted whole: 48 by 24 becomes 24 by 12, centred in
        // its square.
        const QSizeF fitted = QSizeF(images_.icon->size()).scaled(frame.size(), Qt::KeepAspectRatio);
        painter->drawImage(QRectF(frame.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                           *images_.icon);
        painter->restore();
        x += iconWidth;
    }
    double y = footer.center().y() - textHeight / 2;
    painter->setFont(title);
    painter->setPen(look.primary());
    for (const QString& line : titleLines) {
        painter->drawText(QRectF(x, y, textWidth, titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics.lineSpacing();
    }
    // The same gap of 2 is counted in textHeight; change both together or the text block is no
    // longer centred.
    y += 2;
    painter->setFont(host);
    painter->setPen(look.secondary());
    painter->drawText(QRectF(x, y, textWidth, hostMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      hostMetrics.elidedText(hostText(), Qt::ElideRight, textWidth));
    painter->restore();
}

}  // namespace quillory
