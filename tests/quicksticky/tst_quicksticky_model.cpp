/*
 * Drives the phase model of a small note panel directly, without widgets, and checks the phases,
 * texts, spaces and files it ends up with. The tests build a fresh ModelFixture, whose callbacks
 * stand in for the application and record what the model reports or hands over. Time passes when a
 * test advances the fixture's manual clock, so delayed steps are checked just before and just
 * after they are due. The model is told its spaces before a test acts, because choosing by number
 * and the fallback target both depend on that list.
 */
#include "quicksticky/QuickStickyModel.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace quillory;
using Phase = QuickStickyModel::Phase;

// QTest::addColumn and QFETCH go through QVariant, so these optionals have to be registered as
// metatypes. The macro has to stand at global scope, hence its place ahead of the anonymous
// namespace.
Q_DECLARE_METATYPE(std::optional<QUuid>)
Q_DECLARE_METATYPE(std::optional<quillory::SpaceEntry>)

namespace {

// The file name is derived from the id, so the two agree in each entry built here. A malformed id
// literal would quietly give a null QUuid.
SpaceEntry space(const char* id, const char* name) {
    SpaceEntry entry;
    entry.id = QUuid(QString::fromLatin1(id));
    entry.name = QString::fromLatin1(name);
    entry.file = SpaceEntry::fileName(entry.id);
    return entry;
}

// The fixture lists these three in this order, and spaces are chosen by position: 1 is ideas, 2 is
// work, 3 is trips.
const SpaceEntry ideas = space("{11111111-1111-1111-1111-111111111111}", "Ideas");
const SpaceEntry work = space("{22222222-2222-2222-2222-222222222222}", "Work");
const SpaceEntry trips = space("{33333333-3333-3333-3333-333333333333}", "Trips");
// Belongs to none of the spaces above, for an active id that the list does not contain.
const QUuid gone(QStringLiteral("{99999999-9999-9999-9999-999999999999}"));

// A model on a manual clock that records every phase it reports and every hand-over.
struct ModelFixture {
    // Declared before the model, which is built with its address. Members are destroyed in reverse
    // order, so the clock also outlives the model.
    ManualClock clock;
    QuickStickyModel model{&clock};
    QList<Phase> reported;
    QList<QuickStickyDraft> drafts;
    QList<QList<QUrl>> fileDrops;
    // Read when a hand-over happens, not when the callbacks are set, so a test may change it after
    // building the fixture.
    bool accept = true;

    ModelFixture() {
        model.onPhaseChange = [this](Phase phase) { reported.append(phase); };
        model.submit = [this](const QuickStickyDraft& draft) {
            // The draft is recorded before the answer is given, so a refused draft is counted too.
            drafts.append(draft);
            return accept;
        };
        model.submitFiles = [this](const QList<QUrl>& files, const std::optional<QUuid>&) {
            fileDrops.append(files);
            return accept;
        };
        // Active is the second space, not the first, so a test can tell the fallback to the active
        // space from the fallback to the first.
        model.updateSpaces({ideas, work, trips}, work.id);
    }
    void openWith(const QString& text) {
        model.open();
        model.setText(text);
    }
};

const QList<QUrl> pictures{QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))};

}  // namespace

class QuickStickyModelTest : public QObject {
    Q_OBJECT
private slots:
    void restingPointerOpensAfterPeek();
    void crossingQuicklyNeverOpens();
    void emptyPanelLeftCollapses();
    // Qt Test runs the slot of the same name once for each row that a _data slot adds.
    void panelLeftStaysOpen_data();
    void panelLeftStaysOpen();
    void sendBlankCollapses();
    void sendAcceptedShowsSavedThenRests();
    void sendRefusedKeepsText();
    void phaseReportsOnlyRealChanges();
    void targetSpace_data();
    void targetSpace();
    void chooseSpace_data();
    void chooseSpace();
    void updateSpacesClearsAMissingChoice();
    void dragNearOpensDropZone();
    void dragIgnoredWhileBusy_data();
    void dragIgnoredWhileBusy();
    void textOnlyDropIgnored();
    void dropTargetLeftClosesLater();
    void receiveFiles_data();
    void receiveFiles();
};

void QuickStickyModelTest::restingPointerOpensAfterPeek() {
    ModelFixture f;
    f.model.pointerEntered();
    QCOMPARE(f.model.phase(), Phase::peek);
    // At 0.4 s the panel still peeks and at 0.5 s it is open, so the delay lies between the two.
    f.clock.advance(0.4);
    QCOMPARE(f.model.phase(), Phase::peek);
    f.clock.advance(0.1);
    QCOMPARE(f.model.phase(), Phase::open);
    QCOMPARE(f.reported, (QList{Phase::peek, Phase::open}));
    // Opening uses up the scheduled step and leaves no other one behind.
    QVERIFY(!f.model.hasPendingStep());
}

