/*
 * Drives one running application through a fixed chain of user steps, with walk() calling them in
 * table order and stopping after the first that fails. The steps share that application and its
 * library, and later ones build on what earlier ones left: the note written early on is searched
 * for near the end and looked up on disk after quitting, and the dropped PDF is the one opened
 * next. A step finds its card in the space's data, turns the card's place into window coordinates,
 * sends input there, then polls the state until the effect shows. Polling also keeps the event
 * loop turning, which the application needs to get anything done.
 */
#pragma once

// A walk through Quillory as a new user takes it: the application started by the launch function
// that main() calls, from an environment with a fresh home folder, driven by real mouse and key
// events on its real widgets, each step checked by what the window shows and what lands on disk.

#include "UsersEnvironment.h"
#include "account/Account.h"
#include "account/SignInView.h"
#include "app/Launch.h"
#include "app/QuilloryApp.h"
#include "canvas/SpaceCanvasMenus.h"
#include "canvas/SpaceCreationMenu.h"
#include "canvas/SpaceFolderCloseButton.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "model/Uuid.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFReaderModel.h"
#include "platform/standin/ServiceStandIn.h"
#include "search/SearchPalette.h"
#include "storage/LibraryLock.h"
#include "storage/MediaFixtures.h"
#include "support/ProcessWait.h"
#include "ui/kit/MenuRow.h"
#include "ui/kit/Pill.h"
#include "ui/kit/RecentlyDeletedView.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/OnboardingOverlay.h"
#include "window/SearchOverlay.h"
#include "window/SignInGate.h"
#include "window/SpaceLevelCanvas.h"
#include "window/WindowBody.h"

#include <QAbstractButton>
#include <QGraphicsProxyWidget>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace quillory::test {

// Good for one pass: the last step destroys the application, and the accessors below dereference
// it unchecked.
class JourneyWalk {
public:
    // The service is borrowed and must outlive the walk. Null selects the walk without accounts,
    // in which the sign-in step checks that nothing asks for one.
    explicit JourneyWalk(ServiceStandIn* service = nullptr) : service_(service) {}
    // Ends the application when a step stopped the walk before quit() did; after a full walk the
    // pointer is already null and this does nothing. Resetting it here lets the application go
    // while the other members still exist.
    ~JourneyWalk() { running_.reset(); }

    // The whole walk; each step stops it at the first fault, naming the step.
    void walk() {
        // Every frame draws all it should: no painter refused along the way. A refusal names the
        // effects then playing, one inside another being the usual cause.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
        // The static initialiser runs once per process, so a second walk does not install the
        // handler again. If it did, the previous handler would be namingEffects() itself, and its
        // forwarding would call itself without end.
        static const QtMessageHandler previous = qInstallMessageHandler(namingEffects);
        forward_ = previous;
        // The order matters. For example, the trash step expects exactly one deleted record, so no
        // step before it may delete a card, and the search step needs the note ID stored by the
        // Ctrl+N step.
        const std::initializer_list<std::pair<const char*, void (JourneyWalk::*)()>> steps{
            {"start", &JourneyWalk::start},
            {"skip the first-run story with Escape", &JourneyWalk::skipStory},
            {"sign in", &JourneyWalk::signInIfAsked},
            {"the demo space is there", &JourneyWalk::demoSpace},
            {"Ctrl+N makes a note whose text reaches its file", &JourneyWalk::newNote},
            {"a double click on a sticky edits it", &JourneyWalk::editSticky},
            {"a double click opens a note", &JourneyWalk::openNote},
            {"a double click opens a folder", &JourneyWalk::openFolder},
            {"a right click on the space adds a board", &JourneyWalk::addBoard},
            {"a double click opens a board", &JourneyWalk::openBoard},
            {"a dropped PDF becomes a card", &JourneyWalk::dropPDF},
            {"a double click opens the PDF on page 1", &JourneyWalk::openPDF},
            {"zoom in, out and show all", &JourneyWalk::zoom},
            {"Delete sends a card to the trash, Recently Deleted brings it back", &JourneyWalk::deleteAndRestore},
            {"Ctrl+K finds the typed word and opens its note", &JourneyWalk::search},
            {"closing the window leaves the app, a second start brings it back", &JourneyWalk::closeAndStartAgain},
            {"Ctrl+Q saves and ends", &JourneyWalk::quit},
        };
        for (const auto& [name, step] : steps) {
            // Set before the call, because placement() puts the step's name in its failure
            // message.
            step_ = QString::fromLatin1(name);
            (this->*step)();
            // A failed QVERIFY or QTRY returns just from the function it stands in. When that is a
            // helper, the step carries on to its own next check, so the test's failure flag is
            // what tells here whether to stop.
            if (QTest::currentTestFailed()) {
                qWarning().noquote() << "The journey stopped at the step:" << step_;
                return;
            }
        }
    }

private:
    // These accessors look everything up anew on each call and are valid from the end of start()
    // until quit() resets running_.
    MainWindow& window() { return running_->app().mainWindow(); }
    ContentView& view() { return window().contentView(); }
    WindowBody& body() { return window().body(); }
    SpaceView& canvas() { return body().spaceLevel(); }
    // The cast is unchecked: the canvas must have been given a SpaceCanvasCardLayer as its card
    // layer.
    SpaceCanvasCardLayer& cards() { return static_cast<SpaceCanvasCardLayer&>(canvas().cardLayer()); }
    // Returns a copy, so a polling check must call it again each time. A canvas without a host, or
    // a host without inputs yet, gives default-constructed inputs instead of a null dereference.
    SpaceLevelInputs levelInputs() {
        const SpaceLevelCanvas* host = SpaceLevelCanvas::of(canvas());
        return host && host->inputs() ? *host->inputs() : SpaceLevelInputs{};
    }
    // Qt builds this path from the user's data folder and the application's names, so it follows
    // the home folder the walk was given.
    QString libraryRoot() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

