/*
 * Checks the frame around a canvas card at three levels. The pure rules that turn content, flags
 * and zoom into a look, background, tint or animation are compared with tables of expected values.
 * Live SpaceCard items are then given flags and sampled on a manual clock, to see that they move
 * between those looks and tell their content what changed. Last, whole scenes are painted into
 * images and single pixels are read back, once with looks kept as pictures and once drawn
 * straight. Appearance, the current clock and the cardLooksStamped switch are global state, so
 * each test starts by setting the appearance it needs and cleanup puts the switch back.
 */
#include "support/TestSupport.h"

#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "canvas/cards/SpacePileLayers.h"
#include "canvas/cards/SpaceResizeHandle.h"
#include "canvas/cards/StickyChecklistHits.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "model/space/FolderGradient.h"

#include <QGraphicsScene>
#include <QPainter>

using namespace quillory;
using Flags = SpaceCardFlags;
using LookKind = SpaceCardLookKind;

namespace {

// The default size of 240 by 160 is relied on further down: the scale origin (120, 80), the badge
// position and the sampled pixels all follow from it.
SpacePlacement placement(PlacedContent content, double width = 240, double height = 160) {
    SpacePlacement card;
    card.content = std::move(content);
    card.width = width;
    card.height = height;
    return card;
}

PlacedContent note(NoteCardStyle style = NoteCardStyle::document) { return {PlacedNote{uuid::random(), style}}; }
// Without a colour the sticky has no tint, which tints() checks and the picture tests use for a
// plain one.
PlacedContent sticky(std::optional<QString> color = std::nullopt, QString text = {}) {
    Sticky value;
    value.text = std::move(text);
    value.color = std::move(color);
    return {value};
}
PlacedContent text(QString value = QStringLiteral("Free text")) { return {PlacedText{std::move(value)}}; }
PlacedContent folder() { return {Folder{}}; }

// A content item that paints nothing and shows what it reads of its chrome.
class Probe : public QGraphicsRectItem {
public:
    Probe() : QGraphicsRectItem(0, 0, 10, 10) {}
};

}  // namespace

class CardChromeTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every data row, not just once per test function. It pins reduced motion,
    // transparency and the dark setting, so the results don't follow the settings of the desktop
    // the tests run on.
    void init() {
        KitClock::setCurrent(&clock_);
        Appearance::current().setReduceMotion(false);
        Appearance::current().setReduceTransparency(false);
        Appearance::current().setDarkOverride(false);
    }
    void cleanup() {
        // The switch is global, so it is put back here whatever the test did with it; a later test
        // would otherwise draw its cards by the other path.
        cardLooksStamped = true;
        Appearance::current().setReduceMotion(false);
        Appearance::current().setDarkOverride(std::nullopt);
        // The clock is a member of this test object, so the kit must not be left pointing at it.
        KitClock::setCurrent(nullptr);
    }

    // In each look the braces hold the shadow, opacity first and then its lengths; after them come
    // an opacity-like strength and a width. Flags raise these separately: dragging picks the
    // strongest shadow, while focus lifts the last two to 0.45 and 2 and leaves the shadow as it
    // was.
    void looks_data() {
        QTest::addColumn<LookKind>("kind");
        QTest::addColumn<Flags>("flags");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<SpaceCardLook>("look");
        QTest::newRow("rest") << LookKind::ordinary << Flags{} << 1.0 << SpaceCardLook{{0.12, 16, 8}, 0.07, 1};
        QTest::newRow("hover") << LookKind::ordinary << Flags{.isHovered = true} << 1.0
                               << SpaceCardLook{{0.22, 24, 12}, 0.22, 1};
        QTest::newRow("resize") << LookKind::ordinary << Flags{.isResizing = true} << 1.0
                                << SpaceCardLook{{0.22, 24, 12}, 0.22, 1};
        QTest::newRow("drag beats hover") << LookKind::ordinary << Flags{.isDragging = true, .isHovered = true} << 1.0
                                          << SpaceCardLook{{0.26, 36, 20}, 0.22, 1};
        QTest::newRow("focused and dragged") << LookKind::ordinary << Flags{.isDragging = true, .isFocused = true} << 1.0
                                             << SpaceCardLook{{0.26, 36, 20}, 0.45, 2};
        // Lengths are divided by the zoom so that they look the same size on screen: at 0.5 the
        // 16, 8 and 1 of the resting card become 32, 16 and 2. The strengths 0.12 and 0.07 are not
        // lengths and stay.
        QTest::newRow("rest at zoom 0.5") << LookKind::ordinary << Flags{} << 0.5 << SpaceCardLook{{0.12, 32, 16}, 0.07, 2};
        QTest::newRow("focused at zoom 0.5") << LookKind::ordinary << Flags{.isFocused = true} << 0.5
                                             << SpaceCardLook{{0.12, 32, 16}, 0.45, 4};
        // A text card has no shadow at any of these flags, yet its radius still follows them; only
        // the opacity of 0 hides it.
        QTest::newRow("text at rest") << LookKind::text << Flags{} << 1.0 << SpaceCardLook{{0, 16, 8}, 0, 1};
        QTest::newRow("text hovered") << LookKind::text << Flags{.isHovered = true} << 1.0
                                      << SpaceCardLook{{0, 24, 12}, 0.22, 1};
        // Unlike text, a hovered folder keeps 0 for the second strength as well. Only focus, two
        // rows down, gives it one.
        QTest::newRow("folder hovered") << LookKind::folder << Flags{.isHovered = true} << 1.0
                                        << SpaceCardLook{{0, 24, 12}, 0, 1};
        QTest::newRow("folder dragged") << LookKind::folder << Flags{.isDragging = true} << 1.0
                                        << SpaceCardLook{{0, 36, 20}, 0, 1};
        QTest::newRow("folder focused") << LookKind::folder << Flags{.isFocused = true} << 1.0
                                        << SpaceCardLook{{0, 16, 8}, 0.45, 2};
    }
    void looks() {
        QFETCH(LookKind, kind);
        QFETCH(Flags, flags);
        QFETCH(double, zoom);
        QFETCH(SpaceCardLook, look);
        QCOMPARE(cardLook(kind, flags, zoom), look);
    }

    void kindsAndSmallRules() {
        QCOMPARE(cardLookKind(text()), LookKind::text);
        QCOMPARE(cardLookKind(folder()), LookKind::folder);
        QCOMPARE(cardLookKind(PlacedContent{Board{}}), LookKind::ordinary);
        // A ring 4 wide at zoom 0.5 covers 2 on screen.
        QCOMPARE(cardSelectionRingWidth(0.5), 4.0);
        QCOMPARE(cardDragScale(true, false), 1.02);
        // The second argument turns the growth off even during a drag, the same result that
        // reducedMotionJumps() sees on a live card.
        QCOMPARE(cardDragScale(true, true), 1.0);
        QVERIFY(cardIsExpanded({.isFocused = true}));
        // Dragging wins over focus: a focused card stops being expanded for as long as it is
        // dragged.
        QVERIFY(!cardIsExpanded({.isDragging = true, .isFocused = true}));
    }

    void animations_data() {
        QTest::addColumn<Flags>("from");
        QTest::addColumn<Flags>("to");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("animated");
        QTest::newRow("hover in") << Flags{} << Flags{.isHovered = true} << false << true;
        QTest::newRow("drag ends") << Flags{.isDragging = true} << Flags{} << false << true;
        QTest::newRow("reduced motion") << Flags{} << Flags{.isHovered = true} << true << false;
        // Starting a resize must not animate, though hover is on before and after. Ending one
        // does, so the two directions are not mirror images.
        QTest::newRow("resize starts") << Flags{.isHovered = true} << Flags{.isHovered = true, .isResizing = true}
                                       << false << false;
        QTest::newRow("resize ends") << Flags{.isResizing = true} << Flags{} << false << true;
        // Focus changes the look, from 0.07 and 1 to 0.45 and 2 on an ordinary card, but it does
        // so at once.
        QTest::newRow("focus alone") << Flags{} << Flags{.isFocused = true} << false << false;
    }
    void animations() {
        QFETCH(Flags, from);
        QFETCH(Flags, to);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, animated);
        QCOMPARE(cardLookAnimation(from, to, reduceMotion).has_value(), animated);
        // Selection and scale have no flags to weigh: reduced motion alone decides, so every row
        // must agree with its own reduceMotion column.
        QCOMPARE(cardSelectionAnimation(reduceMotion).has_value(), !reduceMotion);
        QCOMPARE(cardScaleAnimation(reduceMotion), reduceMotion ? std::nullopt : std::optional(appHoverSpring));
    }

    void backgrounds_data() {
        using Background = SpaceCardBackground::Kind;
        QTest::addColumn<PlacedContent>("content");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("reduceTransparency");
        QTest::addColumn<Background>("kind");
        QTest::newRow("sticky") << sticky() << false << false << Background::material;
        QTest::newRow("sticky-style note") << note(NoteCardStyle::sticky) << true << false << Background::material;
        QTest::newRow("document note, dark") << note() << true << false << Background::opaqueDark;
        QTest::newRow("document note, light") << note() << false << false << Background::controlBackground;
        // Reduced transparency takes the material away from a sticky, which then gets the same
        // fill as a document note in that light or dark setting.
        QTest::newRow("sticky, opaque, dark") << sticky() << true << true << Background::opaqueDark;
        QTest::newRow("sticky, opaque, light") << sticky() << false << true << Background::controlBackground;
    }
    void backgrounds() {
        QFETCH(PlacedContent, content);
        QFETCH(bool, dark);
        QFETCH(bool, reduceTransparency);
        QFETCH(SpaceCardBackground::Kind, kind);
        const SpaceCardBackground background = cardBackgroundStyle(placement(content), dark, reduceTransparency);
        QCOMPARE(background.kind, kind);
        if (kind == SpaceCardBackground::Kind::opaqueDark) QCOMPARE(background.color, QColor(19, 26, 35));
        // Checked in both directions: a material must let something through, and the other kinds
        // must be fully opaque.
        QCOMPARE(background.color.alpha() < 255, kind == SpaceCardBackground::Kind::material);
    }

    void tints() {
        QVERIFY(!stickyTintGradient(placement(sticky())));
        QVERIFY(!stickyTintGradient(placement(sticky(QStringLiteral("Sunset")))));  // ids are exact
        QVERIFY(!stickyTintGradient(placement(note())));
        const auto tint = stickyTintGradient(placement(sticky(QStringLiteral("ocean"))));
        QVERIFY(tint);
        // Object mode measures from 0 to 1 across the painted shape, so one gradient runs from the
        // top left to the bottom right corner of a card of any size.
        QCOMPARE(tint->coordinateMode(), QGradient::ObjectMode);
        QCOMPARE(tint->start(), QPointF(0, 0));
        QCOMPARE(tint->finalStop(), QPointF(1, 1));
        QCOMPARE(tint->stops().size(), 2);
        // rgb() leaves the alpha out, so the colours can be compared exactly here and the strength
        // is checked apart. QColor stores alpha as a whole number, so 0.42 comes back only nearly
        // the same.
        QCOMPARE(tint->stops()[0].second.rgb(), QColor(0x1A, 0x6F, 0xB5).rgb());
        QCOMPARE(tint->stops()[1].second.rgb(), QColor(0x43, 0xC6, 0xE0).rgb());
        QVERIFY(qAbs(tint->stops()[1].second.alphaF() - 0.42) < 0.001);
    }

    void pileTilts_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("tilt");
        QTest::newRow("upper case") << "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" << 0.5;
        // Both spellings parse to the same id and must give the same tilt, so the case in which an
        // id was written cannot change a pile's look.
        QTest::newRow("read from lower case") << "e621e1f8-c36c-495a-93fc-0c247a3e6e5f" << 0.5;
    }
    void pileTilts() {
        QFETCH(QString, id);
        QFETCH(double, tilt);
        // The last two digits of the fold pick one of 100 tilts. The upper-case text ends in 60,
        // and 60 / 100 * 5 - 2.5 = 0.5; the lower-case text ends in 36, which gives -0.7.
        QCOMPARE(pileLayerTiltHash(*uuid::parse(id)), tilt);
        // The fold runs over the upper-case text: folding the lower-case text would give −0.7.
        int hash = 0;
        for (const char32_t c : id.toLower().toUcs4()) hash = int((hash * 31 + c) % 1000);
        QVERIFY(qAbs((hash % 100) / 100.0 * 5 - 2.5 - -0.7) < 1e-9);
        for (int i = 0; i < 200; ++i) {
            const double t = pileLayerTiltHash(uuid::random());
            // The digits run from 0 to 99, so the lowest tilt is -2.5 and the highest is 99 / 100
            // * 5 - 2.5 = 2.45; 2.5 itself is never reached.
            QVERIFY(t >= -2.5 && t <= 2.45);
        }
    }

    void pileLayerGeometry() {
        QCOMPARE(pileLayerOffset(0), QPointF(6, 5));
        // Each layer goes one more step of (6, 5) out, and layer 0 is already one step away from
        // the card: layer 3 lies at 4 * 6 = 24 and 4 * 5 = 20.
        QCOMPARE(pileLayerOffset(3), QPointF(24, 20));
        QCOMPARE(pileLayerStyle(0.5), (SpacePileLayerStyle{2, 12, 6}));
        SpacePileBadge badge(3);
        badge.setCount(12);
        QCOMPARE(badge.text(), QStringLiteral("12"));
        badge.place(240);
        // The badge keeps 8 from the right and top edges. Its x depends on its own width, and so
        // on the text, which is why the count is set before it is placed.
        QCOMPARE(badge.pos(), QPointF(240 - 8 - badge.size().width(), 8));
        QVERIFY(badge.size().width() > 0);
        SpacePileLayers empty({}, QSizeF(240, 160), 1);
        QCOMPARE(empty.boundingRect(), QRectF(0, 0, 240, 160));
    }

    void resizeHandle() {
        SpaceResizeHandle handle(0.5);
        // 60 in scene units at zoom 0.5 is 30 on screen, so the handle stays as easy to grab when
        // zoomed out.
        QCOMPARE(handle.boundingRect(), QRectF(0, 0, 60, 60));
        QCOMPARE(handle.toolTip(), QStringLiteral("Drag to resize. Alt\u2013arrow keys resize a focused card."));
    }

    void chromeMovesBetweenLooks() {
        SpaceCard card(placement(note()), 1);
        QCOMPARE(card.shownLook(), cardLook(LookKind::ordinary, {}, 1));
        card.setCardFlags({.isHovered = true});
        clock_.advance(0.05);
        const SpaceCardLook halfway = card.shownLook();
        QVERIFY(halfway.shadow.opacity > 0.12 && halfway.shadow.opacity < 0.22);
        // 0.15 s after the hover began the move must be over, and the shown look equal to the
        // rule's exactly.
        clock_.advance(0.1);
        QCOMPARE(card.shownLook(), cardLook(LookKind::ordinary, {.isHovered = true}, 1));

        card.setCardFlags({.isHovered = true, .isResizing = true});  // never animated while resizing
        QCOMPARE(card.shownLook(), cardLook(LookKind::ordinary, {.isHovered = true, .isResizing = true}, 1));
        card.setCardFlags({.isDragging = true, .isFocused = true, .isSelected = true});
        // Long enough for the scale and the ring to come to rest too, so that they can be compared
        // with exact values.
        clock_.advance(1);
        QCOMPARE(card.shownScale(), 1.02);
        QCOMPARE(card.scale(), 1.02);
        QCOMPARE(card.shownRingOpacity(), 1.0);
        // Half of 240 by 160: the card grows about its middle, not away from its top left corner.
        QCOMPARE(card.transformOriginPoint(), QPointF(120, 80));
    }

    // A look that turns back mid-flight, as hover does when cards pass under a pointer that zooms,
    // goes on from where it was on screen, at any zoom: at 5 % it once jumped to 20 times its
    // shadow at each turn, a blur of millions of points whose stamp filled gigabytes.
    void aLookTurnedBackGoesOnFromWhereItWas_data() {
        QTest::addColumn<double>("zoom");
        QTest::newRow("zoomed out") << 0.25;
        QTest::newRow("fill level") << 0.05;
        QTest::newRow("zoomed in") << 3.0;
    }
    void aLookTurnedBackGoesOnFromWhereItWas() {
        QFETCH(double, zoom);
        SpaceCard card(placement(note()), zoom);
        // These two radii bound the shadow at every moment of the test. At zoom 0.05 they are 16 /
        // 0.05 = 320 and 24 / 0.05 = 480, so a shadow that starts again from a wrongly scaled
        // value falls outside at once.
        const double rest = cardLook(LookKind::ordinary, {}, zoom).shadow.radius;
        const double hovered = cardLook(LookKind::ordinary, {.isHovered = true}, zoom).shadow.radius;
        for (int turn = 0; turn < 6; ++turn) {
            // From the second turn on this repeats the flag that the last turn ended with, so it
            // must not restart the move. The real reversal is the one further down.
            card.setCardFlags({.isHovered = turn % 2 == 0});
            clock_.advance(0.05);
            const SpaceCardLook before = card.shownLook();
            QVERIFY(before.shadow.radius >= rest - 1e-9 && before.shadow.radius <= hovered + 1e-9);
            card.setCardFlags({.isHovered = turn % 2 != 0});
            // No time passes between the flip and this reading, so any difference would be a
            // visible jump.
            QCOMPARE(card.shownLook(), before);
            clock_.advance(0.05);
        }
        clock_.advance(1);
        // The sixth turn, number 5, ends with hover on, so the card settles in the hovered look.
        QCOMPARE(card.shownLook(), cardLook(LookKind::ordinary, {.isHovered = true}, zoom));
    }

    void reducedMotionJumps() {
        Appearance::current().setReduceMotion(true);
        SpaceCard card(placement(note()), 1);
        // The clock is not moved after this, so the look and the ring must be at their end values
        // at once. The scale stays 1, since growing under a drag is itself motion.
        card.setCardFlags({.isDragging = true, .isSelected = true});
        QCOMPARE(card.shownLook(), cardLook(LookKind::ordinary, {.isDragging = true}, 1));
        QCOMPARE(card.shownRingOpacity(), 1.0);
        QCOMPARE(card.shownScale(), 1.0);
    }

    void contentReadsItsChrome() {
        SpaceCard card(placement(note()), 1);
        auto* probe = new Probe;
        // A child of the content rather than the content itself, so the lookup has to climb more
        // than one parent to reach the card.
        auto* inner = new QGraphicsRectItem(probe);
        card.setContent(probe);
        QCOMPARE(enclosingSpaceCard(inner), &card);
        QSignalSpy environment(&card, &SpaceCard::environmentChanged);
        card.setCardFlags({.isFocused = true});
        QVERIFY(spaceCardIsExpanded(inner));
        QVERIFY(!spaceCardIsHovered(inner));
        card.setCardFlags({.isDragging = true, .isFocused = true});
        QVERIFY(!spaceCardIsExpanded(inner));
        card.setCardFlags({.isDragging = true, .isFocused = true, .isSelected = true});  // nothing it reads
        // Focus turned expanded on and the drag turned it off, which makes two signals. Selecting
        // changes neither expanded nor hovered, so content is not told and has no needless work to
        // do.
        QCOMPARE(environment.count(), 2);
        QGraphicsRectItem outside;
        // An item outside any card gets plain answers, false and null, so content can ask without
        // first checking where it sits.
        QVERIFY(!spaceCardIsExpanded(&outside) && !spaceCardIsHovered(&outside));
        QCOMPARE(spaceCardChecklistHits(&outside), nullptr);
        StickyChecklistHits hits;
        card.setChecklistHits(&hits);
        QCOMPARE(spaceCardChecklistHits(inner), &hits);

        // A widget content is kept at the card's size.
        auto* unavailable = new UnavailableSpaceCard(QStringLiteral("Missing note"), QStringLiteral("doc.text"));
        card.setContent(unavailable);
        SpacePlacement bigger = card.placement();
        bigger.width = 400;
        card.setPlacement(bigger);
        // The width follows the new placement and the height stays at 160. The card passes its
        // size on by itself; the test never resizes the widget.
        QCOMPARE(unavailable->size(), QSizeF(400, 160));
    }

    void chromeTakesNoClicks() {
        QGraphicsScene scene;
        auto* card = new SpaceCard(placement(note()), 1);
        scene.addItem(card);
        // The point lies well inside the 240 by 160 card, yet the scene finds nothing there: a
        // card without content lets clicks through to whatever is behind it.
        QVERIFY(scene.items(QPointF(100, 100)).isEmpty());
        auto* content = new QGraphicsRectItem(0, 0, 240, 160);
        card->setContent(content);
        QCOMPARE(scene.items(QPointF(100, 100)), QList<QGraphicsItem*>{content});
    }

    void renders_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void renders() {
        QFETCH(bool, dark);
        Appearance::current().setDarkOverride(dark);
        QGraphicsScene scene;
        const auto add = [&](SpaceCard* card, QPointF at) {
            scene.addItem(card);
            card->setPos(at);
            return card;
        };
        add(new SpaceCard(placement(note()), 1), {40, 40});
        add(new SpaceCard(placement(note()), 1, {.isHovered = true}), {320, 40});
        add(new SpaceCard(placement(note()), 1, {.isFocused = true, .isSelected = true}), {600, 40});
        add(new SpaceCard(placement(sticky(QStringLiteral("sunset"))), 1, {.isDragging = true}), {40, 260});
        add(new SpaceCard(placement(sticky(QStringLiteral("ocean"))), 1, {.isSelected = true}), {320, 260});
        add(new SpaceCard(placement(text()), 1, {.isHovered = true}), {600, 260});
        SpaceCard* missing = add(new SpaceCard(placement(note()), 1), {40, 480});
        missing->setContent(new UnavailableSpaceCard(QStringLiteral("Note not found"), QStringLiteral("doc.text")));
        SpacePlacement top = placement(sticky(QStringLiteral("aurora")));
        QList<SpacePlacement> below;
        // Notes and stickies alternate, so both kinds of background show in the layers. These four
        // and the top card make the 5 on the badge.
        for (int i = 0; i < 4; ++i) below.append(placement(i % 2 ? sticky() : note()));
        auto* layers = new SpacePileLayers(below, QSizeF(240, 160), 1);
        // Added before the top card and at the same position, so the layers are painted under it
        // and stick out only by their offsets.
        scene.addItem(layers);
        layers->setPos(320, 480);
        SpaceCard* pileTop = add(new SpaceCard(top, 1), {320, 480});
        auto* badge = new SpacePileBadge(5, pileTop);
        badge->setZValue(2);
        badge->place(top.width);
        // Lets any motion finish, so the picture shows cards at rest.
        clock_.advance(1);

        QImage image(900, 720, QImage::Format_ARGB32_Premultiplied);
        image.fill(dark ? QColor(28, 30, 36) : QColor(236, 238, 242));
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            scene.render(&painter, QRectF(0, 0, 900, 720), QRectF(0, 0, 900, 720));
        }
        const QString path = test::outputFolder() + QStringLiteral("/card-chrome-%1.png").arg(dark ? "dark" : "light");
        QVERIFY(image.save(path));
        // The resting card's fill is the opaque control background (light) or the dark card fill.
        QCOMPARE(image.pixelColor(160, 120).rgb(), (dark ? QColor(19, 26, 35) : QColor(255, 255, 255)).rgb());
        // A free-text card has no fill: the backdrop shows through.
        QCOMPARE(image.pixelColor(720, 340).rgb(), image.pixelColor(890, 340).rgb());
    }

    // Cards whose looks are kept as pictures (tinted stickies, folders' pockets) put the same
    // pixels on the canvas as drawn straight. Cards of every look side by side, so that a picture
    // taken for another look shows.
    void stampedLooksAsDrawn_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void stampedLooksAsDrawn() {
        QFETCH(bool, dark);
        Appearance::current().setDarkOverride(dark);
        QGraphicsScene scene;
        const auto add = [&](const PlacedContent& content, QPointF at, Flags flags = {}) {
            auto* card = new SpaceCard(placement(content), 1, flags);
            scene.addItem(card);
            card->setPos(at);
            return card;
        };
        add(sticky(QStringLiteral("sunset")), {40, 40});
        add(sticky(QStringLiteral("ocean")), {320, 40});
        // The same tint as its neighbour but with hover on, so a picture kept by colour alone
        // would put the wrong look on one of the two.
        add(sticky(QStringLiteral("ocean")), {600, 40}, {.isHovered = true});
        add(sticky(), {880, 40});
        const QList<std::optional<QString>> colours{std::nullopt, QStringLiteral("ocean"), QStringLiteral("sunset"),
                                                    std::nullopt};
        // Folders 0 and 3 share the missing colour and differ in hover; folders 1 and 2 differ in
        // colour. Again a picture reused for the wrong card would show.
        for (int i = 0; i < int(colours.size()); ++i) {
            SpaceCard* card = add(folder(), {40.0 + 280 * i, 300}, {.isHovered = i == 3});
            SpaceFolderCard::Fields fields{QStringLiteral("Folder %1").arg(i), i, {},
                                           FolderGradient::preset(colours[i]), {}, {}};
            card->setContent(new SpaceFolderCard(std::move(fields)));
        }
        clock_.advance(1);
        const auto render = [&] {
            QImage image(1160, 560, QImage::Format_ARGB32_Premultiplied);
            image.fill(dark ? QColor(28, 30, 36) : QColor(236, 238, 242));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            scene.render(&painter, QRectF(0, 0, 1160, 560), QRectF(0, 0, 1160, 560));
            return image;
        };
        const QImage stamped = render();
        // The pictures are made once and kept: drawn again, they are the same.
        QCOMPARE(render(), stamped);
        // Turns the kept pictures off for this one rendering of the same scene. It goes back on
        // before anything is checked, since a failed check would leave the function early.
        cardLooksStamped = false;
        const QImage drawn = render();
        cardLooksStamped = true;
        const int worst = test::largestDifference(stamped, drawn, drawn.rect());
        // Blended once more as a picture, a pixel may round a level or two the other way.
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a pixel differs by %1").arg(worst)));
        // The folders and stickies are there, coloured apart from the backdrop.
        QVERIFY(stamped.pixel(160, 120) != stamped.pixel(1150, 550));
        // The same spot, 30 across and 100 down, in three neighbouring folders: ocean in the
        // middle, no colour to its left and sunset to its right.
        QVERIFY(stamped.pixel(350, 400) != stamped.pixel(70, 400));
        QVERIFY(stamped.pixel(350, 400) != stamped.pixel(630, 400));
        QVERIFY(stamped.save(test::outputFolder() + QStringLiteral("/stamped-looks-%1.png").arg(dark ? "dark" : "light")));
    }

private:
    // Shared by all the tests and never set back, so each one reads its motions in steps from its
    // own events.
    ManualClock clock_;
};

QUILLORY_TEST_MAIN(CardChromeTest)
#include "tst_card_chrome.moc"
