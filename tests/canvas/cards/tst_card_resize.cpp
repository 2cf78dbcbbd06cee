/*
 * Checks the sizes that a resize drag gives to cards, using plain values and no canvas. The first
 * tests cover the policies: how a start size and a drag distance become a new size, and which
 * policy a card gets from its content. The later ones cover SpaceResizeSession, which keeps the
 * start card, the zoom and the drag, and works out the resized cards whenever it is asked. Other
 * selected cards follow the factors by which the dragged card grew. Text runs through both halves,
 * because its height is measured from its width and font size instead of being dragged.
 */
#include "support/TestSupport.h"

#include "canvas/cards/SpaceCardResizePolicy.h"
#include "canvas/cards/SpaceResizeSession.h"
#include "storage/FileAsset.h"

#include <cmath>
#include <limits>

using namespace quillory;
namespace policies = quillory::SpaceCardResizePolicy;

namespace {

// Kinds without a case of their own become document notes, so tests for files, boards and shapes
// replace the content afterwards. No id is set here; tests that select cards by id rely on each
// new placement having its own.
SpacePlacement sizedCard(PlacedContent::Kind kind, double width, double height) {
    SpacePlacement placement;
    switch (kind) {
    case PlacedContent::Kind::text: placement.content.value = PlacedText{}; break;
    case PlacedContent::Kind::folder: placement.content.value = Folder{}; break;
    case PlacedContent::Kind::sticky: placement.content.value = Sticky{}; break;
    default: placement.content.value = PlacedNote{uuid::random(), NoteCardStyle::document}; break;
    }
    // A fixed position that is not zero, so a test can see that resizing leaves the card's origin
    // alone.
    placement.x = 10;
    placement.y = 20;
    placement.width = width;
    placement.height = height;
    return placement;
}

// The text scale is the font size as a fraction of the card's width: 0.1 on a card 400 wide is a
// 40-point font, and 30 points once the card is 300 wide.
SpacePlacement textCard(const QString& text, double width, double height, std::optional<double> textScale) {
    SpacePlacement placement = sizedCard(PlacedContent::Kind::text, width, height);
    placement.content.value = PlacedText{text};
    placement.textScale = textScale;
    return placement;
}

// A height rule that shows which width it was asked for.
SpaceResizePolicy halfWidthTall(double minimum) {
    return policies::width(minimum, [](double width) { return width / 2; });
}

const double infinity = std::numeric_limits<double>::infinity();

}  // namespace

