#include "SpaceViewFixture.h"

#include "canvas/SpaceCardCommands.h"
#include "canvas/SpaceCreationCluster.h"
#include "canvas/SpaceCreationMenu.h"
#include "ui/kit/DroppedItems.h"
#include "canvas/SpaceLostCueView.h"
#include "canvas/SpaceView.h"
#include "model/Files.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/space/MimePasteboard.h"
#include "model/space/SpaceCardCopy.h"
#include "model/space/SpaceClipboard.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QAction>
#include <QFileInfo>
#include <QFuture>
#include <QMimeData>
#include <QRegularExpression>

using namespace quillory;
using test::Canvas;
using test::SpaceCards;
using test::spaceWith;
using test::StillResize;
using Command = SpaceShortcutButtons::Command;

namespace {

// What the canvas asks of its host in these tests.
struct Host {
    QList<QSet<QUuid>> copied, cut, duplicated;
    QList<QSizeF> pasteOffsets;
    QList<QUuid> answer;  // what duplicating or pasting makes
    QList<std::pair<QList<QUrl>, std::optional<QUuid>>> dropped;
    QList<Url> links;
    QList<QString> stickyTexts;
    std::optional<QUuid> newSticky = uuid::random();

    void bind(Canvas& canvas) {
        SpaceViewCallbacks calls = canvas.view->callbacks();
        calls.onCopy = [this](const QSet<QUuid>& ids) { copied.append(ids); };
        calls.onCut = [this](const QSet<QUuid>& ids) { cut.append(ids); };
        calls.onDuplicate = [this](const QSet<QUuid>& ids) {
            duplicated.append(ids);
            return QtFuture::makeReadyFuture(answer);
        };
        calls.onPasteCards = [this](const SpaceCardCopy&, QSizeF offset) {
            pasteOffsets.append(offset);
            return QtFuture::makeReadyFuture(answer);
        };
        calls.onDropFiles = [this](const QList<QUrl>& files, QPointF, const std::optional<QUuid>& parent) {
            dropped.append({files, parent});
        };
        calls.onCreateLink = [this](const Url& url, QPointF) { links.append(url); };
        calls.onCreateSticky = [this](QPointF) { return newSticky; };
        calls.onEditSticky = [this](const QUuid&, const QString& text) { stickyTexts.append(text); };
        canvas.view->setCallbacks(calls);
    }
};

QList<bool> enabledCommands(const SpaceView& view) {
    QList<bool> enabled;
    for (const Command c : {Command::selectAll, Command::copy, Command::cut, Command::duplicate, Command::paste})
        enabled.append(SpaceShortcutButtons::isEnabled(view, c));
    return enabled;
}

}  // namespace

class CanvasCardCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shortcutTable_data();
    void shortcutTable();
    void selectAll();
    void duplicateSelectsCopies_data();
    void duplicateSelectsCopies();
    void cut();
    void pasteCards();
    void pasteImageLinkAndText();
    void pastedCardsAreChecked();
    void returnToCards();
    void creationButton();

    void safeNames_data();
    void safeNames();
    void droppedItems();

private:
    ManualClock clock_;
};

void CanvasCardCommandsTest::init() {
    KitClock::setCurrent(&clock_);
    Appearance::current().setReduceMotion(false);
}

void CanvasCardCommandsTest::cleanup() { KitClock::setCurrent(nullptr); }

// ---- shortcuts

void CanvasCardCommandsTest::shortcutTable_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QList<bool>>("enabled");  // Select All, Copy, Cut, Duplicate, Paste
    QTest::newRow("nothing selected") << "none" << QList<bool>{true, false, false, false, true};
    QTest::newRow("focus, no selection") << "focus" << QList<bool>{true, true, true, true, true};
    QTest::newRow("a selection") << "selection" << QList<bool>{true, true, true, true, true};
    QTest::newRow("an inline editor open") << "editor" << QList<bool>(5, false);
    QTest::newRow("the link entry open") << "link" << QList<bool>(5, false);
    QTest::newRow("not ready") << "unready" << QList<bool>(5, false);
}

