#include "WindowTestSupport.h"

#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

using namespace quillory;

// While the space list cannot be written the window says so, and notes still open and close.
class ReviewFaultsSaveTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unwritableListIsShownAndNotesStillOpenAndClose();

private:
    bool runUntil(const std::function<bool()>& done);

    std::unique_ptr<test::LibraryWindow> window_;
    ContentView* view_ = nullptr;
};

void ReviewFaultsSaveTest::init() {
    window_ = std::make_unique<test::LibraryWindow>();
    view_ = window_->view.get();
    KitClock::setCurrent(window_->clock.get());
    Appearance::current().setReduceMotion(false);
}

void ReviewFaultsSaveTest::cleanup() {
    window_.reset();
    KitClock::setCurrent(nullptr);
}

bool ReviewFaultsSaveTest::runUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
            window_->clock->advance(0.05);
            return done();
        },
        test::workWait);
}

void ReviewFaultsSaveTest::unwritableListIsShownAndNotesStillOpenAndClose() {
    const Note note{uuid::random(), NoteMarkdown::parse(QStringLiteral("Groceries"))};
    QVERIFY(NoteStorage{window_->folder.path()}.save(note));
    const SpacePlacement noteCard = test::card({PlacedNote{note.id}});
    QVERIFY(window_->start({noteCard}));
    view_->setNotes({note});
    QVERIFY(view_->save());
    QCOMPARE(view_->statusMessage(), QStringLiteral("Saved"));

    // A folder where the list's file belongs makes every write of it fail.
    const QString indexPath = QDir(window_->folder.path()).filePath(QString::fromUtf16(SpaceStorage::indexFileName));
    QVERIFY(QFile::rename(indexPath, indexPath + QStringLiteral(".kept")));
    QVERIFY(QDir().mkpath(indexPath));
    const QString unsaved = QStringLiteral("Could not save the space list");

    test::StdoutCapture output;
    view_->renameSpace(view_->space().id, QStringLiteral("Kitchen"));
    QVERIFY(view_->saveFailed());
    QCOMPARE(view_->statusMessage(), unsaved);

    // The space itself is written; the status does not turn to "Saved" while the list is not.
    view_->updateFrames({{noteCard.id, SpaceFrame{300, 200, 240, 160, std::nullopt}}});
    QVERIFY(view_->saveFailed());
    QCOMPARE(view_->statusMessage(), unsaved);

    // The note opens, takes an edit and closes, written on the way.
    view_->openCard(window_->placement(noteCard.id), std::nullopt);
    QVERIFY(view_->isShowingEditor());
    QCOMPARE(view_->note().id, note.id);
    Note edited = view_->note();
    edited.document = NoteMarkdown::parse(QStringLiteral("Groceries and stamps"));
    view_->setNote(edited);
    view_->closeNote();
    QVERIFY(runUntil([&] { return !view_->isShowingEditor(); }));
    QCOMPARE(NoteStorage{window_->folder.path()}.load(note.id)->document, edited.document);
    QCOMPARE(view_->statusMessage(), unsaved);

    // Closing and waiting, as following a link does, is not held up either.
    view_->openCard(window_->placement(noteCard.id), std::nullopt);
    QVERIFY(view_->isShowingEditor());
    QFuture<bool> closing = view_->closeNoteAndWait();
    QVERIFY(runUntil([&] { return closing.isFinished(); }));
    QVERIFY(closing.result());
    QVERIFY(view_->saveFailed());
    QCOMPARE(view_->statusMessage(), unsaved);
    // Quitting still hears that not everything is written.
    QVERIFY(!view_->flushAndSaveIfNeeded());

    // Once the list can be written again, the next save says so.
    QVERIFY(QDir(indexPath).removeRecursively());
    QVERIFY(view_->save());
    QVERIFY(!view_->saveFailed());
    QCOMPARE(view_->statusMessage(), QStringLiteral("Saved"));
    QVERIFY(!view_->hasUnsavedChanges());
}

QUILLORY_TEST_MAIN(ReviewFaultsSaveTest)
#include "tst_review_faults_save.moc"