void QuickStickyModelTest::crossingQuicklyNeverOpens() {
    ModelFixture f;
    f.model.pointerEntered();
    f.clock.advance(0.3);
    f.model.pointerExited();
    QCOMPARE(f.model.phase(), Phase::idle);
    // Runs well past the moment the panel would have opened, so an opening step that survived the
    // exit would show up in the reported phases.
    f.clock.advance(2);
    QCOMPARE(f.reported, (QList{Phase::peek, Phase::idle}));
}

void QuickStickyModelTest::emptyPanelLeftCollapses() {
    ModelFixture f;
    f.model.open();
    f.model.pointerExited();
    // Checked at 0.65 s and again at 0.75 s, on either side of the 0.7 s delay.
    f.clock.advance(0.65);
    QCOMPARE(f.model.phase(), Phase::open);
    f.clock.advance(0.1);
    QCOMPARE(f.model.phase(), Phase::idle);

    // Coming back within 0.7 s cancels the collapse.
    f.model.open();
    f.model.pointerExited();
    f.clock.advance(0.5);
    f.model.pointerEntered();
    f.clock.advance(2);
    QCOMPARE(f.model.phase(), Phase::open);
}

void QuickStickyModelTest::panelLeftStaysOpen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("picking");
    QTest::newRow("with text") << QStringLiteral("milk") << false;
    // The text is empty here, so picking alone has to hold the panel open.
    QTest::newRow("picking a space") << QString() << true;
}

void QuickStickyModelTest::panelLeftStaysOpen() {
    QFETCH(QString, text);
    QFETCH(bool, picking);
    ModelFixture f;
    f.openWith(text);
    f.model.setPicking(picking);
    f.model.pointerExited();
    // Far longer than the 0.7 s after which an empty panel collapses.
    f.clock.advance(5);
    QCOMPARE(f.model.phase(), Phase::open);
}

void QuickStickyModelTest::sendBlankCollapses() {
    ModelFixture f;
    f.openWith(QStringLiteral("  \n\t "));
    QVERIFY(!f.model.canSave());
    // With whitespace alone, send() only collapses: submit is not called, and the text stays
    // exactly as typed.
    f.model.send();
    QCOMPARE(f.model.phase(), Phase::idle);
    QVERIFY(f.drafts.isEmpty());
    QCOMPARE(f.model.text(), QStringLiteral("  \n\t "));
}

void QuickStickyModelTest::sendAcceptedShowsSavedThenRests() {
    ModelFixture f;
    // The leading space and the trailing newline reach the draft untouched, so canSave ignores
    // blanks but the text itself is not trimmed.
    f.openWith(QStringLiteral(" buy milk\n"));
    f.model.chooseSpace(3);
    // Set after chooseSpace, because a valid choice ends picking by itself. This way it must be
    // send() that clears the flag.
    f.model.setPicking(true);
    f.model.send();
    QCOMPARE(f.drafts, (QList{QuickStickyDraft{QStringLiteral(" buy milk\n"), trips.id}}));
    QCOMPARE(f.model.phase(), Phase::sending);
    QVERIFY(!f.model.isPicking());
    // The space is already recorded while the phase is still sending, before the saved phase
    // begins.
    QCOMPARE(f.model.savedSpace(), std::optional(trips));
    QVERIFY(!f.model.didAddFiles());
    // At 0.25 s the text is still there; by 0.35 s the phase is saved and the text is gone.
    // Clearing it waits for that change.
    f.clock.advance(0.25);
    QCOMPARE(f.model.phase(), Phase::sending);
    QCOMPARE(f.model.text(), QStringLiteral(" buy milk\n"));
    f.clock.advance(0.1);
    QCOMPARE(f.model.phase(), Phase::saved);
    QCOMPARE(f.model.text(), QString());
    f.clock.advance(1.7);
    QCOMPARE(f.model.phase(), Phase::saved);
    f.clock.advance(0.1);
    QCOMPARE(f.model.phase(), Phase::idle);
    // The chosen space stays chosen for the next sticky.
    QCOMPARE(f.model.spaceID(), std::optional(trips.id));
}

void QuickStickyModelTest::sendRefusedKeepsText() {
    ModelFixture f;
    f.accept = false;
    f.openWith(QStringLiteral("call Ana"));
    f.model.send();
    // The callback was asked once and refused. Only then does the panel rest, without naming a
    // saved space.
    QCOMPARE(f.drafts.size(), 1);
    QCOMPARE(f.model.phase(), Phase::idle);
    QCOMPARE(f.model.text(), QStringLiteral("call Ana"));
    QCOMPARE(f.model.savedSpace(), std::nullopt);
    // Sending outside the open phase does nothing.
    f.model.send();
    QCOMPARE(f.drafts.size(), 1);
}

