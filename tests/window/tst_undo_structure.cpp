/*
 * Drives undo and redo end to end: the registry alone first, then a library window whose canvas is
 * changed by frames, pile changes, grouping, moves and connectors. A change applies at once and
 * leaves a named step holding its inverse. Choosing Undo or Redo runs that inverse later, from the
 * event loop, and files the opposite step on the other stack. Tests therefore load cards with
 * start(), act through the view or its callbacks, and wait on a stack before reading placements.
 * Changes that alter nothing must leave neither a step nor a save.
 */
#include "UndoTestSupport.h"
#include "WindowTestSupport.h"

#include "platform/AppSettings.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/SpaceLevelCanvas.h"
#include "window/WindowLibrary.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <memory>

using namespace quillory;

namespace {

// NaN is unequal to everything, itself included, so a plain "did the frame change" comparison
// would take it for a move.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

SpacePlacement cardAt(PlacedContent content, double x, double y, double width, double height,
                      std::optional<QUuid> parent = std::nullopt) {
    // The helper takes the parent and x; y and the size are overwritten here, so a caller's
    // numbers decide the whole frame.
    SpacePlacement placement = test::card(std::move(content), parent, x);
    placement.y = y;
    placement.width = width;
    placement.height = height;
    return placement;
}

SpacePlacement textAt(double x, double y, double width = 100, double height = 100,
                      std::optional<QUuid> parent = std::nullopt) {
    return cardAt({PlacedText{QStringLiteral("t")}}, x, y, width, height, parent);
}

// Gathers the four numbers so that one comparison covers position and size. Text scale is not part
// of it and is compared separately.
QRectF undoFrameOf(const SpacePlacement& placement) {
    return {placement.x, placement.y, placement.width, placement.height};
}

// The id is a parameter so that two connectors can be given the same one; by default each gets its
// own.
Connector connector(const QString& label, const QUuid& id = uuid::random()) {
    Connector line;
    line.id = id;
    line.start = ConnectorEnd::freeAt(0, 0);
    line.end = ConnectorEnd::freeAt(100, 0);
    line.label = label;
    return line;
}

using PileCase = decltype(PileChange::value);


}  // namespace

// Qt Test runs the private slots as tests, except init() and cleanup(), which it calls around each
// test and each data row, and the slots ending in _data, which supply the rows. Every row thus
// starts with a fresh window and empty history.
class UndoStructureTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void registryFilesCounterparts();
    void undoRedoOrderAndNames();
    void stepWithoutInverseLeavesNoRedo();
    void undoWaitsForImportAndResets();
    void updateFrames_data();
    void updateFrames();
    void pileChanges_data();
    void pileChanges();
    void groupingAndItsUndo();
    void movingBetweenContainers();
    void connectors();

private:
    // Loads an empty library and puts these cards into its space, saved.
    void start(const QList<SpacePlacement>& placements);
    // Returns a reference into the window's state, so look the card up again after a change
    // instead of keeping an earlier result.
    const SpacePlacement& placement(const QUuid& id) const;
    bool exists(const QUuid& id) const;
    // Chooses Undo or Redo and waits until the step's inverse is on the other stack.
    void choose(bool undo);
    // Sets a marker status: a save replaces it with "Saved".
    void markStatus() { view_->setStatusMessage(QStringLiteral("—")); }
    // True only once a save has replaced the marker. Writing finishes later than the change
    // itself, so a test that expects a save has to poll this.
    bool saved() const { return view_->statusMessage() == u"Saved"; }

    // Owns the view and the clock; the two raw pointers below only borrow from it. They are set
    // again in init() and must not be used once cleanup() has reset the window.
    std::unique_ptr<test::LibraryWindow> window_;
    ContentView* view_ = nullptr;
    ManualClock* clock_ = nullptr;
};

