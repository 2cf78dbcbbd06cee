#include "media/MediaOpeningPieces.h"

#include "media/AssetInfoPanel.h"
#include "media/AssetPreviewContainer.h"
#include "media/PDFPageImage.h"

#include "model/WorkerPool.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PaintBands.h"
#include "ui/kit/PictureMemory.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace quillory {

namespace {

QThreadPool* pictureMemoryWorkers() {
    static WorkerPool pool({.maxThreads = 1});
    return pool.get();
}

// Lays `picture`, drawn at `offset` through `painter`, on whole device pixels when it lands
// pixel for pixel but for a fraction of a pixel in its place (a piece in flight drawn at the size
// it shows): it moves by less than half a pixel. Whether it now lands so.
bool layOnWholePixels(QPainter& painter, QPoint offset, const QImage& picture) {
    if (painter.viewTransformEnabled()) return false;
    const qreal ratio = picture.devicePixelRatio();
    const QTransform device = painter.deviceTransform();
    const QTransform toDevice =
        QTransform::fromScale(1 / ratio, 1 / ratio) * QTransform::fromTranslate(offset.x(), offset.y()) * device;
    const auto near = [](qreal a, qreal b) { return std::abs(a - b) < 1e-6; };
    if (toDevice.type() == QTransform::TxProject || !near(toDevice.m11(), 1) || !near(toDevice.m22(), 1) ||
        !near(toDevice.m12(), 0) || !near(toDevice.m21(), 0))
        return false;
    const QTransform landed = QTransform::fromTranslate(std::round(toDevice.dx()), std::round(toDevice.dy()));
    // The device transform that lands it so, reached through the painter's own.
    const QTransform wanted =
        QTransform::fromTranslate(-offset.x(), -offset.y()) * QTransform::fromScale(ratio, ratio) * landed;
    painter.setWorldTransform(wanted * device.inverted() * painter.worldTransform());
    return true;
}

// Cuts `picture` (of a piece of `rect`) to the rounded rectangle, as a clip to it would, corner
// by corner: little enough each for the raster engine to draw on this thread.
void cutCorners(QImage& picture, const QRectF& rect, double radius) {
    QPainter painter(&picture);
    // A painter takes a picture's pixel ratio for its own only from 1 up.
    if (const qreal ratio = picture.devicePixelRatio(); ratio < 1) painter.scale(ratio, ratio);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // What lies between a rectangle a point larger and the rounded shape: the corners, and a
    // band outside the piece that holds nothing. No edge of the one lies on the other's, where
    // the two would count a pixel twice.
    const QRectF outer = rect.adjusted(-1, -1, 1, 1);
    QPainterPath corners;
    corners.addRect(outer);
    corners.addPath(continuousRoundedRect(rect, radius));
    corners.setFillRule(Qt::OddEvenFill);
    // Each corner's curve lies within twice the radius of it.
    const double side = std::min({2 * radius, rect.width() / 2, rect.height() / 2}) + 1;
    for (const QPointF& corner : {outer.topLeft(), outer.topRight() - QPointF(side, 0),
                                  outer.bottomLeft() - QPointF(0, side), outer.bottomRight() - QPointF(side, side)}) {
        const QRectF square(corner, QSizeF(side, side));
        painter.setClipRect(square);
        // A large radius gives a corner more rows of edges than one fill keeps on this thread;
        // along the curve every pixel is a span of its own.
        paintInBands(painter, square, [&](QPainter& band) { band.fillPath(corners, Qt::black); }, shapeBandPixels / 2);
    }
}

// Draws `picture` (at `offset` in a piece of `rect`) the way `look` says: clipped to the
// rounded rectangle (unless its corners were cut to `cutRadius` already), scaled about the
// centre, moved and faded. False when it was resampled rather than laid pixel for pixel.
bool paintLook(QPainter& painter, const QImage& picture, QPoint offset, const QRectF& rect,
               const MediaPieceLook& look, double cutRadius = 0) {
    if (look.opacity <= 0 || look.scale <= 0 || !std::isfinite(look.scale)) return true;
    painter.save();
    const QPointF centre = rect.center();
    painter.translate(look.offset);
    painter.translate(centre);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre);
    painter.setOpacity(painter.opacity() * std::min(1.0, look.opacity));
    const bool clipped = look.cornerRadius > 0 && cutRadius <= 0;
    // A picture laid pixel for pixel and cut by no clip is one plain blend on this thread:
    // smoothing would change no pixel of it, and would only send the draw line by line to Qt's
    // pool, to be waited for.
    const bool plain = !clipped && layOnWholePixels(painter, offset, picture);
    painter.setRenderHint(QPainter::Antialiasing, !plain);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !plain);
    if (clipped) painter.setClipPath(continuousRoundedRect(rect, look.cornerRadius), Qt::IntersectClip);
    painter.drawImage(offset, picture);
    painter.restore();
    return plain;
}

}  // namespace

