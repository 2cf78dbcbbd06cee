/*
 * Checks the starter space that makeWelcomeSpace builds from onboarding answers, a list of notes
 * and a set of picture files. The space comes back as one flat placement list in the order title,
 * pictures, notes, twelve fixed cards; the helpers filter or slice that list without reordering
 * it, so the tests can address cards by position. One test pins the complete layout to exact
 * frames, and the later ones vary one input at a time and look at the cards it affects. Each test
 * builds its own spaces; the state they share is the default locale, set once before the first of
 * them.
 */
#include "model/note/NoteDocument.h"
#include "onboarding/WelcomeContent.h"
#include "support/TestSupport.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/KeyNames.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTest>
#include <cmath>

using namespace quillory;

namespace {

// Position and size of a card. The defaulted comparison is exact, with no tolerance, which works
// because the expected values are whole numbers and the title's height is rounded up.
struct Frame {
    double x, y, width, height;
    bool operator==(const Frame&) const = default;
};

Frame frameOf(const SpacePlacement& card) { return {card.x, card.y, card.width, card.height}; }

// Gives each picture its own random id. Nothing here stores a file behind it: the id serves to
// trace a card back to the picture it was made for.
DemoArtFiles everyPicture() {
    DemoArtFiles files;
    for (DemoArt art : allDemoArt) files[art] = uuid::random();
    return files;
}

// Keeps the order of the placements, so index i here matches the i-th picture of the expected
// table.
QList<SpacePlacement> fileCards(const Space& space) {
    QList<SpacePlacement> found;
    for (const SpacePlacement& card : space.placements) {
        if (card.content.as<PlacedFile>()) found.append(card);
    }
    return found;
}

// Like fileCards, keeps placement order; the tests compare the result index by index with the
// notes they passed in.
QList<SpacePlacement> noteCards(const Space& space) {
    QList<SpacePlacement> found;
    for (const SpacePlacement& card : space.placements) {
        if (card.content.as<PlacedNote>()) found.append(card);
    }
    return found;
}

// The twelve fixed cards: everything after the title, the pictures and the notes.
QList<SpacePlacement> fixedCards(const Space& space) { return space.placements.mid(space.placements.size() - 12); }

// A card that is not a sticky gives a null string, so comparing its text with an expected one
// fails instead of dereferencing a null pointer.
QString stickyText(const SpacePlacement& card) { return card.content.as<Sticky>() ? card.content.as<Sticky>()->text : QString(); }

// The first notes of a freshly made set. Their ids differ from those of any other call, so a test
// must keep this list to compare ids with the cards. A count of 0 gives an empty list.
QList<Note> notes(int count) { return makeWelcomeNotes().mid(0, count); }

}  // namespace

// Lets a list of interests travel through a QTest data column and back out through QFETCH.
Q_DECLARE_METATYPE(QList<quillory::OnboardingInterest>)

class WelcomeSpaceTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests, so that text formatted with the default locale does not
    // depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void demoArt();
    void welcomeNotes();
    void everything();
    void pictures_data();
    void pictures();
    void notePiles_data();
    void notePiles();
    void greetingAndSignature_data();
    void greetingAndSignature();
    void interests_data();
    void interests();
    void longNameMakesATallerTitle();
};

// Raw values are used to build resource names, so their spelling matters: "lacabra" is found,
// while "Lacabra" with a capital is not.
void WelcomeSpaceTest::demoArt() {
    QCOMPARE(rawValue(DemoArt::constructivist), QStringLiteral("constructivist"));
    QCOMPARE(fromRawValue<DemoArt>(u"lacabra"), std::optional(DemoArt::lacabra));
    QVERIFY(!fromRawValue<DemoArt>(u"Lacabra"));
    QCOMPARE(demoArtExtension(DemoArt::video), QStringLiteral("mov"));
    QCOMPARE(demoArtExtension(DemoArt::ink), QStringLiteral("png"));
    QCOMPARE(demoArtExtension(DemoArt::tree), QStringLiteral("jpg"));
    // Every picture and the movie ship with the application.
    for (DemoArt art : allDemoArt) {
        const auto resource = demoArtResource(art);
        QVERIFY2(resource, qPrintable(rawValue(art)));
        QVERIFY(resource->endsWith(QStringLiteral("/demo-") + rawValue(art) + u'.' + demoArtExtension(art)));
        QFile file(*resource);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An existing but empty or nearly empty resource must fail too, not just a missing one.
        QVERIFY(file.size() > 100);
    }
    QFile movie(*demoArtResource(DemoArt::video));
    QVERIFY(movie.open(QIODevice::ReadOnly));
    // A QuickTime movie opens with a four-byte box size followed by the box type, so bytes 4 to 7
    // read "ftyp". This shows the resource is a real movie and not just a file with the right
    // extension.
    QCOMPARE(movie.read(8).mid(4), QByteArray("ftyp"));
}