void UndoStructureTest::init() {
    window_ = std::make_unique<test::LibraryWindow>();
    view_ = window_->view.get();
    clock_ = window_->clock.get();
}

void UndoStructureTest::cleanup() { window_.reset(); }

// QVERIFY leaves the enclosing function with a plain return, which is why this wrapper and
// choose() are void.
void UndoStructureTest::start(const QList<SpacePlacement>& placements) { QVERIFY(window_->start(placements)); }

const SpacePlacement& UndoStructureTest::placement(const QUuid& id) const { return window_->placement(id); }

bool UndoStructureTest::exists(const QUuid& id) const { return window_->exists(id); }

// Waits for the inverse to arrive, so it suits only steps that have one. A step that is used up
// without an inverse has to go through the registry directly.
void UndoStructureTest::choose(bool undo) { QVERIFY(chooseUndoOrRedo(*window_, undo)); }

// MARK: The registry

void UndoStructureTest::registryFilesCounterparts() {
    UndoRegistry registry;
    QStringList ran;
    // Only the address matters: it is the key under which entries are registered and later removed
    // by removeAll().
    const int target = 0;
    // Each entry files its counterpart while it runs, as the canvas history does.
    std::function<void(const QString&, bool)> file = [&](const QString& name, bool undoSide) {
        // The name and side are captured by value because the entry runs after this call has
        // returned. The function itself is captured by reference so an entry can file its own
        // counterpart. The side only labels the log; the registry decides which stack receives the
        // entry.
        registry.registerEntry(&target, name, [&, name, undoSide] {
            ran.append((undoSide ? QStringLiteral("undo ") : QStringLiteral("redo ")) + name);
            file(name, !undoSide);
        });
    };
    // Both actions are made before any entry exists, so the later text and enabled checks show
    // that they follow the registry as it changes.
    QAction* undo = registry.makeUndoAction(&registry);
    QAction* redo = registry.makeRedoAction(&registry);
    QCOMPARE(undo->text(), QStringLiteral("Undo"));
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());

    file(QStringLiteral("Move"), true);
    file(QStringLiteral("Group"), true);
    QCOMPARE(undo->text(), QStringLiteral("Undo Group"));
    undo->trigger();
    QCOMPARE(undo->text(), QStringLiteral("Undo Move"));
    QCOMPARE(redo->text(), QStringLiteral("Redo Group"));
    QVERIFY(redo->isEnabled());
    redo->trigger();
    // Undo ran the entry filed from outside, and Redo ran the counterpart that entry had filed.
    // The second run filed "Group" again on the Undo side, which leaves Redo empty.
    QCOMPARE(ran, (QStringList{"undo Group", "redo Group"}));
    QCOMPARE(registry.undoName(), QStringLiteral("Group"));
    QVERIFY(!registry.canRedo());

    // A new entry outside Undo and Redo drops the Redo side.
    undo->trigger();
    file(QStringLiteral("Paste"), true);
    QVERIFY(!registry.canRedo());
    QCOMPARE(redo->text(), QStringLiteral("Redo"));
    registry.removeAll(&target);
    QVERIFY(!registry.canUndo() && !undo->isEnabled());
}

// MARK: The history