    // Checks the launch result before taking the application out of it, then waits in turn for the
    // window to be exposed, for it to be active, and for the library to be loaded. Keys sent
    // before the window is active could miss their widget.
    void start() {
        auto running = launchQuillory();
        QVERIFY2(running.has_value(), "the start ended at once");
        running_ = std::move(*running);
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        activate();
        QVERIFY(window().menuBar()->isVisible());
        // Both halves are needed: before loading begins, "not loading" is already true, and that
        // half alone would let the walk go on with no library.
        QTRY_VERIFY_WITH_TIMEOUT(view().didAttemptInitialLoad() && !view().isLoadingLibrary(), 20000);
        QVERIFY(view().isStorageReady());
    }

    void skipStory() {
        QTRY_VERIFY(view().showingOnboarding());
        OnboardingOverlay* story = nullptr;
        // The assignment sits inside the condition because QTRY evaluates it again on each poll,
        // so the overlay is looked up until it exists and is visible. The same form is used below
        // wherever a widget appears some time after the input.
        QTRY_VERIFY((story = body().findChild<OnboardingOverlay*>()) && story->isVisible());
        // The story has started telling before it is skipped.
        QTRY_VERIFY(!story->story().lines().isEmpty());
        grab(QStringLiteral("journey-first-run-story"));
        pressKey(Qt::Key_Escape);
        QTRY_VERIFY(!view().showingOnboarding());
        QTRY_VERIFY(view().hasCompletedOnboarding());
    }

    void signInIfAsked() {
        Account& account = running_->app().delegate().account();
        SignInGate& gate = window().signInGate();
        if (!service_) {
            QVERIFY(!account.hasService());
            QVERIFY(!gate.signInView());
            QVERIFY(!view().isCanvasCovered());
            return;
        }
        QTRY_VERIFY(gate.signInView());
        QVERIFY(view().isCanvasCovered());
        SignInView& screen = *gate.signInView();
        auto* email = screen.findChild<QWidget*>(QStringLiteral("emailField"))->findChild<QLineEdit*>();
        QVERIFY(email);
        QTRY_VERIFY(email->isVisible());
        // The click gives the field the keyboard. typeText() sends keys to the window, which
        // passes them to whatever has the focus, so typing before hasFocus() holds could put the
        // text elsewhere.
        click(email);
        QTRY_VERIFY(email->hasFocus());
        typeText(QStringLiteral("walker@example.com"));
        pressKey(Qt::Key_Return);
        QTRY_COMPARE(screen.step().kind, SignInView::Step::Kind::code);
        // The code is read below with last(), which must not be called on an empty list.
        QTRY_VERIFY(!service_->outbox().isEmpty());
        auto* code = screen.findChild<QWidget*>(QStringLiteral("codeField"))->findChild<QLineEdit*>();
        QVERIFY(code);
        QTRY_VERIFY(code->isVisible());
        click(code);
        QTRY_VERIFY(code->hasFocus());
        typeText(service_->outbox().last().code);
        pressKey(Qt::Key_Return);
        QTRY_VERIFY(account.state().kind == Account::State::Kind::signedIn);
        QTRY_VERIFY(!gate.signInView());
        QVERIFY(!view().isCanvasCovered());
    }

