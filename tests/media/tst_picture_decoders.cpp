#include "support/ProcessWait.h"
#include "support/TestSupport.h"

#include "../storage/MediaFixtures.h"
#include "media/SpaceImageCard.h"
#include "model/Uuid.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/AssetImage.h"
#include "ui/kit/KitClock.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using namespace quillory;

namespace {

// Every worker of the global pool held until it goes, as a frame's raster fills find it while
// a space full of pictures decodes.
class BusyGlobalPool {
public:
    BusyGlobalPool() {
        QThreadPool& pool = *QThreadPool::globalInstance();
        workers_ = pool.maxThreadCount();
        for (int i = 0; i < workers_; ++i)
            pool.start([this] {
                started_.release();
                held_.acquire();
            });
        started_.acquire(workers_);
    }
    ~BusyGlobalPool() {
        held_.release(workers_);
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    int workers_ = 0;
    QSemaphore started_;
    QSemaphore held_;
};

}  // namespace

class PictureDecodersTest : public QObject {
    Q_OBJECT

    ManualClock clock_;

private slots:
    void init() { KitClock::setCurrent(&clock_); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    // A picture card whose picture decodes while the global pool is taken still gets it.
    void pictureDecodesWhileTheGlobalPoolIsBusy() {
        QTemporaryDir library;
        FileAssetStorage storage(library.path());
        FileAsset asset;
        asset.id = uuid::random();
        asset.originalName = QStringLiteral("Picture");
        asset.contentType = QString::fromUtf16(contenttypes::png);
        const QString folder = library.path() + QStringLiteral("/Files/") + uuid::text(asset.id);
        QVERIFY(QDir().mkpath(folder));
        for (const QString name : {QStringLiteral("original.png"), QStringLiteral("thumbnail.png")}) {
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fixtures::png(QSize(300, 200), Qt::red));
        }

        SpaceImageCard card(asset, storage);
        card.resize(400, 300);
        QImage canvas(card.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&canvas);
            card.paint(&painter, nullptr, nullptr);
        }
        // The stored bytes come back through the window thread, which hands them to a decoder:
        // taken from here on, the global pool would never decode them.
        const BusyGlobalPool busy;
        QTRY_VERIFY_WITH_TIMEOUT(!card.loader().image().isNull(), test::workWait);
        QCOMPARE(card.loader().image().size(), QSize(300, 200));
    }
};

QTEST_MAIN(PictureDecodersTest)
#include "tst_picture_decoders.moc"