void UndoStructureTest::undoRedoOrderAndNames() {
    const SpacePlacement a = textAt(0, 0);
    start({a});
    QAction* undo = view_->undo().registry().makeUndoAction(this);
    QAction* redo = view_->undo().registry().makeRedoAction(this);
    // Each call is a step of its own. The card goes 0, 10, 20, 30, so the steps hold the earlier x
    // values 0, 10 and 20.
    for (const double x : {10.0, 20.0, 30.0}) view_->updateFrames({{a.id, SpaceFrame{x, 0, 100, 100, std::nullopt}}});
    QCOMPARE(test::stepNames(view_->undo().undoStack()), (QStringList{"Move", "Move", "Move"}));
    QCOMPARE(undo->text(), QStringLiteral("Undo Move"));

    // Three Undos chosen at once run one after the other, newest first.
    for (int i = 0; i < 3; ++i) view_->undo().registry().undo();
    // The three requests above return before their steps have run, so the stack has to be polled.
    // Run newest first they set x to 20, 10 and then 0.
    QTRY_COMPARE(view_->undo().redoStack().size(), 3);
    QCOMPARE(placement(a.id).x, 0.0);
    QVERIFY(view_->undo().undoStack().isEmpty());
    QCOMPARE(redo->text(), QStringLiteral("Redo Move"));
    QVERIFY(!undo->isEnabled());
    choose(false);
    QCOMPARE(placement(a.id).x, 10.0);
    for (int i = 0; i < 2; ++i) view_->undo().registry().redo();
    QTRY_COMPARE(view_->undo().undoStack().size(), 3);
    QCOMPARE(placement(a.id).x, 30.0);

    // A new step after an Undo empties Redo.
    choose(true);
    QCOMPARE(placement(a.id).x, 20.0);
    view_->updateFrames({{a.id, SpaceFrame{50, 0, 100, 100, std::nullopt}}});
    // The step from 20 to 30 was waiting in Redo; moving the card to 50 makes it obsolete.
    QVERIFY(view_->undo().redoStack().isEmpty());
    QVERIFY(!view_->undo().registry().canRedo());
    view_->undo().registry().redo();
    // Lets the event loop turn once, so that a Redo wrongly queued by the call above would get its
    // chance to move the card away from 50.
    QTest::qWait(0);
    QCOMPARE(placement(a.id).x, 50.0);

    // The name goes with the step both ways.
    view_->pushUndoStep({UndoAction::Frames{{{a.id, SpaceFrame{0, 0, 100, 100, std::nullopt}}}}},
                        QStringLiteral("Paste"));
    // Pushing the step changed nothing on the canvas. Only this Undo applies its frame, moving the
    // card from 50 to 0, and the inverse that goes back to 50 keeps the name "Paste".
    choose(true);
    QCOMPARE(test::stepNames(view_->undo().redoStack()), QStringList{"Paste"});
    QCOMPARE(redo->text(), QStringLiteral("Redo Paste"));
    choose(false);
    QCOMPARE(test::stepNames(view_->undo().undoStack()).last(), QStringLiteral("Paste"));
    QCOMPARE(undo->text(), QStringLiteral("Undo Paste"));
}

void UndoStructureTest::stepWithoutInverseLeavesNoRedo() {
    const SpacePlacement a = textAt(0, 0);
    start({a});
    view_->updateFrames({{a.id, SpaceFrame{10, 0, 100, 100, std::nullopt}}});
    Space space = view_->space();
    space.placements.clear();
    // Swaps in a space without the card but keeps the history, unlike applySpace(), which empties
    // it. The recorded step now points at a card that no longer exists.
    view_->setSpace(space);
    // The card is gone: the step is used up, and the Edit menu offers no Redo for it.
    view_->undo().registry().undo();
    // The registry files the Redo entry as soon as Undo is chosen, before the step itself has run.
    // This has to be read before the event loop turns; afterwards the step finds no card and the
    // entry is withdrawn.
    QVERIFY(view_->undo().registry().canRedo());
    QTRY_VERIFY(!view_->undo().registry().canRedo());
    QVERIFY(view_->undo().undoStack().isEmpty() && view_->undo().redoStack().isEmpty());
}

