#include "model/space/Space.h"
#include "platform/AnalyticsClient.h"
#include "platform/AnalyticsEvent.h"
#include "platform/AppSettings.h"
#include "platform/CrashReporter.h"
#include "platform/SpaceChangeEvents.h"
#include "platform/UsageAnalytics.h"
#include "support/TestSupport.h"

#include <QJsonArray>

using namespace quillory;
using E = AnalyticsEvent;

Q_DECLARE_METATYPE(quillory::Space)
Q_DECLARE_METATYPE(QList<quillory::AnalyticsEvent>)

namespace {

QUuid id(int n) { return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'))); }

SpacePlacement card(int n, PlacedContent content, std::optional<int> parent = {}, std::optional<int> pile = {}) {
    SpacePlacement placement;
    placement.id = id(n);
    placement.content = std::move(content);
    if (parent) placement.parentID = id(*parent);
    if (pile) placement.pileID = id(*pile);
    return placement;
}

PlacedContent note() { return {PlacedNote{id(900), NoteCardStyle::sticky}}; }
PlacedContent text() { return {PlacedText{QStringLiteral("Title")}}; }
PlacedContent folder() { return {Folder{}}; }
PlacedContent board() { return {Board{}}; }

PlacedContent sticky(std::optional<QString> color) {
    Sticky sticky;
    sticky.id = id(901);
    sticky.text = QStringLiteral("private words");
    sticky.color = std::move(color);
    return {sticky};
}

Space space(QList<SpacePlacement> placements, int spaceID = 1) {
    Space space;
    space.id = id(spaceID);
    space.placements = std::move(placements);
    return space;
}

}  // namespace

class UsageContentEventsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void spaceChanges_data();
    void spaceChanges();
    void spaceChangeEventsAreSent();
};

void UsageContentEventsTest::initTestCase() {
    QCoreApplication::setOrganizationName(QStringLiteral("QuilloryTests"));
    QCoreApplication::setApplicationName(QStringLiteral("usage-content-events"));
    AppSettings().store().clear();
    // A set-up client keeps what it captures; nothing listens on this port and no test flushes.
    setUpAnalytics(AnalyticsService{QStringLiteral("phc_") + QString(42, u'k'), QUrl(QStringLiteral("http://127.0.0.1:9"))});
    QVERIFY(AnalyticsClient::shared().isSetUp());
}

void UsageContentEventsTest::cleanupTestCase() {
    CrashReporter::uninstall();
    AppSettings().store().clear();
}

