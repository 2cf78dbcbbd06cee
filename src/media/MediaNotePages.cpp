/*
 * Lays out media with a note, palette swatches and file information, and adds what still images
 * and videos need beyond that. The shared page arranges its parts for wide or narrow bodies and,
 * on the first show, loads the palette, then the date, then whatever a subclass adds in
 * continueLoading. Its settle hook tells subclasses whether the opening flight is over: the image
 * page switches resolution on it, the video page starts playing. A video's player needs both a
 * loaded file and a settled page, in whichever order they come, and it is given up when the page
 * is hidden by the program.
 */
#include "media/MediaNotePages.h"

#include "media/AssetInfoPanel.h"
#include "media/MediaOpeningPieces.h"
#include "media/MediaWithNote.h"
#include "media/PaletteSwatches.h"
#include "media/QtVideoPlayer.h"
#include "media/VideoPlayer.h"
#include "model/Continuation.h"
#include "model/MainThread.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/AssetImage.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// Stands in a row whose value is unknown or not yet loaded, so the row keeps its place.
QString noValue() { return QStringLiteral("—"); }

// Play and pause, drawn: a triangle or two bars on a dark disc.
class PlayPauseButton : public QAbstractButton {
public:
    explicit PlayPauseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    void setPlaying(bool playing) {
        playing_ = playing;
        // The name tells what a click will do, not the present state: a playing video offers
        // Pause.
        setAccessibleName(playing ? MediaNotePage::tr("Pause") : MediaNotePage::tr("Play"));
        setToolTip(accessibleName());
        update();
    }
    bool playing() const { return playing_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        const QPointF c = QRectF(rect()).center();
        if (playing_) {
            painter.drawRoundedRect(QRectF(c.x() - 6, c.y() - 7, 4, 14), 1, 1);
            painter.drawRoundedRect(QRectF(c.x() + 2, c.y() - 7, 4, 14), 1, 1);
        } else {
            QPainterPath triangle;
            triangle.moveTo(c.x() - 5, c.y() - 8);
            triangle.lineTo(c.x() + 8, c.y());
            triangle.lineTo(c.x() - 5, c.y() + 8);
            triangle.closeSubpath();
            painter.drawPath(triangle);
        }
    }

private:
    bool playing_ = false;
};

// The poster's failure: the symbol and the store's sentence, over the poster.
class FailureView : public QWidget {
public:
    // The label is handed back through the reference, so the page can set the sentence later
    // without a type for this view in its header.
    FailureView(QLabel*& text, QWidget* parent) : QWidget(parent) {
        // Clicks go through to what lies underneath, although this view covers it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* stack = new QVBoxLayout(this);
        stack->addStretch(1);
        auto* symbol = new QLabel(this);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setPixmap(QPixmap::fromImage(symbolImage(QStringLiteral("film.stack"), 40, Appearance::current().secondary())));
        stack->addWidget(symbol);
        text = new QLabel(this);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        text->setFont(appBody());
        QPalette secondary = text->palette();
        secondary.setColor(QPalette::WindowText, Appearance::current().secondary());
        text->setPalette(secondary);
        stack->addWidget(text);
        stack->addStretch(1);
    }
};

// Lays one child over the whole of its parent.
class Fill : public QWidget {
public:
    explicit Fill(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void resizeEvent(QResizeEvent*) override {
        // Only direct child widgets that are not windows are stretched; a dialog or popup parented
        // here keeps its own geometry.
        for (QObject* child : children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) widget->setGeometry(rect());
    }
};

}  // namespace

// MARK: The page