void WelcomeSpaceTest::welcomeNotes() {
    const QList<Note> made = makeWelcomeNotes();
    QCOMPARE(made.size(), 3);
    QCOMPARE(made[0].document.title(), QStringLiteral("New York, three days"));
    QCOMPARE(made[1].document.title(), QStringLiteral("Why is the sky blue?"));
    QCOMPARE(made[2].document.title(), QStringLiteral("Writing in a note"));
    QVERIFY(made[0].id != made[1].id && made[1].id != made[2].id && !made[0].id.isNull());
    QVERIFY(makeWelcomeNotes()[0].id != made[0].id);  // fresh ids each time
    // The sky note links to the encyclopedia.
    bool linked = false;
    // The link belongs to a run inside a block, so both levels are searched. The run's text must
    // be exactly "Wikipedia": a link spread over a longer run would not count.
    for (const NoteBlock& block : made[1].document.blocks) {
        for (const NoteRun& run : block.runs) {
            if (run.text == u"Wikipedia" && run.link
                && run.link->text() == u"https://en.wikipedia.org/wiki/Rayleigh_scattering")
                linked = true;
        }
    }
    QVERIFY(linked);
}

// Pins the layout with all inputs present. The positions used here (title at 0, pictures from 1,
// notes after them, fixed cards last) are what the other tests rely on when they pick cards by
// index.
void WelcomeSpaceTest::everything() {
    OnboardingAnswers answers;
    answers.name = QStringLiteral("Ada");
    answers.spaceName = QStringLiteral("Garden");
    const QList<Note> three = makeWelcomeNotes();
    const DemoArtFiles files = everyPicture();
    const Space space = makeWelcomeSpace(answers, three, files);

    QVERIFY(!space.id.isNull());
    QCOMPARE(space.name, QStringLiteral("Garden"));
    QVERIFY(space.viewport);
    QCOMPARE(space.viewport->centerX, 460.0);
    QCOMPARE(space.viewport->centerY, 200.0);
    QCOMPARE(space.viewport->scale, 1.6);
    // Title, ten pictures, three notes and twelve fixed cards: 26 in all. The two cards inside the
    // folder are counted as well, since children sit in the same flat list as their parent.
    QCOMPARE(space.placements.size(), 1 + 10 + 3 + 12);

    const SpacePlacement& titleCard = space.placements[0];
    QCOMPARE(titleCard.content.as<PlacedText>()->text, QStringLiteral("Garden"));
    const QFontMetricsF metrics(systemFont(40, QFont::DemiBold));
    // Measures the title the way its card needs it: 464 is the card's width of 480 less 16, and
    // the same 16 is added to the height below. The huge rectangle height leaves wrapped text room
    // to grow. The result depends on the installed font, so it is computed here instead of written
    // as a number.
    const double measured = std::ceil(metrics.boundingRect(QRectF(0, 0, 464, 1e6), Qt::TextWordWrap, QStringLiteral("Garden")).height());
    QCOMPARE(frameOf(titleCard), (Frame{220, 152, 480, measured + 16}));

    // The pictures in the table's order with its frames; the three photos piled 0, 1, 2.
    const QList<std::pair<DemoArt, Frame>> pictures{
        {DemoArt::swatch, {515, 270, 245, 310}},  {DemoArt::flatiron, {785, 270, 215, 382}},
        {DemoArt::constructivist, {1025, 270, 225, 310}}, {DemoArt::palms, {1275, 270, 240, 360}},
        {DemoArt::riso, {1390, 790, 230, 320}},   {DemoArt::video, {1645, 790, 400, 225}},
        {DemoArt::ink, {585, 1110, 430, 290}},    {DemoArt::bridge, {1125, 790, 240, 360}},
        {DemoArt::tree, {1125, 790, 240, 360}},   {DemoArt::lacabra, {1125, 790, 240, 360}}};
    const QList<SpacePlacement> shown = fileCards(space);
    QCOMPARE(shown.size(), 10);
    for (int i = 0; i < 10; ++i) {
        // Ties the card to its picture through the random id, so two pictures swapped in the
        // layout are noticed even where their frames are equal, as with the three photos.
        QCOMPARE(shown[i].content.as<PlacedFile>()->id, files.at(pictures[i].first));
        QCOMPARE(frameOf(shown[i]), pictures[i].second);
        QCOMPARE(space.placements[1 + i].id, shown[i].id);
        QVERIFY(!shown[i].parentID && !shown[i].page && !shown[i].textScale);
        // The first seven pictures lie on their own. Only the last three, which share one frame,
        // belong to a pile.
        if (i < 7) QVERIFY(!shown[i].pileID && !shown[i].pileIndex);
    }
    // The first operand matters: three missing pile ids would also compare equal to each other.
    QVERIFY(shown[7].pileID && shown[7].pileID == shown[8].pileID && shown[8].pileID == shown[9].pileID);
    QCOMPARE(shown[7].pileIndex, std::optional<qint64>(0));
    QCOMPARE(shown[8].pileIndex, std::optional<qint64>(1));
    QCOMPARE(shown[9].pileIndex, std::optional<qint64>(2));

    // Trip and sky piled at (1405, 1110), the writing note alone at (1770, 1110).
    const QList<SpacePlacement> placedNotes = noteCards(space);
    QCOMPARE(placedNotes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Cards refer to the notes by the ids passed in, so the space must be built from the same
        // list that is compared here.
        QCOMPARE(placedNotes[i].content.as<PlacedNote>()->id, three[i].id);
        QCOMPARE(placedNotes[i].content.as<PlacedNote>()->style, NoteCardStyle::document);
    }
    QCOMPARE(frameOf(placedNotes[0]), (Frame{1405, 1110, 340, 420}));
    QCOMPARE(frameOf(placedNotes[1]), (Frame{1405, 1110, 340, 420}));
    QCOMPARE(frameOf(placedNotes[2]), (Frame{1770, 1110, 340, 420}));
    QVERIFY(placedNotes[0].pileID && placedNotes[0].pileID == placedNotes[1].pileID);
    // Notes and photos form two separate piles; a shared id would merge cards that lie far apart.
    QVERIFY(placedNotes[0].pileID != shown[7].pileID);
    QCOMPARE(placedNotes[0].pileIndex, std::optional<qint64>(0));
    QCOMPARE(placedNotes[1].pileIndex, std::optional<qint64>(1));
    QVERIFY(!placedNotes[2].pileID && !placedNotes[2].pileIndex);

    // The twelve fixed cards.
    const QList<SpacePlacement> fixed = fixedCards(space);
    // Frames five and six, at (120, 120) and (410, 120), belong to the cards inside the folder.
    // Their coordinates are relative to the folder's own space, not to the top level.
    const QList<Frame> frames{{220, 270, 270, 240},  {1330, 560, 200, 170}, {1540, 270, 290, 285},
                              {1855, 285, 300, 240}, {120, 120, 260, 140},  {410, 120, 260, 140},
                              {220, 790, 240, 290},  {485, 790, 290, 225},  {800, 790, 300, 255},
                              {220, 1110, 340, 355}, {760, 1340, 220, 110}, {1125, 1175, 240, 150}};
    // One entry for each fixed card, in the same order as the frames. The fourth is the folder's
    // colour, which is read from the Folder and not from a Sticky; nullopt means the card has no
    // colour set.
    const QList<std::optional<QString>> colors{
        QStringLiteral("aurora"), QStringLiteral("sunset"), QStringLiteral("forest"), QStringLiteral("twilight"), std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, QStringLiteral("twilight"), QStringLiteral("graphite"), std::nullopt, QStringLiteral("ember")};
    const Folder* folder = fixed[3].content.as<Folder>();
    QVERIFY(folder);
    QCOMPARE(folder->name, QStringLiteral("Open me"));
    QVERIFY(!folder->viewport);
    QSet<QUuid> ids;
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(frameOf(fixed[i]), frames[i]);
        QVERIFY(!fixed[i].pileID && !fixed[i].page && !fixed[i].textScale);
        // The folder is the one fixed card that is not a sticky. Its colour is checked here and
        // the rest of the loop, which needs a Sticky, is skipped.
        if (i == 3) {
            QCOMPARE(folder->color, colors[i]);
            continue;
        }
        const Sticky* note = fixed[i].content.as<Sticky>();
        QVERIFY2(note, qPrintable(QString::number(i + 1)));
        QCOMPARE(note->color, colors[i]);
        QCOMPARE(note->usesMarkdown, std::optional(true));
        ids.insert(note->id);
    }
    // Twelve cards less the folder leaves eleven stickies. The set drops duplicates, so two
    // stickies with the same id would make it smaller.
    QCOMPARE(ids.size(), 11);
    // Only cards 5 and 6 have a parent: the folder.
    for (const SpacePlacement& card : space.placements) {
        const bool inside = card.id == fixed[4].id || card.id == fixed[5].id;
        // Checks the parent in both directions: the two inner cards must name the folder, and each
        // other card must have no parent at all.
        QCOMPARE(card.parentID, inside ? std::optional(fixed[3].id) : std::nullopt);
    }
    QCOMPARE(stickyText(fixed[1]), QStringLiteral("Golden hour\n6:42 pm, somewhere warm"));
    QCOMPARE(stickyText(fixed[4]), QStringLiteral("Folders hold anything, even other folders."));
    QCOMPARE(stickyText(fixed[11]), QStringLiteral("A pile of photos\nClick it to spread them out."));
    const QString shortcuts = stickyText(fixed[2]);
    QVERIFY(shortcuts.startsWith(QStringLiteral("Shortcuts\n- **") + shortcutText(u"Ctrl+K") + QStringLiteral("** Search everything\n")));
    // The expected zoom-out label is made from the zoom-in one by dropping its last character and
    // adding U+2212, the true minus sign. An ordinary hyphen in the card's text would not match.
    QVERIFY(shortcuts.contains(QStringLiteral("** **") + shortcutText(u"Ctrl+=").chopped(1) + QChar(0x2212)
                               + QStringLiteral("** Zoom in and out")));
    QVERIFY(shortcuts.endsWith(QStringLiteral("\nRight-click the space to add a note, sticky, link, folder or board.")));
    QVERIFY(stickyText(fixed[7]).endsWith(QStringLiteral("- [ ] Press ") + shortcutText(u"Ctrl+0") + QStringLiteral(" to see everything")));
    QVERIFY(stickyText(fixed[9]).startsWith(QStringLiteral("A note from Corvalen\n")));

    // The top level spans x 220 to 2155 and y 152 to 1530.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const SpacePlacement& card : space.placements) {
        // Cards in the folder use its coordinates. Counting them would pull both left and top to
        // 120, away from the title's 220 and 152.
        if (card.parentID) continue;
        left = std::min(left, card.x);
        top = std::min(top, card.y);
        right = std::max(right, card.x + card.width);
        bottom = std::max(bottom, card.y + card.height);
    }
    QCOMPARE(left, 220.0);
    QCOMPARE(top, 152.0);
    // The folder reaches furthest right, 1855 + 300 = 2155, and the notes reach lowest, 1110 + 420
    // = 1530.
    QCOMPARE(right, 2155.0);
    QCOMPARE(bottom, 1530.0);

    // Every card has its own fresh id.
    QSet<QUuid> placements;
    for (const SpacePlacement& card : space.placements) placements.insert(card.id);
    // Equal sizes mean that no placement id was dropped as a duplicate.
    QCOMPARE(placements.size(), space.placements.size());
    QVERIFY(makeWelcomeSpace(answers, three, files).id != space.id);
}