void CanvasCardCommandsTest::shortcutTable() {
    QFETCH(QString, state);
    QFETCH(QList<bool>, enabled);
    Canvas canvas;
    SpaceCards cards;
    const QUuid a = cards.add(0, 0, 200, 200);
    canvas.open(spaceWith(cards));
    SpaceView& view = *canvas.view;
    view.changeState([&](SpaceViewState& s) {
        if (state == "focus") s.focusedPlacementID = a;
        if (state == "selection" || state == "editor" || state == "link") s.selectedIDs = {a};
        if (state == "editor") s.editingTitleID = a;
        if (state == "link") s.linkEntryPoint = QPointF(10, 10);
    });
    if (state == "unready") canvas.change([](SpaceViewInputs& in) { in.isReady = false; });
    QCOMPARE(enabledCommands(view), enabled);
    for (int i = 0; i < 5; ++i) QCOMPARE(view.shortcuts().action(Command(i))->isEnabled(), enabled[i]);
    QCOMPARE(view.shortcuts().action(Command::duplicate)->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
}

void CanvasCardCommandsTest::selectAll() {
    Canvas canvas;
    SpaceCards cards;
    const QUuid only = cards.add(0, 0, 200, 200);
    canvas.open(spaceWith(cards));
    canvas.view->shortcuts().action(Command::selectAll)->trigger();
    QCOMPARE(canvas.view->state().selectedIDs, QSet<QUuid>{only});
    QVERIFY(canvas.view->state().isBuildingSelection);  // a multi-selection even for one card
    QCOMPARE(canvas.view->state().focusedPlacementID, only);
}

void CanvasCardCommandsTest::duplicateSelectsCopies_data() {
    QTest::addColumn<int>("copies");
    QTest::newRow("one copy") << 1;
    QTest::newRow("three copies") << 3;
    QTest::newRow("nothing copied") << 0;
}

void CanvasCardCommandsTest::duplicateSelectsCopies() {
    QFETCH(int, copies);
    Canvas canvas;
    Host host;
    host.bind(canvas);
    SpaceCards cards;
    const QUuid a = cards.add(0, 0, 200, 200);
    const QUuid b = cards.add(300, 0, 200, 200);
    canvas.open(spaceWith(cards));
    SpaceView& view = *canvas.view;
    view.changeState([&](SpaceViewState& s) { s.selectedIDs = {a, b}; });
    for (int i = 0; i < copies; ++i) host.answer.append(uuid::random());
    view.shortcuts().action(Command::duplicate)->trigger();
    Canvas::settle();
    QCOMPARE(host.duplicated, (QList<QSet<QUuid>>{{a, b}}));
    if (copies == 0) {
        QCOMPARE(view.state().selectedIDs, (QSet<QUuid>{a, b}));
        return;
    }
    QCOMPARE(view.state().selectedIDs, QSet<QUuid>(host.answer.begin(), host.answer.end()));
    QCOMPARE(view.state().isBuildingSelection, copies > 1);
    QCOMPARE(view.state().focusedPlacementID, host.answer.last());
}

void CanvasCardCommandsTest::cut() {
    Canvas canvas;
    Host host;
    host.bind(canvas);
    SpaceCards cards;
    const QUuid a = cards.add(0, 0, 200, 200);
    canvas.open(spaceWith(cards));
    SpaceView& view = *canvas.view;
    view.changeState([&](SpaceViewState& s) {
        s.focusedPlacementID = a;
        s.isResizing = true;
    });
    cutTargets(view);  // held while a card is resized
    QVERIFY(host.cut.isEmpty());
    view.changeState([](SpaceViewState& s) { s.isResizing = false; });
    view.changeState([](SpaceViewState& s) { s.resizeSession = std::make_shared<StillResize>(); });
    cutTargets(view);
    QVERIFY(host.cut.isEmpty());
    view.changeState([&](SpaceViewState& s) {
        s.resizeSession.reset();
        s.selectedIDs = {a};
        s.draggingIDs = {a};
    });
    view.shortcuts().action(Command::cut)->trigger();
    QCOMPARE(host.cut, (QList<QSet<QUuid>>{{a}}));
    QVERIFY(view.state().selectedIDs.isEmpty() && !view.state().focusedPlacementID);
    QVERIFY(view.state().draggingIDs.isEmpty());
}

void CanvasCardCommandsTest::pasteCards() {
    Canvas canvas;
    Host host;
    host.bind(canvas);
    canvas.open(spaceWith(SpaceCards{}));
    SpaceView& view = *canvas.view;
    // Two cards 1000 points apart, with text beside them on the pasteboard: the cards win.
    SpaceCards copied;
    copied.add(0, 0, 200, 100);
    copied.add(1000, 300, 200, 100);
    MimePasteboard pasteboard;
    QVERIFY(SpaceClipboard::writeCards(pasteboard, SpaceCardCopy{copied.placements, {}}).has_value());
    pasteboard.mimeData().setText(QStringLiteral("beside"));
    host.answer = {uuid::random(), uuid::random()};
    const QSizeF size = view.state().viewportSize;
    paste(view, size, pasteboard);
    Canvas::settle();
    const QPointF centre = view.worldPoint(QPointF(size.width() / 2, size.height() / 2));
    QCOMPARE(host.pasteOffsets, (QList<QSizeF>{QSizeF(centre.x() - 600, centre.y() - 200)}));
    QVERIFY(host.stickyTexts.isEmpty());
    QCOMPARE(view.state().selectedIDs, QSet<QUuid>(host.answer.begin(), host.answer.end()));
    QCOMPARE(view.state().focusedPlacementID, host.answer.last());
}

void CanvasCardCommandsTest::pasteImageLinkAndText() {
    Canvas canvas;
    Host host;
    host.bind(canvas);
    canvas.open(spaceWith(SpaceCards{}));
    SpaceView& view = *canvas.view;
    const QSizeF size = view.state().viewportSize;

    MimePasteboard image;
    image.setData(QString::fromUtf16(Pasteboard::pngType), QByteArray("\x89PNG\r\n\x1a\n", 8));
    paste(view, size, image);
    QCOMPARE(host.dropped.size(), 1);
    QCOMPARE(host.dropped[0].second, std::nullopt);
    const QFileInfo file(host.dropped[0].first.value(0).toLocalFile());
    QVERIFY(QRegularExpression(QStringLiteral("^Pasted Image [0-9A-F-]{6}\\.png$")).match(file.fileName()).hasMatch());
    QVERIFY(file.exists());
    QCOMPARE(QFile::permissions(file.absolutePath()) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    MimePasteboard link;
    link.mimeData().setText(QStringLiteral("  https://example.com/a "));
    paste(view, size, link);
    QCOMPARE(host.links.size(), 1);

    // CRLF lines make three paragraphs; the new sticky is the only selected card.
    view.changeState([](SpaceViewState& s) { s.selectedIDs = {uuid::random(), uuid::random()}; });
    MimePasteboard text;
    text.mimeData().setText(QStringLiteral("a\r\n\r\n*b*"));
    paste(view, size, text);
    QCOMPARE(host.stickyTexts, QList<QString>{pastedStickyText(QStringLiteral("a\n\n*b*"))});
    QCOMPARE(NoteMarkdown::parse(host.stickyTexts[0]).blocks.size(), qsizetype(3));
    QVERIFY(host.stickyTexts[0].contains(QStringLiteral("\\*b\\*")));  // reads as itself
    QCOMPARE(view.state().selectedIDs, QSet<QUuid>{*host.newSticky});
    QVERIFY(!view.state().isBuildingSelection);
}

void CanvasCardCommandsTest::pastedCardsAreChecked() {
    Canvas canvas;
    Host host;
    host.bind(canvas);
    canvas.open(spaceWith(SpaceCards{}));
    const auto pasteWithText = [&](const SpaceCards& copied) {
        MimePasteboard pasteboard;
        QVERIFY(SpaceClipboard::writeCards(pasteboard, SpaceCardCopy{copied.placements, {}}).has_value());
        pasteboard.mimeData().setText(QStringLiteral("plain"));
        paste(*canvas.view, canvas.view->state().viewportSize, pasteboard);
    };
    // A link with a password in it, or a frame far beyond any canvas or of negative size, refuses
    // the copy; the plain paste runs instead.
    SpaceCards withLogin;
    withLogin.add(400, 0, 200, 100, std::nullopt,
                  PlacedContent{PlacedLink{*Url::parse(QStringLiteral("https://user:secret@example.com/"))}});
    pasteWithText(withLogin);
    SpaceCards huge;
    huge.add(1e12, 0, 200, 100);
    pasteWithText(huge);
    // A card of negative size would be saved as one nobody can see.
    SpaceCards flipped;
    flipped.add(0, 0, 200, -100);
    pasteWithText(flipped);
    QVERIFY(host.pasteOffsets.isEmpty());
    QCOMPARE(host.stickyTexts.size(), 3);
}

void CanvasCardCommandsTest::returnToCards() {
    Canvas canvas;
    SpaceCards cards;
    cards.add(5000, 4000, 200, 200);
    canvas.open(spaceWith(cards, SpaceViewport{0, 0, 1}));
    SpaceView& view = *canvas.view;
    view.applyCameraViewport({0, 0, 1});  // away from the card
    view.changeState([](SpaceViewState& s) { s.editingTitleID = uuid::random(); });
    view.lostCueView()->click();
    QVERIFY(!view.camera().isRunning());
    view.changeState([](SpaceViewState& s) { s.editingTitleID.reset(); });
    view.lostCueView()->click();
    QVERIFY(view.camera().destination());
    QCOMPARE(*view.camera().destination(), SpaceViewport::fitting(view.inputs().space.placements, view.state().viewportSize));
}

void CanvasCardCommandsTest::creationButton() {
    Canvas canvas;
    SpaceCards cards;
    const QUuid a = cards.add(0, 0, 200, 200);
    canvas.open(spaceWith(cards));
    SpaceView& view = *canvas.view;
    SpaceCreationCluster& cluster = view.creationCluster();
    QAbstractButton& plus = cluster.button();
    QCOMPARE(plus.geometry(), QRect(view.width() - 60, view.height() - 60, 36, 36));
    QCOMPARE(plus.accessibleName(), QStringLiteral("Add to space"));

    // It clears a right-click menu, keeps a card menu, and opens the + menu above itself.
    view.changeState([&](SpaceViewState& s) {
        s.rightClickPoint = QPointF(40, 40);
        s.cardMenu = SpaceCardMenu{view.inputs().space.placements.first(), QPointF(10, 10)};
    });
    plus.click();
    QVERIFY(view.state().isCreationMenuPresented && !view.state().rightClickPoint && view.state().cardMenu);
    QCOMPARE(plus.accessibleName(), QStringLiteral("Close creation menu"));
    QVERIFY(cluster.menu());
    const QRect glass = cluster.menu()->panelRect().translated(cluster.menu()->pos());
    QCOMPARE(glass.right(), plus.geometry().right());
    QCOMPARE(glass.bottom(), plus.y() - 13);
    test::saveGrab(view, "creation-menu-open");
    plus.click();
    QVERIFY(!view.state().isCreationMenuPresented);

    view.changeState([&](SpaceViewState& s) { s.editingTitleID = a; });
    QVERIFY(!plus.isEnabled());
    view.changeState([](SpaceViewState& s) { s.editingTitleID.reset(); });
    canvas.change([](SpaceViewInputs& in) { in.isReady = false; });
    QVERIFY(!plus.isEnabled());
}

// ---- dropped items

void CanvasCardCommandsTest::safeNames_data() {
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "Photo.jpeg" << "Photo.jpeg";
    QTest::newRow("empty") << "" << "Screenshot";
    QTest::newRow("dot dot") << ".." << "Screenshot";
    QTest::newRow("climbing") << "../../x" << "x";
    QTest::newRow("backslashes") << "..\\..\\y.png" << "y.png";
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "ab";
    QTest::newRow("ends in a separator") << "dir/" << "Screenshot";
}

void CanvasCardCommandsTest::safeNames() {
    QFETCH(QString, suggested);
    QFETCH(QString, safe);
    QCOMPARE(safeBaseName(suggested), safe);
}

void CanvasCardCommandsTest::droppedItems() {
    // Text alone is refused; a file URL or an image is taken.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QVERIFY(!canLoadDroppedItems(text));

    const QString existing = test::outputFolder() + QStringLiteral("/dropped.txt");
    QVERIFY(files::writeAtomically(existing, "x").has_value());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(existing), QUrl::fromLocalFile(existing + QStringLiteral(".gone"))});
    QVERIFY(canLoadDroppedItems(files));
    QCOMPARE(droppedFileURLs(files), QList<QUrl>{QUrl::fromLocalFile(existing)});

    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // Photo.jpeg delivered as PNG is saved as Photo.png; each image has a folder of its own.
    QMimeData named;
    named.setData(QStringLiteral("image/png"), png);
    named.setUrls({QUrl(QStringLiteral("https://example.com/pictures/Photo.jpeg"))});
    QVERIFY(canLoadDroppedItems(named));
    const QList<QUrl> first = droppedFileURLs(named);
    const QList<QUrl> second = droppedFileURLs(named);
    QCOMPARE(QFileInfo(first.value(0).toLocalFile()).fileName(), QStringLiteral("Photo.png"));
    QVERIFY(first != second);
    QCOMPARE(files::read(first[0].toLocalFile()).value(), png);

    QMimeData unnamed;
    unnamed.setData(QStringLiteral("image/jpeg"), png);
    QCOMPARE(QFileInfo(droppedFileURLs(unnamed).value(0).toLocalFile()).fileName(), QStringLiteral("Screenshot.jpg"));

    // A name that climbs stays inside the private folder.
    QMimeData climbing;
    climbing.setData(QStringLiteral("image/png"), png);
    climbing.setUrls({QUrl(QStringLiteral("https://example.com/a/..%2F..%2Fx.png"))});
    const QString saved = droppedFileURLs(climbing).value(0).toLocalFile();
    QVERIFY(saved.startsWith(QFileInfo(first[0].toLocalFile()).dir().absolutePath().section(u'/', 0, -2)));
    QCOMPARE(QFileInfo(saved).fileName(), QStringLiteral("x.png"));
}

QUILLORY_TEST_MAIN(CanvasCardCommandsTest)
#include "tst_canvas_card_commands.moc"