// Draws a piece through its look: in place itself, away from its place on the stage.
class MediaPieceEffect : public QGraphicsEffect {
public:
    explicit MediaPieceEffect(MediaPiece& piece) : QGraphicsEffect(&piece), piece_(piece) {}
    ~MediaPieceEffect() override { letGo(); }

    // The bytes of a picture of the piece at `ratio` while it has no memory for one and its
    // opening may still show it; 0 otherwise.
    size_t wantedBytes(qreal ratio) const {
        const MediaOpeningModel* model = piece_.model();
        if (block_.memory || !model || !model->animated() || model->isClosing()) return 0;
        return pictureBytes(piece_.size() * ratio);
    }

protected:
    void draw(QPainter* painter) override {
        const MediaPieceLook look = piece_.look();
        MediaOpeningStage* stage = MediaOpeningStage::of(&piece_);
        if (look.isInPlace() || !stage) {
            if (stage) stage->forget(&piece_);
            if (look.isInPlace() && look.opacity >= 1 && look.cornerRadius <= 0) {
                // At rest: the memory of the motion goes to the next one.
                letGo();
                drawSource(painter);
                return;
            }
        }
        // Unseen (a page measuring its place, chrome before it fades in): nothing is drawn, since
        // a picture is fresh memory that a first frame pays for page by page. Memory for the
        // picture of a piece about to fade in is written through on a worker meanwhile.
        if (look.opacity <= 0 || look.scale <= 0 || !std::isfinite(look.scale)) {
            if (look.opacity <= 0 && stage && painter->device()) stage->readyUnseen(painter->device()->devicePixelRatio());
            return;
        }
        QImage picture = drawn(*painter, look.scale);
        if (picture.isNull()) return;
        // Fading in place, it is drawn over what lies under it in the window: its glass reads that
        // now and has it blurred on a worker, ready by the time the piece is drawn straight. After
        // the piece's own picture, which takes the memory kept for it first.
        if (look.isInPlace()) GlassBackdrop::readAheadWithin(piece_, *painter);
        if (look.cornerRadius > 0) cutCorners(picture, piece_.rect(), look.cornerRadius);
        if (!look.isInPlace() && stage) {
            stage->present(&piece_, picture, look, QPoint(), look.cornerRadius);
            return;
        }
        paintLook(*painter, picture, QPoint(), piece_.rect(), look, look.cornerRadius);
    }

private:
    // The piece drawn afresh at the size it is shown (`scale` of its own, at most whole) into the
    // top left of one block of memory of its whole size, kept for the motion: a block's pages are
    // only paid for as they are first written, so a page flying out of a small card pays for a
    // small picture in its first frame. Meanwhile a worker writes through a block of its own,
    // which takes over once it is ready. The stage reads the same memory: the picture handed to
    // it is a view that keeps the block alive, and each frame's is drawn just before it is
    // presented.
    QImage drawn(const QPainter& painter, double scale) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
        const QSize whole = piece_.size() * ratio;
        if (whole.isEmpty()) return {};
        const double shown = std::clamp(scale, 1.0 / 64, 1.0);
        const QSize size(std::min(whole.width(), int(std::ceil(whole.width() * shown))),
                         std::min(whole.height(), int(std::ceil(whole.height() * shown))));
        const qsizetype stride = qsizetype(whole.width()) * 4;
        const size_t bytes = pictureBytes(whole);
        if (whole != blockSize_ || !block_.memory) {
            letGo();
            blockSize_ = whole;
            if (PictureBlock spare = picture_memory::take(bytes); spare.memory) {
                block_ = std::move(spare);
                written_ = whole.height();
            } else {
                block_ = picture_memory::fresh(bytes);
                if (!block_.memory) return {};
                written_ = 0;
                ++piece_.picturesMade_;
                preparing_ = QtConcurrent::run(pictureMemoryWorkers(), picture_memory::writtenThrough, bytes);
            }
        }
        if (preparing_.isValid() && preparing_.isFinished()) {
            if (PictureBlock ready = preparing_.result(); ready.memory && written_ < whole.height()) {
                block_ = std::move(ready);
                written_ = whole.height();
            }
            preparing_ = {};
        }
        if (size.height() > written_) {
            piece_.freshPictureBytes_ += qint64(size.height() - written_) * stride;
            written_ = size.height();
        }
        QImage picture = picture_memory::imageOver(block_, size, stride, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio * shown);
        picture.fill(Qt::transparent);
        piece_.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture;
    }

    static size_t pictureBytes(QSize whole) {
        return size_t(std::max(whole.width(), 0)) * 4 * size_t(std::max(whole.height(), 0));
    }

    // The block goes to the next motion once it is written through.
    void letGo() {
        if (block_.memory && written_ >= blockSize_.height()) picture_memory::keep(std::move(block_));
        block_ = {};
        blockSize_ = {};
        written_ = 0;
        preparing_ = {};
    }

    MediaPiece& piece_;
    PictureBlock block_;
    QSize blockSize_;                   // the piece's whole size in device pixels
    int written_ = 0;                   // rows of the block written so far
    QFuture<PictureBlock> preparing_;  // a block being written through
};