// Covers the photo pile with some photos missing. Indices close up over a gap: with bridge and
// café but no tree, the café gets 1 instead of the 2 it has in the full set. A lone photo gets no
// pile.
void WelcomeSpaceTest::pictures_data() {
    QTest::addColumn<QList<int>>("given");     // DemoArt cases
    QTest::addColumn<QList<int>>("pileIndices");  // of the bridge, tree and café cards shown, -1: no pile
    QTest::newRow("none") << QList<int>{} << QList<int>{};
    QTest::newRow("bridge and café") << QList<int>{int(DemoArt::bridge), int(DemoArt::lacabra)} << QList<int>{0, 1};
    QTest::newRow("only the tree") << QList<int>{int(DemoArt::tree)} << QList<int>{-1};
    QTest::newRow("only the café and the ink") << QList<int>{int(DemoArt::lacabra), int(DemoArt::ink)} << QList<int>{-1};
}

void WelcomeSpaceTest::pictures() {
    QFETCH(QList<int>, given);
    QFETCH(QList<int>, pileIndices);
    DemoArtFiles files;
    for (int art : given) files[DemoArt(art)] = uuid::random();
    const Space space = makeWelcomeSpace({}, makeWelcomeNotes(), files);
    // The reference space has different random ids from the one under test, so only the frames of
    // the fixed cards are compared.
    const Space everything = makeWelcomeSpace({}, makeWelcomeNotes(), everyPicture());
    QCOMPARE(fileCards(space).size(), given.size());
    QCOMPARE(space.placements.size(), 1 + given.size() + 3 + 12);
    // All other cards are the same as with every picture.
    QCOMPARE(fixedCards(space).size(), 12);
    for (int i = 0; i < 12; ++i) QCOMPARE(frameOf(fixedCards(space)[i]), frameOf(fixedCards(everything)[i]));

    QList<int> indices;
    for (const SpacePlacement& card : fileCards(space)) {
        const QUuid id = card.content.as<PlacedFile>()->id;
        // A card carries only a file id, so whether it is a photo is found by comparing with the
        // ids handed out above.
        const bool photo = id == files[DemoArt::bridge] || id == files[DemoArt::tree] || id == files[DemoArt::lacabra];
        if (!photo) {
            QVERIFY(!card.pileID);
            continue;
        }
        // A photo keeps the same place whether it is piled or alone, so a missing one never shifts
        // the others.
        QCOMPARE(frameOf(card), (Frame{1125, 790, 240, 360}));
        // Uses -1 for a card without a pile, matching the expected column; a real index starts at
        // 0.
        indices.append(card.pileIndex ? int(*card.pileIndex) : -1);
        // Pile id and pile index must be set together or not at all.
        QCOMPARE(card.pileID.has_value(), card.pileIndex.has_value());
    }
    QCOMPARE(indices, pileIndices);
}