class CardResizeTest : public QObject {
    Q_OBJECT
private slots:
    void resizedSizes_data() {
        QTest::addColumn<SpaceResizePolicy>("policy");
        QTest::addColumn<QSizeF>("start");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QSizeF>("resized");
        const SpaceResizePolicy proportional = policies::proportional();
        // The drag counts along the card's diagonal: (10·100 + 10·100) / (100² + 100²) = 0.1, so
        // both sides grow by a tenth to 110.
        QTest::newRow("proportional grows") << proportional << QSizeF(100, 100) << QPointF(10, 10) << QSizeF(110, 110);
        // At right angles to the diagonal: 10·200 − 20·100 = 0, so nothing changes although both
        // coordinates moved.
        QTest::newRow("proportional on the anti-diagonal") << proportional << QSizeF(200, 100) << QPointF(10, -20)
                                                           << QSizeF(200, 100);
        // The width stops at 96, a factor of 0.48, and the height follows it to 50 · 0.48 = 24, so
        // the 4:1 shape survives the limit.
        QTest::newRow("proportional shrunk hard") << proportional << QSizeF(200, 50) << QPointF(-1000, -1000)
                                                  << QSizeF(96, 24);
        // Already at the lower limit, so the card keeps its size instead of jumping.
        QTest::newRow("proportional small never shrinks") << proportional << QSizeF(96, 60) << QPointF(-50, -50)
                                                          << QSizeF(96, 60);
        QTest::newRow("proportional at 2400 never grows") << proportional << QSizeF(2400, 1200) << QPointF(300, 300)
                                                          << QSizeF(2400, 1200);
        // The sides are limited separately: 300 − 1000 is raised to the minimum of 160, while 200
        // + 500 = 700 passes unchanged.
        QTest::newRow("free clamps each side") << policies::free({160, 140}) << QSizeF(300, 200)
                                               << QPointF(-1000, 500) << QSizeF(160, 700);
        QTest::newRow("free stops at 2400") << policies::free({160, 140}) << QSizeF(300, 200) << QPointF(5000, 0)
                                            << QSizeF(2400, 200);
        // 300 − 400 is raised to 160 before the height rule runs, so the height is 80. The
        // vertical drag of 999 plays no part.
        QTest::newRow("width from the clamped width") << halfWidthTall(160) << QSizeF(300, 10) << QPointF(-400, 999)
                                                      << QSizeF(160, 80);
        // The upper limit also comes before the height rule: 4300 is cut to 2400, which gives a
        // height of 1200.
        QTest::newRow("width at 2400") << halfWidthTall(160) << QSizeF(300, 10) << QPointF(4000, 0)
                                       << QSizeF(2400, 1200);
        // A side of 0 has no shape to keep, so the start size comes back as it was.
        QTest::newRow("unusable start") << proportional << QSizeF(0, 100) << QPointF(10, 10) << QSizeF(0, 100);
        // An infinite drag is turned down as a whole; the card does not jump to the upper limit.
        QTest::newRow("non-finite delta") << policies::free({10, 10}) << QSizeF(100, 100) << QPointF(infinity, 0)
                                          << QSizeF(100, 100);
    }
    void resizedSizes() {
        QFETCH(SpaceResizePolicy, policy);
        QFETCH(QSizeF, start);
        QFETCH(QPointF, delta);
        QFETCH(QSizeF, resized);
        // Comparing two QSizeF values allows for rounding, so a product such as 100 · 1.1 need not
        // match 110 to the last bit.
        QCOMPARE(policies::resizedSize(policy, start.width(), start.height(), delta.x(), delta.y()), resized);
    }

    void policiesOfKinds_data() {
        QTest::addColumn<SpacePlacement>("placement");
        QTest::addColumn<std::optional<QString>>("contentType");
        QTest::addColumn<SpaceResizePolicy>("policy");
        SpacePlacement stickyNote = sizedCard(PlacedContent::Kind::note, 300, 300);
        // The style decides, not just the kind: a note in sticky style gets the same limits as a
        // real sticky, 160 by 140, not the document's 220 by 180.
        stickyNote.content.value = PlacedNote{uuid::random(), NoteCardStyle::sticky};
        SpacePlacement file = sizedCard(PlacedContent::Kind::note, 300, 300);
        file.content.value = PlacedFile{uuid::random()};
        SpacePlacement board = sizedCard(PlacedContent::Kind::note, 300, 300);
        board.content.value = Board{};
        SpacePlacement shape = sizedCard(PlacedContent::Kind::note, 300, 300);
        shape.content.value = DiagramShape{};
        const std::optional<QString> none;
        QTest::newRow("document note") << sizedCard(PlacedContent::Kind::note, 300, 300) << none
                                       << policies::free({220, 180});
        QTest::newRow("sticky note") << stickyNote << none << policies::free({160, 140});
        // For files the content type decides. An image keeps its proportions, while an unknown
        // type, or no type at all, may be stretched freely.
        QTest::newRow("image") << file << std::optional<QString>(QString::fromUtf16(contenttypes::png))
                               << policies::proportional();
        QTest::newRow("unknown file type") << file << std::optional<QString>(QStringLiteral("public.data"))
                                           << policies::free({160, 140});
        QTest::newRow("missing file record") << file << none << policies::free({160, 140});
        QTest::newRow("sticky") << sizedCard(PlacedContent::Kind::sticky, 300, 300) << none << policies::free({160, 140});
        QTest::newRow("folder") << sizedCard(PlacedContent::Kind::folder, 300, 300) << none << policies::proportional();
        QTest::newRow("board") << board << none << policies::free({240, 170});
        QTest::newRow("shape") << shape << none << policies::free({60, 44});
    }
    void policiesOfKinds() {
        QFETCH(SpacePlacement, placement);
        QFETCH(std::optional<QString>, contentType);
        QFETCH(SpaceResizePolicy, policy);
        QCOMPARE(policies::forPlacement(placement, contentType), policy);
    }

