#include "media/AssetPreview.h"

#include "model/MainThread.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace quillory {

namespace {
constexpr double titleBarHeight = 64;
constexpr double margin = 32;
constexpr double pictureRadius = 12;

QString loadFailure() { return AssetPreviewBase::tr("This file can’t be shown."); }

QRectF lerp(const QRectF& from, const QRectF& to, double t) {
    return QRectF(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                  from.width() + (to.width() - from.width()) * t, from.height() + (to.height() - from.height()) * t);
}

QString durationText(double seconds) {
    const qint64 total = qint64(std::llround(seconds));
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 rest = total % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

}  // namespace

AssetPreviewBase::AssetPreviewBase(AssetPreviewFields fields, MediaOpeningModel opening, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), opening_(std::move(opening)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    close_ = new GlassRoundButton({.symbol = QStringLiteral("xmark"),
                                   .label = tr("Close"),
                                   .help = tr("Close (Esc)"),
                                   .action = [this] { close(); }},
                                  this);
    message_ = tr("Loading…");
    reveal_ = new Tween(0, this);
    connect(reveal_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    reveal_->moveTo(1, Animation::easeOut(0.25), !Appearance::current().reduceMotion());
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    raise();
}

AssetPreviewBase::~AssetPreviewBase() = default;

void AssetPreviewBase::setImage(QImage image) {
    image_ = std::move(image);
    message_.clear();
    update();
    emit contentChanged();
}

void AssetPreviewBase::setMessage(QString message) {
    image_ = {};
    message_ = std::move(message);
    update();
    emit contentChanged();
}

void AssetPreviewBase::loadThumbnail(bool highResolution) {
    if (!fields_.storage) {
        setMessage(loadFailure());
        return;
    }
    const QPointer<AssetPreviewBase> self(this);
    fields_.storage->thumbnailData(fields_.asset, highResolution)
        .then(QtFuture::Launch::Async,
              [](const StorageResult<QByteArray>& data) {
                  // Decoded on a pool thread: a large image would stall the window.
                  return data ? QImage::fromData(*data, "PNG") : QImage();
              })
        .then([self](const QImage& image) {
            whileAliveOnMainThread(self, [image](AssetPreviewBase& preview) {
                if (image.isNull()) preview.setMessage(loadFailure());
                else preview.setImage(image);
            });
        });
}

QRectF AssetPreviewBase::contentRect() const {
    return QRectF(rect()).adjusted(margin, titleBarHeight, -margin, -margin);
}

QRectF AssetPreviewBase::pictureRect() const {
    const QRectF area = contentRect();
    if (image_.isNull() || area.isEmpty()) return {};
    QSizeF size = QSizeF(image_.size()) / image_.devicePixelRatio();
    // Fit inside the area; small pictures keep their size.
    size.scale(area.size().boundedTo(size), Qt::KeepAspectRatio);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void AssetPreviewBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double reveal = std::clamp(reveal_->value(), 0.0, 1.0);
    painter.fillRect(rect(), QColor::fromRgbF(0.04f, 0.04f, 0.05f, float(0.92 * reveal)));

    const QColor ink(255, 255, 255);
    // With a card to come from, the picture grows out of the card's frame; else it only fades in.
    QRectF picture = pictureRect();
    if (opening_.card() && !picture.isEmpty() && reveal < 1) {
        const QRectF card(mapFrom(window(), opening_.card()->frame.topLeft().toPoint()), opening_.card()->frame.size());
        picture = lerp(card, picture, reveal);
    } else {
        painter.setOpacity(reveal);
    }
    if (!picture.isEmpty()) {
        painter.save();
        painter.setClipPath(continuousRoundedRect(picture, pictureRadius));
        painter.drawImage(picture, image_);
        painter.restore();
        if (!placeholderSymbol().isEmpty() && fields_.asset.isVideo()) {
            // A poster, not a player: the film mark says what it is.
            const QRectF badge(picture.left() + 12, picture.bottom() - 44, 32, 32);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 120));
            painter.drawEllipse(badge);
            paintSymbol(painter, badge, placeholderSymbol(), 14, ink, QFont::DemiBold);
        }
    } else {
        const QRectF area = contentRect();
        const QRectF symbolBox(area.center().x() - 32, area.center().y() - 52, 64, 64);
        paintSymbol(painter, symbolBox, placeholderSymbol(), 48, QColor(255, 255, 255, 140));
        painter.setFont(appBody());
        painter.setPen(QColor(255, 255, 255, 190));
        painter.drawText(QRectF(area.left(), symbolBox.bottom() + 12, area.width(), 24),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, message_);
    }
    painter.setOpacity(reveal);

    // The title bar: the name, and under it what the viewer adds (page, length).
    const QString sub = subtitle();
    const QRectF titleArea(margin, 0, width() - 2 * margin - 2 * close_->width(), titleBarHeight);
    const QFont titleFont = appHeadline();
    painter.setFont(titleFont);
    painter.setPen(ink);
    const QString title =
        QFontMetricsF(titleFont).elidedText(fields_.asset.displayName(), Qt::ElideMiddle, std::max(0.0, titleArea.width()));
    if (sub.isEmpty()) {
        painter.drawText(titleArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
    } else {
        painter.drawText(titleArea.adjusted(0, 0, 0, -titleBarHeight / 2 + 3),
                         Qt::AlignBottom | Qt::AlignLeft | Qt::TextSingleLine, title);
        painter.setFont(appCaption());
        painter.setPen(QColor(255, 255, 255, 150));
        painter.drawText(titleArea.adjusted(0, titleBarHeight / 2 + 6, 0, 0),
                         Qt::AlignTop | Qt::AlignLeft | Qt::TextSingleLine, sub);
    }
}

void AssetPreviewBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AssetPreviewBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void AssetPreviewBase::resizeEvent(QResizeEvent*) { placeButton(); }

void AssetPreviewBase::showEvent(QShowEvent*) {
    raise();
    setFocus(Qt::OtherFocusReason);
}

void AssetPreviewBase::placeButton() {
    const QSize size = close_->sizeHint();
    close_->setGeometry(width() - int(margin) - size.width() + 8, (int(titleBarHeight) - size.height()) / 2,
                        size.width(), size.height());
}

void AssetPreviewBase::close() {
    if (fields_.onClose) fields_.onClose();
}

ImageAssetPreview::ImageAssetPreview(AssetPreviewFields fields, MediaOpeningModel opening, QWidget* parent)
    : AssetPreviewBase(std::move(fields), std::move(opening), parent) {
    loadThumbnail(true);
}

VideoAssetPreview::VideoAssetPreview(AssetPreviewFields fields, MediaOpeningModel opening, QWidget* parent)
    : AssetPreviewBase(std::move(fields), std::move(opening), parent) {
    loadThumbnail(false);
}

QString VideoAssetPreview::subtitle() const {
    const auto& duration = fields().asset.duration;
    return duration && std::isfinite(*duration) && *duration >= 0 ? durationText(*duration) : QString();
}

}  // namespace quillory
