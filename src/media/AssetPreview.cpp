/*
 * Shows one stored file as a page covering its parent: a frame, the picture as a flying hero, and
 * beside it an information panel with a creation caption. The constructor sets up the frame and an
 * empty body; buildBody fills that body later, because it asks virtual methods for the rows. What
 * is shown lives in the page's image and message, and setting one clears the other. The picture
 * widget reads both by reference, so a repaint is enough to bring it up to date. Closing plays the
 * opening model's transition first and calls the owner's onClose after it.
 */
#include "media/AssetPreview.h"

#include "media/AssetPreviewContainer.h"
#include "media/MediaOpeningPieces.h"
#include "model/Continuation.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/Symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace quillory {

namespace {
constexpr double pictureRadius = 12;
constexpr double panelStagger = 0.08;

QString loadFailure() { return AssetPreviewBase::tr("This file can’t be shown."); }

// The picture, or its symbol and message while there is none.
class PictureView : public QWidget {
public:
    // Image and message are references to the page's own fields, so a change there needs only an
    // update() here, and the fields must exist for as long as this view paints. The symbol is a
    // function asked at paint time, because a subclass chooses it through a virtual call.
    PictureView(const QImage& image, const QString& message, std::function<QString()> symbol, bool video,
                QWidget* parent)
        : QWidget(parent), image_(image), message_(message), symbol_(std::move(symbol)), video_(video) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const Appearance& look = Appearance::current();
        if (!image_.isNull()) {
            painter.drawImage(QRectF(rect()), image_);
            if (video_) {
                // A poster, not a player: the film mark says what it is.
                const QRectF badge(12, height() - 44, 32, 32);
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0, 0, 0, 120));
                painter.drawEllipse(badge);
                paintSymbol(painter, badge, symbol_(), 14, Qt::white, QFont::DemiBold);
            }
            return;
        }
        painter.fillRect(rect(), look.primary(0.05));
        const QString symbol = symbol_();
        const QPointF centre = QRectF(rect()).center();
        // The symbol's 64-high box runs from 52 above the centre to 12 below it, and the message
        // starts 24 below, which leaves 12 between them.
        if (!symbol.isEmpty())
            paintSymbol(painter, QRectF(centre.x() - 32, centre.y() - 52, 64, 64), symbol, 48, look.tertiary());
        painter.setFont(appBody());
        painter.setPen(look.secondary());
        painter.drawText(QRectF(0, centre.y() + 24, width(), 24), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         message_);
    }

private:
    const QImage& image_;
    const QString& message_;
    std::function<QString()> symbol_;
    bool video_;
};

// Holds the hero at the picture's aspect ratio, as large as fits and centred.
class PictureArea : public QWidget {
public:
    PictureArea(QSizeF pixels, QWidget* parent) : QWidget(parent), pixels_(pixels) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void setHero(QWidget* hero) { hero_ = hero; }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (!hero_) return;
        // Without a known pixel size the hero gets a 4:3 shape. A 1600 × 900 picture in an 800 ×
        // 800 area becomes 800 × 450, placed 175 from the top, (800 − 450) / 2. Small pictures are
        // scaled up to the area in the same way.
        QSizeF size = pixels_.isEmpty() ? QSizeF(4, 3) : pixels_;
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        hero_->setGeometry(QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                                  size.height())
                               .toRect());
    }

private:
    QSizeF pixels_;
    QWidget* hero_ = nullptr;
};

}  // namespace

AssetPreviewBase::AssetPreviewBase(AssetPreviewFields fields, MediaOpeningModel* opening, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), opening_(opening ? opening : new MediaOpeningModel()) {
    // The page owns the model from here on, whether it was handed in or made for a null argument,
    // so the rest of the class uses it without a check.
    opening_->setParent(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // Made without a parent because the frame takes it over as its content. The filter is what
    // turns its size changes into bodyResized calls.
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("mediaPageBody"));
    body_->installEventFilter(this);
    frame_ = new AssetPreviewContainer({.title = fields_.asset.displayName(),
                                        .onRename = fields_.onRename,
                                        .onClose = [this] { close(); },
                                        .opening = opening_,
                                        .content = body_},
                                       this);
    message_ = tr("Loading…");
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(frame_);
    // The page places itself: it takes the parent's rectangle now, and eventFilter repeats that at
    // each resize of the parent.
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    raise();
}

AssetPreviewBase::~AssetPreviewBase() = default;

GlassRoundButton* AssetPreviewBase::closeButton() const { return frame_->backButton(); }

