#include "AppTestSupport.h"
#include "SettingsFixture.h"
#include "SymbolNameScan.h"

#include "account/Account.h"
#include "app/InstanceChannel.h"
#include "support/AnotherStart.h"
#include "app/QuilloryApp.h"
#include "app/SettingsWindow.h"
#include "app/Updates.h"
#include "canvas/cards/SpaceCanvasHints.h"
#include "platform/AppSettings.h"
#include "quicksticky/QuickStickySetting.h"
#include "support/TestSupport.h"
#include "ui/kit/Symbols.h"
#include "window/MainWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace quillory;

namespace {

// The sources, found by walking up from the test program (the build folder lies in the checkout).
QString fitTwoSourceRoot() {
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.exists(QStringLiteral("src/ui/kit/Symbols.h"))) return dir.absoluteFilePath(QStringLiteral("src"));
    } while (dir.cdUp());
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../../src"));
}

QStringList labelTexts(const QWidget& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) texts.append(label->text());
    return texts;
}

// The application with a panel of its own and a count of the window's saves.
struct RunningApp {
    std::unique_ptr<QuilloryApp> app;
    int saves = 0;
    bool saveSucceeds = true;
    QList<AppAlert> alerts;
    QList<int> answers;

    RunningApp() {
        AppDelegate::Environment environment;
        environment.quickSticky = std::make_unique<test::FakePanel>();
        environment.alerts = [this](const AppAlert& alert) {
            alerts.append(alert);
            return answers.isEmpty() ? 0 : answers.takeFirst();
        };
        app = std::make_unique<QuilloryApp>(std::move(environment));
        app->start();
    }
    QMainWindow& window() { return app->mainWindow(); }
    // Installed once the window has appeared, after the window's own.
    void countSaves() {
        app->delegate().saveBeforeQuitting = [this] {
            ++saves;
            return saveSucceeds;
        };
    }
    // Closes the window as its title bar does, and lets the application answer.
    void closeWindow() {
        QVERIFY(window().close());
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace

class DesktopFitTwoTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QStandardPaths::setTestModeEnabled(true);
        AppSettings().store().clear();
    }
    void cleanup() { AppSettings().store().clear(); }

    void everySymbolAskedForIsDrawn();
    void closingTheWindowKeepsTheApplication();
    void aSecondStartBringsTheWindowBack();
    void withoutTheQuickStickyClosingQuits();
    void settingsSpeakOfThisDesktop();
    void automaticChecksFollowTheSwitch();
};