MediaNotePage::MediaNotePage(AssetPreviewFields fields, MediaOpeningModel* opening, QWidget* parent, QWidget* media,
                             double cornerRadius)
    : AssetPreviewBase(std::move(fields), opening, parent) {
    // Read through this->, because the parameter of the same name was moved into the base class
    // and is no longer usable.
    const FileAsset& asset = this->fields().asset;
    media->setAccessibleName(asset.displayName());
    media_ = new MediaWithNote({.aspectRatio = mediaAspectRatio(asset.pixelWidth, asset.pixelHeight),
                                .noteText = asset.note.value_or(QString()),
                                .onSaveNote = this->fields().onSaveNote,
                                .cornerRadius = cornerRadius,
                                .opening = &this->opening(),
                                .media = media},
                               body());
    setHero(media_->hero());
    // Two panels hold the same rows, one for each layout, so that switching layouts is only a
    // matter of showing the right one. Both start empty and are filled by refreshRows.
    sidePanel_ = new AssetInfoPanel({}, Qt::Vertical);
    side_ = new MediaEmerges(&this->opening(), panelStagger, sidePanel_, body());

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(int(rowSpacing));
    rowSwatches_ = new PaletteSwatches({}, Qt::Horizontal, row);
    rowLayout->addWidget(rowSwatches_, 0, Qt::AlignTop);
    rowPanel_ = new AssetInfoPanel({}, Qt::Horizontal, row);
    rowLayout->addWidget(rowPanel_, 1, Qt::AlignTop);
    row_ = new MediaEmerges(&this->opening(), panelStagger, row, body());
    // During construction the virtual infoRows call reaches this class's version, even for a
    // subclass. A subclass with rows of its own has to call refreshRows again from its
    // constructor.
    refreshRows();
    watchSettled();
}

MediaNotePage::~MediaNotePage() = default;

AssetInfoPanel* MediaNotePage::shownPanel() const { return wide_ ? sidePanel_ : rowPanel_; }

// An opening without animation counts as settled at once; an animated one has to land first.
bool MediaNotePage::isSettled() const { return !opening().animated() || opening().hasLanded(); }

void MediaNotePage::watchSettled() {
    // Only recorded here, without calling settle: the subclass is not yet constructed, so
    // showEvent makes the first call.
    settled_ = isSettled();
    const auto check = [this] {
        const bool now = isSettled();
        // Either signal may come without changing the outcome. If settled_ is false and now is
        // true, the exchange returns false, which differs, so settle(true) runs; a second signal
        // gets true back and stops here.
        if (std::exchange(settled_, now) == now) return;
        settle(now);
        emit settledChanged(now);
    };
    connect(&opening(), &MediaOpeningModel::animatedChanged, this, check);
    connect(&opening(), &MediaOpeningModel::hasLandedChanged, this, check);
}

QString MediaNotePage::resolutionText() const {
    return QStringLiteral("%1 x %2").arg(fields().asset.pixelWidth).arg(fields().asset.pixelHeight);
}

QString MediaNotePage::dateText() const {
    return date_ ? createdOnCaption(*date_, KitClock::current().now().toLocalTime()) : noValue();
}

QList<AssetInfoPanel::Row> MediaNotePage::infoRows() const {
    return {{tr("Resolution"), resolutionText()}, {tr("Filename"), fields().asset.fileName()}, {tr("Date"), dateText()}};
}

void MediaNotePage::refreshRows() {
    const QList<AssetInfoPanel::Row> rows = infoRows();
    sidePanel_->setRows(rows);
    rowPanel_->setRows(rows);
    // New rows can change the height of the lower panel, and the media above it takes what is
    // left, so the body is placed again.
    placeBody();
}

void MediaNotePage::showEvent(QShowEvent* event) {
    AssetPreviewBase::showEvent(event);
    // The base call above may have ended the opening and so already run settle through the
    // signals. Subclasses must therefore bear repeated calls with the same value, as happens again
    // at later shows.
    settle(settled_ = isSettled());
    // Loading starts once in the page's life, at the first show. Without a storage there is
    // nothing to load, and continueLoading is not reached either.
    if (std::exchange(loading_, true) || !fields().storage) return;
    // Palette, then date, each applied only while the page is still there.
    const QPointer<MediaNotePage> self(this);
    // The callbacks hold the storage by reference, so it must outlive the loading; the asset is
    // held as a copy.
    FileAssetStorage& storage = *fields().storage;
    const FileAsset asset = fields().asset;
    thenOn(storage.palette(asset), this, [self, &storage, asset](const StorageResult<QList<RGBColor>>& palette) {
        if (!self) return;
        // A failed palette counts as an empty one and does not stop the date from loading.
        self->palette_ = palette ? *palette : QList<RGBColor>();
        self->rowSwatches_->setColors(self->palette_);
        self->placeBody();
        // Nested in the palette's callback, so that the second request starts only after the first
        // has answered.
        thenOn(storage.creationDate(asset), self.data(), [self](const std::optional<QDateTime>& date) {
            if (!self) return;
            self->date_ = date;
            self->refreshRows();
            emit self->loaded();
            // Last in the chain, and reached even when palette or date are missing, so a video
            // does not depend on either.
            self->continueLoading();
        });
    });
}