void UndoStructureTest::undoWaitsForImportAndResets() {
    const SpacePlacement a = textAt(0, 0);
    start({a});
    view_->updateFrames({{a.id, SpaceFrame{10, 0, 100, 100, std::nullopt}}});
    // While an import is running, a chosen Undo is held back and its step stays on the stack.
    view_->setImportingFile(true);
    view_->undo().registry().undo();
    for (int i = 0; i < 4; ++i) {
        // The wait polls on the manual clock, so time moves only here. Advancing by one interval
        // makes a poll due, and the zero wait lets it run; four rounds show that the step keeps
        // waiting rather than giving up after one poll.
        clock_->advance(WindowLibrary::idlePollSeconds);
        QTest::qWait(0);
    }
    QCOMPARE(placement(a.id).x, 10.0);
    QCOMPARE(view_->undo().undoStack().size(), 1);
    view_->setImportingFile(false);
    // One more interval is enough for the waiting Undo to notice that the import has ended.
    clock_->advance(WindowLibrary::idlePollSeconds);
    QTRY_COMPARE(placement(a.id).x, 0.0);
    QTRY_COMPARE(view_->undo().redoStack().size(), 1);

    // Activating a space empties both stacks and the Edit menu's entries.
    view_->applySpace(view_->space());
    QVERIFY(view_->undo().undoStack().isEmpty() && view_->undo().redoStack().isEmpty());
    QVERIFY(!view_->undo().registry().canUndo() && !view_->undo().registry().canRedo());
}

// MARK: Frames

void UndoStructureTest::updateFrames_data() {
    QTest::addColumn<SpaceFrame>("reported");
    QTest::addColumn<bool>("applies");
    // The text card has scale 1.5 and the report has none. A missing scale means "keep the present
    // one", so this counts as no change.
    QTest::newRow("equal") << SpaceFrame{0, 0, 100, 100, std::nullopt} << false;
    // x differs as well in this row and the next, so only the size rule can reject them; with x at
    // 0 the bad size would be the sole difference.
    QTest::newRow("width 0") << SpaceFrame{10, 0, 0, 100, std::nullopt} << false;
    QTest::newRow("negative height") << SpaceFrame{10, 0, 100, -1, std::nullopt} << false;
    QTest::newRow("NaN") << SpaceFrame{notANumber, 0, 100, 100, std::nullopt} << false;
    QTest::newRow("moved") << SpaceFrame{10, 20, 100, 100, std::nullopt} << true;
    // The rectangle is unchanged, yet the scale goes from 1.5 to 2.0, which is enough to make a
    // step.
    QTest::newRow("equal with a scale") << SpaceFrame{0, 0, 100, 100, 2.0} << true;
}

