// What a new user meets in the running application's window, built as main() builds it (no
// service address), driven by real pointer and key events: Return in the link entry, the first
// new note after the first-run story was skipped, and an address no application opens.

#include "AppTestSupport.h"
#include "../window/OnboardingTestSupport.h"
#include "../window/WindowTestSupport.h"
#include "app/QuilloryApp.h"
#include "canvas/SpaceCanvasMenus.h"
#include "canvas/SpaceCreationMenu.h"
#include "canvas/SpaceLinkEntry.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "model/Uuid.h"
#include "platform/AppSettings.h"
#include "platform/Workspace.h"
#include "support/TestSupport.h"
#include "ui/kit/MenuRow.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/OnboardingOverlay.h"
#include "window/WindowBody.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTest>

using namespace quillory;

namespace {

// The application over a library of one space holding `placements`, onboarded or not, its window
// shown and active; every alert it raises is recorded and answered with its first button.
struct NewUserApp {
    test::Library library;
    std::unique_ptr<QuilloryApp> app;
    QList<AppAlert> alerts;

    explicit NewUserApp(const QList<SpacePlacement>& placements, bool onboarded = true) {
        AppSettings().setHasCompletedOnboarding(onboarded);
        if (onboarded) {
            const Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), placements};
            library.writeIndex({uuid::text(space.id)});
            library.write(QStringLiteral("space-0.json"), *space.encode());
        }
        AppDelegate::Environment environment;
        environment.quickSticky = std::make_unique<test::FakePanel>();
        environment.libraryDirectory = library.dir.path();
        environment.alerts = [this](const AppAlert& alert) {
            alerts.append(alert);
            return 0;
        };
        app = std::make_unique<QuilloryApp>(std::move(environment));
        app->start();
    }
    ~NewUserApp() {
        app.reset();
        AppSettings().store().clear();
    }
    MainWindow& window() { return app->mainWindow(); }
    ContentView& view() { return window().contentView(); }
    SpaceView& canvas() { return window().body().spaceLevel(); }
    SpaceCanvasCardLayer& cards() { return static_cast<SpaceCanvasCardLayer&>(canvas().cardLayer()); }

    bool shown() {
        if (!QTest::qWaitForWindowExposed(&window())) return false;
        window().activateWindow();
        return QTest::qWaitForWindowActive(&window()) &&
               QTest::qWaitFor([this] { return view().didAttemptInitialLoad() && !view().isLoadingLibrary(); });
    }
    bool takesInput() {
        return QTest::qWaitFor([this] { return canvas().inputs().isReady && canvas().inputs().isVisible; });
    }

    // Pointer and keys go in at the top-level window, as the window system hands them over.
    QWindow* handle() { return window().windowHandle(); }
    QPoint inWindow(QWidget* widget, QPoint at) { return widget->mapTo(&window(), at); }
    void click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(handle(), button, {}, inWindow(widget, at));
    }
    QPoint centreOf(const QUuid& id) {
        SpaceCardView* card = cards().card(id);
        return card ? canvas().mapFromScene(card->sceneBoundingRect().center()) : QPoint();
    }
    // Just inside the card's top left corner, away from the buttons it shows.
    QPoint cornerOf(const QUuid& id) {
        SpaceCardView* card = cards().card(id);
        return card ? canvas().mapFromScene(card->sceneBoundingRect().topLeft()) + QPoint(24, 24) : QPoint();
    }
    // A point of the canvas with no card under it, away from its chrome.
    QPoint emptyPoint() {
        const QRect area = canvas().viewport()->rect();
        for (int y = 80; y < area.height() - 80; y += 20)
            for (int x = 80; x < area.width() / 2; x += 20)
                if (!cards().cardAt(canvas().mapToScene(QPoint(x, y))) &&
                    window().childAt(canvas().viewport()->mapTo(&window(), QPoint(x, y))) == canvas().viewport())
                    return {x, y};
        return {};
    }
    // The window's own menu item, chosen with the pointer: a click on its menu, then on it.
    bool chooseMenuItem(const QString& menuTitle, const QString& itemTitle) {
        QMenuBar* bar = window().menuBar();
        for (QAction* menu : bar->actions()) {
            if (menu->text().remove(u'&') != menuTitle) continue;
            click(bar, bar->actionGeometry(menu).center());
            QMenu* items = menu->menu();
            if (!QTest::qWaitFor([items] { return items->isVisible(); })) return false;
            for (QAction* item : items->actions()) {
                if (item->text() != itemTitle) continue;
                QTest::mouseClick(items, Qt::LeftButton, {}, items->actionGeometry(item).center());
                return true;
            }
        }
        return false;
    }
};