    void textPolicyMeasuresAtTheScaledFont() {
        const SpacePlacement text = textCard(QStringLiteral("A longer line of text"), 400, 80, 0.1);
        const SpaceResizePolicy policy = policies::forPlacement(text);
        // Looks for the width policy with get_if, so a different policy fails the check below
        // instead of throwing.
        const auto* width = std::get_if<SpaceResizePolicy::Width>(&policy.value);
        QVERIFY(width && width->heightForWidth);
        QCOMPARE(width->minimum, 160.0);
        // The rule scales the font with the width it is asked about: 0.1 · 300 = 30 points, not
        // the 40 of the present width.
        QCOMPARE((*width->heightForWidth)(300), textCardHeight(QStringLiteral("A longer line of text"), 300, 30));
        // Without a usable scale the font is 40 at the card's present width.
        const SpaceResizePolicy fallback = policies::forPlacement(textCard(QStringLiteral("Hi"), 200, 80, -1));
        // A scale of −1 is unusable, so 40 points at the present width of 200 gives 40 / 200 =
        // 0.2, and at a width of 400 the font is 80.
        QCOMPARE((*std::get<SpaceResizePolicy::Width>(fallback.value).heightForWidth)(400),
                 textCardHeight(QStringLiteral("Hi"), 400, 80));
    }

    void textHeights() {
        const double one = textCardHeight(QStringLiteral("Title"), 1000, 40);
        // Empty text is as tall as one line, so a card does not collapse while it has no words.
        QCOMPARE(textCardHeight(QString(), 1000, 40), one);
        // Heights are whole numbers, rounded up, so the last line is not cut by a fraction.
        QCOMPARE(one, std::ceil(one));
        QVERIFY(one > 16 + 40);  // one line of a 40-point font plus two insets of 8
        QVERIFY(textCardHeight(QStringLiteral("Title\nTitle"), 1000, 40) > one);
        // Narrower than one word still measures (wrapping anywhere), never below the insets.
        QVERIFY(textCardHeight(QStringLiteral("Wrapping words here"), 120, 40) > one);
        // At a width of 0 the insets alone exceed the card. The measurement must still return at
        // least the two of them, 8 + 8.
        QVERIFY(textCardHeight(QStringLiteral("x"), 0, 40) >= 16);
    }

    void sessionResizesTheStartCard() {
        SpaceResizeSession session = SpaceResizeSession::begin(sizedCard(PlacedContent::Kind::note, 100, 100), 2,
                                                               QSizeF(20, 20), {}, {}, [](const SpacePlacement&) {
                                                                   return policies::proportional();
                                                               });
        SpacePlacement resized = session.resizedStart();
        QCOMPARE(QSizeF(resized.width, resized.height), QSizeF(110, 110));  // 20 screen points at zoom 2
        QCOMPARE(QPointF(resized.x, resized.y), QPointF(10, 20));
        // Only text carries a scale; resizing a note must not give it one.
        QCOMPARE(resized.textScale, std::nullopt);

        // Cancelling needs no undo: the session works out its results from the start card on
        // request, so it simply returns that card and has nothing to commit.
        session.isCancelled = true;
        QCOMPARE(session.resizedStart(), session.start);
        QVERIFY(session.committedFrames({session.start}).isEmpty());
    }

