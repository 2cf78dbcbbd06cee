#pragma once

#include "canvas/cards/InlineTitleEdit.h"
#include "media/AssetInfoPanel.h"
#include "media/MediaOpeningModel.h"
#include "media/MediaWithNote.h"
#include "storage/FileAsset.h"

#include <QFuture>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace quillory {

class AssetPreviewContainer;
class FileAssetStorage;
class GlassRoundButton;
class MediaHero;

struct AssetPreviewFields {
    FileAsset asset;
    FileAssetStorage* storage = nullptr;
    InlineTitleEdit::Rename onRename{};  // its failure shows under the title
    MediaNoteSave onSaveNote{};  // its failure shows in the note
    std::function<void()> onClose{};  // removes the page, after its closing flight
};

// A stored file's full-window page: it covers its parent with the media page frame and, inside
// it, the picture flying out of the card it was opened from (the window's opening model, which
// the page keeps), with the file's information beside it. Closing flies back first.
class AssetPreviewBase : public QWidget {
    Q_OBJECT
public:
    ~AssetPreviewBase() override;

    const AssetPreviewFields& fields() const { return fields_; }
    MediaOpeningModel& opening() const { return *opening_; }
    AssetPreviewContainer* frame() const { return frame_; }
    GlassRoundButton* closeButton() const;
    MediaHero* hero() const { return hero_; }
    AssetInfoPanel* infoPanel() const { return info_; }
    // The shown picture, once loaded; null while loading or after a failure.
    const QImage& image() const { return image_; }
    // The message shown instead of a picture ("Loading…", a failure), empty when a picture shows.
    const QString& message() const { return message_; }
    // Runs the closing transition, then the page's onClose.
    virtual void close();

signals:
    // The picture or a failure message arrived.
    void contentChanged();

protected:
    // `opening` may be null (no transition); the page takes it over.
    AssetPreviewBase(AssetPreviewFields fields, MediaOpeningModel* opening, QWidget* parent);

    // Where a page puts its own widgets: the frame's content, under the header.
    QWidget* body() const { return body_; }
    QRectF contentRect() const { return QRectF(body_->rect()); }
    // A page that builds its own body names its flying media.
    void setHero(MediaHero* hero) { hero_ = hero; }
    void setImage(QImage image);
    void setMessage(QString message);
    // Loads the storage's thumbnail of the asset (a fresh large one when `highResolution`) off
    // the window's thread and shows it, or a failure.
    void loadThumbnail(bool highResolution);
    // The symbol drawn when no picture shows.
    virtual QString placeholderSymbol() const { return QStringLiteral("photo"); }
    // The information rows beside the picture; none: no panel.
    virtual QList<AssetInfoPanel::Row> infoRows() const;
    // The content's size changed: a page that places its widgets by hand does it here.
    virtual void bodyResized() {}

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // Builds the picture and the panel; a subclass calls it once its own state is ready.
    void buildBody();

private:
    AssetPreviewFields fields_;
    MediaOpeningModel* opening_;
    AssetPreviewContainer* frame_;
    QWidget* body_;
    QWidget* picture_ = nullptr;
    MediaHero* hero_ = nullptr;
    AssetInfoPanel* info_ = nullptr;
    QImage image_;
    QString message_;
    bool appeared_ = false;
};

}  // namespace quillory
