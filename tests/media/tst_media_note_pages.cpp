/*
 * Checks the media pages by driving them as a user would, with clicks, keys, window resizes and a
 * clock moved by hand. The note cases put a panel over a recorder that stands in for the store,
 * then compare what was handed over, and when, with what the panel shows. The page cases run an
 * image or video page over a real store in a temporary folder and follow it through opening,
 * landing, loading and closing. Kit timing follows the manual clock, while files, pictures and
 * dates arrive on real time and are waited for with the QTRY macros. Cases share one clock and one
 * analytics queue, so init and cleanup reset the other state around them.
 */
#include "support/ProcessWait.h"
#include "support/TestSupport.h"

#include "../storage/MediaFixtures.h"
#include "FakeVideoPlayer.h"
#include "canvas/cards/InlineStickyEditor.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "media/AssetInfoPanel.h"
#include "media/MediaNotePages.h"
#include "media/MediaOpeningModel.h"
#include "media/MediaOpeningPieces.h"
#include "media/MediaWithNote.h"
#include "media/PaletteSwatches.h"
#include "model/Continuation.h"
#include "model/Uuid.h"
#include "platform/AnalyticsClient.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/AssetImage.h"
#include "ui/kit/KitClock.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QGuiApplication>
#include <QPromise>
#include <QScreen>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

using namespace quillory;
using test::FakePlayers;
using Saved = std::expected<void, QString>;

namespace {

constexpr double editorDelay = 0.25;  // the sticky editor hands out a change this long after typing

// Reads the queue of events not yet sent, so it counts a note only while nothing has flushed or
// cleared that queue. initTestCase sets a high flush threshold and init empties the queue before
// each case.
QStringList noteEvents() {
    QStringList names;
    for (const auto& event : AnalyticsClient::shared().pendingEvents())
        if (event[u"event"].toString() == u"quillory_media_note_written") names.append(event[u"event"].toString());
    return names;
}

// Records every save; answers at once with success unless told to fail, or holds the answer
// until the test gives it.
struct SaveRecorder {
    // Holds one entry per call to the action, in call order, including calls that fail or are
    // still held. Its size is therefore the number of saves asked for, not the number that
    // succeeded.
    QStringList texts;
    // Looked at when a save is asked for, so a test can change it between two saves. It has no
    // effect while holds is set; answer() then decides the outcome.
    bool fails = false;
    bool holds = false;
    // The promises stay alive here until the test answers. A QPromise destroyed before it finishes
    // cancels its future, and the panel would then see a cancelled save instead of a slow one.
    std::vector<std::shared_ptr<QPromise<Saved>>> held;

    // The returned function keeps a pointer to this recorder, so the recorder must outlive the
    // panel that calls it. The tests declare the recorder first, which makes the panel go first at
    // the end of the scope.
    MediaNoteSave action() {
        return [this](const QString& text) {
            texts.append(text.trimmed());  // the editor's Markdown ends with a line break
            auto promise = std::make_shared<QPromise<Saved>>();
            promise->start();
            if (holds) {
                held.push_back(promise);
            } else {
                // A failed save travels as an ordinary result holding an error, not as an
                // exception or a cancelled future. The result has to be added before finish(),
                // because a finished promise takes no more results.
                promise->addResult(fails ? Saved(std::unexpected(QStringLiteral("disk full"))) : Saved());
                promise->finish();
            }
            return promise->future();
        };
    }
    // Answers a held save by its place in the order asked, from 0. The index must exist, and each
    // held save can be answered once, since the promise is finished afterwards.
    void answer(size_t index, bool success = true) {
        held[index]->addResult(success ? Saved() : Saved(std::unexpected(QStringLiteral("disk full"))));
        held[index]->finish();
    }
};

// An asset folder written by hand: the original and the thumbnail the store would have made.
FileAsset writePageAsset(const QString& root, const QString& contentType, const std::optional<QByteArray>& original,
                     const QByteArray& thumbnail) {
    // Pixel size, duration and note are left unset; tests that check those rows fill them in on
    // their own copy.
    FileAsset asset;
    asset.id = uuid::random();
    asset.originalName = QStringLiteral("film.mp4");
    asset.contentType = contentType;
    // The folder layout and the file names below have to match what the store looks for, since the
    // asset is not imported and the store learns of it only through these files.
    const QString folder = root + QStringLiteral("/Files/") + uuid::text(asset.id);
    QDir().mkpath(folder);
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    };
    // Passing no original leaves just the thumbnail on disk, which is how the missing file case is
    // made. The extension is looked up only when there are bytes to write, and the content type
    // must then have one.
    if (original) write(QStringLiteral("original.") + *FileAsset::fileExtension(contentType), *original);
    write(QStringLiteral("thumbnail.png"), thumbnail);
    return asset;
}

