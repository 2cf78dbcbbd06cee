/*
 * Checks three parts of the learn-the-basics checklist: the fixed list of steps with their
 * wording, the comma-separated text that stores which steps are learned, and the comparison that
 * finds newly learned steps. That comparison takes a space before and after an edit. Its data rows
 * start from one small base space, and most change a single thing in a copy, so a failing row
 * points at one rule. The expected result is a set, so a row also fails when an extra step is
 * reported.
 */
#include "model/space/Space.h"
#include "onboarding/BasicsLearned.h"
#include "support/TestSupport.h"
#include "ui/kit/KeyNames.h"

#include <QApplication>
#include <QTest>

using namespace quillory;

namespace {

using Steps = BasicsSteps;

// Sets only content and size; position and pile fields keep their defaults, so a test that needs a
// piled or moved card must edit the placement itself.
SpacePlacement placed(PlacedContent content) {
    SpacePlacement card;
    card.content = std::move(content);
    card.width = 200;
    card.height = 120;
    return card;
}

Sticky sticky(std::optional<QString> color = std::nullopt) { return Sticky{uuid::random(), QStringLiteral("hi"), true, color}; }
Folder folder(std::optional<QString> color = std::nullopt) { return Folder{QStringLiteral("Box"), std::nullopt, color}; }

}  // namespace

// The data tables carry these types as columns, which go through Qt's meta-type system. The macro
// has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(quillory::Space)
Q_DECLARE_METATYPE(quillory::BasicsSteps)

class BasicsStepsTest : public QObject {
    Q_OBJECT

private slots:
    void stepsInOrder();
    // Qt Test runs a slot ending in _data first, then calls the slot of the same name once per
    // row.
    void readingTheStoredSet_data();
    void readingTheStoredSet();
    void writingTheStoredSet();
    void detection_data();
    void detection();
};

// The two lists and the enum are matched by index, so a step that is inserted or moved must change
// in both lists at the same position, and the count of 11 with it.
void BasicsStepsTest::stepsInOrder() {
    const QStringList titles{
        QStringLiteral("Create a note"),          QStringLiteral("Create a sticky"),
        QStringLiteral("Jot a sticky from the top of the screen"), QStringLiteral("Add a title"),
        QStringLiteral("Add an image"),           QStringLiteral("Write a note on an image"),
        QStringLiteral("Give something a color"), QStringLiteral("Create a folder"),
        QStringLiteral("Stack cards into a pile"), QStringLiteral("Search everything"),
        QStringLiteral("Make another space")};
    const QStringList raw{QStringLiteral("note"),  QStringLiteral("sticky"), QStringLiteral("quickSticky"),
                          QStringLiteral("title"), QStringLiteral("image"),  QStringLiteral("imageNote"),
                          QStringLiteral("color"), QStringLiteral("folder"), QStringLiteral("pile"),
                          QStringLiteral("search"), QStringLiteral("space")};
    const auto steps = allCases<BasicsStep>();
    QCOMPARE(int(steps.size()), 11);
    QCOMPARE(basicsStepCount, 11);
    for (int i = 0; i < 11; ++i) {
        QCOMPARE(stepTitle(steps[i]), titles[i]);
        QCOMPARE(rawValue(steps[i]), raw[i]);
        QCOMPARE(fromRawValue<BasicsStep>(raw[i]), std::optional(steps[i]));
        QVERIFY(!stepDetail(steps[i]).isEmpty());
        // The bold parts are paired.
        QCOMPARE(stepDetail(steps[i]).count(QStringLiteral("**")) % 2, 0);
    }
    // Raw names are matched with case: "note" is a step, "Note" is not.
    QVERIFY(!fromRawValue<BasicsStep>(u"Note"));

    // Hints only on three steps, in this platform's key names.
    for (const BasicsStep step : steps) {
        const bool hinted = step == BasicsStep::note || step == BasicsStep::search || step == BasicsStep::space;
        QCOMPARE(stepShortcutHint(step).has_value(), hinted);
    }
    // Expected hints go through shortcutText too, so the check follows the key names of the
    // platform it runs on.
    QCOMPARE(*stepShortcutHint(BasicsStep::note), shortcutText(u"Ctrl+N"));
    QCOMPARE(*stepShortcutHint(BasicsStep::search), shortcutText(u"Ctrl+K"));
    QCOMPARE(*stepShortcutHint(BasicsStep::space), shortcutText(u"Ctrl+Shift+N"));
    QVERIFY(!stepDetail(BasicsStep::note).contains(QChar(0x2318)));  // no Command sign on this platform
    QVERIFY(stepDetail(BasicsStep::note).contains(shortcutText(u"Ctrl+N")));
    QVERIFY(stepDetail(BasicsStep::space).startsWith(QStringLiteral("Press ") + shortcutText(u"Ctrl+Shift+N") + u','));
    QVERIFY(stepDetail(BasicsStep::quickSticky).contains(QStringLiteral("Don\u2019t want it there? Turn it off in **Settings**.")));
    QVERIFY(stepDetail(BasicsStep::image).endsWith(QStringLiteral("pick **Import\u2026**.")));
}

void BasicsStepsTest::readingTheStoredSet_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Steps>("steps");
    QTest::newRow("empty") << QString() << Steps{};
    QTest::newRow("only commas") << QStringLiteral(",,,") << Steps{};
    // Splits into five pieces, of which one matches. The empty piece and "bogus" are dropped,
    // "Note" fails on case, and " sticky" fails because its leading space is not trimmed.
    QTest::newRow("noise around one step") << QStringLiteral("note,,bogus,Note, sticky") << Steps{BasicsStep::note};
    // The trailing comma leaves an empty last piece, which must not add a step or an error.
    QTest::newRow("duplicates collapse") << QStringLiteral("pile,pile,space,") << Steps{BasicsStep::pile, BasicsStep::space};
}

