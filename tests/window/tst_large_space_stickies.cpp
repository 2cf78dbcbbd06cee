// A large space of stickies opened in the main window at the fill level: its cards are drawn from
// their placements, without views (a sticky with a view would lay out its text only when first
// drawn at a detail that shows it); zoomed to detail, the cards in view get views that lay out
// their text (drawn as in a window opened there), and a click on a checklist row ticks it at once.
#include "MainWindowFixture.h"

#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "canvas/cards/StickyTextLayout.h"
#include "model/Uuid.h"
#include "model/space/StickyDocument.h"
#include "support/ProcessWait.h"

#include <QImage>
#include <QSet>
#include <QTest>

using namespace quillory;

namespace {

constexpr int columns = 60;
constexpr double cardWidth = 240, cardHeight = 160, pitchX = 260, pitchY = 180;
const QString checklist = QStringLiteral("- [ ] eggs\n- [ ] milk");

// `count` stickies in rows of 60; the first a checklist, the others a line of plain text.
QList<SpacePlacement> stickies(int count) {
    QList<SpacePlacement> placements;
    for (int i = 0; i < count; ++i) {
        Sticky sticky;
        sticky.text = i == 0 ? checklist : QStringLiteral("Card %1 of a large space, with a few words").arg(i);
        sticky.usesMarkdown = i == 0;
        SpacePlacement placement;
        placement.id = uuid::random();
        placement.content = PlacedContent{sticky};
        placement.x = (i % columns) * pitchX;
        placement.y = (i / columns) * pitchY;
        placement.width = cardWidth;
        placement.height = cardHeight;
        placements.append(placement);
    }
    return placements;
}

QPointF centreOf(const SpacePlacement& p) { return {p.x + p.width / 2, p.y + p.height / 2}; }

}  // namespace

class LargeSpaceStickiesTest : public QObject, test::MainWindowFixture {
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    // At the fill level no sticky has a view, nor lays out its text; zoomed to detail, the card in
    // view draws its text as a window opened there draws it, and a card out of view has no view.
    void textLaidOutWhenFirstDrawnAtDetail() {
        const QList<SpacePlacement> cards = stickies(2400);
        open(cards, SpaceViewport{7800, 3600, 0.06});
        SpaceCardFillBatch* batch = SpaceCardFillBatch::forScene(canvas().scene());
        QVERIFY(batch && batch->atFillLevel());
        QVERIFY(layer().isCrowded());
        QCOMPARE(layer().cards().size(), 0);
        QCOMPARE(laidOut(cards), 0);

        const SpacePlacement& shown = cards[61];
        const SpacePlacement& far = cards.last();
        const SpaceViewport detail{centreOf(shown).x(), centreOf(shown).y(), 1};
        canvas().applyCameraViewport(detail);
        canvas().settleZoomNow();
        QTRY_COMPARE(canvas().state().zoom.scale, 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!layer().isBuilding(), test::workWait);
        const QImage zoomed = test::grabInWindow(*canvas().viewport());
        QVERIFY(sticky(shown.id)->isLaidOut());
        QVERIFY(!layer().card(far.id));
        QVERIFY(laidOut(cards) < 40);  // the cards in view, and no others
        const QImage zoomedCard = zoomed.copy(areaOf(shown.id));
        // Text on the card: more than its fill and its edge.
        QSet<QRgb> colours;
        for (int y = 0; y < zoomedCard.height(); ++y)
            for (int x = 0; x < zoomedCard.width(); ++x) colours.insert(zoomedCard.pixel(x, y));
        QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));

        // A window opened where the zoom went, on the cards in view there (a space opens where it
        // was left only when that shows half its cards).
        QList<SpacePlacement> inView;
        const QRectF around(centreOf(shown) - QPointF(600, 400), QSizeF(1200, 800));
        for (const SpacePlacement& p : cards)
            if (around.intersects(QRectF(p.x, p.y, p.width, p.height))) inView.append(p);
        tearDownWindow();
        setUpWindow();
        open(inView, detail);
        QCOMPARE(canvas().state().zoom.scale, 1.0);
        QCOMPARE(test::grabInWindow(*canvas().viewport()).copy(areaOf(shown.id)), zoomedCard);
    }

    // A click on a checklist row of a sticky never drawn at detail ticks the row.
    void checklistRowTicksBeforeTheTextIsLaidOut() {
        const QList<SpacePlacement> cards = stickies(600);
        const SpacePlacement& first = cards.first();
        open(cards, SpaceViewport{centreOf(first).x() + 2000, centreOf(first).y() + 1200, 0.12});
        QVERIFY(SpaceCardFillBatch::forScene(canvas().scene())->atFillLevel());
        QVERIFY(!layer().card(first.id) || !sticky(first.id)->isLaidOut());

        // Where the first row's box lies, from a layout of the sticky's own.
        const StickyTextLayout rows(stickyDocument(*first.content.as<Sticky>()), cardWidth, StickyTextColors::current());
        QVERIFY(rows.checkboxFrames().contains(0));
        const QPointF box = QPointF(first.x, first.y) + cardLayerOrigin + rows.checkboxFrames().value(0).center();
        QTest::mouseClick(canvas().viewport(), Qt::LeftButton, {}, canvas().mapFromScene(box));
        QTRY_COMPARE(view().space().placements.first().content.as<Sticky>()->text.trimmed(),
                     QStringLiteral("- [x] eggs\n- [ ] milk"));
    }

    // A sticky shows its placeholder exactly when its text reads as blank, however it is written.
    void placeholderOnlyForBlankText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("markdown");
        const QStringList texts{
            QString(), QStringLiteral("   \n\n  "), QStringLiteral("word"), QStringLiteral("  word"),
            QStringLiteral("1. first"), QStringLiteral("2024 was long"), QStringLiteral("a\n==="),
            QStringLiteral("a | b\n--|--\n1 | 2"), QStringLiteral("---"), QStringLiteral("# "),
            QStringLiteral("- "), QStringLiteral("```\n```"), QStringLiteral("[](http://x)"),
            QStringLiteral("<b></b>"), QStringLiteral("Ünïcode"), QStringLiteral("ünï"),
            QStringLiteral("    indented"), QStringLiteral("**bold**"), QStringLiteral("> quote"),
            QStringLiteral("x<!-- -->"), QStringLiteral("日本語")};
        for (const QString& text : texts)
            for (const bool markdown : {true, false})
                QTest::addRow("%s, %s", qPrintable(text.left(12)), markdown ? "Markdown" : "lines") << text << markdown;
    }
    void placeholderOnlyForBlankText() {
        QFETCH(QString, text);
        QFETCH(bool, markdown);
        Sticky sticky;
        sticky.text = text;
        sticky.usesMarkdown = markdown;
        SpaceStickyCard card(sticky, std::nullopt);
        card.resize(cardWidth, cardHeight);
        QCOMPARE(card.placeholder() != nullptr, stickyDocument(sticky).isBlank());
        QCOMPARE(card.textLayout().isBlank(), stickyDocument(sticky).isBlank());
    }