// The last note takes x 1770 and those before it share x 1405. Only with three notes do two land
// on the same spot, so that is the one row with a pile, holding two cards.
void WelcomeSpaceTest::notePiles_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<int>("piled");
    QTest::newRow("none") << 0 << QList<double>{} << 0;
    QTest::newRow("one") << 1 << QList<double>{1770} << 0;
    QTest::newRow("two") << 2 << QList<double>{1405, 1770} << 0;
    QTest::newRow("three") << 3 << QList<double>{1405, 1405, 1770} << 2;
}

void WelcomeSpaceTest::notePiles() {
    QFETCH(int, count);
    QFETCH(QList<double>, xs);
    QFETCH(int, piled);
    const QList<Note> given = notes(count);
    const Space space = makeWelcomeSpace({}, given, {});
    const QList<SpacePlacement> cards = noteCards(space);
    QCOMPARE(cards.size(), count);
    int inPile = 0;
    for (int i = 0; i < count; ++i) {
        QCOMPARE(cards[i].x, xs[i]);
        QCOMPARE(cards[i].y, 1110.0);
        QCOMPARE(cards[i].content.as<PlacedNote>()->id, given[i].id);
        // Counts cards with a pile id. The expected value is 0 or 2, because a pile of one is
        // never wanted.
        inPile += cards[i].pileID ? 1 : 0;
    }
    QCOMPARE(inPile, piled);
}