// Names are collected where the sources hand them to a call that takes a symbol name; every one
// of them needs a drawing.
void DesktopFitTwoTest::everySymbolAskedForIsDrawn() {
    const QList<test::SymbolNameUse> uses = test::scanSymbolNames(fitTwoSourceRoot());
    QSet<QString> names;
    QStringList missing;
    for (const test::SymbolNameUse& use : uses) {
        names.insert(use.name);
        if (!hasSymbol(use.name))
            missing.append(QStringLiteral("%1:%2 \"%3\" (%4)").arg(use.file).arg(use.line).arg(use.name, use.how));
    }
    // The scan reaches names however they travel: a lambda's parameter (the palette's commands), a
    // struct's field (an unavailable card), a designated field, a returned value, a list of icons,
    // a kit call, a name that starts with a digit.
    for (const char* name : {"1.magnifyingglass", "envelope", "scope", "printer", "doc", "gearshape", "checklist",
                             "arrow.right", "globe", "xmark", "info.circle", "shippingbox.fill", "square.on.square"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    QVERIFY2(names.size() > 90, qPrintable(QString::number(names.size())));
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

void DesktopFitTwoTest::closingTheWindowKeepsTheApplication() {
    RunningApp running;
    QVERIFY(QTest::qWaitForWindowExposed(&running.window()));
    running.countSaves();
    running.closeWindow();
    // Closing neither saves nor asks; the application stays for the quick sticky.
    QVERIFY(!running.window().isVisible());
    QVERIFY(!running.app->isQuitting());
    QCOMPARE(running.saves, 0);
    QVERIFY(running.alerts.isEmpty());

    // Quitting still saves, once, and ends the application.
    QVERIFY(running.app->requestQuit());
    QCOMPARE(running.saves, 1);
    QVERIFY(running.app->isQuitting());
}

void DesktopFitTwoTest::aSecondStartBringsTheWindowBack() {
    test::Library folder;
    const QString path = folder.path(QStringLiteral("quillory-instance"));
    InstanceChannel channel(path);
    QVERIFY(channel.listen());
    RunningApp running;
    running.app->serve(channel);
    QVERIFY(QTest::qWaitForWindowExposed(&running.window()));
    running.closeWindow();
    QVERIFY(!running.window().isVisible());

    // What a second start without a link sends.
    QVERIFY(test::fromAnotherStart([&] { return InstanceChannel::forward(path, std::nullopt); }));
    QTRY_VERIFY(running.window().isVisible());
    QVERIFY(!running.app->isQuitting());
}

void DesktopFitTwoTest::withoutTheQuickStickyClosingQuits() {
    QSettings().setValue(QLatin1StringView(quickStickyEnabledKey), false);
    RunningApp running;
    QVERIFY(QTest::qWaitForWindowExposed(&running.window()));
    running.countSaves();
    // The empty space's hint is up: a widget on the canvas, which is no window to come back to.
    QTRY_VERIFY(std::ranges::any_of(QApplication::topLevelWidgets(), [](const QWidget* widget) {
        return qobject_cast<const SpaceCanvasHint*>(widget) && widget->isVisible();
    }));

    // The save fails and the user keeps Quillory open: the window is back.
    running.saveSucceeds = false;
    running.answers = {0};
    running.closeWindow();
    QCOMPARE(running.saves, 1);
    QCOMPARE(running.alerts.size(), 1);
    QVERIFY(!running.app->isQuitting());
    QVERIFY(running.window().isVisible());

    // Saved, closing the last window quits. (The window put its own hooks back as it came.)
    running.countSaves();
    running.saveSucceeds = true;
    running.closeWindow();
    QCOMPARE(running.saves, 2);
    QVERIFY(running.app->isQuitting());
}

void DesktopFitTwoTest::settingsSpeakOfThisDesktop() {
    test::SettingsFixture settings(QUrl(QStringLiteral("https://example.com/feed.json")));
    SettingsWindow& window = settings.window;
    const QStringList texts = labelTexts(window);
    QVERIFY2(texts.contains(QStringLiteral("Quick sticky at the top of the screen")), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(QStringLiteral("Check for updates automatically")));
    for (const QString& text : texts) {
        QVERIFY2(!text.contains(QStringLiteral("notch"), Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Install updates")), qPrintable(text));
    }
    QVERIFY(std::ranges::any_of(texts, [](const QString& t) {
        return t.startsWith(QStringLiteral("Rest the pointer at the top centre of the screen"));
    }));
    auto* toggle = window.findChild<QAbstractButton*>(QStringLiteral("quickStickyToggle"));
    QVERIFY(toggle);
    QCOMPARE(toggle->toolTip(),
             QStringLiteral("Write a sticky from any app by resting the pointer at the top centre of the screen"));
}

void DesktopFitTwoTest::automaticChecksFollowTheSwitch() {
    test::SettingsFixture settings(QUrl(QStringLiteral("https://example.com/feed.json")));
    SettingsWindow& window = settings.window;
    Updates& updates = settings.updates;
    test::FakeReader& reader = settings.reader;
    auto* automatic = window.findChild<QAbstractButton*>(QStringLiteral("automaticUpdatesToggle"));
    QVERIFY(automatic);
    QCOMPARE(automatic->toolTip(), QStringLiteral("Look for a new version each time Quillory starts"));
    QVERIFY(automatic->isChecked());

    // Off: the launch looks for nothing.
    automatic->click();
    QVERIFY(!updates.automaticallyChecks());
    updates.checkInBackground();
    QVERIFY(reader.feeds.isEmpty());

    // On again: it looks.
    automatic->click();
    QVERIFY(updates.automaticallyChecks());
    updates.checkInBackground();
    QCOMPARE(reader.feeds.size(), 1);
    reader.answer(std::unexpected(QStringLiteral("offline")));

    // Changed elsewhere, the switch follows.
    updates.setAutomaticallyChecks(false);
    QVERIFY(!automatic->isChecked());
}

QUILLORY_TEST_MAIN(DesktopFitTwoTest)
#include "tst_desktop_fit_two.moc"