MenuRow* creationRow(SpaceCreationMenu& menu, const QString& title) {
    for (MenuRow* row : menu.findChildren<MenuRow*>())
        if (row->fields().title == title) return row;
    return nullptr;
}

QPointF centreOfCard(const SpacePlacement& card) { return {card.x + card.width / 2, card.y + card.height / 2}; }

}  // namespace

class NewUserWindowAppTest : public QObject {
    Q_OBJECT

private slots:
    void returnInTheLinkEntryMakesTheLinkAndNothingElse();
    void theFirstNewNoteAfterTheStoryLandsAtTheCentreOfTheView();
    void anAddressNoApplicationOpensIsSaid_data();
    void anAddressNoApplicationOpensIsSaid();
};

void NewUserWindowAppTest::returnInTheLinkEntryMakesTheLinkAndNothingElse() {
    QList<QUrl> opened;
    workspace::setOpener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    const auto restore = qScopeGuard([] { workspace::setOpener({}); });
    Folder trips;
    trips.name = QStringLiteral("Trips");
    const SpacePlacement folder = test::card(PlacedContent{trips}, std::nullopt, 0);
    NewUserApp app({folder});
    QVERIFY(app.shown());
    QVERIFY(app.takesInput());

    for (int round = 0; round < 2; ++round) {
        // A click gives the folder the keyboard (a second one would open it).
        QTRY_VERIFY(app.cards().card(folder.id));
        app.click(app.canvas().viewport(), app.cornerOf(folder.id));
        QTRY_COMPARE(app.canvas().state().focusedPlacementID, std::optional<QUuid>(folder.id));
        QTRY_COMPARE(app.canvas().scene()->focusItem(), app.cards().card(folder.id));

        // Right click › Link, an address typed, Return.
        app.click(app.canvas().viewport(), app.emptyPoint(), Qt::RightButton);
        SpaceCreationMenu* menu = nullptr;
        QTRY_VERIFY((menu = app.canvas().menus().creationMenu()) && menu->isVisible());
        MenuRow* row = creationRow(*menu, QStringLiteral("Link"));
        QVERIFY(row);
        app.click(row, row->rect().center());
        SpaceLinkEntry* entry = nullptr;
        QTRY_VERIFY((entry = app.canvas().menus().linkEntry()) && entry->isVisible());
        QTRY_VERIFY(entry->field()->hasFocus());
        QVERIFY(!app.canvas().state().focusedPlacementID);
        const qsizetype before = app.view().space().placements.size();
        const QString typed = QStringLiteral("example.com/") + QString::number(round);
        for (const QChar c : typed) QTest::keyClick(app.handle(), c.toLatin1());
        QTest::keyClick(app.handle(), Qt::Key_Return);

        QTRY_COMPARE(app.view().space().placements.size(), before + 1);
        const auto* made = app.view().space().placements.last().content.as<PlacedLink>();
        QVERIFY(made);
        QCOMPARE(made->url.text(), QStringLiteral("https://") + typed);
        QTRY_VERIFY(!app.canvas().menus().linkEntry());
        // Given a turn or two to do more: nothing else happens.
        QTest::qWait(200);
        QVERIFY2(app.view().openFolderIDs().isEmpty(), "the folder that had the keyboard opened");
        QVERIFY2(opened.isEmpty(), qPrintable(QStringLiteral("opened ") + (opened.isEmpty() ? QString() : opened.first().toString())));
        QVERIFY(!app.view().isShowingEditor());
        QCOMPARE(app.view().space().placements.size(), before + 1);
        // Nor does the folder take the keyboard back as the entry goes: Return again opens nothing.
        QVERIFY(app.canvas().state().focusedPlacementID != std::optional<QUuid>(folder.id));
        QTest::keyClick(app.handle(), Qt::Key_Return);
        QTest::qWait(200);
        QVERIFY2(app.view().openFolderIDs().isEmpty(), "the folder opened on the next Return");
    }
}