void QuickStickyModelTest::phaseReportsOnlyRealChanges() {
    ModelFixture f;
    // The signal and the onPhaseChange callback are two separate reports of the same change, so
    // both are counted.
    QSignalSpy changes(&f.model, &QuickStickyModel::phaseChanged);
    // Already idle, so nothing is reported. The six calls from here to the last collapse() make
    // just two changes: to open and back to idle.
    f.model.setPhase(Phase::idle);
    f.model.open();
    f.model.open();
    f.model.pointerEntered();  // in open: only cancels
    f.model.collapse();
    f.model.collapse();
    QCOMPARE(f.reported, (QList{Phase::open, Phase::idle}));
    QCOMPARE(changes.count(), 2);
}

void QuickStickyModelTest::targetSpace_data() {
    QTest::addColumn<QList<SpaceEntry>>("spaces");
    QTest::addColumn<std::optional<QUuid>>("active");
    QTest::addColumn<int>("choose");
    QTest::addColumn<std::optional<SpaceEntry>>("expected");
    const QList<SpaceEntry> all{ideas, work, trips};
    // The rows go down the order of precedence: chosen, then active, then first. A choice of 0
    // means that nothing is chosen.
    QTest::newRow("the chosen space") << all << std::optional(work.id) << 3 << std::optional(trips);
    QTest::newRow("else the active one") << all << std::optional(work.id) << 0 << std::optional(work);
    QTest::newRow("else the first") << all << std::optional<QUuid>() << 0 << std::optional(ideas);
    QTest::newRow("active one unknown: the first") << all << std::optional(gone) << 0 << std::optional(ideas);
    QTest::newRow("no spaces") << QList<SpaceEntry>{} << std::optional(work.id) << 0 << std::optional<SpaceEntry>();
}

void QuickStickyModelTest::targetSpace() {
    QFETCH(QList<SpaceEntry>, spaces);
    QFETCH(std::optional<QUuid>, active);
    QFETCH(int, choose);
    QFETCH(std::optional<SpaceEntry>, expected);
    ModelFixture f;
    // Replaces the fixture's list before choosing, as the number is looked up in the list the
    // model holds at that moment.
    f.model.updateSpaces(spaces, active);
    f.model.chooseSpace(choose);
    QCOMPARE(f.model.targetSpace(), expected);
}

void QuickStickyModelTest::chooseSpace_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<std::optional<QUuid>>("expected");
    QTest::newRow("0") << 0 << std::optional<QUuid>();
    // Numbers start at 1, so with three spaces 4 is the first one too large.
    QTest::newRow("past the end") << 4 << std::optional<QUuid>();
    QTest::newRow("negative") << -1 << std::optional<QUuid>();
    QTest::newRow("first") << 1 << std::optional(ideas.id);
    QTest::newRow("last") << 3 << std::optional(trips.id);
}

void QuickStickyModelTest::chooseSpace() {
    QFETCH(int, number);
    QFETCH(std::optional<QUuid>, expected);
    ModelFixture f;
    f.model.open();
    f.model.setPicking(true);
    f.model.chooseSpace(number);
    QCOMPARE(f.model.spaceID(), expected);
    // An empty optional makes !expected true: a number that picks nothing leaves picking on, and a
    // valid one ends it.
    QCOMPARE(f.model.isPicking(), !expected);
}

void QuickStickyModelTest::updateSpacesClearsAMissingChoice() {
    ModelFixture f;
    f.model.chooseSpace(1);
    // The choice is kept as an id, not as a position, so it survives a new list that still
    // contains ideas.
    f.model.updateSpaces({ideas, trips}, trips.id);
    QCOMPARE(f.model.spaceID(), std::optional(ideas.id));
    f.model.updateSpaces({work, trips}, trips.id);
    QCOMPARE(f.model.spaceID(), std::nullopt);
    // With the choice cleared, the target falls back to the active space. Trips is second in the
    // list, so this is not the first-space fallback.
    QCOMPARE(f.model.targetSpace(), std::optional(trips));
}