// Without a name the greeting falls back to "there" and the note ends in a newline with no
// signature; with one, a dash and the name follow that newline.
void WelcomeSpaceTest::greetingAndSignature_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("noteEnd");
    QTest::newRow("no name") << QString() << QStringLiteral("Hi there\n") << QStringLiteral("stop scrolling.\n");
    QTest::newRow("a name") << QStringLiteral("Ada") << QStringLiteral("Hi Ada\n")
                            << QStringLiteral("stop scrolling.\n\u2014 Ada");
}

void WelcomeSpaceTest::greetingAndSignature() {
    QFETCH(QString, name);
    QFETCH(QString, greeting);
    QFETCH(QString, noteEnd);
    OnboardingAnswers answers;
    answers.name = name;
    // With no notes or pictures the space holds just the title and the fixed cards, so taking the
    // last twelve still works.
    const QList<SpacePlacement> fixed = fixedCards(makeWelcomeSpace(answers, {}, {}));
    QCOMPARE(stickyText(fixed[0]), greeting + QStringLiteral("This is your first space. Keep these cards, move them, or "
                                                             "clear them away and start fresh."));
    QVERIFY(stickyText(fixed[6]).startsWith(QStringLiteral("Note to self\nSwiss type, Bauhaus prints")));
    // Prints the whole text on failure, because a failed endsWith would otherwise report only
    // false.
    QVERIFY2(stickyText(fixed[6]).endsWith(noteEnd), qPrintable(stickyText(fixed[6])));
}