// MARK: Host and stage

namespace {

// The card that last asked for its opening's memory, readied a moment later.
struct OpeningAhead {
    QPointer<const QWidget> viewport;
    QSizeF cardSize;
    QPointer<KitClock> waitingOn;
    bool fontsLoaded = false;
};

OpeningAhead& openingAhead() {
    static OpeningAhead ahead;
    return ahead;
}

// A card that only passes by (a scroll, a pinch) readies nothing.
constexpr double readyingWait = 0.2;

// The blocks the first frames of a PDF card's opening draw into, by the window as it is now.
std::vector<size_t> pdfOpeningBytes(const QWidget* viewport, QSizeF cardSize) {
    const QWidget* host = viewport ? mediaPreviewHost(viewport) : nullptr;
    if (!host || host->size().isEmpty() || cardSize.isEmpty()) return {};
    const qreal ratio = host->devicePixelRatioF();
    const auto bytes = [ratio](QSize points) {
        const QSize pixels = points * ratio;
        return size_t(pixels.width()) * size_t(pixels.height()) * 4;
    };
    // The page's backdrop covers the host, and so does the blur of what lies behind it, read
    // from one device pixel of every two by two; the page flies at the reader's width in the
    // card's shape.
    const size_t window = bytes(host->size());
    const QSize pixels = host->size() * ratio;
    const size_t samples = size_t((pixels.width() + 1) / 2) * size_t((pixels.height() + 1) / 2) * 4;
    const int width = PDFPageImage::readerWidth(host->width() - 2 * AssetPreviewContainer::padding);
    const QSize page(width, int(std::lround(width / (cardSize.width() / cardSize.height()))));
    return {window, window, samples, bytes(page)};
}

}  // namespace

void readyPDFOpening(const QWidget* viewport, QSizeF cardSize) {
    OpeningAhead& ahead = openingAhead();
    if ((!picture_memory::isReadyingAhead() || picture_memory::missing(pdfOpeningBytes(viewport, cardSize)).empty()) &&
        ahead.fontsLoaded)
        return;
    ahead.viewport = viewport;
    ahead.cardSize = cardSize;
    KitClock& clock = KitClock::current();
    if (ahead.waitingOn == &clock) return;
    ahead.waitingOn = &clock;
    clock.after(readyingWait, QCoreApplication::instance(), [] {
        OpeningAhead& ahead = openingAhead();
        ahead.waitingOn = nullptr;
        picture_memory::readyAhead(pdfOpeningBytes(ahead.viewport, ahead.cardSize));
        if (!std::exchange(ahead.fontsLoaded, true)) AssetInfoPanel::loadFonts();
    });
}

QWidget* mediaPreviewHost(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property("previewHost").toBool()) return const_cast<QWidget*>(w);
    return widget ? widget->window() : nullptr;
}

QRectF mediaPreviewFrame(const QWidget* widget) {
    const QWidget* host = mediaPreviewHost(widget);
    const QPoint origin = host && host != widget ? widget->mapTo(host, QPoint(0, 0)) : QPoint(0, 0);
    return QRectF(origin, widget->size());
}