void QuickStickyModelTest::dragNearOpensDropZone() {
    ModelFixture f;
    f.model.pointerEntered();
    f.model.fileDragMoved(true);
    QCOMPARE(f.model.phase(), Phase::dropZone);
    // The peek's pending open was cancelled.
    f.clock.advance(1);
    QCOMPARE(f.model.phase(), Phase::dropZone);
    // Moving away without having entered the drop target closes it at once.
    f.model.fileDragMoved(false);
    QCOMPARE(f.model.phase(), Phase::idle);
    QCOMPARE(f.reported, (QList{Phase::peek, Phase::dropZone, Phase::idle}));

    // Over the drop target, moving away keeps it.
    f.model.fileDragMoved(true);
    f.model.setDropTargeted(true);
    f.model.fileDragMoved(false);
    QCOMPARE(f.model.phase(), Phase::dropZone);
}

void QuickStickyModelTest::dragIgnoredWhileBusy_data() {
    QTest::addColumn<Phase>("phase");
    QTest::newRow("open") << Phase::open;
    QTest::newRow("sending") << Phase::sending;
    QTest::newRow("saved") << Phase::saved;
}

void QuickStickyModelTest::dragIgnoredWhileBusy() {
    QFETCH(Phase, phase);
    ModelFixture f;
    // Puts the model straight into the phase without a send, so a recorded file drop could only
    // come from receiveFiles below.
    f.model.setPhase(phase);
    f.model.fileDragMoved(true);
    f.model.setDropTargeted(true);
    QCOMPARE(f.model.phase(), phase);
    QVERIFY(!f.model.isDropTargeted());
    f.model.receiveFiles(pictures);
    QVERIFY(f.fileDrops.isEmpty());
    QCOMPARE(f.model.phase(), phase);
}

void QuickStickyModelTest::textOnlyDropIgnored() {
    // The view hands over nothing for a drop without files: the zone closes, nothing is saved.
    ModelFixture f;
    // Being over the target opens the drop zone from idle by itself, with no fileDragMoved first.
    f.model.setDropTargeted(true);
    f.model.receiveFiles({});
    QCOMPARE(f.model.phase(), Phase::idle);
    QVERIFY(f.fileDrops.isEmpty());
}

void QuickStickyModelTest::dropTargetLeftClosesLater() {
    ModelFixture f;
    f.model.setDropTargeted(true);
    QCOMPARE(f.model.phase(), Phase::dropZone);
    f.model.setDropTargeted(false);
    // Unlike a drag that moves away before reaching the target, leaving the target closes with a
    // delay: still open at 0.15 s, closed by 0.25 s.
    f.clock.advance(0.15);
    QCOMPARE(f.model.phase(), Phase::dropZone);
    f.clock.advance(0.1);
    QCOMPARE(f.model.phase(), Phase::idle);
}

void QuickStickyModelTest::receiveFiles_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QList<QUrl>>("files");
    QTest::addColumn<bool>("saved");
    QTest::newRow("accepted") << true << pictures << true;
    QTest::newRow("refused") << false << pictures << false;
    // The application would accept here, but an empty list is not handed over, so the result is
    // the same as a refusal.
    QTest::newRow("empty") << true << QList<QUrl>{} << false;
}

void QuickStickyModelTest::receiveFiles() {
    QFETCH(bool, accept);
    QFETCH(QList<QUrl>, files);
    QFETCH(bool, saved);
    ModelFixture f;
    f.accept = accept;
    // Text left unsent before the drop has to survive it in all three rows.
    f.model.setText(QStringLiteral("half a thought"));
    f.model.setDropTargeted(true);
    // The test sets this flag itself, and receiveFiles has to clear it on each path, the empty
    // list included.
    f.model.isReceivingDrop = true;
    f.model.receiveFiles(files);
    QVERIFY(!f.model.isReceivingDrop);
    QVERIFY(!f.model.isDropTargeted());
    QCOMPARE(f.model.text(), QStringLiteral("half a thought"));
    if (!saved) {
        QCOMPARE(f.model.phase(), Phase::idle);
        QCOMPARE(f.model.savedSpace(), std::nullopt);
        QVERIFY(!f.model.didAddFiles());
        return;
    }
    QCOMPARE(f.fileDrops, QList<QList<QUrl>>{files});
    // Files go straight to saved, with no sending phase between. The space is work, the active
    // one, as none was chosen.
    QCOMPARE(f.model.phase(), Phase::saved);
    QVERIFY(f.model.didAddFiles());
    QCOMPARE(f.model.savedSpace(), std::optional(work));
    // The saved phase lasts past 1.75 s and is over by 1.85 s.
    f.clock.advance(1.75);
    QCOMPARE(f.model.phase(), Phase::saved);
    f.clock.advance(0.1);
    QCOMPARE(f.model.phase(), Phase::idle);
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QUILLORY_TEST_CORE_MAIN(QuickStickyModelTest)
#include "tst_quicksticky_model.moc"
