#include "support/BusyPool.h"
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
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillory;

namespace {

// Set in the program the exit test starts, to the folder of its library.
constexpr const char* heldDecodeLibrary = "QUILLORY_HELD_DECODE_LIBRARY";

// The state of a thread of this process (`R`, `S`...), as the kernel reports it.
char threadState(pid_t thread) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(thread));
    char line[512] = {};
    const int file = ::open(path, O_RDONLY);
    if (file < 0) return '?';
    const ssize_t read = ::read(file, line, sizeof line - 1);
    ::close(file);
    const char* name = read > 0 ? std::strrchr(line, ')') : nullptr;
    return name && name[1] == ' ' ? name[2] : '?';
}

// Set as the application object starts to go, by a routine Qt calls then.
std::atomic_bool applicationGoing = false;
void markApplicationGoing() { applicationGoing = true; }

// A picture decode held in the read of its file, a pipe, until the application is going and the
// window thread waits: only then do the picture's bytes go in. Whether the decode still reads as the
// program's exit begins tells whether the application waited for it.
class HeldDecode {
public:
    HeldDecode(int writer, const QString& pipe, QByteArray bytes) : writer_(writer), bytes_(std::move(bytes)) {
        struct stat status{};
        ::stat(QFile::encodeName(pipe).constData(), &status);
        pipe_ = status.st_ino;
        feeder_ = std::thread([this, window = gettid()] {
            while (!exiting_ && !(applicationGoing && threadState(window) == 'S'))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            (void)!::write(writer_, bytes_.constData(), size_t(bytes_.size()));
            ::close(writer_);
        });
    }
    // Runs among the exit handlers, after the application object has gone.
    ~HeldDecode() {
        const bool stillReading = readers() > 0;
        exiting_ = true;
        feeder_.join();
        if (stillReading) {
            std::fputs("a picture was still decoding as the program exited\n", stderr);
            std::_Exit(3);
        }
    }

private:
    // The files open on the pipe, the feeder's own end left out.
    int readers() const {
        int open = 0;
        DIR* folder = ::opendir("/proc/self/fd");
        while (const dirent* entry = folder ? ::readdir(folder) : nullptr) {
            const int fd = std::atoi(entry->d_name);
            struct stat status{};
            if (entry->d_name[0] == '.' || fd == writer_ || fd == ::dirfd(folder) || ::fstat(fd, &status) != 0) continue;
            if (S_ISFIFO(status.st_mode) && status.st_ino == pipe_) ++open;
        }
        if (folder) ::closedir(folder);
        return open;
    }

    int writer_;
    ino_t pipe_ = 0;
    QByteArray bytes_;
    std::atomic_bool exiting_ = false;
    std::thread feeder_;
};

}  // namespace

class PictureDecodersTest : public QObject {
    Q_OBJECT

    ManualClock clock_;

private slots:
    void init() { KitClock::setCurrent(&clock_); }
    void cleanup() { KitClock::setCurrent(nullptr); }
    void cleanupTestCase() {
        // The global pool's threads end now, so that the application's end has none to wait
        // for: the window thread then sleeps there only if it waits for a decoder.
        QThreadPool::globalInstance()->waitForDone();
    }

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
        const test::BusyPool busy(*QThreadPool::globalInstance());
        QTRY_VERIFY_WITH_TIMEOUT(!card.loader().image().isNull(), test::workWait);
        QCOMPARE(card.loader().image().size(), QSize(300, 200));
    }

    // A large picture still decoding when the application ends is waited for as the application
    // object goes, never left running into the process's exit. Run in a program of its own.
    void aDecodeUnderWayEndsWithTheApplication() {
        if (const QString library = qEnvironmentVariable(heldDecodeLibrary); !library.isEmpty())
            return holdADecodeAndEnd(library);
        QTemporaryDir library;
        QVERIFY(library.isValid());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(heldDecodeLibrary), library.path());
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("tst_picture_decoders"), QStringLiteral("aDecodeUnderWayEndsWithTheApplication")});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForFinished(test::processWait));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

private:
    // The large picture is asked for; its file is a pipe by the time a decoder opens it, and the
    // test ends with the decoder waiting for the picture's bytes.
    void holdADecodeAndEnd(const QString& library) {
        qAddPostRoutine(&markApplicationGoing);
        FileAssetStorage storage(library);
        FileAsset asset;
        asset.id = uuid::random();
        asset.originalName = QStringLiteral("Picture");
        asset.contentType = QString::fromUtf16(contenttypes::png);
        const QString folder = library + QStringLiteral("/Files/") + uuid::text(asset.id);
        QVERIFY(QDir().mkpath(folder));
        const QString original = folder + QStringLiteral("/original.png");
        const QByteArray bytes = fixtures::png(QSize(300, 200), Qt::red);
        {
            QFile file(original);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // The decoders are held until the pipe is in place: the store may have found the file
        // before the loader follows its answer, and the decode then starts at once.
        std::optional<test::BusyPool> decoders(std::in_place, *AssetImageLoader::decoders());
        auto* loader = new AssetImageLoader(asset, storage, true);
        loader->appear();
        // The store answers in order: once it has answered this, it has found the loader's file.
        QVERIFY(storage.originalURL(asset).result().has_value());
        const QString pipe = folder + QStringLiteral("/pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QCOMPARE(::rename(QFile::encodeName(pipe).constData(), QFile::encodeName(original).constData()), 0);
        decoders.reset();
        // The write end opens once a decoder has the pipe open for reading.
        int writer = -1;
        const auto writerOpens = [&] {
            if (writer < 0) writer = ::open(QFile::encodeName(original).constData(), O_WRONLY | O_NONBLOCK);
            return writer >= 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(writerOpens(), test::workWait);
        static HeldDecode held(writer, original, bytes);
        // Qt calls the routines for the application's end in an order of their adding: added
        // both before and after the decoders' own, the mark comes before the decoders are waited for.
        qAddPostRoutine(&markApplicationGoing);
        delete loader;
    }
};

QTEST_MAIN(PictureDecodersTest)
#include "tst_picture_decoders.moc"