void MediaNotePage::bodyResized() { placeBody(); }

void MediaNotePage::placeBody() {
    const QRect area = body()->rect();
    // Decided afresh from the current width at each call, so dragging the window across wideWidth
    // switches the layout at once, and shownPanel with it.
    wide_ = area.width() >= wideWidth;
    side_->setVisible(wide_);
    row_->setVisible(!wide_);
    if (wide_) {
        // The inset is taken from both sides although only the right one holds the column, which
        // keeps the media centred in the page.
        const int inset = int(sideWidth + sideSpacing);
        media_->setGeometry(area.adjusted(inset, 0, -inset, 0));
        // The whole height, so that values wrapping inside the column keep their lines; the
        // rows stay at its top.
        side_->setGeometry(QRect(area.right() + 1 - int(sideWidth), 0, int(sideWidth), area.height()));
        media_->setSideSwatches(palette_);
    } else {
        const int rowHeight = row_->sizeHint().height();
        // In a very low body the row keeps its height and the media shrinks to nothing, but never
        // to a negative height.
        media_->setGeometry(QRect(0, 0, area.width(), std::max(0, area.height() - int(stackSpacing) - rowHeight)));
        row_->setGeometry(QRect(0, area.height() - rowHeight, area.width(), rowHeight));
        // The row has swatches of its own, so those beside the media are emptied to avoid showing
        // the palette twice.
        media_->setSideSwatches({});
    }
}

// MARK: Image

ImageAssetPreview::ImageAssetPreview(AssetPreviewFields fields, MediaOpeningModel* opening, QWidget* parent)
    : MediaNotePage(fields, opening, parent,
                    new AssetImage(fields.asset, *fields.storage, false, Qt::AlignTop | Qt::AlignHCenter), 0),
      picture_(static_cast<AssetImage*>(mediaWithNote()->hero()->content())) {
    // The loader does the work and its view shows the picture; this only copies the outcome into
    // the base page, so that image(), message() and contentChanged also hold for this page.
    connect(&picture_->loader(), &AssetImageLoader::changed, this, [this] {
        const AssetImageLoader& loader = picture_->loader();
        if (!loader.image().isNull()) {
            // The loader can report changes that leave the picture as it was. Equal cache keys
            // mean the same image data, so contentChanged is not sent again for it.
            if (loader.image().cacheKey() != image().cacheKey()) setImage(loader.image());
        } else if (loader.failure() && *loader.failure() != message()) {
            // Reached only without a picture, so a failure to get the larger version does not
            // replace one that is already there.
            setMessage(*loader.failure());
        }
    });
}

// The large version is wanted only once the picture has stopped flying; an unsettled page goes
// back to the ordinary one.
void ImageAssetPreview::settle(bool settled) { picture_->loader().setHighResolution(settled); }

// MARK: Video

