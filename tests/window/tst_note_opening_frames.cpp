#include "NoteWindowSupport.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "model/note/NoteMarkdown.h"
#include "support/KitTestEnvironment.h"
#include "ui/kit/ScaleFade.h"

#include <QTest>
#include <memory>

using namespace quillory;

namespace {

// A note long enough to go in over several turns while its content fades in.
QString longMarkdown() {
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("## Part %1\n\nA paragraph of part %1 with **strong words** in it.\n\n- a point %1\n\n").arg(i);
    return text;
}

}  // namespace

// A note opened from its card: the frames of its content's fade draw one picture of the editor
// over and over, not fresh picture memory each frame (whose first touch cost more than the
// drawing), and the fade still passes through its middle.
class NoteOpeningFramesTest : public QObject {
    Q_OBJECT
private slots:
    void contentFadeDrawsIntoOnePicture() {
        test::KitTestEnvironment kit;
        test::NoteWindow note;
        note.settings = std::make_unique<AppSettings>(QDir(note.folder.path()).filePath(QStringLiteral("settings.ini")));
        note.settings->setHasCompletedOnboarding(true);
        MainWindowEnvironment environment;
        environment.content.libraryDirectory = note.folder.path();
        environment.content.settings = note.settings.get();
        environment.content.clock = &kit.clock;
        environment.content.account = note.account.get();
        note.window = std::make_unique<MainWindow>(std::move(environment));
        MainWindow& window = *note.window;
        window.resize(1000, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ContentView& view = window.contentView();
        QTRY_VERIFY_WITH_TIMEOUT(view.isStorageReady() && !view.isLoadingLibrary(), test::workWait);
        const Note stored{uuid::random(), NoteMarkdown::parse(longMarkdown())};
        view.setNotes({stored});
        Space space = view.space();
        const SpacePlacement placement = test::card({PlacedNote{stored.id}});
        space.placements.append(placement);
        view.setSpace(space);

        SpaceView& canvas = window.body().spaceLevel();
        auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
        QTRY_VERIFY(layer.card(placement.id) && canvas.inputs().isReady && canvas.inputs().isVisible);
        const QPoint at = canvas.mapFromScene(layer.card(placement.id)->sceneBoundingRect().center());
        QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(view.isShowingEditor());

        // Frame by frame on the kit's clock until the content stands.
        int fadingFrames = 0;
        int midFlight = 0;
        const ScaleFadeEffect* fade = nullptr;
        NoteSurface* surface = nullptr;
        for (int frame = 0; frame < 120; ++frame) {
            kit.clock.advance(1.0 / 60);
            QCoreApplication::processEvents();
            window.repaint();
            surface = window.body().noteSlot();
            QWidget* editor = surface ? surface->editor() : nullptr;
            const ScaleFadeEffect* now = ScaleFadeEffect::of(editor);
            if (!now) {
                if (fadingFrames > 0) break;  // it stands, drawn plainly
                continue;
            }
            QVERIFY(!fade || now == fade);  // one fade from start to end
            fade = now;
            ++fadingFrames;
            if (now->opacity() > 0.2 && now->opacity() < 0.8) ++midFlight;
            QVERIFY2(now->picturesMade() <= 1, qPrintable(QStringLiteral("%1 pictures in %2 frames")
                                                              .arg(now->picturesMade())
                                                              .arg(fadingFrames)));
        }
        QVERIFY(fadingFrames >= 4);
        QVERIFY(midFlight >= 1);
        QVERIFY(surface && surface->editor() && surface->editor()->isVisible());
        QVERIFY(!ScaleFadeEffect::of(surface->editor()));
    }
};

QUILLORY_TEST_MAIN(NoteOpeningFramesTest)
#include "tst_note_opening_frames.moc"