    void textScalesOfSessions_data() {
        QTest::addColumn<std::optional<double>>("textScale");
        QTest::addColumn<bool>("reflows");
        QTest::addColumn<double>("expectedScale");
        QTest::addColumn<double>("expectedHeight");
        // 400 wide, dragged 100 to the left at zoom 1.
        const QString text = QStringLiteral("Notes for the week ahead");
        // The font is 0.1 · 400 = 40 points and must look the same after the drag, so the scale
        // rises to 40 / 300 as the card narrows to 300.
        QTest::newRow("reflow keeps the font") << std::optional(0.1) << true << 40.0 / 300
                                               << textCardHeight(text, 300, 40);
        // 0.01 · 400 is a 4-point font, which is raised to 8 and then expressed for the new width
        // as 8 / 300.
        QTest::newRow("reflow keeps at least 8") << std::optional(0.01) << true << 8.0 / 300
                                                 << textCardHeight(text, 300, 8);
        QTest::newRow("reflow without a scale") << std::optional<double>() << true << 40.0 / 300
                                                << textCardHeight(text, 300, 40);
        // Dragging the corner scales the words with the card: the scale stays at 0.1, and the font
        // shrinks to 30 points at a width of 300.
        QTest::newRow("corner keeps the scale") << std::optional(0.1) << false << 0.1
                                                << textCardHeight(text, 300, 30);
        // A missing scale becomes 40 / 400 = 0.1 from the start width, so the font ends at 30
        // points just as in the row above.
        QTest::newRow("corner without a scale") << std::optional<double>() << false << 40.0 / 400
                                                << textCardHeight(text, 300, 30);
    }
    void textScalesOfSessions() {
        QFETCH(std::optional<double>, textScale);
        QFETCH(bool, reflows);
        QFETCH(double, expectedScale);
        QFETCH(double, expectedHeight);
        // Must be the same words as in the data rows, since the expected heights were measured
        // from them.
        const SpacePlacement start = textCard(QStringLiteral("Notes for the week ahead"), 400, 80, textScale);
        SpaceResizeSession session = SpaceResizeSession::begin(
            start, 1, QSizeF(-100, 0), {start}, {},
            [](const SpacePlacement& placement) { return policies::forPlacement(placement); });
        // Set after begin() and still in effect, because sizes are worked out when they are asked
        // for.
        session.reflowsText = reflows;
        const SpacePlacement resized = session.resizedStart();
        QCOMPARE(resized.width, 300.0);
        QCOMPARE(resized.textScale, std::optional(expectedScale));
        QCOMPARE(resized.height, expectedHeight);
        const SpaceFrames frames = session.committedFrames({start});
        // The committed frame must agree with the preview: the old position, the new size, and the
        // new text scale with it.
        QCOMPARE(frames.value(start.id), (SpaceFrame{10, 20, 300, expectedHeight, expectedScale}));
    }

    void reflowOnlyForText() {
        SpaceResizeSession session;
        session.start = sizedCard(PlacedContent::Kind::sticky, 200, 200);
        session.policy = policies::free({160, 140});
        // Asks for reflow on a card that is not text. The request must be ignored, leaving the
        // normal policy to widen the card from 200 to 240.
        session.reflowsText = true;
        session.translation = QSizeF(40, 0);
        QVERIFY(!session.reflowPolicy());
        QCOMPARE(session.resizedStart().width, 240.0);
    }