// The to-do card's heading and tasks both depend on the interests. Choosing none still gives a
// usable list of three tasks, and choosing three gives a single "This week" list, not one list for
// each interest.
void WelcomeSpaceTest::interests_data() {
    using I = OnboardingInterest;
    QTest::addColumn<QList<I>>("interests");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QList<I>{}
                          << QStringLiteral("One of these days\n- [ ] Plan the trip\n- [ ] Back up the photos\n"
                                            "- [ ] Learn three chords");
    QTest::newRow("study, work, writing")
        << QList<I>{I::study, I::work, I::writing}
        << QStringLiteral("This week\n- [ ] Read chapter 4\n- [ ] Flashcards for Friday's quiz\n- [ ] Email the "
                          "professor about the essay\n- [ ] Review the project brief\n- [ ] Send the weekly update");
    QTest::newRow("inspiration") << QList<I>{I::inspiration}
                                 << QStringLiteral("Moodboard\n- [ ] Find more Swiss posters\n- [ ] Frame the riso "
                                                   "print\n- [ ] Scan the film photos");
}

void WelcomeSpaceTest::interests() {
    QFETCH(QList<OnboardingInterest>, interests);
    QFETCH(QString, text);
    OnboardingAnswers answers;
    answers.interests = interests;
    // Index 8 is the ninth fixed card, the to-do list.
    QCOMPARE(stickyText(fixedCards(makeWelcomeSpace(answers, {}, {}))[8]), text);
}

// The title's height follows the wrapped name: a name that fits one line gives the lower card, one
// that needs more lines a taller one.
void WelcomeSpaceTest::longNameMakesATallerTitle() {
    OnboardingAnswers shortName;
    shortName.spaceName = QStringLiteral("Hi");
    OnboardingAnswers longName;
    longName.spaceName = QStringLiteral("A much longer name for a space here");
    const double low = makeWelcomeSpace(shortName, {}, {}).placements[0].height;
    const double high = makeWelcomeSpace(longName, {}, {}).placements[0].height;
    QVERIFY2(high > low, qPrintable(QStringLiteral("%1 %2").arg(low).arg(high)));
    QCOMPARE(low, welcomeTitleHeight(QStringLiteral("Hi")));
    // Holds only if the height is already a whole number, that is, if it was rounded up.
    QCOMPARE(high, std::ceil(high));
    // The card must hold one line of the title font plus the 16 of padding. The 1 taken off leaves
    // slack between the font's nominal line height and the measured text.
    QVERIFY(low >= 16 + QFontMetricsF(systemFont(40, QFont::DemiBold)).height() - 1);
}

QUILLORY_TEST_MAIN(WelcomeSpaceTest)
#include "tst_welcome_space.moc"