    void demoSpace() {
        QTRY_VERIFY(view().space().placements.size() > 10);
        // The canvas is ready and visible to input: nothing covers it.
        QTRY_VERIFY(levelInputs().isReady);
        QTRY_VERIFY(levelInputs().isVisible);
        // A placement in the space's data does not yet mean a widget on the canvas, so this waits
        // until the card layer has a card for the folder as well.
        QTRY_VERIFY(cards().card(placement([](const SpacePlacement& p) { return (p.content.as<Folder>() != nullptr); }).id));
        // On disk: the space list and the space's own file.
        QTRY_VERIFY(QFile::exists(QDir(libraryRoot()).filePath(QStringLiteral("spaces-index.json"))));
        QCOMPARE(view().space().name, QStringLiteral("My Space"));
        // findChild() also finds hidden widgets, so this waits until the overlay is destroyed and
        // not just out of sight.
        QTRY_VERIFY(!body().findChild<OnboardingOverlay*>());
        grab(QStringLiteral("journey-demo-space"));
    }

    // Creates the note that search() and quit() come back to, and stores its ID for them.
    void newNote() {
        const qsizetype before = view().space().placements.size();
        pressKey(Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(view().isShowingEditor());
        QTRY_COMPARE(view().space().placements.size(), before + 1);
        QTRY_VERIFY(focusedText());
        typeText(typedWord_ + QStringLiteral(" on a walk"));
        noteID_ = view().note().id;
        const QString file = QDir(libraryRoot()).filePath(QStringLiteral("Notes/") + uuid::text(noteID_) + QStringLiteral(".md"));
        // The note is still open here, so the text has to reach the file while the editor is
        // showing, not on closing it.
        QTRY_VERIFY_WITH_TIMEOUT(fileHolds(file, typedWord_), 10000);
        closeNote();
    }

    void editSticky() {
        // A copy taken before the edit. It serves for its ID; the changed text is read from the
        // space again through placementText().
        const SpacePlacement sticky = placement([](const SpacePlacement& p) {
            const auto* s = p.content.as<Sticky>();
            return s && !p.parentID && s->text.startsWith(u"Golden hour");
        });
        doubleClick(sticky.id);
        QTRY_COMPARE(canvas().state().editingTitleID, std::optional<QUuid>(sticky.id));
        // The keys go to the sticky's own editor on the canvas.
        QTRY_VERIFY(qgraphicsitem_cast<QGraphicsProxyWidget*>(canvas().scene()->focusItem()));
        // Ctrl+End moves the caret behind the existing text, so the typed words are appended. The
        // check below relies on that text ending in "warm": "warm" followed by " and tea" gives
        // "warm and tea".
        pressKey(Qt::Key_End, Qt::ControlModifier);
        typeText(QStringLiteral(" and tea"));
        pressKey(Qt::Key_Escape);
        QTRY_VERIFY2(placementText(sticky.id).contains(u"warm and tea"), qPrintable(placementText(sticky.id)));
        QTRY_VERIFY(!canvas().state().editingTitleID);
    }

    void openNote() {
        // Takes the first placed note in the space's order that is not in a pile.
        const SpacePlacement note = placement([](const SpacePlacement& p) { return (p.content.as<PlacedNote>() != nullptr) && !p.pileID; });
        doubleClick(note.id);
        QTRY_VERIFY(view().isShowingEditor());
        QCOMPARE(view().note().id, note.content.as<PlacedNote>()->id);
        grab(QStringLiteral("journey-note-open"));
        closeNote();
    }

    void openFolder() {
        const SpacePlacement folder = placement([](const SpacePlacement& p) { return (p.content.as<Folder>() != nullptr); });
        doubleClick(folder.id);
        QTRY_VERIFY(view().openFolderIDs().contains(folder.id));
        closeLevel(folder.id, QStringLiteral("journey-folder-open"));
    }

    void addBoard() {
        waitForCanvasInput();
        const qsizetype before = view().space().placements.size();
        // Looked up after the canvas takes input, since emptyPoint() rejects points where a panel
        // lies above the canvas.
        const QPoint empty = emptyPoint();
        click(canvas().viewport(), empty, Qt::RightButton);
        SpaceCreationMenu* menu = nullptr;
        QTRY_VERIFY((menu = canvas().menus().creationMenu()) && menu->isVisible());
        grab(QStringLiteral("journey-add-menu"));
        MenuRow* board = nullptr;
        for (MenuRow* row : menu->findChildren<MenuRow*>())
            if (row->fields().title == u"Board") board = row;
        QVERIFY(board);
        click(board);
        QTRY_COMPARE(view().space().placements.size(), before + 1);
        // Relies on the new placement being appended at the end of the list, after the count has
        // been seen to grow by one.
        QVERIFY(view().space().placements.last().content.as<Board>() != nullptr);
    }

    void openBoard() {
        // Takes the first board in the space's order, which is the one just added as long as no
        // other board comes before it.
        const SpacePlacement board = placement([](const SpacePlacement& p) { return (p.content.as<Board>() != nullptr); });
        QTRY_VERIFY(cards().card(board.id));
        pressKey(Qt::Key_Escape);
        doubleClick(board.id);
        QTRY_VERIFY(view().openFolderIDs().contains(board.id));
        closeLevel(board.id, QStringLiteral("journey-board-open"));
    }

    void dropPDF() {
        waitForCanvasInput();
        const QString path = QDir(QDir::homePath()).filePath(QStringLiteral("Walk notes.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fixtures::pdfPages({fixtures::textPage("Page one of the walk"), fixtures::textPage("Page two")}));
        file.close();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // The events below are sent to the top-level window, so the position has to be in its
        // coordinates and not the viewport's.
        const QPoint at = inWindow(canvas().viewport(), emptyPoint());
        QWindow* target = window().windowHandle();
        // Qt hands a drop to the widget that accepted the drag before it, so enter, move and drop
        // must go in this order. The events keep a pointer to the mime data, which therefore has
        // to live until the last one is handled.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY2(enter.isAccepted(), "the canvas refused the file");
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &drop);
        QVERIFY2(drop.isAccepted(), "the canvas refused the drop");
        // Either sign of the import is enough: a placed file with its page set, or a placed file
        // whose asset has a PDF content type. openPDF() goes by the second.
        QTRY_VERIFY_WITH_TIMEOUT(hasPlacement([](const SpacePlacement& p) { return (p.content.as<PlacedFile>() != nullptr) && p.page; })
                                     || pdfPlacement(),
                                 test::processWait);
    }

    void openPDF() {
        const std::optional<SpacePlacement> pdf = pdfPlacement();
        QVERIFY(pdf);
        QTRY_VERIFY(cards().card(pdf->id));
        doubleClick(pdf->id);
        PDFAssetPreview* reader = nullptr;
        QTRY_VERIFY((reader = qobject_cast<PDFAssetPreview*>(body().mediaViewer())));
        QTRY_VERIFY_WITH_TIMEOUT(reader->model().document(), test::processWait);
        // The position is an optional that may still be empty once the document is there; the next
        // line dereferences it. Pages count from 1.
        QTRY_VERIFY(reader->model().currentPosition().has_value());
        QCOMPARE(reader->model().currentPosition()->page, 1);
        grab(QStringLiteral("journey-pdf-reader"));
        pressKey(Qt::Key_Escape);
        QTRY_VERIFY(!body().mediaViewer());
    }

    void zoom() {
        waitForCanvasInput();
        const double start = canvas().state().zoom.scale;
        pressKey(Qt::Key_Equal, Qt::ControlModifier);
        // The thresholds are relative, so any starting scale will do. From 1.0 the scale has to
        // pass 1.05; if 1.2 is then read as zoomed in, zooming out has to bring it below 1.14.
        QTRY_VERIFY(canvas().state().zoom.scale > start * 1.05);
        const double zoomedIn = canvas().state().zoom.scale;
        pressKey(Qt::Key_Minus, Qt::ControlModifier);
        QTRY_VERIFY(canvas().state().zoom.scale < zoomedIn * 0.95);
        // Ctrl+wheel zooms about the pointer.
        const double beforeWheel = canvas().state().zoom.scale;
        wheel(canvas().viewport(), canvas().viewport()->rect().center(), 15, Qt::ControlModifier);
        // Checks that the wheel changed the scale, in either direction, by more than 0.01.
        QTRY_VERIFY(std::abs(canvas().state().zoom.scale - beforeWheel) > 0.01);
        // Show all: every card of the level in view.
        pressKey(Qt::Key_0, Qt::ControlModifier);
        QTRY_VERIFY(allCardsInView());
    }

    void deleteAndRestore() {
        waitForCanvasInput();
        const SpacePlacement sticky = placement([](const SpacePlacement& p) {
            const auto* s = p.content.as<Sticky>();
            return s && !p.parentID && s->text.startsWith(u"I could picture");
        });
        const QPoint at = centreOf(sticky.id);
        click(canvas().viewport(), at);
        // Delete acts on the selection, so the key waits until the click has selected this sticky.
        QTRY_VERIFY(canvas().state().selectedIDs.contains(sticky.id));
        pressKey(Qt::Key_Delete);
        QTRY_VERIFY(!hasPlacement([&](const SpacePlacement& p) { return p.id == sticky.id; }));
        QTRY_COMPARE(view().deletedRecords().size(), 1);

        chooseMenuItem(QStringLiteral("&File"), QStringLiteral("Recently Deleted…"));
        QTRY_VERIFY(body().recentlyDeletedPanel());
        auto* list = qobject_cast<RecentlyDeletedView*>(body().recentlyDeletedPanel()->panel());
        QVERIFY(list);
        QWidget* row = nullptr;
        // The row is found by its object name, which rowKey() derives from the deletion record.
        QTRY_VERIFY((row = list->findChild<QWidget*>(RecentlyDeletedView::rowKey(view().deletedRecords().first()))));
        grab(QStringLiteral("journey-recently-deleted"));
        Pill* restore = nullptr;
        for (Pill* pill : row->findChildren<Pill*>())
            if (pill->accessibleName() == u"Restore" || pill->text() == u"Restore") restore = pill;
        QVERIFY(restore);
        click(restore);
        // The card must come back under its old ID; a copy with a new one would not pass.
        QTRY_VERIFY(hasPlacement([&](const SpacePlacement& p) { return p.id == sticky.id; }));
        QTRY_VERIFY(view().deletedRecords().isEmpty());
        pressKey(Qt::Key_Escape);
        QTRY_VERIFY(!view().showRecentlyDeleted());
    }

    void search() {
        waitForCanvasInput();
        pressKey(Qt::Key_K, Qt::ControlModifier);
        SearchOverlay* overlay = nullptr;
        QTRY_VERIFY((overlay = body().searchOverlay()));
        QLineEdit* field = overlay->palette().queryField();
        QTRY_VERIFY(field->hasFocus());
        typeText(typedWord_);
        // Return opens the row listed first, as the user sees it: the palette reads the library
        // off the window's thread, so the note's row may come a while after the typing.
        const SearchPaletteModel& palette = overlay->palette().model();
        // The order of the conditions guards the access: first() needs a row to exist, and
        // result() must be non-null before its entry is read.
        QTRY_VERIFY_WITH_TIMEOUT(!palette.rows().isEmpty() && palette.selection() == 0 && palette.rows().first().result() &&
                                     palette.rows().first().result()->entry.noteID == noteID_,
                                 test::workWait);
        grab(QStringLiteral("journey-palette"));
        pressKey(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(view().isShowingEditor(), test::workWait);
        QCOMPARE(view().note().id, noteID_);
        closeNote();
    }

    void closeAndStartAgain() {
        // Closing only hides the window. The application object and its library stay alive, which
        // the check on isQuitting() confirms.
        window().close();
        QTRY_VERIFY(!window().isVisible());
        QVERIFY(!running_->app().isQuitting());
        // The real executable, started again as from the desktop, hands over to this one.
        QProcess second;
        // The second process writes straight to the test's own output, so its messages show up in
        // the log.
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(qEnvironmentVariable("QUILLORY_APP_PATH"), {});
        QVERIFY2(second.waitForStarted(), qPrintable(second.errorString()));
        // Polled instead of calling waitForFinished(), which would block this thread. The
        // application being asked to come back runs in this very process and needs its events
        // handled meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY(window().isVisible());
        activate();
    }

    void quit() {
        const QString lock = QDir(libraryRoot()).filePath(QString::fromUtf16(LibraryLock::fileName));
        QVERIFY(QFile::exists(lock));
        // Queued so that the key arrives once exec() is running; a request to quit made before the
        // loop starts has no effect. The guard timer below makes exec() return 99 instead of 0 if
        // nothing ends it within 20 seconds.
        QTimer::singleShot(0, &window(), [this] { pressKey(Qt::Key_Q, Qt::ControlModifier); });
        // A quit that never comes ends the loop with a code of its own.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(running_->app().isQuitting());
        // Destroys the application, since the lock file is expected to be gone only after that.
        // From here on window(), view() and the other accessors must not be used; what follows
        // needs just paths and the note's ID.
        running_.reset();
        QVERIFY(!QFile::exists(lock));
        // What the walk made is on disk.
        const QString note = QDir(libraryRoot()).filePath(QStringLiteral("Notes/") + uuid::text(noteID_) + QStringLiteral(".md"));
        QVERIFY(fileHolds(note, typedWord_));
    }

    // MARK: Helpers

    static inline QtMessageHandler forward_ = nullptr;
    // Qt's message handler is a plain function pointer, hence a static method with a static
    // forward_. For each visible widget with a graphics effect it prints the chain of parents,
    // innermost first, such as "Pill/save (effect) < QWidget/panel".
    static void namingEffects(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(u"QPainter::begin")) {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (QWidget* widget : top->findChildren<QWidget*>()) {
                    if (!widget->graphicsEffect() || !widget->isVisible()) continue;
                    QStringList chain;
                    for (QWidget* up = widget; up; up = up->parentWidget())
                        chain.append(QString::fromLatin1(up->metaObject()->className()) + u'/' + up->objectName()
                                     + (up->graphicsEffect() ? QStringLiteral(" (effect)") : QString()));
                    // Written with fprintf because a Qt log call would enter message handling
                    // again while this message is still being handled.
                    std::fprintf(stderr, "effect playing: %s\n", qPrintable(chain.join(u" < ")));
                }
        }
        // Passed on in every case, so the handler installed before still sees each message. The
        // pointer is null until walk() has stored it.
        if (forward_) forward_(type, context, message);
    }

    // Returns a copy of the first match, which stays valid while the space changes. Without a
    // match it marks the test as failed and returns an empty placement; the calling step runs on
    // until a check of its own stops it.
    SpacePlacement placement(const std::function<bool(const SpacePlacement&)>& matches) {
        for (const SpacePlacement& p : view().space().placements)
            if (matches(p)) return p;
        QTest::qFail(qPrintable(QStringLiteral("no such card in the space at the step: ") + step_), __FILE__, __LINE__);
        return {};
    }
    // Does not fail the test when nothing matches, so it can be polled and can also check that a
    // card is gone.
    bool hasPlacement(const std::function<bool(const SpacePlacement&)>& matches) {
        return std::ranges::any_of(view().space().placements, matches);
    }
    // The content type is kept with the asset, not the placement, so each placed file is looked up
    // by its ID. An unknown ID gives a default-constructed asset.
    std::optional<SpacePlacement> pdfPlacement() {
        for (const SpacePlacement& p : view().space().placements) {
            const auto* file = p.content.as<PlacedFile>();
            if (!file) continue;
            const auto asset = view().fileAssets().value(file->id);
            if (asset.contentType.contains(u"pdf")) return p;
        }
        return std::nullopt;
    }
    // Reads the space as it is now. The result is empty for an unknown ID and for a card that is
    // not a sticky.
    QString placementText(const QUuid& id) {
        for (const SpacePlacement& p : view().space().placements)
            if (p.id == id)
                if (const auto* sticky = p.content.as<Sticky>()) return sticky->text;
        return {};
    }
    // Converts from scene to viewport coordinates, so the result holds only until the canvas
    // scrolls or zooms. A missing card gives (0, 0), a point inside the viewport, so callers must
    // make sure the card exists first.
    QPoint centreOf(const QUuid& id) {
        SpaceCardView* card = cards().card(id);
        if (!card) return {};
        return canvas().mapFromScene(card->sceneBoundingRect().center());
    }
    // What the window manager does for a window that comes up (the offscreen platform has none).
    void activate() {
        window().activateWindow();
        QVERIFY2(QTest::qWaitForWindowActive(&window()), "the window did not become the active window");
    }
    // The canvas takes pointer input once the window's state has reached it (a turn after a
    // change, as for a user's next click).
    void waitForCanvasInput() {
        QTRY_VERIFY(levelInputs().isReady);
        QTRY_VERIFY(levelInputs().isVisible);
    }
    void doubleClick(const QUuid& id) {
        waitForCanvasInput();
        QTRY_VERIFY(cards().card(id));
        // The centre is worked out again on each poll and once more for the click, because the
        // canvas may still be moving.
        QTRY_VERIFY(canvas().viewport()->rect().contains(centreOf(id)));
        QVERIFY2(isCanvasAt(centreOf(id)), "a panel of the window lies over the card");
        doubleClickAt(canvas().viewport(), centreOf(id));
    }
    // Pointer and keys go in where the window system puts them: at the top-level window, which
    // hands each to what lies under the pointer or has the keyboard (and, on the way, to every
    // filter watching the window).
    static QWindow* windowOf(QWidget* widget) { return widget->window()->windowHandle(); }
    // For a widget placed at (100, 50) in its window, the point (10, 10) becomes (110, 60). A
    // popup menu is a window of its own, so clicks on its rows go to the menu's window and not the
    // main one.
    static QPoint inWindow(QWidget* widget, QPoint at) { return widget->mapTo(widget->window(), at); }
    static void click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(windowOf(widget), button, modifiers, inWindow(widget, at));
    }
    static void click(QWidget* widget) { click(widget, widget->rect().center()); }
    static void doubleClickAt(QWidget* widget, QPoint at) {
        QTest::mouseDClick(windowOf(widget), Qt::LeftButton, {}, inWindow(widget, at));
    }
    static void wheel(QWidget* widget, QPoint at, int degrees, Qt::KeyboardModifiers modifiers) {
        const QPoint local = inWindow(widget, at);
        // Qt counts wheel angles in eighths of a degree: 15 degrees become 120, one notch of a
        // common mouse wheel.
        QWheelEvent event(local, windowOf(widget)->mapToGlobal(local), {}, QPoint(0, degrees * 8), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(windowOf(widget), &event);
    }
    // Whether the canvas itself is what the pointer meets there (no panel or bar of the window above it).
    bool isCanvasAt(QPoint at) {
        // childAt() gives the innermost visible child at that point, so a bar or panel above the
        // canvas is returned in its place and the comparison fails.
        return window().childAt(canvas().viewport()->mapTo(&window(), at)) == canvas().viewport();
    }
    // A point of the canvas with no card under it.
    QPoint emptyPoint() {
        // Searches in steps of 20 from the bottom right, leftwards and then upwards, keeping about
        // 40 pixels from the edges. In an 800 by 600 viewport it tries (760, 560), then (740,
        // 560). If no point is free it returns (779, 579) without checking it.
        const QRect area = canvas().viewport()->rect();
        for (int y = area.height() - 40; y > 40; y -= 20)
            for (int x = area.width() - 40; x > 40; x -= 20)
                if (!cards().cardAt(canvas().mapToScene(QPoint(x, y))) && isCanvasAt(QPoint(x, y))) return {x, y};
        return area.bottomRight() - QPoint(20, 20);
    }
    bool allCardsInView() {
        // The visible area in scene coordinates, widened below by 2 units on each side so that
        // rounding does not make a card at the edge count as outside.
        const QRectF shown = canvas().mapToScene(canvas().viewport()->rect()).boundingRect();
        for (SpaceCardView* card : cards().cards())
            if (!shown.adjusted(-2, -2, 2, 2).contains(card->sceneBoundingRect())) return false;
        // An empty layer would pass the loop without a single check, so it counts as not in view.
        return !cards().cards().isEmpty();
    }
    // The note's text has the keyboard.
    QWidget* focusedText() {
        QWidget* focused = QApplication::focusWidget();
        // QGraphicsView is itself a QAbstractScrollArea, so the canvas has to be excluded;
        // otherwise its having the focus would pass for an open text editor.
        return focused && focused->inherits("QAbstractScrollArea") && !focused->inherits("QGraphicsView") ? focused : nullptr;
    }
    static bool fileHolds(const QString& path, const QString& text) {
        QFile file(path);
        // A file that does not exist yet gives false, so this can be polled while a save is
        // pending.
        return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
    }
    void closeNote() {
        // Once it has opened, as a user sees it.
        QTRY_VERIFY(view().noteSurfaceExpanded() && view().showEditorContent());
        clickNamed(body().findChild<QWidget*>(QStringLiteral("noteSurface")), QStringLiteral("Back to space"));
        QTRY_VERIFY(!view().isShowingEditor());
    }
    // Closes the open folder or board level with its close button, once it has opened.
    void closeLevel(const QUuid& id, const QString& picture) {
        QTRY_VERIFY(view().revealedFolderIDs().contains(id));
        grab(picture);
        SpaceFolderCloseButton* close = nullptr;
        // The search runs again on each poll and skips buttons that are hidden or disabled, so the
        // click goes to one that can take it.
        QTRY_VERIFY(close = [&]() -> SpaceFolderCloseButton* {
            for (auto* button : body().findChildren<SpaceFolderCloseButton*>())
                if (button->isVisible() && button->isEnabled()) return button;
            return nullptr;
        }());
        click(close);
        // Expects no level at all to remain open, so this suits a folder or board opened directly
        // from the space.
        QTRY_VERIFY(view().openFolderIDs().isEmpty());
    }
    // A key as the window system delivers it: to the widget that has the keyboard focus.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // With no window in focus, the key goes to the main window.
        QWindow* focused = QGuiApplication::focusWindow();
        QTest::keyClick(focused ? focused : window().windowHandle(), key, modifiers);
    }
    // The text must be Latin-1, since toLatin1() turns other characters into 0. The focus window
    // is read once, so the typing must not move the focus to another window partway.
    void typeText(const QString& text) {
        QWindow* focused = QGuiApplication::focusWindow();
        for (const QChar c : text) QTest::keyClick(focused ? focused : window().windowHandle(), c.toLatin1());
    }
    // Clicks the shown control of that accessible name within `parent`.
    void clickNamed(QWidget* parent, const QString& name) {
        QVERIFY2(parent, qPrintable(name));
        QWidget* control = nullptr;
        QTRY_VERIFY2((control = [&]() -> QWidget* {
            for (QWidget* child : parent->findChildren<QWidget*>())
                if (child->accessibleName() == name && child->isVisible()) return child;
            return nullptr;
        }()) != nullptr, qPrintable(name));
        click(control);
    }
    // Titles are compared exactly, including the "&" that marks the mnemonic and the ellipsis
    // character. The item is clicked in the opened menu, so this also checks that the menu opens
    // and closes.
    void chooseMenuItem(const QString& menuTitle, const QString& itemTitle) {
        QMenuBar* bar = window().menuBar();
        QMenu* menu = nullptr;
        for (QAction* action : bar->actions())
            if (action->text() == menuTitle) menu = action->menu();
        QVERIFY2(menu, qPrintable(menuTitle));
        click(bar, bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == itemTitle) item = action;
        QVERIFY2(item, qPrintable(itemTitle));
        click(menu, menu->actionGeometry(item).center());
        QTRY_VERIFY(!menu->isVisible());
    }
    // Saves a picture of the window under the step's name, replacing an earlier one. The suffix
    // keeps the two kinds of walk apart: "journey-note-open.png" and
    // "journey-note-open-signed-in.png". A picture that cannot be saved does not fail the walk.
    void grab(const QString& name) {
        const QString folder = qEnvironmentVariable("QUILLORY_TEST_OUTPUT", QDir::temp().filePath(QStringLiteral("quillory-test-output")));
        QDir().mkpath(folder);
        window().grab().save(QDir(folder).filePath(name + (service_ ? QStringLiteral("-signed-in") : QString()) + QStringLiteral(".png")));
    }

    ServiceStandIn* service_ = nullptr;
    // Null before start() and again after quit().
    std::unique_ptr<RunningQuillory> running_;
    QString step_;
    // Has to be distinctive enough for the new note to be listed first in the search palette,
    // which search() waits for.
    QString typedWord_ = QStringLiteral("Quillwort");
    QUuid noteID_;
};

}  // namespace quillory::test