// Finds the body by its object name, so that name is part of what these tests depend on.
QWidget* pageBody(QWidget& page) { return page.findChild<QWidget*>(QStringLiteral("mediaPageBody")); }

}  // namespace

// Every case runs on the same object, so the manual clock keeps its time from one case to the
// next. Tests therefore rely on how far they advance it, not on its absolute time.
class MediaNotePagesTest : public QObject {
    Q_OBJECT
    ManualClock clock;
    // Declared before the store, so that even without cleanup the store would be destroyed first
    // and its folder removed after it.
    std::unique_ptr<QTemporaryDir> library;
    std::unique_ptr<FileAssetStorage> storage;

    // Types into the open editor and lets the editor hand the change out.
    void type(MediaNotePanel& panel, const QString& text) {
        // A failed QVERIFY returns from this helper only. It keeps the next line from using a null
        // editor, and the calling test still runs on with the failure recorded.
        QVERIFY(panel.editor());
        QTest::keyClicks(panel.editor()->textView(), text);
        // Keys alone do not reach the panel: the editor holds the change for 0.25 s. Moving 0.26 s
        // hands it out and leaves the panel's own save delay of 0.6 s just begun.
        clock.advance(editorDelay + 0.01);
    }
    void escape(MediaNotePanel& panel) {
        QVERIFY(panel.editor());
        QTest::keyClick(panel.editor()->textView(), Qt::Key_Escape);
        // Lets queued work run, such as the follow-up to a save that was answered at once, before
        // the test looks at the panel.
        QCoreApplication::processEvents();
    }
    // A shown panel with a click already in it.
    std::unique_ptr<MediaNotePanel> editingPanel(SaveRecorder& saves, const QString& initial = {}) {
        // The panel saves through the given recorder, including when it is hidden, so the recorder
        // must live longer than the returned panel.
        auto panel = std::make_unique<MediaNotePanel>(initial, saves.action());
        panel->resize(400, 160);
        panel->show();
        // The middle of the 400 by 160 panel. The click is what opens the editor; until then
        // editor() has nothing to type into.
        QTest::mouseClick(panel.get(), Qt::LeftButton, {}, QPoint(200, 80));
        QCoreApplication::processEvents();
        return panel;
    }