private:
    // Writes the one space of `cards` seen at `viewport`, opens it in the main window and waits
    // until every card is shown, each that gets a view built, and drawn.
    void open(const QList<SpacePlacement>& cards, const SpaceViewport& viewport) {
        Space space{uuid::random(), std::nullopt, QStringLiteral("Large"), cards};
        space.viewport = viewport;
        QVERIFY(test::writeOneSpaceLibrary(folder_->path(), space));
        makeWindow(0);
        showAndLoad();
        QTRY_VERIFY(canvas().state().restoredSpaceID == space.id && !canvas().state().pendingViewport);
        QTRY_VERIFY_WITH_TIMEOUT(layer().shownCards() == cards.size() && !layer().isBuilding(), test::workWait);
        test::grabInWindow(*canvas().viewport());
    }
    SpaceView& canvas() { return body().spaceLevel(); }
    SpaceCanvasCardLayer& layer() { return static_cast<SpaceCanvasCardLayer&>(canvas().cardLayer()); }
    // The sticky of card `id`, which has a view.
    SpaceStickyCard* sticky(const QUuid& id) {
        QList<QGraphicsItem*> items{layer().card(id)->chrome().content()};
        while (!items.isEmpty()) {
            QGraphicsItem* item = items.takeFirst();
            if (auto* found = dynamic_cast<SpaceStickyCard*>(item)) return found;
            items += item->childItems();
        }
        return nullptr;
    }
    // Of the cards with views.
    int laidOut(const QList<SpacePlacement>& cards) {
        return int(std::ranges::count_if(
            cards, [&](const SpacePlacement& p) { return layer().card(p.id) && sticky(p.id)->isLaidOut(); }));
    }
    QRect areaOf(const QUuid& id) {
        return canvas().mapFromScene(layer().card(id)->mapRectToScene(QRectF(0, 0, cardWidth, cardHeight))).boundingRect();
    }
};

QUILLORY_TEST_MAIN(LargeSpaceStickiesTest)
#include "tst_large_space_stickies.moc"
