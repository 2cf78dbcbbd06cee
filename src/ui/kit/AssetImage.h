#pragma once

#include "storage/FileAsset.h"

#include <QCache>
#include <QHashFunctions>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QRectF>
#include <QWidget>
#include <optional>

class QThreadPool;

namespace quillory {

class FileAssetStorage;
class KitClock;
class Tween;
class WashSpinner;

// Loads the picture of a stored file (an image, a video's poster, a PDF's thumbnail) for one
// view: the stored thumbnail, or, when the view wishes for high resolution and the file is an
// image, the imported file decoded at most `largeSize` pixels on its longer side. Each change
// of the key (asset id, size wish) starts a new run that supersedes the one before; a run that
// would replace a shown picture first waits `replaceDelay`, so a burst of changes loads once.
// Decoding runs off the main thread; state changes happen here, after a check that the run is
// still the current one. A shown picture is never cleared by a later run.
class AssetImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr double replaceDelay = 0.15;
    static constexpr int largeSize = 2560;

    // PDF pages: page 1 is the stored thumbnail, any other page the store's rendering at
    // `pdfPageSize`; a shown page is replaced after `pageReplaceDelay`.
    static constexpr double pageReplaceDelay = 0.04;
    static constexpr int pdfPageSize = 1024;
    struct PDFPage {
        qint64 number = 1;
    };

    AssetImageLoader(const FileAsset& asset, FileAssetStorage& storage, bool highResolution = false,
                     QObject* parent = nullptr);
    // Loads one page of a PDF, keyed by the asset and the page.
    AssetImageLoader(const FileAsset& asset, FileAssetStorage& storage, PDFPage page, QObject* parent = nullptr);
    ~AssetImageLoader() override;

    const FileAsset& asset() const { return asset_; }
    bool highResolution() const { return highResolution_; }
    // A new id or wish starts a new run while the view is shown.
    void setAsset(const FileAsset& asset);
    void setHighResolution(bool highResolution);
    // A loader of PDF pages moves to another page; a shown page stays until the next arrives.
    void setPage(qint64 page);
    std::optional<qint64> page() const { return page_; }

    // The view came on screen: runs unless a run for the present key already ran or runs.
    void appear();
    // The view left the screen: the running run ends unseen.
    void disappear();

    const QImage& image() const { return image_; }
    const std::optional<QString>& failure() const { return failure_; }
    bool isLoading() const { return image_.isNull() && !failure_; }
    // The picture's fade-in, 0 ... 1.
    double imageOpacity() const;
    // The wash's spinner, which shows only after the wash has waited 0.3 s.
    double spinnerOpacity() const;
    double seconds() const;
    // How many times the store was asked for a picture: what a test counts.
    int storeRequests() const { return storeRequests_; }
    // How many loads (a read and a decode) all loaders together started: views of one file that
    // ask while its picture is on its way share one.
    static int loadsStarted();
    // The workers that decode the pictures.
    static QThreadPool* decoders();

    // Draws what the loader has in `area`: the picture fitted and placed by `alignment`, or the
    // failure's symbol and sentence, or the loading wash.
    void paint(QPainter& painter, const QRectF& area, Qt::Alignment alignment = Qt::AlignCenter) const;

    // The failure's "Retry" button, drawn under the sentence by owners that offer it; empty
    // unless a failure shows. A retry runs again at once, whatever ran before.
    QRectF retryRect(const QRectF& area) const;
    void paintRetry(QPainter& painter, const QRectF& area) const;
    void retry();

signals:
    void changed();

private:
    struct Key {
        QUuid id;
        bool highResolution = false;
        std::optional<qint64> page;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.id, key.highResolution, key.page.value_or(-1));
        }
    };
    Key key() const { return {asset_.id, highResolution_, page_}; }
    // The picture of `key` every view of its file shows: the one kept already, else `image`, kept
    // now. The many cards of one file share one picture (and so every picture made of it), and a
    // card that comes into view while it is kept shows it at once, without a decode or a wash.
    static QImage sharedPicture(const Key& key, const QImage& image);
    // Pictures decoded lately, by file, size wish and page.
    static QCache<Key, QImage>& decodedPictures();
    void run();
    void load(int run);
    void decoded(int run, std::optional<QImage> image);
    void fail(int run, const QString& message);
    void setFailure(std::optional<QString> failure);
    void updateSpinner();

    FileAsset asset_;
    FileAssetStorage& storage_;
    KitClock& clock_;
    bool highResolution_;
    std::optional<qint64> page_;
    bool shown_ = false;
    std::optional<Key> ranFor_;
    int run_ = 0;
    int wait_ = 0;
    QImage image_;
    std::optional<QString> failure_;
    Tween* fade_;
    WashSpinner* spinner_;
    int storeRequests_ = 0;
};

// The picture of a stored file as a widget (media pages, note blocks).
class AssetImage : public QWidget {
    Q_OBJECT
public:
    AssetImage(const FileAsset& asset, FileAssetStorage& storage, bool highResolution,
               Qt::Alignment alignment = Qt::AlignCenter, QWidget* parent = nullptr);
    // One page of a PDF, centred.
    AssetImage(const FileAsset& asset, FileAssetStorage& storage, AssetImageLoader::PDFPage page,
               QWidget* parent = nullptr);

    AssetImageLoader& loader() { return *loader_; }

    // Clips the picture and its wash to a rounded rectangle (0: square corners).
    void setCornerRadius(double radius);
    // Offers "Retry" under a failure. The image stays transparent for the pointer: its owner
    // hands a click inside `retryRect()` to `retry()` (see `handleRetryClick`).
    void setOffersRetry(bool offers);
    QRectF retryRect() const;
    // True when the press at `point` (in this widget) hit "Retry" and a new run started.
    bool handleRetryClick(const QPointF& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AssetImage(AssetImageLoader* loader, Qt::Alignment alignment, QWidget* parent);

    AssetImageLoader* loader_;
    Qt::Alignment alignment_;
    double cornerRadius_ = 0;
    bool offersRetry_ = false;
};

}  // namespace quillory