void AssetPreviewBase::buildBody() {
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AssetPreviewContainer::rowSpacing);
    auto* area = new PictureArea(QSizeF(fields_.asset.pixelWidth, fields_.asset.pixelHeight), body_);
    // The view asks for the symbol through a guarded pointer, which gives an empty symbol once the
    // page is gone.
    const QPointer<AssetPreviewBase> self(this);
    picture_ = new PictureView(image_, message_, [self] { return self ? self->placeholderSymbol() : QString(); },
                               fields_.asset.isVideo(), nullptr);
    hero_ = new MediaHero(opening_, pictureRadius, picture_, area);
    area->setHero(hero_);
    row->addWidget(area, 1);

    const QList<AssetInfoPanel::Row> rows = infoRows();
    // No rows means no column at all, so there is no creation caption either and the picture has
    // the full width.
    if (rows.isEmpty()) return;
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(AssetPreviewContainer::rowSpacing);
    info_ = new AssetInfoPanel(rows, Qt::Vertical, column);
    stack->addWidget(info_);
    auto* created = new QLabel(column);
    created->setObjectName(QStringLiteral("createdOn"));
    created->setFont(systemFont(12));
    QPalette secondary = created->palette();
    secondary.setColor(QPalette::WindowText, Appearance::current().secondary());
    created->setPalette(secondary);
    stack->addWidget(created);
    stack->addStretch(1);
    row->addWidget(new MediaEmerges(opening_, panelStagger, column), 0);
    if (!fields_.storage) return;
    const QPointer<QLabel> caption(created);
    // The caption stays blank until the date arrives, and remains so when the storage has none.
    thenOn(fields_.storage->creationDate(fields_.asset), created, [caption](const std::optional<QDateTime>& date) {
        if (caption && date) caption->setText(createdOnCaption(*date, QDateTime::currentDateTime()));
    });
}

QList<AssetInfoPanel::Row> AssetPreviewBase::infoRows() const {
    return {{tr("Resolution"), QStringLiteral("%1 × %2").arg(fields_.asset.pixelWidth).arg(fields_.asset.pixelHeight)},
            {tr("Filename"), fields_.asset.fileName()}};
}

void AssetPreviewBase::close() {
    const QPointer<AssetPreviewBase> self(this);
    // The callback may come when the page is already gone, hence the guard. onClose may delete the
    // page, so nothing touches it after that call.
    opening_->close([self] {
        if (self && self->fields_.onClose) self->fields_.onClose();
    });
}

void AssetPreviewBase::setImage(QImage image) {
    image_ = std::move(image);
    // Cleared before the signal, so that a listener of contentChanged does not find a new picture
    // next to an old message.
    message_.clear();
    if (picture_) picture_->update();
    emit contentChanged();
}

void AssetPreviewBase::setMessage(QString message) {
    // The view looks at the image first, so the old picture has to go before the message can show.
    image_ = {};
    message_ = std::move(message);
    if (picture_) picture_->update();
    emit contentChanged();
}

void AssetPreviewBase::loadThumbnail(bool highResolution) {
    if (!fields_.storage) {
        setMessage(loadFailure());
        return;
    }
    const QFuture<QImage> decoded =
        thenOnPool(fields_.storage->thumbnailData(fields_.asset, highResolution), this,
                   [](const StorageResult<QByteArray>& data) {
                       // Decoded on a pool thread: a large image would stall the window.
                       return data ? QImage::fromData(*data, "PNG") : QImage();
                   });
    thenLaterOn(decoded, this, [this](const QImage& image) {
        // A null image stands for a failed read as well as for bytes that do not decode as PNG;
        // both end in the same sentence.
        if (image.isNull()) setMessage(loadFailure());
        else setImage(image);
    });
}

// While the back button is off, as during a rename, Escape is not taken here and goes on to the
// base class.
void AssetPreviewBase::keyPressEvent(QKeyEvent* event) {
    // Escape that reached the page without passing the frame (the focus lay outside it).
    if (event->key() == Qt::Key_Escape && closeButton()->isEnabled()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The filter only listens: the event is passed on in either case, so parent and body still handle
// their own resizes.
bool AssetPreviewBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (watched == body_ && event->type() == QEvent::Resize) bodyResized();
    return QWidget::eventFilter(watched, event);
}

void AssetPreviewBase::showEvent(QShowEvent*) {
    raise();
    frame_->setFocus(Qt::OtherFocusReason);
    // Only the first show may cut the opening short. Later shows find appeared_ set and just raise
    // the page and give the frame the focus.
    if (std::exchange(appeared_, true) || !opening_->animated()) return;
    if (Appearance::current().reduceMotion()) opening_->finishWithoutAnimation();
    else opening_->finishIfStillMeasuring();
}

}  // namespace quillory