VideoAssetPreview::VideoAssetPreview(AssetPreviewFields fields, MediaOpeningModel* opening, QWidget* parent,
                                     VideoPlaybackCenter::PlayerFactory makePlayer)
    : MediaNotePage(fields, opening, parent, new Fill, 12), makePlayer_(std::move(makePlayer)) {
    // A caller may pass its own way of making players; an empty function selects Qt's.
    if (!makePlayer_)
        makePlayer_ = [](const QString& path) -> std::unique_ptr<VideoPlayer> {
            return std::make_unique<QtVideoPlayer>(path);
        };
    // This is the Fill made in the initializer above. It stretches poster and failure view alike
    // over the media's area.
    QWidget* media = mediaWithNote()->hero()->content();
    poster_ = new AssetImage(this->fields().asset, *this->fields().storage, false, Qt::AlignCenter, media);
    failureView_ = new FailureView(failureText_, media);
    failureView_->hide();
    connect(&poster_->loader(), &AssetImageLoader::changed, this, [this] {
        // Only pictures are passed on. A missing poster sets no message, since the video itself
        // may still play.
        if (!poster_->loader().image().isNull() && poster_->loader().image().cacheKey() != image().cacheKey())
            setImage(poster_->loader().image());
    });

    // The player and its transport row lie over the media once it has landed: a native video
    // view cannot fly with the picture.
    playerView_ = new QWidget(body());
    playerView_->setObjectName(QStringLiteral("videoPlayerView"));
    // Black fills whatever the video picture leaves free, and the area under the transport
    // controls.
    playerView_->setAutoFillBackground(true);
    QPalette black = playerView_->palette();
    black.setColor(QPalette::Window, Qt::black);
    playerView_->setPalette(black);
    auto* stack = new QVBoxLayout(playerView_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Must stay the first item: makePlayer takes out item 0 and puts the video there. Until then
    // it pushes the controls to the bottom.
    stack->addStretch(1);
    auto* transport = new QWidget(playerView_);
    transport->setObjectName(QStringLiteral("videoTransport"));
    auto* controls = new QHBoxLayout(transport);
    controls->setContentsMargins(10, 6, 12, 6);
    controls->setSpacing(10);
    auto* play = new PlayPauseButton(transport);
    play->setPlaying(false);
    playButton_ = play;
    position_ = new QSlider(Qt::Horizontal, transport);
    position_->setAccessibleName(tr("Position"));
    // An empty range keeps the slider from moving until makePlayer knows a length.
    position_->setRange(0, 0);
    time_ = new QLabel(transport);
    time_->setFont(appDigits());
    QPalette white = time_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    time_->setPalette(white);
    volume_ = new QSlider(Qt::Horizontal, transport);
    volume_->setAccessibleName(tr("Volume"));
    volume_->setRange(0, 100);
    volume_->setValue(100);
    volume_->setFixedWidth(80);
    controls->addWidget(play);
    controls->addWidget(position_, 1);
    controls->addWidget(time_);
    controls->addWidget(volume_);
    stack->addWidget(transport);
    playerView_->hide();

    connect(playButton_, &QAbstractButton::clicked, this, [this] {
        if (!player_) return;
        if (player_->isPlaying()) player_->pause();
        else player_->play();
    });
    // sliderMoved comes only from dragging, so the setValue calls in tick do not turn into seeks.
    // The slider counts milliseconds and the player seconds: 2500 becomes 2.5.
    connect(position_, &QSlider::sliderMoved, this, [this](int milliseconds) {
        if (player_) player_->seek(milliseconds / 1000.0, true);
    });
    connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        // Without a player the value simply stays in the slider, and makePlayer reads it from
        // there.
        if (player_) player_->setVolume(value / 100.0);
    });
    // The media's frame can move without the page being resized, so the player follows the signal
    // and not just the layout.
    connect(mediaWithNote(), &MediaWithNote::mediaFrameChanged, this, &VideoAssetPreview::placePlayer);
    refreshRows();  // with the duration, which the page's own constructor could not ask for
}

VideoAssetPreview::~VideoAssetPreview() {
    // The timer goes first, so that no tick is pending while the player is taken down.
    KitClock::current().cancel(ticker_);
    dropPlayer();
}

void VideoAssetPreview::close() {
    if (player_) player_->pause();
    // The native view cannot take part in the flight back, so it is hidden before the transition
    // starts and uncovers the poster.
    playerView_->hide();
    MediaNotePage::close();
}

// isHidden looks at this view's own flag, so a failure is still reported while the page around it
// is not visible.
QString VideoAssetPreview::failure() const { return failureView_->isHidden() ? QString() : failureText_->text(); }

QList<AssetInfoPanel::Row> VideoAssetPreview::infoRows() const {
    const auto& duration = fields().asset.duration;
    // A length of zero is shown as such, while an absent, negative or non-finite one gives the
    // dash.
    const QString length = duration && std::isfinite(*duration) && *duration >= 0 ? videoDurationText(*duration) : noValue();
    QList<AssetInfoPanel::Row> rows = MediaNotePage::infoRows();
    // Index 1 puts the duration after the resolution, giving Resolution, Duration, Filename, Date.
    rows.insert(1, {tr("Duration"), length});
    return rows;
}

// All three are needed: the flight in is over, none out has begun, and the page is on screen.
bool VideoAssetPreview::mayPlay() const { return isSettled() && !opening().isClosing() && isVisible(); }

void VideoAssetPreview::continueLoading() {
    const QPointer<VideoAssetPreview> self(this);
    // The player does not wait for the landing here: a page still in flight gets its player now,
    // and it stays hidden until settle calls showPlayer.
    thenOn(fields().storage->originalURL(fields().asset), this, [self](const StorageResult<QString>& url) {
        // Closed or gone meanwhile: no player is made.
        if (!self || self->opening().isClosing() || !self->isVisible()) return;
        if (!url) {
            self->failureText_->setText(url.error().message);
            self->failureView_->show();
            self->failureView_->raise();
            // Also puts the sentence into message() and sends contentChanged, so listeners learn
            // of the failure as they would of a picture.
            self->setMessage(url.error().message);
            return;
        }
        self->makePlayer(*url);
    });
}

