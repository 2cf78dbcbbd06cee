#include "NoteWindowSupport.h"
#include "PDFWindowSupport.h"
#include "canvas/cards/SpaceShapeCard.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"
#include "window/LibraryBanners.h"
#include "window/WindowLibrary.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <functional>

using namespace quillory;

namespace {

// Counts the layout and paint work a widget tree does.
class WorkCounter : public QObject {
public:
    explicit WorkCounter(QWidget* root) {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>()) child->installEventFilter(this);
    }
    int layouts = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) ++layouts;
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) ++paints;
        return false;
    }
};

// Ten seconds of an "x" every tenth of a second: whenever the app is killed, the file holds every
// key typed more than two seconds before, and the pause at the end saves the rest as before.
void typeSteadily(ManualClock& clock, const std::function<void()>& typeX, const std::function<qsizetype()>& xsInFile) {
    qsizetype previous = 0;
    int saves = 0;
    for (int key = 0; key < 100; ++key) {
        typeX();
        clock.advance(0.1);
        // Key k was typed at k / 10 s, and it is now (key + 1) / 10 s: keys of more than 2 s ago
        // (with one step to spare) are on disk.
        const qsizetype stored = xsInFile();
        QVERIFY2(stored >= key - 19, qPrintable(QStringLiteral("after %1 keys only %2 saved").arg(key + 1).arg(stored)));
        if (stored != previous) ++saves;
        previous = stored;
    }
    QVERIFY2(saves >= 5, qPrintable(QString::number(saves)));
    clock.advance(1);
    QCOMPARE(xsInFile(), 100);
}

void turnTheEventLoop(int turns) {
    for (int i = 0; i < turns; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

// The window under steady use: typing that never pauses still reaches the file, and an idle
// window with a banner up does no work.
class SteadyTypingWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(true); }
    void cleanup() {
        note_.reset();
        kit_.reset();
    }

    // Typing in the note editor that never pauses.
    void steadyTypingIsSavedEveryTwoSeconds() {
        note_ = std::make_unique<test::NoteWindow>();
        QVERIFY(note_->open(NoteDocument{{NoteBlock{NoteBlockKind::paragraph(), {NoteRun{QStringLiteral("Draft "), {}, {}}}}}},
                            kit_->clock));
        ContentView& view = note_->window->contentView();
        const QUuid id = view.note().id;
        NoteTextView* text = note_->editor->controller().textView();
        text->setFocus();
        text->setSelectedRange({6, 0});
        const auto typedInFile = [&] {
            const std::optional<Note> stored = note_->window->library().noteStorage().load(id);
            return stored && !stored->document.blocks.isEmpty() ? stored->document.blocks[0].plainText().count(u'x') : 0;
        };
        typeSteadily(kit_->clock, [&] { QTest::keyClick(text, Qt::Key_X); }, typedInFile);
    }

    // A shape's label takes every key into the space at once, so the space changes more often
    // than the save's pause: its saves still come at least every two seconds.
    void steadyShapeLabelTypingIsSavedEveryTwoSeconds() {
        QTemporaryDir folder;
        AppSettings settings(QDir(folder.path()).filePath(QStringLiteral("settings.ini")));
        settings.setHasCompletedOnboarding(true);
        const SpacePlacement placed = test::card(PlacedContent{DiagramShape{DiagramShapeKind::rectangle, {}, {}}});
        const Space desk{uuid::random(), std::nullopt, QStringLiteral("Desk"), {placed}};
        QVERIFY(test::writeOneSpaceLibrary(folder.path(), desk));
        const auto window = test::loadedWindow(folder.path(), settings, kit_->clock, QSize(1000, 760));
        QVERIFY(window);
        SpaceShapeCard* shape = nullptr;
        QTRY_VERIFY((shape = test::firstCard<SpaceShapeCard>(*window)));
        // Clicked and Return: the label opens for typing.
        SpaceView& canvas = window->body().spaceLevel();
        QTRY_VERIFY(canvas.inputs().isReady && canvas.inputs().isVisible);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        kit_->clock.advance(1);  // the canvas comes to rest on its cards
        QTRY_VERIFY(canvas.viewport()->rect().contains(canvas.mapFromScene(shape->sceneBoundingRect().center())));
        QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, canvas.mapFromScene(shape->sceneBoundingRect().center()));
        QTest::keyClick(canvas.viewport(), Qt::Key_Return);
        InlineShapeEditor* editor = nullptr;
        const auto shapeEditor = [] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* found = qobject_cast<InlineShapeEditor*>(widget)) return found;
            return static_cast<InlineShapeEditor*>(nullptr);
        };
        QTRY_VERIFY((editor = shapeEditor()) && editor->hasFocus());
        const SpaceStorage storage{folder.path()};
        const auto typedInFile = [&] {
            const auto read = storage.readSpaceFile(SpaceEntry::fileName(desk.id));
            if (!read || !*read || (*read)->placements.isEmpty()) return qsizetype(0);
            const auto* label = (*read)->placements[0].content.as<DiagramShape>();
            return label ? label->text.count(u'x') : qsizetype(0);
        };
        typeSteadily(kit_->clock, [&] { QTest::keyClick(canvas.viewport(), Qt::Key_X); }, typedInFile);
    }

    // A banner that settled costs nothing: no layout and no paint while nothing changes, and its
    // message of three lines' worth stays inside it, cut to two lines.
    void settledBannerIdles() {
        note_ = std::make_unique<test::NoteWindow>();
        QVERIFY(note_->open(NoteDocument{}, kit_->clock));
        ContentView& view = note_->window->contentView();
        const QString message = QStringLiteral(
            "3 notes couldn’t be read and were skipped. The space “Projects for the spring term, the summer "
            "house and everything after” couldn’t be read and was skipped. 2 imported files couldn’t be read "
            "and were skipped; their cards show a placeholder until you import them again. Nothing was deleted.");
        view.setLibraryWarning(ContentView::LibraryWarning{message, {}});
        LibraryBanners& banners = note_->window->body().banners();
        QWidget* row = banners.warningRow();
        QVERIFY(row);
        kit_->clock.advance(1);  // the slide is over
        turnTheEventLoop(10);
        QCOMPARE(row->y(), LibraryBanners::topInset);

        WorkCounter counter(&banners);
        turnTheEventLoop(50);
        QCOMPARE(counter.layouts, 0);
        QCOMPARE(counter.paints, 0);

        // Everything the row shows lies inside it, at the height its text needs.
        for (QWidget* child : row->findChildren<QWidget*>()) {
            if (child->isHidden()) continue;
            QVERIFY(row->rect().contains(child->geometry()));
            if (child->hasHeightForWidth())
                QVERIFY2(child->heightForWidth(child->width()) <= child->height(),
                         qPrintable(QStringLiteral("%1 > %2").arg(child->heightForWidth(child->width())).arg(child->height())));
        }
        test::saveGrab(*row, QStringLiteral("banner-three-lines"));
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
    std::unique_ptr<test::NoteWindow> note_;
};

QTEST_MAIN(SteadyTypingWindowTest)
#include "tst_steady_typing_window.moc"
