#pragma once

#include "media/MediaOpeningModel.h"
#include "storage/FileAsset.h"

#include <QFuture>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace quillory {

class FileAssetStorage;
class GlassRoundButton;
class Tween;

struct AssetPreviewFields {
    FileAsset asset;
    FileAssetStorage* storage = nullptr;
    std::function<QFuture<void>(const QString&)> onRename{};  // awaited by the viewer
    std::function<QFuture<void>(const QString&)> onSaveNote{};
    std::function<void()> onClose{};
};

// The frame the three viewers share: it covers its parent with a dark backdrop, titles itself
// with the asset's name, closes by its round button or Escape, and fades in (from the card's
// frame when it opens out of one).
class AssetPreviewBase : public QWidget {
    Q_OBJECT
public:
    ~AssetPreviewBase() override;

    const AssetPreviewFields& fields() const { return fields_; }
    const MediaOpeningModel& opening() const { return opening_; }
    GlassRoundButton* closeButton() const { return close_; }
    // The shown picture, once loaded; null while loading or after a failure.
    const QImage& image() const { return image_; }
    // The message shown instead of a picture ("Loading…", a failure), empty when a picture shows.
    const QString& message() const { return message_; }

signals:
    // The picture or a failure message arrived.
    void contentChanged();

protected:
    AssetPreviewBase(AssetPreviewFields fields, MediaOpeningModel opening, QWidget* parent);

    void setImage(QImage image);
    void setMessage(QString message);
    // Loads the storage's thumbnail of the asset (a fresh large one when `highResolution`) off
    // the window's thread and shows it, or a failure.
    void loadThumbnail(bool highResolution);
    // The symbol drawn when no picture shows.
    virtual QString placeholderSymbol() const { return QStringLiteral("photo"); }
    // A line under the title ("Page 1 of 4", a duration); empty for none.
    virtual QString subtitle() const { return {}; }
    QRectF contentRect() const;

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void close();
    void placeButton();
    QRectF pictureRect() const;

    AssetPreviewFields fields_;
    MediaOpeningModel opening_;
    GlassRoundButton* close_ = nullptr;
    QImage image_;
    QString message_;
    Tween* reveal_ = nullptr;  // 0..1, the opening

};

class ImageAssetPreview : public AssetPreviewBase {
    Q_OBJECT
public:
    ImageAssetPreview(AssetPreviewFields fields, MediaOpeningModel opening, QWidget* parent = nullptr);
};

class VideoAssetPreview : public AssetPreviewBase {
    Q_OBJECT
public:
    VideoAssetPreview(AssetPreviewFields fields, MediaOpeningModel opening, QWidget* parent = nullptr);

protected:
    QString placeholderSymbol() const override { return QStringLiteral("film"); }
    QString subtitle() const override;
};

}  // namespace quillory