void NewUserWindowAppTest::theFirstNewNoteAfterTheStoryLandsAtTheCentreOfTheView() {
    NewUserApp app({}, false);
    QVERIFY(app.shown());
    OnboardingOverlay* overlay = nullptr;
    QTRY_VERIFY((overlay = app.window().body().onboardingOverlay()) && overlay->isVisible());
    QTRY_VERIFY(!overlay->story().lines().isEmpty());
    SpaceView& canvas = app.canvas();
    const QUuid first = canvas.inputs().space.id;

    // The press comes as early as a busy machine can deliver it: in the turn in which the window
    // took the welcome space, before the canvas has been told of it.
    ContentView& view = app.view();
    bool pressed = false;
    const QMetaObject::Connection press = connect(&view, &ContentView::showingOnboardingChanged, &view, [&] {
        if (pressed || view.showingOnboarding() || view.space().id == first) return;
        pressed = true;
        QTest::keyClick(app.handle(), Qt::Key_N, Qt::ControlModifier);
    });
    const auto disconnect = qScopeGuard([&] { QObject::disconnect(press); });
    QTest::keyClick(app.handle(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(pressed, 30000);
    QTRY_VERIFY(app.view().isShowingEditor());
    const SpacePlacement note = app.view().space().placements.last();
    QVERIFY(note.content.as<PlacedNote>());

    // Where the view stands once it is placed, the note lies at its centre.
    QTRY_VERIFY(canvas.state().restoredSpaceID == canvas.inputs().space.id && !canvas.state().pendingViewport);
    const QSizeF size = canvas.state().viewportSize;
    const QPointF centre = canvas.worldPoint(QPointF(size.width() / 2, size.height() / 2));
    QVERIFY2(QLineF(centreOfCard(note), centre).length() < 1,
             qPrintable(QStringLiteral("note centred at (%1, %2), the view at (%3, %4)")
                            .arg(centreOfCard(note).x()).arg(centreOfCard(note).y()).arg(centre.x()).arg(centre.y())));
}

void NewUserWindowAppTest::anAddressNoApplicationOpensIsSaid_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("address");
    QTest::newRow("Terms of Service") << QStringLiteral("Help") << QStringLiteral("Terms of Service")
                                      << QStringLiteral("/terms");
    QTest::newRow("Privacy Policy") << QStringLiteral("Help") << QStringLiteral("Privacy Policy")
                                    << QStringLiteral("/privacy");
    QTest::newRow("Contact Support") << QStringLiteral("Help") << QStringLiteral("Contact Support")
                                     << QStringLiteral("mailto:");
    QTest::newRow("a link card") << QString() << QString() << QStringLiteral("https://example.com/plans");
}

void NewUserWindowAppTest::anAddressNoApplicationOpensIsSaid() {
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QString, address);
    // A machine with no browser and no mail program: the system takes no address.
    QList<QUrl> asked;
    workspace::setOpener([&asked](const QUrl& url) {
        asked.append(url);
        return false;
    });
    const auto restore = qScopeGuard([] { workspace::setOpener({}); });
    const SpacePlacement link =
        test::card(PlacedContent{PlacedLink{*Url::parse(QStringLiteral("https://example.com/plans"))}}, std::nullopt, 0);
    NewUserApp app({link});
    QVERIFY(app.shown());
    QVERIFY(app.takesInput());

    if (menu.isEmpty()) {
        QTRY_VERIFY(app.cards().card(link.id));
        app.click(app.canvas().viewport(), app.centreOf(link.id));
    } else {
        QVERIFY(app.chooseMenuItem(menu, item));
    }
    QTRY_COMPARE(asked.size(), 1);
    QVERIFY2(asked.first().toString().contains(address), qPrintable(asked.first().toString()));
    QTRY_COMPARE(app.alerts.size(), 1);
    const AppAlert& said = app.alerts.first();
    QCOMPARE(said.message, QStringLiteral("No application could open “%1”.").arg(asked.first().toDisplayString()));
    QVERIFY(said.informativeText.isEmpty());
}

QUILLORY_TEST_MAIN(NewUserWindowAppTest)
#include "tst_new_user_window_app.moc"