    void companionsFollowFactors() {
        const SpacePlacement primary = sizedCard(PlacedContent::Kind::note, 100, 100);
        const SpacePlacement wide = sizedCard(PlacedContent::Kind::note, 200, 100);
        const SpacePlacement folder = sizedCard(PlacedContent::Kind::folder, 300, 100);
        const SpacePlacement text = textCard(QStringLiteral("Hi"), 200, 60, std::nullopt);
        const SpacePlacement other = sizedCard(PlacedContent::Kind::note, 100, 100);
        // The wide card stands before the dragged one, which lets the test tell space order from
        // an order that starts with the dragged card.
        const QList<SpacePlacement> space{wide, primary, folder, text, other};
        const QSet<QUuid> selected{primary.id, wide.id, folder.id, text.id};
        const auto policyFor = [&](const SpacePlacement& placement) {
            if (placement.id == text.id) return halfWidthTall(10);
            if (placement.id == folder.id) return policies::proportional();
            return policies::free({10, 10});
        };
        // The dragged card goes from 100 to 150 wide at an unchanged height, so the others receive
        // the factors 1.5 across and 1 down.
        SpaceResizeSession session = SpaceResizeSession::begin(primary, 1, QSizeF(50, 0), space, selected, policyFor);
        // The dragged card is not its own companion, and the unselected card is left out.
        QCOMPARE(session.companions.size(), 3);
        QCOMPARE(session.companions[0].start.id, wide.id);  // space order

        const QList<SpacePlacement> resized = session.resizedPlacements();
        // The dragged card comes first in the results, then the companions in their order.
        QCOMPARE(resized.size(), 4);
        QCOMPARE(resized[0].width, 150.0);
        // Twice as wide: the right edge moves twice as far.
        QCOMPARE(QSizeF(resized[1].width, resized[1].height), QSizeF(300, 100));
        // A proportional card cannot take two factors, so it uses their mean, (1.5 + 1) / 2: 300
        // becomes 375 and 100 becomes 125.
        QCOMPARE(QSizeF(resized[2].width, resized[2].height), QSizeF(375, 125));  // mean factor 1.25
        // Text takes only the width factor, 200 · 1.5 = 300, and its height comes from its own
        // rule, 300 / 2 = 150.
        QCOMPARE(QSizeF(resized[3].width, resized[3].height), QSizeF(300, 150));
        // With no scale stored, the 40-point default is fixed against the start width of 200, not
        // the new 300, so the words grow with the card.
        QCOMPARE(resized[3].textScale, std::optional(40.0 / 200));
        // Looking up a single card gives the same result as the full list, and a card outside the
        // session comes back unchanged.
        QCOMPARE(session.resizedPlacement(other), other);
        QCOMPARE(session.resizedPlacement(folder), resized[2]);

        // Only the cards whose size changed, and only text keeps a scale in its frame.
        const SpaceFrames frames = session.committedFrames(space);
        QCOMPARE(frames.size(), 4);
        QCOMPARE(frames.value(wide.id).textScale, std::nullopt);
        QCOMPARE(frames.value(text.id).textScale, std::optional(0.2));
        QVERIFY(session.committedFrames({other}).isEmpty());
    }

    // Others follow only if the dragged card is itself selected and is not alone. The three calls
    // try a selection without it, a selection of it alone, and both cards together.
    void noCompanionsUnlessSelectedWithOthers() {
        const SpacePlacement a = sizedCard(PlacedContent::Kind::note, 100, 100);
        const SpacePlacement b = sizedCard(PlacedContent::Kind::note, 100, 100);
        const auto policyFor = [](const SpacePlacement&) { return policies::proportional(); };
        QVERIFY(SpaceResizeSession::begin(a, 1, {}, {a, b}, QSet<QUuid>{b.id}, policyFor).companions.isEmpty());
        QVERIFY(SpaceResizeSession::begin(a, 1, {}, {a, b}, QSet<QUuid>{a.id}, policyFor).companions.isEmpty());
        QCOMPARE(SpaceResizeSession::begin(a, 1, {}, {a, b}, QSet<QUuid>{a.id, b.id}, policyFor).companions.size(), 1);
    }

    void unusableCompanionsKeepTheirSize() {
        // A height of 0 makes this companion unusable, as it does for a dragged card.
        SpacePlacement flat = sizedCard(PlacedContent::Kind::note, 100, 0);
        SpaceResizeSession session;
        session.start = sizedCard(PlacedContent::Kind::note, 100, 100);
        session.policy = policies::free({10, 10});
        session.translation = QSizeF(100, 100);
        // Added directly, without going through begin(), so the resizing step itself has to cope
        // with the flat card. The dragged card doubles, yet this one must come back exactly as it
        // was.
        session.companions.append({flat, policies::free({10, 10})});
        QCOMPARE(session.resizedPlacements().at(1), flat);
    }
};

QUILLORY_TEST_MAIN(CardResizeTest)
#include "tst_card_resize.moc"