void UndoStructureTest::updateFrames() {
    QFETCH(SpaceFrame, reported);
    QFETCH(bool, applies);
    SpacePlacement text = textAt(0, 0);
    // A scale of its own gives the inverse something to record, and shows whether a report without
    // a scale leaves it alone.
    text.textScale = 1.5;
    const SpacePlacement sticky = cardAt({Sticky{}}, 0, 0, 100, 100);
    const SpacePlacement other = textAt(500, 0);
    start({text, sticky, other});

    // The entry under test never stops the others.
    const SpaceFrame otherMoved{600, 0, 100, 100, std::nullopt};
    markStatus();
    view_->updateFrames({{text.id, reported}, {sticky.id, reported}});
    if (!applies) {
        QVERIFY(view_->undo().undoStack().isEmpty());
        QVERIFY(!saved());
        // A rejected entry is skipped on its own: the valid one beside it still moves its card to
        // x 600, and the step records only that card.
        view_->updateFrames({{text.id, reported}, {other.id, otherMoved}});
        QCOMPARE(undoFrameOf(placement(other.id)), QRectF(600, 0, 100, 100));
        QCOMPARE(undoFrameOf(placement(text.id)), QRectF(0, 0, 100, 100));
        const auto& frames = std::get<UndoAction::Frames>(view_->undo().undoStack().last().action.value).frames;
        QCOMPARE(frames.keys(), QList<QUuid>{other.id});
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(saved(), test::workWait);  // once the space is written
    QCOMPARE(test::stepNames(view_->undo().undoStack()), QStringList{"Move"});
    QCOMPARE(undoFrameOf(placement(text.id)), QRectF(reported.x, reported.y, reported.width, reported.height));
    // A text card takes the reported scale and records its earlier one; a sticky does neither.
    QCOMPARE(placement(text.id).textScale, reported.textScale ? reported.textScale : std::optional(1.5));
    QCOMPARE(placement(sticky.id).textScale, std::nullopt);
    const auto& frames = std::get<UndoAction::Frames>(view_->undo().undoStack().last().action.value).frames;
    // The step stores the frame from before the change, with the old scale 1.5, whatever the
    // report contained.
    QCOMPARE(frames.value(text.id), (SpaceFrame{0, 0, 100, 100, 1.5}));
    QCOMPARE(frames.value(sticky.id), (SpaceFrame{0, 0, 100, 100, std::nullopt}));

    choose(true);
    // Compares the whole placement, not just the frame, so the scale has to be back at 1.5 too.
    QCOMPARE(placement(text.id), text);
    QCOMPARE(placement(sticky.id), sticky);
}

// MARK: Piles

void UndoStructureTest::pileChanges_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<PileCase>("change");  // acts on the pile's second card from the top
    QTest::addColumn<QString>("step");     // empty: no step
    // The pile's cards from the bottom after the save, as their places before; the others are loose.
    QTest::addColumn<QList<int>>("order");
    // Targets below 0 are clamped to the bottom. Card 2 of 0, 1, 2, 3 goes to place 0 and the
    // others move up, giving 2, 0, 1, 3.
    QTest::newRow("reorder to -3") << 4 << PileCase(PileChange::Reorder{{}, -3}) << "Reorder Pile"
                                   << QList<int>{2, 0, 1, 3};
    // Targets past the end are clamped to the top: card 2 lands at place 3 and card 3 drops to 2.
    QTest::newRow("reorder to 99") << 4 << PileCase(PileChange::Reorder{{}, 99}) << "Reorder Pile"
                                   << QList<int>{0, 1, 3, 2};
    // Card 2 is already at place 2, so nothing changes and no step may appear.
    QTest::newRow("reorder in place") << 4 << PileCase(PileChange::Reorder{{}, 2}) << QString()
                                      << QList<int>{0, 1, 2, 3};
    // The gap is closed after card 1 has left: card 2 gets pile index 1.
    QTest::newRow("take the middle of three") << 3 << PileCase(PileChange::Take{}) << "Take from Pile"
                                              << QList<int>{0, 2};
    QTest::newRow("leave") << 3 << PileCase(PileChange::Leave{{}, SpaceFrame{500, 0, 100, 100, 3.0}})
                           << "Take from Pile" << QList<int>{0, 2};
    // One card does not make a pile, so the remaining card loses its pile as well and the order is
    // empty.
    QTest::newRow("take of two") << 2 << PileCase(PileChange::Take{}) << "Take from Pile" << QList<int>{};
}

void UndoStructureTest::pileChanges() {
    QFETCH(int, size);
    QFETCH(PileCase, change);
    QFETCH(QString, step);
    QFETCH(QList<int>, order);
    const QUuid pile = uuid::random();
    QList<SpacePlacement> cards;
    for (int i = 0; i < size; ++i) {
        SpacePlacement card = textAt(0, 0);
        card.pileID = pile;
        // Index 0 is the bottom card, so the top one is size - 1 and the second from the top is
        // size - 2.
        card.pileIndex = i;
        cards.append(card);
    }
    start(cards);
    std::visit(
        [&](auto& value) {
            // The rows cannot name a card because ids are random, so the id is filled in here. The
            // check is made per alternative at compile time, which lets the visitor compile for
            // alternatives without an id.
            if constexpr (requires { value.id; }) value.id = cards[size - 2].id;
        },
        change);
    markStatus();
    view_->applyPileChange(PileChange{change});

    if (step.isEmpty()) {
        QVERIFY(view_->undo().undoStack().isEmpty());
        QVERIFY(!saved());
        return;
    }
    QCOMPARE(test::stepNames(view_->undo().undoStack()), QStringList{step});
    for (int i = 0; i < size; ++i) {
        const SpacePlacement& now = placement(cards[i].id);
        // The place in the expected order is the new pile index, and -1 means the card is loose.
        // For 2, 0, 1, 3, card 0 has place 1 and card 2 has place 0.
        const qsizetype place = order.indexOf(i);
        QCOMPARE(now.pileIndex, place < 0 ? std::nullopt : std::optional<qint64>(place));
        QCOMPARE(now.pileID.has_value(), place >= 0);
    }

    choose(true);
    // Undo must restore every card of the pile, including those that were only renumbered or set
    // loose because another one left.
    for (const SpacePlacement& card : cards) QCOMPARE(placement(card.id), card);
}