MediaOpeningStage::MediaOpeningStage(QWidget* page) : QWidget(page) {
    setObjectName(QStringLiteral("mediaOpeningStage"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(page->rect());
    page->installEventFilter(this);
    raise();
}

MediaOpeningStage* MediaOpeningStage::of(const QWidget* widget) {
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* stage = w->findChild<MediaOpeningStage*>(QString(), Qt::FindDirectChildrenOnly)) return stage;
    return nullptr;
}

void MediaOpeningStage::present(MediaPiece* piece, const QImage& picture, const MediaPieceLook& look, QPoint offset,
                                double cutRadius) {
    for (Shown& shown : shown_) {
        if (shown.piece != piece) continue;
        if (shown.picture.cacheKey() == picture.cacheKey() && shown.look == look && shown.offset == offset &&
            shown.cutRadius == cutRadius)
            return;
        shown.picture = picture;
        shown.look = look;
        shown.offset = offset;
        shown.cutRadius = cutRadius;
        update();
        return;
    }
    shown_.append({piece, picture, look, offset, cutRadius});
    raise();
    update();
}

void MediaOpeningStage::readyUnseen(qreal ratio) {
    std::vector<size_t> bytes;
    for (const MediaPiece* piece : parentWidget()->findChildren<MediaPiece*>()) {
        const auto* effect = dynamic_cast<const MediaPieceEffect*>(piece->graphicsEffect());
        if (effect && piece->isVisible() && piece->look().opacity <= 0)
            if (const size_t wanted = effect->wantedBytes(ratio)) bytes.push_back(wanted);
    }
    picture_memory::readyAhead(std::move(bytes));
}

void MediaOpeningStage::forget(MediaPiece* piece) {
    if (shown_.removeIf([piece](const Shown& shown) { return shown.piece == piece || !shown.piece; }) > 0) update();
}

bool MediaOpeningStage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void MediaOpeningStage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Pieces paint in the order they first left their place: panels under the media as it
    // flies back would hide it, so the hero goes last.
    QList<const Shown*> order;
    for (const Shown& shown : shown_)
        if (shown.piece && shown.piece->isVisible() && !shown.piece->look().isInPlace()) order.append(&shown);
    std::ranges::stable_partition(order, [](const Shown* s) { return !qobject_cast<MediaHero*>(s->piece.data()); });
    for (const Shown* shown : order) {
        painter.save();
        // The stage covers its page, so the page's coordinates are its own.
        painter.translate(shown->piece->mapTo(parentWidget(), QPoint(0, 0)) - pos());
        if (!paintLook(painter, shown->picture, shown->offset, QRectF(shown->piece->rect()), shown->look,
                       shown->cutRadius))
            ++resampledDraws_;
        painter.restore();
    }
}

// MARK: Pieces

MediaPiece::MediaPiece(MediaOpeningModel* model, QWidget* content, QWidget* parent)
    : QWidget(parent), model_(model), content_(content), clock_(KitClock::current()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content_) layout->addWidget(content_);
}

// The stage keeps its pieces by QPointer: a piece that goes is skipped there without a call from
// here, where the page around it may itself be going.
MediaPiece::~MediaPiece() { holdFrames(false); }

void MediaPiece::start() {
    to_ = wantedLook();
    geometry_ = fade_ = {to_, to_, std::nullopt, 0};
    setGraphicsEffect(new MediaPieceEffect(*this));
    watchAncestors();
    report();
}

MediaPieceLook MediaPiece::look() const {
    const double now = clock_.seconds();
    MediaPieceLook look = MediaPieceLook::between(geometry_.from, geometry_.to, geometry_.progress(now));
    look.opacity = MediaPieceLook::between(fade_.from, fade_.to, fade_.progress(now)).opacity;
    return look;
}

void MediaPiece::retarget(const std::optional<MediaOpeningAnimation>& animation, bool fadeOnly) {
    const MediaPieceLook now = look();
    const MediaPieceLook wanted = wantedLook();
    const double seconds = clock_.seconds();
    to_ = wanted;
    if (!fadeOnly) geometry_ = {now, wanted, animation, seconds};
    else geometry_.to = wanted;
    fade_ = {now, wanted, animation, seconds};
    step();
}

void MediaPiece::refresh() {
    const MediaPieceLook wanted = wantedLook();
    if (wanted == to_) return;
    to_ = wanted;
    const double now = clock_.seconds();
    if (geometry_.runs(now)) geometry_.to = wanted;
    else geometry_ = {wanted, wanted, std::nullopt, 0};
    if (fade_.runs(now)) fade_.to = wanted;
    else fade_ = {wanted, wanted, std::nullopt, 0};
    step();
}

void MediaPiece::step() {
    const double now = clock_.seconds();
    holdFrames(geometry_.runs(now) || fade_.runs(now));
    update();
    if (MediaOpeningStage* stage = MediaOpeningStage::of(this)) stage->update();
    emit lookChanged();
}

void MediaPiece::holdFrames(bool hold) {
    if (hold == holding_) return;
    holding_ = hold;
    if (hold) {
        clock_.holdFrames();
        connect(&clock_, &KitClock::frame, this, &MediaPiece::step);
    } else {
        disconnect(&clock_, &KitClock::frame, this, &MediaPiece::step);
        clock_.releaseFrames();
    }
}

