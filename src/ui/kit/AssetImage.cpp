#include "ui/kit/AssetImage.h"

#include "model/Continuation.h"
#include "model/WorkerPool.h"
#include "storage/AssetError.h"
#include "storage/FileAssetStorage.h"
#include "storage/ImageDecoding.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/LoadingWash.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHideEvent>
#include <QShowEvent>
#include <QStyle>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <expected>

namespace quillory {

namespace {
constexpr double failureSpacing = 12;
constexpr double failurePadding = 16;  // the platform's default padding
constexpr double failureSymbolSize = 14;
constexpr double retrySpacing = 10;
constexpr double retryHeight = 24;
constexpr double retryPadding = 12;

QString previewFailed() { return AssetError(AssetError::previewFailed).message(); }

}  // namespace

// Pictures decode on workers of their own. The global pool is where the raster engine hands the
// strips of a large fill or blend while a frame paints, and waits for them: behind a queue of
// decodes, one frame waited for the whole queue. One core fewer than there are, so that the
// window keeps one to build and paint with while a space full of pictures decodes. Pictures
// asked for and not begun when the application goes are dropped.
QThreadPool* AssetImageLoader::decoders() {
    static WorkerPool pool({.maxThreads = QThread::idealThreadCount() - 1});
    return pool.get();
}

AssetImageLoader::AssetImageLoader(const FileAsset& asset, FileAssetStorage& storage, bool highResolution,
                                   QObject* parent)
    : QObject(parent),
      asset_(asset),
      storage_(storage),
      clock_(KitClock::current()),
      highResolution_(highResolution),
      fade_(new Tween(0, this)),
      spinner_(new WashSpinner(this)) {
    connect(fade_, &Tween::valueChanged, this, &AssetImageLoader::changed);
    connect(spinner_, &WashSpinner::changed, this, &AssetImageLoader::changed);
}

AssetImageLoader::AssetImageLoader(const FileAsset& asset, FileAssetStorage& storage, PDFPage page, QObject* parent)
    : AssetImageLoader(asset, storage, false, parent) {
    page_ = page.number;
}

AssetImageLoader::~AssetImageLoader() {
    if (wait_) clock_.cancel(wait_);
}

void AssetImageLoader::setAsset(const FileAsset& asset) {
    const bool sameKey = asset.id == asset_.id;
    asset_ = asset;
    if (!sameKey && shown_) run();
}

void AssetImageLoader::setHighResolution(bool highResolution) {
    if (highResolution == highResolution_) return;
    highResolution_ = highResolution;
    if (shown_) run();
}

void AssetImageLoader::setPage(qint64 page) {
    if (!page_ || *page_ == page) return;
    page_ = page;
    if (shown_) run();
}

void AssetImageLoader::appear() {
    if (shown_) return;
    shown_ = true;
    if (ranFor_ != key() || isLoading()) run();
    updateSpinner();
}

void AssetImageLoader::disappear() {
    if (!shown_) return;
    shown_ = false;
    // Whatever runs now ends unseen; the next appearance runs again unless it had finished.
    if (isLoading() || wait_) ranFor_.reset();
    ++run_;
    if (wait_) clock_.cancel(wait_);
    wait_ = 0;
    updateSpinner();
}

double AssetImageLoader::imageOpacity() const { return image_.isNull() ? 0 : fade_->value(); }
double AssetImageLoader::spinnerOpacity() const { return isLoading() ? spinner_->opacity() : 0; }
double AssetImageLoader::seconds() const { return clock_.seconds(); }

void AssetImageLoader::run() {
    const int run = ++run_;
    ranFor_ = key();
    if (wait_) clock_.cancel(wait_);
    wait_ = 0;
    setFailure(std::nullopt);
    if (image_.isNull()) {
        // A picture another view of the file decoded shows at once, as if it had always been there.
        if (const QImage* known = decodedPictures().object(key())) {
            image_ = *known;
            fade_->jumpTo(1);
            updateSpinner();
            emit changed();
            return;
        }
        updateSpinner();
        load(run);
        return;
    }
    updateSpinner();
    wait_ = clock_.after(page_ ? pageReplaceDelay : replaceDelay, this, [this, run] {
        wait_ = 0;
        if (run == run_) load(run);
    });
}

namespace {
int startedLoads = 0;
}  // namespace

QCache<AssetImageLoader::Key, QImage>& AssetImageLoader::decodedPictures() {
    static QCache<Key, QImage> pictures(64 * 1024);  // kilobytes
    return pictures;
}

QImage AssetImageLoader::sharedPicture(const Key& key, const QImage& image) {
    if (const QImage* known = decodedPictures().object(key)) return *known;
    decodedPictures().insert(key, new QImage(image), int(image.sizeInBytes() / 1024) + 1);
    return image;
}

int AssetImageLoader::loadsStarted() { return startedLoads; }

void AssetImageLoader::load(int run) {
    ++storeRequests_;
    // The views of one file that ask while its picture is on its way wait for the same load: one
    // read and one decode, and one picture for all of them.
    using Loaded = std::expected<QImage, QString>;
    static QHash<Key, QFuture<Loaded>> underWay;
    const Key key = this->key();
    QFuture<Loaded> loading = underWay.value(key);
    // A load that has just ended serves too until its picture is kept: its views take it on later
    // turns, and a view asking meanwhile would read and decode the file again.
    if (!loading.isValid() || (loading.isFinished() && !loading.result())) {
        ++startedLoads;
        const auto decoded = [](const std::optional<DecodedImage>& image) -> Loaded {
            if (!image || image->image.isNull()) return std::unexpected(previewFailed());
            return image->image;
        };
        // Read, then decoded on a worker of the decoders: it runs on whatever becomes of the views.
        if (highResolution_ && !asset_.isVideo() && !asset_.isPDF()) {
            loading = thenOnPool(
                storage_.originalURL(asset_), QCoreApplication::instance(),
                [decoded](const StorageResult<QString>& path) -> Loaded {
                    if (!path) return std::unexpected(path.error().text());
                    return decoded(DecodedImage::thumbnailFromURL(*path, largeSize));
                },
                decoders());
        } else {
            auto bytes = page_ && *page_ != 1 ? storage_.pdfPageImage(asset_, *page_, pdfPageSize)
                                              : storage_.thumbnailData(asset_, highResolution_);
            loading = thenOnPool(
                bytes, QCoreApplication::instance(),
                [decoded](const StorageResult<QByteArray>& data) -> Loaded {
                    if (!data) return std::unexpected(data.error().text());
                    return decoded(DecodedImage::fromData(*data));
                },
                decoders());
        }
        underWay.insert(key, loading);
        thenLaterOn(loading, QCoreApplication::instance(), [key](const Loaded& loaded) {
            // Kept here, whatever became of the views that asked: a view of the file that asks
            // later finds it.
            if (loaded) sharedPicture(key, *loaded);
            if (underWay.value(key).isFinished()) underWay.remove(key);
        });
    }
    // Comes back to this loader's thread on a later turn, while it lives, and goes on only while
    // its run is current.
    thenLaterOn(loading, this, [this, run](const Loaded& loaded) {
        if (run != run_) return;
        if (!loaded) return fail(run, loaded.error());
        decoded(run, *loaded);
    });
}

void AssetImageLoader::decoded(int run, std::optional<QImage> image) {
    if (run != run_) return;
    if (!image || image->isNull()) return fail(run, previewFailed());
    const bool first = image_.isNull();
    // The picture another view of the file decoded meanwhile is taken instead of this copy.
    image_ = sharedPicture(key(), *image);
    // Only the first picture fades in; a sharper one simply takes its place.
    if (first) fade_->animateTo(1, appFade);
    updateSpinner();
    emit changed();
}

void AssetImageLoader::fail(int run, const QString& message) {
    if (run != run_) return;
    setFailure(message);
    updateSpinner();
}

void AssetImageLoader::setFailure(std::optional<QString> failure) {
    if (failure == failure_) return;
    failure_ = std::move(failure);
    emit changed();
}

void AssetImageLoader::updateSpinner() { spinner_->setWaiting(shown_ && isLoading()); }

void AssetImageLoader::paint(QPainter& painter, const QRectF& area, Qt::Alignment alignment) const {
    if (area.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance& look = Appearance::current();
    const double opacity = imageOpacity();
    if (!image_.isNull() && opacity < 1) LoadingWash::paint(painter, area, std::nullopt, 0, seconds());
    if (!image_.isNull()) {
        const QSizeF fitted = QSizeF(image_.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target = QStyle::alignedRect(Qt::LeftToRight, alignment, fitted.toSize(), area.toAlignedRect());
        painter.setOpacity(painter.opacity() * opacity);
        painter.drawImage(QRectF(target.topLeft(), fitted), image_);
    } else if (failure_) {
        const QRectF box = area.adjusted(failurePadding, failurePadding, -failurePadding, -failurePadding);
        const QFont caption = appCaption();
        const QRectF text = QFontMetricsF(caption).boundingRect(box, Qt::AlignHCenter | Qt::TextWordWrap, *failure_);
        const double side = symbolSide(failureSymbolSize);
        const double height = side + failureSpacing + text.height();
        const double top = area.center().y() - height / 2;
        paintSymbol(painter, QRectF(area.left(), top, area.width(), side),
                    page_ ? QStringLiteral("doc.badge.exclamationmark") : QStringLiteral("photo.badge.exclamationmark"),
                    failureSymbolSize, look.primary());
        painter.setFont(caption);
        painter.setPen(look.primary());
        painter.drawText(QRectF(box.left(), top + side + failureSpacing, box.width(), text.height()),
                         Qt::AlignHCenter | Qt::TextWordWrap, *failure_);
    } else {
        LoadingWash::paint(painter, area, std::nullopt, spinnerOpacity(), seconds());
    }
    painter.restore();
}

QRectF AssetImageLoader::retryRect(const QRectF& area) const {
    if (!failure_ || !image_.isNull() || area.isEmpty()) return {};
    const QRectF box = area.adjusted(failurePadding, failurePadding, -failurePadding, -failurePadding);
    const QFont caption = appCaption();
    const QRectF text = QFontMetricsF(caption).boundingRect(box, Qt::AlignHCenter | Qt::TextWordWrap, *failure_);
    const double height = symbolSide(failureSymbolSize) + failureSpacing + text.height();
    const double bottom = area.center().y() + height / 2;
    const double width = QFontMetricsF(appCaption()).horizontalAdvance(QStringLiteral("Retry")) + 2 * retryPadding;
    return QRectF(area.center().x() - width / 2, bottom + retrySpacing, width, retryHeight);
}

void AssetImageLoader::paintRetry(QPainter& painter, const QRectF& area) const {
    const QRectF button = retryRect(area);
    if (button.isEmpty()) return;
    const Appearance& look = Appearance::current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.primary(0.1));
    painter.drawRoundedRect(button, retryHeight / 2, retryHeight / 2);
    painter.setFont(appCaption());
    painter.setPen(look.primary());
    painter.drawText(button, Qt::AlignCenter, QStringLiteral("Retry"));
    painter.restore();
}

void AssetImageLoader::retry() {
    ranFor_.reset();
    if (shown_) run();
}

AssetImage::AssetImage(const FileAsset& asset, FileAssetStorage& storage, bool highResolution,
                       Qt::Alignment alignment, QWidget* parent)
    : AssetImage(new AssetImageLoader(asset, storage, highResolution), alignment, parent) {}

AssetImage::AssetImage(const FileAsset& asset, FileAssetStorage& storage, AssetImageLoader::PDFPage page,
                       QWidget* parent)
    : AssetImage(new AssetImageLoader(asset, storage, page), Qt::AlignCenter, parent) {}

AssetImage::AssetImage(AssetImageLoader* loader, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), loader_(loader), alignment_(alignment) {
    loader_->setParent(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(loader_, &AssetImageLoader::changed, this, qOverload<>(&QWidget::update));
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void AssetImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (cornerRadius_ > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(continuousRoundedRect(rect(), cornerRadius_));
    }
    loader_->paint(painter, rect(), alignment_);
    if (offersRetry_) loader_->paintRetry(painter, rect());
}

void AssetImage::setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    update();
}

void AssetImage::setOffersRetry(bool offers) {
    if (offers == offersRetry_) return;
    offersRetry_ = offers;
    update();
}

QRectF AssetImage::retryRect() const { return offersRetry_ ? loader_->retryRect(rect()) : QRectF(); }

bool AssetImage::handleRetryClick(const QPointF& point) {
    if (!retryRect().contains(point)) return false;
    loader_->retry();
    return true;
}

void AssetImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) loader_->appear();
}

void AssetImage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) loader_->disappear();
}

}  // namespace quillory