void UsageContentEventsTest::spaceChanges_data() {
    QTest::addColumn<Space>("old");
    QTest::addColumn<Space>("now");
    QTest::addColumn<QList<AnalyticsEvent>>("events");
    using K = E::CardKind;
    using C = E::CardContainer;
    const auto created = [](K kind, C inside) -> AnalyticsEvent { return E::CardCreated{kind, inside}; };

    const Space withBoard = space({card(1, board())});
    QTest::newRow("note card added") << space({}) << space({card(2, note())})
                                     << QList<E>{created(K::note, C::space)};
    QTest::newRow("three cards into a board")
        << withBoard << space({card(1, board()), card(2, text(), 1), card(3, sticky({}), 1), card(4, note(), 1)})
        << QList<E>{created(K::title, C::board), created(K::sticky, C::board), created(K::note, C::board)};
    QTest::newRow("folder and its first card together")
        << space({}) << space({card(2, text(), 1), card(1, folder())})
        << QList<E>{created(K::title, C::folder), created(K::folder, C::space)};
    QTest::newRow("parent not found") << space({}) << space({card(2, note(), 77)})
                                      << QList<E>{created(K::note, C::space)};
    QTest::newRow("parent is no container") << space({card(1, note())}) << space({card(1, note()), card(2, text(), 1)})
                                            << QList<E>{created(K::title, C::space)};

    QTest::newRow("recoloured") << space({card(1, sticky(QStringLiteral("rose")))})
                                << space({card(1, sticky(QStringLiteral("mint")))})
                                << QList<E>{E::StickyColored{QStringLiteral("mint")}};
    QTest::newRow("first colour") << space({card(1, sticky({}))}) << space({card(1, sticky(QStringLiteral("mint")))})
                                  << QList<E>{E::StickyColored{QStringLiteral("mint")}};
    QTest::newRow("colour removed") << space({card(1, sticky(QStringLiteral("rose")))}) << space({card(1, sticky({}))})
                                    << QList<E>{E::StickyColored{QStringLiteral("plain")}};
    QTest::newRow("colour kept, text edited") << space({card(1, sticky(QStringLiteral("rose")))})
                                              << space({card(1, sticky(QStringLiteral("rose")))}) << QList<E>{};
    QTest::newRow("new sticky with a colour") << space({}) << space({card(1, sticky(QStringLiteral("rose")))})
                                              << QList<E>{created(K::sticky, C::space)};
    QTest::newRow("repeated id: first placement counts")
        << space({card(1, note()), card(1, sticky(QStringLiteral("rose")))})
        << space({card(1, sticky(QStringLiteral("mint")))}) << QList<E>{};

    const Space loose = space({card(1, note()), card(2, text()), card(3, sticky({})), card(4, note())});
    const Space piled = space({card(1, note(), {}, 50), card(2, text(), {}, 50), card(3, sticky({}), {}, 50),
                               card(4, note(), {}, 50)});
    QTest::newRow("four cards piled") << loose << piled << QList<E>{E::CardsGrouped{true, 4}};
    QTest::newRow("unstacked") << piled << loose << QList<E>{};
    QTest::newRow("moved to another pile")
        << piled << space({card(1, note(), {}, 51), card(2, text(), {}, 50), card(3, sticky({}), {}, 50),
                           card(4, note(), {}, 50)})
        << QList<E>{E::CardsGrouped{true, 1}};
    QTest::newRow("created inside a pile") << piled << space(piled.placements + QList{card(5, note(), {}, 50)})
                                           << QList<E>{created(K::note, C::space)};

    QTest::newRow("all three, in order")
        << space({card(1, sticky(QStringLiteral("rose"))), card(2, note())})
        << space({card(1, sticky({}), {}, 50), card(2, note(), {}, 50), card(3, folder())})
        << QList<E>{created(K::folder, C::space), E::StickyColored{QStringLiteral("plain")}, E::CardsGrouped{true, 2}};
    QTest::newRow("switched to another space") << space({card(1, sticky(QStringLiteral("rose")))}, 1)
                                               << space({card(1, sticky({}), {}, 50), card(2, note())}, 2)
                                               << QList<E>{};
}

void UsageContentEventsTest::spaceChanges() {
    QFETCH(Space, old);
    QFETCH(Space, now);
    QFETCH(QList<AnalyticsEvent>, events);
    const QList<AnalyticsEvent> actual = spaceChangeEvents(old, now);
    QCOMPARE(actual.size(), events.size());
    for (qsizetype i = 0; i < events.size(); ++i) {
        QCOMPARE(actual[i].name(), events[i].name());
        QVERIFY2(actual[i] == events[i], qPrintable(QStringLiteral("event %1").arg(i)));
    }
}

void UsageContentEventsTest::spaceChangeEventsAreSent() {
    const Space before = space({card(1, note()), card(2, note()), card(3, note()), card(4, sticky(QStringLiteral("rose")))});
    const Space after = space({card(1, note(), {}, 50), card(2, note(), {}, 50), card(3, note(), {}, 50),
                               card(4, sticky(QStringLiteral("mint")), {}, 50)});
    const qsizetype already = AnalyticsClient::shared().pendingEvents().size();
    sendEventsForSpaceChange(before, after);
    const auto sent = AnalyticsClient::shared().pendingEvents().mid(already);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0][u"event"].toString(), QStringLiteral("quillory_sticky_colored"));
    QCOMPARE(sent[0][u"properties"][u"color"].toString(), QStringLiteral("mint"));
    QCOMPARE(sent[1][u"event"].toString(), QStringLiteral("quillory_cards_grouped"));
    QCOMPARE(sent[1][u"properties"][u"into"].toString(), QStringLiteral("pile"));
    QCOMPARE(sent[1][u"properties"][u"count"].toString(), QStringLiteral("2-5"));
    QCOMPARE(sent[1][u"properties"][u"event_id"].toInt(), 39);
    // Nothing the user wrote travels with the events.
    for (const auto& event : sent) {
        QVERIFY(!QJsonDocument(event).toJson().contains("private words"));
    }
}

QUILLORY_TEST_CORE_MAIN(UsageContentEventsTest)
#include "tst_usage_content_events.moc"