void BasicsStepsTest::readingTheStoredSet() {
    QFETCH(QString, stored);
    QFETCH(Steps, steps);
    QCOMPARE(learnedSet(stored), steps);
}

void BasicsStepsTest::writingTheStoredSet() {
    QCOMPARE(learnedString({}), QString());
    // Output follows the order of the enum, not the order the steps were given in, so equal sets
    // give equal text.
    QCOMPARE(learnedString({BasicsStep::space, BasicsStep::note}), QStringLiteral("note,space"));
    const auto cases = allCases<BasicsStep>();
    QCOMPARE(learnedString(Steps(cases.begin(), cases.end())),
             QStringLiteral("note,sticky,quickSticky,title,image,imageNote,color,folder,pile,search,space"));
    // Reading and writing again normalises the stored text.
    QCOMPARE(learnedString(learnedSet(u"space,,zzz,note,space")), QStringLiteral("note,space"));
}

void BasicsStepsTest::detection_data() {
    QTest::addColumn<Space>("before");
    QTest::addColumn<Space>("after");
    QTest::addColumn<Steps>("steps");

    const SpacePlacement note = placed({PlacedNote{uuid::random(), NoteCardStyle::document}});
    const SpacePlacement box = placed({folder(QStringLiteral("forest"))});
    // Later rows edit these cards by position: index 0 is the note and index 1 is the
    // forest-coloured folder.
    Space base{uuid::random(), std::nullopt, QStringLiteral("Desk"), {note, box}};
    // Copies the base, so the existing cards keep their identity and only the appended one is new.
    // It is always last, which the coloured sticky row below relies on.
    const auto adding = [&](PlacedContent content) {
        Space changed = base;
        changed.placements.append(placed(std::move(content)));
        return changed;
    };

    // The added sticky would count in the same space. With a different space id nothing is
    // reported, so switching spaces cannot pass for an edit.
    Space elsewhere = adding({sticky()});
    elsewhere.id = uuid::random();
    QTest::newRow("another space") << base << elsewhere << Steps{};
    QTest::newRow("new link") << base << adding({PlacedLink{*Url::parse(QStringLiteral("https://example.com"))}}) << Steps{};
    QTest::newRow("new board") << base << adding({Board{}}) << Steps{};
    QTest::newRow("new shape") << base << adding({DiagramShape{}}) << Steps{};
    // Detection is given nothing but the two spaces, and this file id is random, so the kind of
    // content alone earns the image step.
    QTest::newRow("new PDF card") << base << adding({PlacedFile{uuid::random()}}) << Steps{BasicsStep::image};
    QTest::newRow("new text card") << base << adding({PlacedText{QStringLiteral("Title")}}) << Steps{BasicsStep::title};
    // The card style does not matter: a note drawn as a sticky is still a note.
    QTest::newRow("new sticky-style note") << base << adding({PlacedNote{uuid::random(), NoteCardStyle::sticky}})
                                          << Steps{BasicsStep::note};
    QTest::newRow("new folder") << base << adding({folder()}) << Steps{BasicsStep::folder};
    // A new card comes with its colour and pile: only its kind counts.
    Space colouredPiled = adding({sticky(QStringLiteral("ember"))});
    colouredPiled.placements.last().pileID = uuid::random();
    QTest::newRow("new coloured sticky in a pile") << base << colouredPiled << Steps{BasicsStep::sticky};

    Space inPile = base;
    inPile.placements[0].pileID = uuid::random();
    inPile.placements[0].pileIndex = 0;
    // The card already had a pile, so this row shows that a change from one pile to another
    // counts, while the row after it shows that leaving a pile does not.
    Space otherPile = inPile;
    otherPile.placements[0].pileID = uuid::random();
    QTest::newRow("into a pile") << base << inPile << Steps{BasicsStep::pile};
    QTest::newRow("into another pile") << inPile << otherPile << Steps{BasicsStep::pile};
    QTest::newRow("out of a pile") << inPile << base << Steps{};

    // Going from forest to no colour is a colour change as well; the new value need not be set.
    Space cleared = base;
    cleared.placements[1].content.as<Folder>()->color = std::nullopt;
    QTest::newRow("folder colour cleared") << base << cleared << Steps{BasicsStep::color};
    Space resized = base;
    resized.placements[0].width = 500;
    resized.placements[0].x = 300;
    QTest::newRow("note resized and moved") << base << resized << Steps{};

    // One comparison can report several steps: the new card gives its kind and the old folder
    // gives the colour.
    Space both = adding({sticky()});
    both.placements[1].content.as<Folder>()->color = QStringLiteral("sunset");
    QTest::newRow("new sticky and recoloured folder") << base << both << Steps{BasicsStep::sticky, BasicsStep::color};

    // Of two cards with one id in the old space, the first is the one compared.
    Space twice = base;
    // The copy shares the folder's id but is sunset. Compared with the first folder, forest to
    // sunset is a change; if the later copy won, sunset against sunset would report nothing.
    SpacePlacement copy = twice.placements[1];
    copy.content.as<Folder>()->color = QStringLiteral("sunset");
    twice.placements.append(copy);
    Space recoloured = base;
    recoloured.placements[1].content.as<Folder>()->color = QStringLiteral("sunset");
    QTest::newRow("duplicate ids: first kept") << twice << recoloured << Steps{BasicsStep::color};
}

void BasicsStepsTest::detection() {
    QFETCH(Space, before);
    QFETCH(Space, after);
    QFETCH(Steps, steps);
    QCOMPARE(detectLearned(before, after), steps);
}

QUILLORY_TEST_MAIN(BasicsStepsTest)
#include "tst_basics_steps.moc"