// MARK: Grouping and moving

void UndoStructureTest::groupingAndItsUndo() {
    const SpacePlacement a = textAt(0, 0);
    const SpacePlacement b = textAt(200, 0);
    // Its parent is some other id, so this card does not belong to the top level used below.
    const SpacePlacement elsewhere = textAt(900, 0, 100, 100, uuid::random());
    start({a, b, elsewhere});
    const SpaceViewCallbacks calls = spaceViewCallbacks(*view_, spaceLevelInputs(*view_, std::nullopt));
    QMenu edit(QStringLiteral("Edit"));
    QAction* undo = view_->undo().registry().makeUndoAction(&edit);
    QAction* redo = view_->undo().registry().makeRedoAction(&edit);
    edit.addActions({undo, redo});

    // Only cards of the level group; none of it makes no folder.
    QCOMPARE(calls.onGroup({elsewhere.id}), std::nullopt);
    const auto folderID = calls.onGroup({a.id, b.id, elsewhere.id});
    QVERIFY(folderID);
    const SpacePlacement& folder = placement(*folderID);
    QCOMPARE(folder.content.as<Folder>()->name, QStringLiteral("Untitled"));
    // The two cards span 0 to 300 by 0 to 100, with the centre at (150, 50). A 300 by 240 folder
    // centred there starts at (150 - 150, 50 - 120) = (0, -70).
    QCOMPARE(undoFrameOf(folder), QRectF(0, -70, 300, 240));
    // Inside the folder the cards use its own coordinates. Both shift by (110, 170), so the
    // distance of 200 between them is kept.
    QCOMPARE(undoFrameOf(placement(a.id)), QRectF(110, 170, 100, 100));
    QCOMPARE(undoFrameOf(placement(b.id)), QRectF(310, 170, 100, 100));
    QCOMPARE(placement(a.id).parentID, folderID);
    QCOMPARE(placement(elsewhere.id), elsewhere);
    QCOMPARE(test::stepNames(view_->undo().undoStack()), QStringList{"Group"});
    QCOMPARE(undo->text(), QStringLiteral("Undo Group"));
    QVERIFY(!test::saveGrab(edit, QStringLiteral("undo-structure-edit-menu")).isEmpty());

    undo->trigger();
    // The action only starts the Undo; the folder is gone and the cards are back once the inverse
    // is on the Redo stack.
    QTRY_COMPARE(view_->undo().redoStack().size(), 1);
    QVERIFY(!exists(*folderID));
    QCOMPARE(placement(a.id), a);
    QCOMPARE(placement(b.id), b);
    QCOMPARE(redo->text(), QStringLiteral("Redo Group"));
    QCOMPARE(undo->text(), QStringLiteral("Undo"));

    // Redo adds the folder first, then puts the cards back into it.
    redo->trigger();
    // The order matters because the cards' parent is the folder. The folder returns under its old
    // id, so the parent ids recorded in the step still match.
    QTRY_COMPARE(view_->undo().undoStack().size(), 1);
    QCOMPARE(placement(*folderID).content.as<Folder>()->name, QStringLiteral("Untitled"));
    QCOMPARE(placement(b.id).parentID, folderID);
    QCOMPARE(undoFrameOf(placement(b.id)), QRectF(310, 170, 100, 100));
    QCOMPARE(undo->text(), QStringLiteral("Undo Group"));
    QCOMPARE(redo->text(), QStringLiteral("Redo"));
}