bool MediaPiece::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange: watchAncestors(); [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show: {
        const bool handled = QWidget::event(event);
        report();
        return handled;
    }
    default: return QWidget::event(event);
    }
}

bool MediaPiece::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) report();
    else if (event->type() == QEvent::ParentChange) watchAncestors();
    return QWidget::eventFilter(watched, event);
}

void MediaPiece::watchAncestors() {
    for (const QPointer<QWidget>& w : std::as_const(watched_))
        if (w) w->removeEventFilter(this);
    watched_.clear();
    const QWidget* host = mediaPreviewHost(this);
    for (QWidget* w = parentWidget(); w && w != host; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.append(w);
    }
}

void MediaPiece::report() {
    // Only a piece that is laid out measures: the first report must be its place on the page.
    if (!isVisible() || width() <= 0 || height() <= 0) return;
    const QRectF frame = mediaPreviewFrame(this);
    if (lastReport_ == frame) return;
    lastReport_ = frame;
    if (model_) model_->countGeometryReport();
    frameReported(frame);
}

MediaHero::MediaHero(MediaOpeningModel* model, double finalRadius, QWidget* content, QWidget* parent)
    : MediaPiece(model, content, parent), finalRadius_(finalRadius) {
    if (model) {
        connect(model, &MediaOpeningModel::phaseChanged, this, [this] { retarget(motion()); });
        connect(model, &MediaOpeningModel::animatedChanged, this, [this] { retarget(std::nullopt); });
        connect(model, &MediaOpeningModel::isGoneChanged, this, [this] {
            retarget(MediaOpeningAnimation{0, 0, 0.58, 1, MediaOpeningModel::goneFade, 0}, true);
        });
    }
    start();
}

MediaPieceLook MediaHero::wantedLook() const { return mediaHeroLook(model(), finalFrame_, finalRadius_); }

std::optional<MediaOpeningAnimation> MediaHero::motion() const {
    return model() ? model()->animation(MediaOpeningModel::Role::hero) : std::nullopt;
}

void MediaHero::frameReported(const QRectF& frame) {
    if (mediaFrameMoved(finalFrame_, frame)) {
        finalFrame_ = frame;
        refresh();
    }
    if (model()) model()->startOpening();
}

MediaEmerges::MediaEmerges(MediaOpeningModel* model, double stagger, QWidget* content, QWidget* parent)
    : MediaPiece(model, content, parent), stagger_(stagger) {
    if (model) {
        connect(model, &MediaOpeningModel::phaseChanged, this, [this] { retarget(motion()); });
        connect(model, &MediaOpeningModel::animatedChanged, this, [this] { retarget(std::nullopt); });
    }
    start();
}

MediaPieceLook MediaEmerges::wantedLook() const { return mediaPanelLook(model(), frame_); }

std::optional<MediaOpeningAnimation> MediaEmerges::motion() const {
    return model() ? model()->animation(MediaOpeningModel::Role::panel, stagger_) : std::nullopt;
}

void MediaEmerges::frameReported(const QRectF& frame) {
    if (!mediaFrameMoved(frame_, frame)) return;
    frame_ = frame;
    refresh();
}

MediaChrome::MediaChrome(MediaOpeningModel* model, MediaOpeningModel::Role role, bool dropsIn, QWidget* content,
                         QWidget* parent)
    : MediaPiece(model, content, parent), role_(role), dropsIn_(dropsIn) {
    if (model) {
        connect(model, &MediaOpeningModel::phaseChanged, this, [this] { retarget(motion()); });
        connect(model, &MediaOpeningModel::animatedChanged, this, [this] { retarget(std::nullopt); });
    }
    start();
}

MediaPieceLook MediaChrome::wantedLook() const { return mediaChromeLook(model(), dropsIn_); }

std::optional<MediaOpeningAnimation> MediaChrome::motion() const {
    return model() ? model()->animation(role_) : std::nullopt;
}

MediaOpeningPage::MediaOpeningPage(MediaOpeningModel* opening, double aspectRatio, double finalRadius, QWidget* page,
                                   QWidget* parent)
    : QWidget(parent), aspectRatio_(aspectRatio), hero_(new MediaHero(opening, finalRadius, page, this)) {}

void MediaOpeningPage::resizeEvent(QResizeEvent*) {
    const double ratio = aspectRatio_ > 0 && std::isfinite(aspectRatio_) ? aspectRatio_ : 1;
    hero_->setGeometry(0, 0, width(), int(std::lround(width() / ratio)));
}

}  // namespace quillory