void VideoAssetPreview::makePlayer(const QString& path) {
    player_ = makePlayer_(path);
    // A factory may return nothing; the page then stays with the poster.
    if (!player_) return;
    player_->setMuted(false);
    player_->setVolume(volume_->value() / 100.0);
    // The stored length until the player has measured its own.
    const auto& stored = fields().asset.duration;
    // Zero marks an unknown length and gives an empty slider range, while 12.5 seconds give a
    // range of 0 to 12500.
    duration_ = stored && std::isfinite(*stored) && *stored > 0 ? *stored : 0;
    position_->setRange(0, int(std::llround(duration_ * 1000)));
    // The button follows the player's own reports, not the click, so it is also right when
    // playback stops by itself at the end.
    connect(player_.get(), &VideoPlayer::playingChanged, this, [this](bool playing) {
        static_cast<PlayPauseButton*>(playButton_)->setPlaying(playing);
        tick();
    });
    connect(player_.get(), &VideoPlayer::durationLoaded, this, [this](double seconds) {
        // An unusable measurement leaves the stored length in force.
        if (std::isfinite(seconds) && seconds > 0) duration_ = seconds;
        position_->setRange(0, int(std::llround(duration_ * 1000)));
        tick();
    });
    // Reparented into the player view so that it moves and hides with the controls. A player
    // without a picture leaves the stretch where it is.
    if (QWidget* video = player_->videoWidget()) {
        video_ = video;
        video->setParent(playerView_);
        auto* stack = static_cast<QVBoxLayout*>(playerView_->layout());
        delete stack->takeAt(0);  // the stretch that stood in for the picture
        stack->insertWidget(0, video, 1);
    }
    if (mayPlay()) showPlayer();
}

void VideoAssetPreview::showPlayer() {
    // Called from makePlayer when the file is ready and from settle when the flight ends.
    // Whichever comes first fails this check, and the later one starts playback.
    if (!player_ || !mayPlay()) return;
    placePlayer();
    playerView_->show();
    playerView_->raise();
    player_->play();
    tick();
}

void VideoAssetPreview::settle(bool settled) {
    if (settled) showPlayer();
}

void VideoAssetPreview::placePlayer() {
    // The frame is given relative to the media widget, whereas the player view is a child of the
    // body. With the media at (230, 0), a frame at (10, 20) lands at (240, 20).
    const QRectF frame = mediaWithNote()->mediaFrame().translated(mediaWithNote()->pos());
    playerView_->setGeometry(frame.toRect());
}

void VideoAssetPreview::tick() {
    KitClock& clock = KitClock::current();
    // Cancelling first keeps at most one timer pending, however often the player's signals and the
    // timer itself lead here.
    clock.cancel(std::exchange(ticker_, 0));
    if (!player_) return;
    const double now = player_->currentTime();
    // While the user holds the slider, playback must not pull it out of the hand.
    if (!position_->isSliderDown()) position_->setValue(int(std::llround(now * 1000)));
    time_->setText(videoDurationText(now) + QStringLiteral(" / ") + videoDurationText(duration_));
    // The chain ends by itself when playback pauses, and playingChanged starts it again through
    // another tick.
    if (player_->isPlaying()) ticker_ = clock.after(VideoPlayerModel::positionInterval, this, [this] { tick(); });
}

void VideoAssetPreview::dropPlayer() {
    // Hiding and destruction may both come here, so a second call finds no player and does
    // nothing.
    if (!player_) return;
    player_->pause();
    // The picture widget now belongs to the player view and would outlive the player, so it is
    // deleted first, while the player still exists.
    delete video_.data();
    player_.reset();
}

void VideoAssetPreview::hideEvent(QHideEvent* event) {
    MediaNotePage::hideEvent(event);
    // A spontaneous hide comes from the window system, for instance when the window is minimised,
    // and leaves the player in place. Only a hide by the program drops it.
    if (event->spontaneous()) return;
    playerView_->hide();
    dropPlayer();
}

}  // namespace quillory
