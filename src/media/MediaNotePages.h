#pragma once

#include "media/AssetPreview.h"
#include "media/VideoPlaybackCenter.h"
#include "model/space/ColorPalette.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QSlider;

namespace quillory {

class AssetImage;
class AssetInfoPanel;
class MediaEmerges;
class MediaWithNote;
class PaletteSwatches;
class VideoPlayer;

// An image's or a video's page: the media large with its note under it, the information
// panel beside it and the palette column left of it; below 864 points of width everything
// stacks, and the swatches move to the row under the media beside a one-line panel.
class MediaNotePage : public AssetPreviewBase {
    Q_OBJECT
public:
    static constexpr double sideWidth = 220;
    static constexpr double sideSpacing = 32;
    static constexpr double idealMediaWidth = 360;
    static constexpr double wideWidth = 2 * sideWidth + 2 * sideSpacing + idealMediaWidth;  // 864
    static constexpr double stackSpacing = 20;
    static constexpr double rowSpacing = 28;
    static constexpr double panelStagger = 0.04;

    ~MediaNotePage() override;

    MediaWithNote* mediaWithNote() const { return media_; }
    bool isWide() const { return wide_; }
    // The vertical panel of the wide layout and the row (swatches and one-line panel) of the
    // stacked one; only one of them shows.
    AssetInfoPanel* sidePanel() const { return sidePanel_; }
    AssetInfoPanel* rowPanel() const { return rowPanel_; }
    PaletteSwatches* rowSwatches() const { return rowSwatches_; }
    // The panel that shows now.
    AssetInfoPanel* shownPanel() const;
    const QList<RGBColor>& palette() const { return palette_; }
    const std::optional<QDateTime>& date() const { return date_; }
    // Not flying: the opening is not animated or has landed.
    bool isSettled() const;

signals:
    void settledChanged(bool settled);
    void loaded();

protected:
    MediaNotePage(AssetPreviewFields fields, MediaOpeningModel* opening, QWidget* parent, QWidget* media,
                  double cornerRadius);

    QList<AssetInfoPanel::Row> infoRows() const override;
    void bodyResized() override;
    void showEvent(QShowEvent* event) override;
    // The palette and the date are in; a page that loads more goes on here.
    virtual void continueLoading() {}
    virtual void settle(bool) {}
    QString resolutionText() const;
    QString dateText() const;
    void refreshRows();

private:
    void placeBody();
    void watchSettled();

    MediaWithNote* media_;
    AssetInfoPanel* sidePanel_;
    MediaEmerges* side_;
    AssetInfoPanel* rowPanel_;
    PaletteSwatches* rowSwatches_;
    MediaEmerges* row_;
    QList<RGBColor> palette_;
    std::optional<QDateTime> date_;
    bool wide_ = true;
    bool loading_ = false;
    bool settled_ = false;
};

// An imported image's page: the stored thumbnail while it flies, the image itself, decoded
// at up to 2560 pixels, once it has landed.
class ImageAssetPreview : public MediaNotePage {
    Q_OBJECT
public:
    ImageAssetPreview(AssetPreviewFields fields, MediaOpeningModel* opening, QWidget* parent = nullptr);
    AssetImage* picture() const { return picture_; }

protected:
    void settle(bool settled) override;

private:
    AssetImage* picture_;
};

// An imported video's page: the poster while it flies, then the page's own player (sound on,
// no loop) with its transport row over the media, playing once the page has landed. Closing
// pauses at once; a player is never made or started after Close or once the page has gone.
class VideoAssetPreview : public MediaNotePage {
    Q_OBJECT
public:
    // Tests hand in a fake player; by default the window's QtMultimedia one.
    VideoAssetPreview(AssetPreviewFields fields, MediaOpeningModel* opening, QWidget* parent = nullptr,
                      VideoPlaybackCenter::PlayerFactory makePlayer = {});
    ~VideoAssetPreview() override;

    VideoPlayer* player() const { return player_.get(); }
    AssetImage* poster() const { return poster_; }
    // The failure shown over the poster, empty when none.
    QString failure() const;
    // The player's view with its controls (shown only while playable).
    QWidget* playerView() const { return playerView_; }
    QAbstractButton* playButton() const { return playButton_; }
    QSlider* positionSlider() const { return position_; }
    QSlider* volumeSlider() const { return volume_; }
    QLabel* timeLabel() const { return time_; }
    // Pauses at once, long before the page has flown back.
    void close() override;

protected:
    QList<AssetInfoPanel::Row> infoRows() const override;
    void continueLoading() override;
    void settle(bool settled) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool mayPlay() const;
    void makePlayer(const QString& path);
    void dropPlayer();
    void placePlayer();
    void showPlayer();
    void tick();

    VideoPlaybackCenter::PlayerFactory makePlayer_;
    std::unique_ptr<VideoPlayer> player_;
    AssetImage* poster_;
    QWidget* failureView_;
    QLabel* failureText_;
    QWidget* playerView_;
    QPointer<QWidget> video_;
    QAbstractButton* playButton_;
    QSlider* position_;
    QSlider* volume_;
    QLabel* time_;
    double duration_ = 0;
    int ticker_ = 0;
};

}  // namespace quillory