    FileAsset importImage() {
        const QString path = library->filePath(QStringLiteral("Holiday.png"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(fixtures::png(fixtures::landscape()));
        // Closing writes out buffered bytes, so the import reads a whole picture.
        file.close();
        auto imported = storage->importFile(path);
        // The wait sits in a lambda because the QTRY macros leave with a plain return, which would
        // not compile in a function that returns an asset.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(imported.isFinished(), test::workWait); }();
        // A failed import gives an empty asset instead of stopping the test, which is why the
        // image page case checks the id before it goes on.
        return imported.result() ? *imported.result() : FileAsset();
    }

private slots:
    // Runs once before the first case. Events have to stay in the pending queue for noteEvents to
    // see them, so the flush threshold is far above the few that these cases make, and the host is
    // on this machine.
    void initTestCase() {
        AnalyticsConfiguration configuration;
        configuration.projectKey = QStringLiteral("test");
        configuration.host = QUrl(QStringLiteral("http://127.0.0.1:9"));
        configuration.flushAt = 1000;
        AnalyticsClient::shared().setup(configuration);
    }
    void init() {
        // The clock is put in place before anything is built, so that widgets and models made by
        // the case take their time from it.
        KitClock::setCurrent(&clock);
        Appearance::current().setReduceMotion(false);
        library = std::make_unique<QTemporaryDir>();
        storage = std::make_unique<FileAssetStorage>(library->filePath(QStringLiteral("library")));
        AnalyticsClient::shared().optOut();  // drops what earlier cases queued
        AnalyticsClient::shared().optIn();
    }
    void cleanup() {
        Appearance::current().setReduceMotion(false);
        // The store goes before the temporary folder it works in, and the clock is taken away
        // last, once nothing made here still needs it.
        storage.reset();
        library.reset();
        KitClock::setCurrent(nullptr);
    }

    void layoutSplitsTheRoom_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("media");
        QTest::addColumn<double>("note");
        QTest::addColumn<double>("noteWidth");
        const double inf = std::numeric_limits<double>::infinity();
        // The picture takes the full width: 1000 / 1.5 is 666.67 high. Less the gap of 16, the
        // note gets 800 - 666.67 - 16 = 117.33, which is above its least height of 112.
        QTest::newRow("wide picture") << 1000.0 << 800.0 << 1.5 << 1000.0 / 1.5 << 800 - 1000.0 / 1.5 - 16 << 1000.0;
        // At full width the picture would be 500 high and leave nothing for the note. The note
        // keeps 112, so the picture gets 500 - 112 - 16 = 372 and is 372 * 2 = 744 wide, and the
        // note takes that width.
        QTest::newRow("short page") << 1000.0 << 500.0 << 2.0 << 372.0 << 112.0 << 744.0;
        // The picture is 300 by 300, which leaves 800 - 300 - 16 = 484. The note does not grow
        // into all of it but stops at 300.
        QTest::newRow("narrow page") << 300.0 << 800.0 << 1.0 << 300.0 << 300.0 << 300.0;
        // The picture gets 400 - 112 - 16 = 272 and would be 272 wide. The note under it is not
        // squeezed that far and stays 320 wide.
        QTest::newRow("least note width") << 1000.0 << 400.0 << 1.0 << 272.0 << 112.0 << 320.0;
        // Only 200 - 112 - 16 = 72 would be left for the picture, so it is held at 120. The parts
        // then need 120 + 16 + 112 = 248, more than the page has, and the layout accepts that.
        QTest::newRow("overflowing") << 1000.0 << 200.0 << 1.0 << 120.0 << 112.0 << 320.0;
        // With a ratio that cannot be used, here and in the next three rows, both heights fall
        // back to their least values although the page has 800, and the width is that of the page.
        QTest::newRow("ratio 0") << 1000.0 << 800.0 << 0.0 << 120.0 << 112.0 << 1000.0;
        QTest::newRow("ratio -1") << 1000.0 << 800.0 << -1.0 << 120.0 << 112.0 << 1000.0;
        QTest::newRow("ratio infinite") << 1000.0 << 800.0 << inf << 120.0 << 112.0 << 1000.0;
        QTest::newRow("ratio NaN") << 1000.0 << 800.0 << std::nan("") << 120.0 << 112.0 << 1000.0;
        // A negative width and a height that is no number both count as no room. The heights keep
        // their least values, while the width goes to 0 and is not raised to 320, just as the 300
        // wide page stays at 300.
        QTest::newRow("no room") << -5.0 << std::nan("") << 1.0 << 120.0 << 112.0 << 0.0;
    }
    void layoutSplitsTheRoom() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, ratio);
        QFETCH(double, media);
        QFETCH(double, note);
        QFETCH(double, noteWidth);
        const MediaOpeningLayout layout = mediaOpeningLayout(width, height, ratio);
        // The tolerance covers rounding in values such as 1000 / 1.5. A NaN from the layout fails
        // too, because a comparison with NaN is false.
        QVERIFY2(std::abs(layout.mediaHeight - media) < 0.01, qPrintable(QString::number(layout.mediaHeight)));
        QVERIFY2(std::abs(layout.lowerHeight - note) < 0.01, qPrintable(QString::number(layout.lowerHeight)));
        QVERIFY2(std::abs(layout.width - noteWidth) < 0.01, qPrintable(QString::number(layout.width)));
    }

    void aspectRatioOfPixels() {
        // The expected value is a division of doubles, about 1.333; whole number division would
        // give 1.
        QCOMPARE(mediaAspectRatio(4032, 3024), 4032.0 / 3024.0);
        QCOMPARE(mediaAspectRatio(800, 0), 800.0);  // a height below one counts as one
        QCOMPARE(mediaAspectRatio(800, -3), 800.0);
    }

    void noteSavesAfterAPause() {
        SaveRecorder saves;
        auto panel = editingPanel(saves);
        QVERIFY(panel->isEditing());
        type(*panel, QStringLiteral("Sun"));
        QCOMPARE(panel->text().trimmed(), QStringLiteral("Sun"));
        // About 0.3 s after the first change was handed out, half of the save delay. The next
        // type() adds 0.26 s, so the second change arrives after roughly 0.56 s, just before the
        // first save would have run.
        clock.advance(0.3);
        QVERIFY(saves.texts.isEmpty());
        // A change within 0.6 s postpones the save to 0.6 s after it.
        type(*panel, QStringLiteral("set"));
        // Counted from the second change this is about 0.56 s, still short of 0.6. The next step
        // of 0.06 s brings it to about 0.62 and the save runs, with both pieces of typing in one
        // text.
        clock.advance(0.55);
        QVERIFY(saves.texts.isEmpty());
        clock.advance(0.06);
        QCOMPARE(saves.texts, QStringList{QStringLiteral("Sunset")});
        QCoreApplication::processEvents();
        QCOMPARE(panel->savedText().trimmed(), QStringLiteral("Sunset"));
        clock.advance(2);
        QCOMPARE(saves.texts.size(), 1);
        QVERIFY(noteEvents().isEmpty());  // still editing
    }

    // Leaving the editor does two things that pausing does not: it saves without waiting, and it
    // records one analytics event for the note.
    void finishingSavesAtOnceAndCountsTheNote() {
        SaveRecorder saves;
        auto panel = editingPanel(saves);
        type(*panel, QStringLiteral("Dunes"));
        escape(*panel);
        // The delayed save is dropped for one immediate save.
        QCOMPARE(saves.texts, QStringList{QStringLiteral("Dunes")});
        QVERIFY(!panel->isEditing());
        QCOMPARE(noteEvents().size(), 1);
        // Goes well past the 0.6 s delay, to show that the save planned while typing does not run
        // as a second one.
        clock.advance(2);
        QCOMPARE(saves.texts.size(), 1);
        QVERIFY(panel->restingSticky());
        QCOMPARE(panel->restingSticky()->sticky().text.trimmed(), QStringLiteral("Dunes"));
        QVERIFY(*panel->restingSticky()->sticky().usesMarkdown);
        QVERIFY(panel->placeholderLabel()->isHidden());
        QCOMPARE(panel->accessibleName(), QStringLiteral("Note"));

        // Editing again without typing: no save and no event.
        QTest::mouseClick(panel.get(), Qt::LeftButton, {}, QPoint(200, 80));
        QVERIFY(panel->isEditing());
        escape(*panel);
        QCOMPARE(saves.texts.size(), 1);
        QCOMPARE(noteEvents().size(), 1);
    }

    // An emptied note is a change like any other: it has to reach the store, or the old words
    // would come back the next time the page opens.
    void blankNoteShowsThePlaceholderAndIsSaved() {
        SaveRecorder saves;
        auto panel = editingPanel(saves, QStringLiteral("Old words"));
        QVERIFY(panel->placeholderLabel()->isHidden());
        QTest::keyClick(panel->editor()->textView(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(panel->editor()->textView(), Qt::Key_Backspace);
        clock.advance(editorDelay + 0.01);
        escape(*panel);
        QCOMPARE(saves.texts.size(), 1);
        QVERIFY(saves.texts.first().trimmed().isEmpty());
        QVERIFY(panel->placeholderLabel()->isVisible());
        QCOMPARE(panel->placeholderLabel()->text(), QStringLiteral("Add a note…"));
        QVERIFY(!panel->restingSticky());
    }

    void hidingSavesWhatIsPending() {
        SaveRecorder saves;
        auto panel = editingPanel(saves);
        type(*panel, QStringLiteral("Pending"));
        QVERIFY(saves.texts.isEmpty());
        panel->hide();
        // Checked with no clock step and no event handling in between, so the save has to be asked
        // for inside hide() itself.
        QCOMPARE(saves.texts, QStringList{QStringLiteral("Pending")});
        clock.advance(2);
        QCOMPARE(saves.texts.size(), 1);
    }

    void failedSaveShowsUntilALaterOneSucceeds() {
        SaveRecorder saves;
        saves.fails = true;
        auto panel = editingPanel(saves);
        type(*panel, QStringLiteral("First"));
        clock.advance(0.6);
        QCOMPARE(saves.texts.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(panel->failure(), QStringLiteral("The note could not be saved."), test::workWait);
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("noteFailure"))->palette().color(QPalette::WindowText),
                 Appearance::current().destructiveRed());
        // The saved text moves on only when a save succeeds. Text on screen and saved text
        // therefore differ here, and that difference is what makes finishing ask for another save.
        QCOMPARE(panel->savedText(), QString());
        QCOMPARE(panel->text().trimmed(), QStringLiteral("First"));  // kept on screen
        // Finishing tries again; still failing, the line stays.
        escape(*panel);
        QCOMPARE(saves.texts.size(), 2);
        QCoreApplication::processEvents();
        QCOMPARE(panel->failure(), QStringLiteral("The note could not be saved."));
        saves.fails = false;
        QTest::mouseClick(panel.get(), Qt::LeftButton, {}, QPoint(200, 80));
        type(*panel, QStringLiteral(" try"));
        escape(*panel);
        QTRY_VERIFY_WITH_TIMEOUT(panel->failure().isEmpty(), test::workWait);
        QCOMPARE(panel->savedText().trimmed(), QStringLiteral("First try"));
    }

    // If both saves ran at once, the older one could end last and overwrite the newer text. The
    // panel therefore keeps one save under way and holds the next until the first has its answer.
    void savesLandInTheOrderAsked() {
        SaveRecorder saves;
        saves.holds = true;
        QString stored;
        auto panel = editingPanel(saves);
        type(*panel, QStringLiteral("Older"));
        clock.advance(0.6);
        QCOMPARE(saves.texts, QStringList{QStringLiteral("Older")});
        type(*panel, QStringLiteral(" newer"));
        escape(*panel);
        // The newer save waits for the older one to answer.
        QCOMPARE(saves.texts.size(), 1);
        saves.answer(0);
        QTRY_COMPARE_WITH_TIMEOUT(saves.texts.size(), 2, test::workWait);
        QCOMPARE(saves.texts.last(), QStringLiteral("Older newer"));
        // The second save has been asked for but not answered, so the saved text is still that of
        // the first.
        QCOMPARE(panel->savedText().trimmed(), QStringLiteral("Older"));
        saves.answer(1);
        QTRY_COMPARE_WITH_TIMEOUT(panel->savedText().trimmed(), QStringLiteral("Older newer"), test::workWait);
    }

    void imagePageRowsAndPicture() {
        FileAsset asset = importImage();
        QVERIFY(!asset.id.isNull());
        // Set by hand so that the Resolution row has known numbers, whatever the size of the
        // imported picture.
        asset.pixelWidth = 4032;
        asset.pixelHeight = 3024;
        QWidget window;
        window.resize(1200, 800);
        auto* opening = new MediaOpeningModel(SpaceCardGeometry{QRectF(40, 500, 160, 120), 1});
        // The page sits on the stack although the window is its parent. It is declared after the
        // window and so destroyed first, which takes it out of the window's children before the
        // window deletes those.
        ImageAssetPreview page({.asset = asset, .storage = storage.get()}, opening, &window);
        window.show();
        QVERIFY(page.isWide());
        // The date is read off the window thread: "—" until it comes, which may be within the show.
        const QList<AssetInfoPanel::Row> rows = page.shownPanel()->rows();
        QCOMPARE(rows.mid(0, 2), (QList<AssetInfoPanel::Row>{{"Resolution", "4032 x 3024"}, {"Filename", asset.fileName()}}));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[2].label, QStringLiteral("Date"));
        if (!page.date()) QCOMPARE(rows[2].value, QStringLiteral("—"));
        // The thumbnail while flying.
        QTRY_VERIFY_WITH_TIMEOUT(!page.picture()->loader().image().isNull(), test::workWait);
        QVERIFY(!page.picture()->loader().highResolution());
        QTRY_VERIFY_WITH_TIMEOUT(page.date().has_value(), test::workWait);
        QCOMPARE(page.shownPanel()->rows().last().value,
                 createdOnCaption(*page.date(), clock.now().toLocalTime()));
        QVERIFY(page.shownPanel()->rows().last().value.startsWith(QStringLiteral("Created on ")));
        // The flight is still under way at 0.3 s and over at 0.7 s. Asking for the large picture
        // only after landing is checked on both sides of that moment.
        clock.advance(0.3);
        QVERIFY(!opening->hasLanded());
        QVERIFY(!page.picture()->loader().highResolution());
        // The large picture once landed.
        clock.advance(0.4);
        QVERIFY(opening->hasLanded());
        QVERIFY(page.picture()->loader().highResolution());
        QCOMPARE(page.picture()->accessibleName(), asset.displayName());
        QCOMPARE(page.hero()->finalRadius(), 0.0);
        // The swatch column hangs 60 points left of the picture.
        QTRY_VERIFY_WITH_TIMEOUT(!page.palette().isEmpty(), test::workWait);
        MediaEmerges* column = page.mediaWithNote()->swatchColumn();
        QVERIFY(column->isVisible());
        // The media frame is relative to the widget that holds it, while the column's geometry is
        // relative to their shared parent. Adding the holder's position puts both in the same
        // coordinates.
        const QRectF media = page.mediaWithNote()->mediaFrame().translated(page.mediaWithNote()->pos());
        QCOMPARE(QRectF(column->geometry()).left(), media.left() - 60);
        QCOMPARE(QRectF(column->geometry()).top(), media.top());
        QCOMPARE(page.mediaWithNote()->shadowOpacity(), 0.16);
        clock.advance(0.5);
        QCoreApplication::processEvents();
        test::saveGrab(window, QStringLiteral("media_note_image_page"));
    }

    void reduceMotionAsksForTheLargePictureAtOnce() {
        Appearance::current().setReduceMotion(true);
        FileAsset asset = importImage();
        QWidget window;
        window.resize(1000, 700);
        ImageAssetPreview page({.asset = asset, .storage = storage.get()},
                               new MediaOpeningModel(SpaceCardGeometry{QRectF(40, 500, 160, 120), 1}), &window);
        window.show();
        // The clock is not moved in this case: the large picture and the full shadow must be there
        // without any flight to wait for.
        QVERIFY(!page.opening().animated());
        QVERIFY(page.picture()->loader().highResolution());
        QCOMPARE(page.mediaWithNote()->shadowOpacity(), 0.16);
    }

    void pageStacksBelowTheWideWidth_data() {
        QTest::addColumn<int>("bodyWidth");
        QTest::addColumn<bool>("wide");
        // The two rows are one pixel apart, so they pin the switch exactly: 864 is the first width
        // laid out side by side.
        QTest::newRow("863") << 863 << false;
        QTest::newRow("864") << 864 << true;
    }
    void pageStacksBelowTheWideWidth() {
        QFETCH(int, bodyWidth);
        QFETCH(bool, wide);
        FileAsset asset = importImage();
        asset.pixelWidth = 960;
        asset.pixelHeight = 640;
        QWidget window;
        window.resize(1000, 760);
        ImageAssetPreview page({.asset = asset, .storage = storage.get()}, nullptr, &window);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!page.palette().isEmpty(), test::workWait);
        // The body may be narrower than the window, so the window is changed by the difference the
        // body still needs. With a body of 960 in a window of 1000, asking for 863 makes the
        // window 1000 + 863 - 960 = 903.
        window.resize(window.width() + bodyWidth - pageBody(page)->width(), 760);
        QCOMPARE(pageBody(page)->width(), bodyWidth);
        QCOMPARE(page.isWide(), wide);
        QCOMPARE(page.sidePanel()->parentWidget()->isVisible(), wide);
        QCOMPARE(page.mediaWithNote()->swatchColumn()->isVisible(), wide);
        QCOMPARE(page.rowSwatches()->isVisible(), !wide);
        if (wide) {
            QCOMPARE(page.sidePanel()->axis(), Qt::Vertical);
            QVERIFY(page.mediaWithNote()->swatchColumn()->geometry().right() < page.mediaWithNote()->geometry().left() +
                                                                                 page.mediaWithNote()->mediaFrame().left());
        } else {
            QCOMPARE(page.rowPanel()->axis(), Qt::Horizontal);
            QCOMPARE(page.rowSwatches()->colors(), page.palette());
            // The row lies under the media and its note.
            QVERIFY(page.rowSwatches()->mapTo(pageBody(page), QPoint(0, 0)).y() >=
                    page.mediaWithNote()->geometry().bottom());
        }
        test::saveGrab(window, QStringLiteral("media_note_layout_%1").arg(bodyWidth));
    }

    void videoPlaysOnlyOnceLanded() {
        FakePlayers players;
        const FileAsset asset = writePageAsset(library->filePath(QStringLiteral("library")), QString::fromUtf16(contenttypes::mpeg4Movie),
                                           QByteArray("movie"), fixtures::png(QSize(64, 36), Qt::darkGreen));
        QWidget window;
        window.resize(1100, 760);
        auto* opening = new MediaOpeningModel(SpaceCardGeometry{QRectF(40, 500, 160, 90), 1});
        // The factory puts fake players in place of real ones, so plays and pauses can be counted
        // without decoding; the bytes of the original need not be a real movie.
        VideoAssetPreview page({.asset = asset, .storage = storage.get()}, opening, &window, players.factory());
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(players.last(), test::workWait);
        QVERIFY(!opening->hasLanded());
        QCOMPARE(players.last()->plays, 0);  // made, but the page is still flying
        QVERIFY(!players.last()->muted);
        QVERIFY(page.playerView()->isHidden());
        clock.advance(0.7);
        QVERIFY(opening->hasLanded());
        QCOMPARE(players.last()->plays, 1);
        QVERIFY(page.playerView()->isVisible());
        QCOMPARE(page.hero()->finalRadius(), 12.0);
        // Our own controls: pause and play again.
        QTest::mouseClick(page.playButton(), Qt::LeftButton);
        QCOMPARE(players.last()->pauses, 1);
        QTest::mouseClick(page.playButton(), Qt::LeftButton);
        QCOMPARE(players.last()->plays, 2);
        // Close pauses at once, long before the flight back ends.
        page.close();
        QCOMPARE(players.last()->pauses, 2);
        QVERIFY(!players.last()->playing);
        QVERIFY(page.playerView()->isHidden());
    }

    void videoWithReduceMotionPlaysWhenMade() {
        Appearance::current().setReduceMotion(true);
        FakePlayers players;
        const FileAsset asset = writePageAsset(library->filePath(QStringLiteral("library")), QString::fromUtf16(contenttypes::mpeg4Movie),
                                           QByteArray("movie"), fixtures::png(QSize(64, 36)));
        QWidget window;
        window.resize(1100, 760);
        VideoAssetPreview page({.asset = asset, .storage = storage.get()},
                               new MediaOpeningModel(SpaceCardGeometry{QRectF(40, 500, 160, 90), 1}), &window,
                               players.factory());
        window.show();
        // The player is made once the store has found the file, so this waits in real time. No
        // clock step follows, which shows that playing does not depend on a landing here.
        QTRY_VERIFY_WITH_TIMEOUT(players.last(), test::workWait);
        QCOMPARE(players.last()->plays, 1);
    }

    void videoClosedBeforeItsFileArrivesNeverPlays() {
        FakePlayers players;
        const FileAsset asset = writePageAsset(library->filePath(QStringLiteral("library")), QString::fromUtf16(contenttypes::mpeg4Movie),
                                           QByteArray("movie"), fixtures::png(QSize(64, 36)));
        QWidget window;
        window.resize(1100, 760);
        auto* opening = new MediaOpeningModel(SpaceCardGeometry{QRectF(40, 500, 160, 90), 1});
        VideoAssetPreview page({.asset = asset, .storage = storage.get()}, opening, &window, players.factory());
        // Set up before the window is shown, so the signal cannot be missed.
        QSignalSpy loaded(&page, &MediaNotePage::loaded);
        // The store answers nothing until the page is closed: a store that answers at once would
        // hand the file over within the show.
        auto gate = std::make_shared<QSemaphore>();
        (void)storage->perform([gate] { gate->acquire(); });
        // Opens the gate if the test leaves early, so the store is not left blocked when cleanup
        // destroys it. On the normal path the guard is dismissed and the gate is released by hand,
        // once in total.
        auto release = qScopeGuard([gate] { gate->release(); });
        window.show();
        page.close();
        release.dismiss();
        gate->release();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > 0, test::workWait);
        // The file's URL, asked for once loaded, is back before work queued after it.
        bool urlBack = false;
        // That no player appears cannot be waited for directly, so this empty piece of work marks
        // the point at which the answer about the file must have come.
        thenOn(storage->perform([] {}), &page, [&] { urlBack = true; });
        QTRY_VERIFY_WITH_TIMEOUT(urlBack, test::workWait);
        // Longer than the flight, so a player that was merely waiting for the landing would show
        // up as well.
        clock.advance(1);
        QVERIFY(players.players.isEmpty());
    }

    void videoRowsAndMissingFile_data() {
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<QString>("text");
        // 3725 s is 1 * 3600 + 2 * 60 + 5, and minutes and seconds are padded to two digits.
        QTest::newRow("an hour") << std::optional(3725.0) << "1:02:05";
        QTest::newRow("none") << std::optional<double>() << "—";
    }
    void videoRowsAndMissingFile() {
        QFETCH(std::optional<double>, duration);
        QFETCH(QString, text);
        FakePlayers players;
        // No original is written, so the store finds the thumbnail but not the movie.
        FileAsset asset = writePageAsset(library->filePath(QStringLiteral("library")), QString::fromUtf16(contenttypes::mpeg4Movie),
                                     std::nullopt, fixtures::png(QSize(64, 36), Qt::darkGreen));
        asset.pixelWidth = 1920;
        asset.pixelHeight = 1080;
        asset.duration = duration;
        asset.note = QStringLiteral("Shot at dawn");
        QWidget window;
        window.resize(1100, 760);
        VideoAssetPreview page({.asset = asset, .storage = storage.get()}, nullptr, &window, players.factory());
        window.show();
        const QList<AssetInfoPanel::Row> rows = page.shownPanel()->rows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (AssetInfoPanel::Row{"Resolution", "1920 x 1080"}));
        QCOMPARE(rows[1], (AssetInfoPanel::Row{"Duration", text}));
        QCOMPARE(rows[2], (AssetInfoPanel::Row{"Filename", asset.fileName()}));
        QCOMPARE(rows[3].label, QStringLiteral("Date"));
        // The original is missing: the sentence over the poster, no player; rows and note stay.
        QTRY_COMPARE_WITH_TIMEOUT(page.failure(), QStringLiteral("The imported file could not be found."), test::workWait);
        QVERIFY(players.players.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!page.poster()->loader().image().isNull(), test::workWait);
        QVERIFY(page.mediaWithNote()->notePanel()->isVisible());
        QCOMPARE(page.mediaWithNote()->notePanel()->text(), QStringLiteral("Shot at dawn"));
        QVERIFY(page.shownPanel()->isVisible());
        clock.advance(1);
        test::saveGrab(window, QStringLiteral("media_note_video_missing"));
    }

    // The window's own player over a generated movie: made once landed, shown with its controls.
    void realPlayerShowsItsControls() {
        const FileAsset asset = writePageAsset(library->filePath(QStringLiteral("library")),
                                           QString::fromUtf16(contenttypes::mpeg4Movie),
                                           fixtures::playableMovie({.color = QColor(30, 140, 220), .size = QSize(320, 180),
                                                                    .frames = 40, .framesPerSecond = 10}),
                                           fixtures::png(QSize(320, 180), QColor(30, 140, 220)));
        FileAsset shown = asset;
        shown.pixelWidth = 320;
        shown.pixelHeight = 180;
        // Matches the generated movie: 40 frames at 10 per second last 4 s.
        shown.duration = 4;
        QWidget window;
        window.resize(1100, 760);
        VideoAssetPreview page({.asset = shown, .storage = storage.get()}, nullptr, &window);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.player(), test::workWait);
        QVERIFY(page.playerView()->isVisible());
        QVERIFY(page.playButton()->isVisible());
        QCOMPARE(page.playerView()->geometry(),
                 page.mediaWithNote()->mediaFrame().translated(page.mediaWithNote()->pos()).toRect());
        // Real waiting, because the player's backend does not follow the manual clock.
        QTest::qWait(800);  // real frames decode meanwhile
        test::saveGrab(window, QStringLiteral("media_note_video_playing"));
        // The native video view shows only in a grab of the screen (under X11).
        if (QGuiApplication::platformName() == u"xcb")
            window.screen()->grabWindow(window.winId()).save(QDir::temp().filePath(QStringLiteral("media_note_video_screen.png")));
        page.close();
        QTRY_VERIFY(!page.player()->isPlaying());  // the backend reports the pause from its own thread
        QVERIFY(page.playerView()->isHidden());
    }
};

QUILLORY_TEST_MAIN(MediaNotePagesTest)
#include "tst_media_note_pages.moc"