void UndoStructureTest::movingBetweenContainers() {
    Board boardContent;
    const SpacePlacement board = cardAt({boardContent}, 1000, 500, 360, 260);
    QList<SpacePlacement> cards{board};
    // The first card lies in a pile with the fourth, which stays on the board.
    for (int i = 0; i < 4; ++i) {
        SpacePlacement card = textAt(40 + 400 * i, 40, 300, 200, board.id);
        if (i == 0 || i == 3) {
            // The board's id doubles as the pile's id. Dividing by 3 gives the first card index 0
            // and the fourth index 1.
            card.pileID = board.id;
            card.pileIndex = i / 3;
        }
        cards.append(card);
    }
    const SpacePlacement outer = cardAt({Folder{}}, 0, 0, 300, 240);
    const SpacePlacement inner = cardAt({Folder{}}, 0, 0, 300, 240, outer.id);
    cards += {outer, inner};
    start(cards);
    // A snapshot of the space as loaded, taken before any move, against which the Undo below is
    // compared card by card.
    const QList<SpacePlacement> stored = view_->space().placements;

    const SpaceViewInputs inputs = spaceViewInputs(*view_, spaceLevelInputs(*view_, board.id));
    QVERIFY(inputs.folder && inputs.folder->onMoveOut);
    inputs.folder->onMoveOut({cards[1].id, cards[2].id, cards[3].id});
    for (int i = 0; i < 3; ++i) {
        const SpacePlacement& moved = placement(cards[i + 1].id);
        // The cards line up to the right of the board, level with its top: 1000 + 360 + a gap of
        // 40 = 1400. Each next one is 300 + 40 further, so they stand at 1400, 1740 and 2080.
        QCOMPARE(undoFrameOf(moved), QRectF(1400 + 340 * i, 500, 300, 200));
        QCOMPARE(moved.parentID, std::nullopt);
        QVERIFY(!moved.pileID && !moved.pileIndex);
    }
    QCOMPARE(test::stepNames(view_->undo().undoStack()), QStringList{"Move"});
    // The fourth card was not moved, but its pile partner left, so it no longer belongs to a pile.
    QVERIFY(!placement(cards[4].id).pileID);
    // Undo puts the cards back, the pile they left whole again.
    choose(true);
    for (const SpacePlacement& card : stored) QCOMPARE(placement(card.id), card);
    // Redo takes the cards out again: the rest of the test needs the first one on the top level
    // and exactly one step on the stack.
    choose(false);

    // Never into itself or below itself.
    const SpaceViewCallbacks calls = spaceViewCallbacks(*view_, spaceLevelInputs(*view_, std::nullopt));
    // The inner folder lies in the outer one, so this move would close a loop of parents; the next
    // call would make the folder its own parent. Both are ignored and add no step.
    calls.onMoveToFolder({outer.id}, inner.id);
    calls.onMoveToFolder({outer.id}, outer.id);
    QCOMPARE(view_->undo().undoStack().size(), 1);
    QCOMPARE(placement(outer.id), outer);

    // Into a container beside what it already holds.
    calls.onMoveToFolder({cards[1].id}, outer.id);
    QCOMPARE(placement(cards[1].id).parentID, std::optional(outer.id));
    // The outer folder already holds the inner one, from x 0 to 300. The card goes to its right
    // after a gap of 40, so x is 340, and y matches the top at 0.
    QCOMPARE(undoFrameOf(placement(cards[1].id)), QRectF(340, 0, 300, 200));

    // Dropped back onto its folder card, a fan item stays; dropped beside, it lands centred there.
    view_->dragOutOfFolderCard(inner.id, outer, QPointF(100, 100));
    // (100, 100) lies within the outer card, which covers 0 to 300 by 0 to 240, so no step joins
    // the two already there.
    QCOMPARE(view_->undo().undoStack().size(), 2);
    view_->dragOutOfFolderCard(inner.id, outer, QPointF(500, 100));
    // The drop point becomes the centre of the 300 by 240 card: 500 - 150 = 350 and 100 - 120 =
    // -20.
    QCOMPARE(undoFrameOf(placement(inner.id)), QRectF(350, -20, 300, 240));
    QCOMPARE(placement(inner.id).parentID, std::nullopt);
}

// MARK: Connectors

void UndoStructureTest::connectors() {
    // Shared by the first and third connector, to show what happens when an id occurs more than
    // once.
    const QUuid twice = uuid::random();
    Board boardContent;
    boardContent.connectors = {connector(QStringLiteral("a"), twice), connector(QStringLiteral("b")),
                               connector(QStringLiteral("c"), twice)};
    const SpacePlacement board = cardAt({boardContent}, 0, 0, 360, 260);
    start({board});
    // Looks the board up on every call and returns a copy of its list, so each comparison sees the
    // present state.
    const auto lines = [&] { return placement(board.id).content.as<Board>()->connectors; };

    const SpaceViewCallbacks top = spaceViewCallbacks(*view_, spaceLevelInputs(*view_, std::nullopt));
    // Connectors are stored in a board's content. The top level has no board to hold them, so
    // these callbacks stay empty and must be tested before use.
    QVERIFY(!top.onAddConnector && !top.onDeleteConnector && !top.onUpdateConnector && !top.onSetConnectorLabel);

    const SpaceViewCallbacks calls = spaceViewCallbacks(*view_, spaceLevelInputs(*view_, board.id));
    markStatus();
    // The label is already "b", and the id in the next call belongs to no connector: neither
    // changes the list, so there is no step and no save.
    calls.onSetConnectorLabel(boardContent.connectors[1].id, QStringLiteral("b"));
    calls.onDeleteConnector(uuid::random());
    QVERIFY(view_->undo().undoStack().isEmpty());
    QVERIFY(!saved());

    calls.onDeleteConnector(twice);
    // Deleting goes by id and removes every match, so both "a" and "c" disappear in a single step.
    QCOMPARE(lines(), QList<Connector>{boardContent.connectors[1]});
    QCOMPARE(test::stepNames(view_->undo().undoStack()), QStringList{"Line Change"});
    QTRY_VERIFY_WITH_TIMEOUT(saved(), test::workWait);

    const Connector added = connector(QString());
    calls.onAddConnector(added);
    Connector relabelled = added;
    relabelled.label = QString();
    relabelled.hasArrow = false;
    // The copy kept its id, so the update replaces the connector in place rather than adding a
    // second one.
    calls.onUpdateConnector(relabelled);
    QCOMPARE(lines(), (QList<Connector>{boardContent.connectors[1], relabelled}));
    QCOMPARE(view_->undo().undoStack().size(), 3);

    for (int i = 0; i < 3; ++i) choose(true);
    // Undoing the update, the addition and the deletion restores the exact list, with "a" and "c"
    // on either side of "b" and their shared id intact.
    QCOMPARE(lines(), boardContent.connectors);
    choose(false);
    // Redo repeats the oldest step first, which is the deletion, so only "b" is left.
    QCOMPARE(lines(), QList<Connector>{boardContent.connectors[1]});
}

// The class with Q_OBJECT is defined in a source file, so its generated meta-object code has to be
// included at the end, after the class; without it the program would not link.
QUILLORY_TEST_MAIN(UndoStructureTest)
#include "tst_undo_structure.moc"
