/*
 * Holds the application to the manners of the desktop it runs on: key names, wording, tab icons
 * and the wish for less motion. The wording check reads the sources, not the running windows: it
 * finds the src folder, splits each C++ file there into string literals and searches those for
 * words of another platform. The motion check goes through the one Appearance that the slots
 * share, which is therefore put back after each of them. The readers of the GNOME and KDE settings
 * are fed rows of sample output instead of a real desktop.
 */
#include "AppTestSupport.h"
#include "SettingsFixture.h"

#include "account/Account.h"
#include "app/SettingsWindow.h"
#include "app/Updates.h"
#include "canvas/cards/SpaceCanvasHints.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "canvas/cards/SpaceResizeHandle.h"
#include "platform/AppSettings.h"
#include "platform/DesktopMotion.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KeyNames.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

using namespace quillory;

namespace {

// A string literal of the sources and where it stands.
struct Literal {
    QString text;
    QString file;  // relative to src/
    // Counted from 1; a raw string that spans lines is filed under the line it opens on.
    int line = 0;
    QString lineText;
    QString context;  // this line and the twelve before it
};

// The build folder lies inside the checkout, and __FILE__ may be relative to it, so the sources
// are found by walking up from the test program.
QString sourceRoot() {
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.exists(QStringLiteral("src/ui/kit/KeyNames.h"))) return dir.absoluteFilePath(QStringLiteral("src"));
    } while (dir.cdUp());
    // Reached when no folder above the program holds the header; from tests/app, two steps up lead
    // to the checkout.
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../../src"));
}

// The string literals of one C++ file: comments skipped, escapes kept as written, raw strings
// read whole. Adjacent literals stay separate, as the words in them do.
QList<Literal> literalsOf(const QString& path, const QString& relative) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString source = QString::fromUtf8(file.readAll());
    const QStringList lines = source.split(u'\n');
    QList<Literal> found;
    int line = 1;
    const auto add = [&](const QString& text, int at) {
        Literal literal{text, relative, at, lines.value(at - 1), {}};
        for (int k = std::max(1, at - 12); k <= at; ++k) literal.context += lines.value(k - 1) + u'\n';
        found.append(literal);
    };
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'\n') {
            ++line;
        } else if (source.mid(i, 2) == u"//") {
            while (i < source.size() && source[i] != u'\n') ++i;
            // Steps back so that the loop's own increment lands on the line break, which then gets
            // counted.
            --i;
        } else if (source.mid(i, 2) == u"/*") {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            line += int(source.mid(i, end - i).count(u'\n'));
            i = end < 0 ? source.size() : end + 1;
        } else if (c == u'\'' && i > 0 && source[i - 1].isDigit()) {
            // Has to be asked before the character literal below: in 30'000 the quote would
            // otherwise open one and swallow the code up to the next quote.
            continue;  // a digit separator
        } else if (c == u'\'') {
            // Skipped whole, so that a double quote held as a character opens no string.
            for (++i; i < source.size() && source[i] != u'\''; ++i)
                if (source[i] == u'\\') ++i;
        } else if (c == u'R' && source.mid(i + 1, 1) == u"\"" && (i == 0 || !source[i - 1].isLetterOrNumber())) {
            // The closing mark is built from what stands between the quote and the parenthesis:
            // for R"x(a)x" it is )x" and the text is a.
            const qsizetype open = source.indexOf(u'(', i);
            const QString delimiter = u')' + source.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = source.indexOf(delimiter, open);
            add(source.mid(open + 1, end - open - 1), line);
            line += int(source.mid(i, end - i).count(u'\n'));
            i = end + delimiter.size() - 1;
        } else if (c == u'"') {
            QString text;
            for (++i; i < source.size() && source[i] != u'"'; ++i) {
                // A backslash is taken together with the character after it, so an escaped quote
                // stays in the text and does not end it.
                if (source[i] == u'\\') text += source[i++];
                text += source[i];
            }
            add(text, line);
        }
    }
    return found;
}

// Looks only below src, so the words that this test spells out itself are not searched.
QList<Literal> sourceLiterals() {
    QList<Literal> all;
    const QDir root(sourceRoot());
    QDirIterator it(root.absolutePath(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all += literalsOf(path, root.relativeFilePath(path));
    }
    return all;
}

// The text goes in last because each arg() fills the lowest marker still present: a literal with a
// %1 of its own would otherwise catch a later value.
QString where(const Literal& literal) {
    return QStringLiteral("%1:%2 \"%3\"").arg(literal.file).arg(literal.line).arg(literal.text);
}

}  // namespace

class DesktopFitTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after a failed slot as well, so neither a followed desktop nor a forced setting is
    // carried into the next one.
    void cleanup() {
        Appearance::current().followDesktopMotion(nullptr);
        Appearance::current().setReduceMotion(false);
    }

    void keyNames();
    void visibleTextsSpeakThisPlatform();
    void settingsTabsShowIcons();
    void reducedMotionFollowsTheDesktop();
    void gnomeSetting_data();
    void gnomeSetting();
    void kdeSetting_data();
    void kdeSetting();
};

void DesktopFitTest::keyNames() {
    QCOMPARE(shortcutText(u"Ctrl+N"), QStringLiteral("Ctrl+N"));
    QCOMPARE(shortcutText(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)), QStringLiteral("Ctrl+Shift+K"));
    QCOMPARE(modifierName(Qt::AltModifier), QStringLiteral("Alt"));
    QCOMPARE(modifierName(Qt::ControlModifier), QStringLiteral("Ctrl"));
    QVERIFY(SpaceCanvasHint::instructionText().startsWith(QStringLiteral("Press Ctrl+N for a note")));
    QVERIFY(SpaceResizeHandle::helpText().contains(QStringLiteral("Alt\u2013arrow keys")));
    QCOMPARE(SpaceFolderOpenButton::accessibleLabel(), QStringLiteral("Open folder"));
}

// Every text the sources can show names keys and places as this desktop does.
void DesktopFitTest::visibleTextsSpeakThisPlatform() {
    const QList<Literal> literals = sourceLiterals();
    // Keeps the check from passing on nothing: without the sources the list would be short, and
    // the message shows where they were looked for.
    QVERIFY2(literals.size() > 1000, qPrintable(sourceRoot()));
    // Case counts, and the word boundaries let Options or Machine pass; Finder and macOS match
    // inside longer words too.
    static const QRegularExpression macWords(
        QStringLiteral(u"[⌘⌥⌃⇧]|Command-|\\bCommand\\b|\\bOption\\b|Option\u2013|Finder|\\bMac\\b|macOS"));
    QStringList found;
    for (const Literal& literal : literals)
        if (macWords.match(literal.text).hasMatch()) found.append(where(literal));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void DesktopFitTest::settingsTabsShowIcons() {
    test::SettingsFixture settings;
    SettingsWindow& window = settings.window;
    window.show();
    QTabBar& tabs = window.tabBar();
    QCOMPARE(tabs.count(), 3);
    for (int i = 0; i < tabs.count(); ++i) {
        const QImage icon = tabs.tabIcon(i).pixmap(16, 16).toImage();
        QVERIFY2(!icon.isNull(), qPrintable(tabs.tabText(i)));
        // An icon can exist and still be blank, so pixels with an alpha above 40 of 255 are
        // counted, and more than ten must show.
        int inked = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) inked += qAlpha(icon.pixel(x, y)) > 40;
        QVERIFY2(inked > 10, qPrintable(tabs.tabText(i)));
    }
    tabs.setCurrentIndex(2);
    test::saveGrab(window, QStringLiteral("settings-privacy-tab"));
}

void DesktopFitTest::reducedMotionFollowsTheDesktop() {
    Appearance& appearance = Appearance::current();
    FixedDesktopMotion desktop(true);
    // Made before the follow, whose own change is the first of the three counted below; the two
    // flips give the others.
    QSignalSpy changes(&appearance, &Appearance::changed);
    appearance.followDesktopMotion(&desktop);
    QVERIFY(appearance.reduceMotion());
    desktop.setReduceMotion(false);
    QVERIFY(!appearance.reduceMotion());
    desktop.setReduceMotion(true);
    QVERIFY(appearance.reduceMotion());
    QCOMPARE(changes.size(), 3);
    appearance.followDesktopMotion(nullptr);
    desktop.setReduceMotion(false);
    QVERIFY(appearance.reduceMotion());  // no longer followed
}

void DesktopFitTest::gnomeSetting_data() {
    QTest::addColumn<QString>("output");
    // Three answers are possible: on, off, and no value when the output names neither.
    QTest::addColumn<std::optional<bool>>("enabled");
    QTest::newRow("get: on") << QStringLiteral("true\n") << std::optional(true);
    QTest::newRow("get: off") << QStringLiteral("false\n") << std::optional(false);
    QTest::newRow("monitor line") << QStringLiteral("enable-animations: false\n") << std::optional(false);
    QTest::newRow("no such schema") << QStringLiteral("") << std::optional<bool>();
    QTest::newRow("other output") << QStringLiteral("No such key") << std::optional<bool>();
}

void DesktopFitTest::gnomeSetting() {
    QFETCH(QString, output);
    QFETCH(std::optional<bool>, enabled);
    QCOMPARE(gnomeAnimationsEnabled(output), enabled);
}

void DesktopFitTest::kdeSetting_data() {
    QTest::addColumn<QByteArray>("contents");
    // Only a factor of zero in the KDE group means off: a factor of 2 still animates, and the same
    // key in another group has no say.
    QTest::addColumn<bool>("off");
    QTest::newRow("factor 0") << QByteArray("[KDE]\nAnimationDurationFactor=0\n") << true;
    QTest::newRow("slower") << QByteArray("[KDE]\nAnimationDurationFactor=2\n") << false;
    QTest::newRow("not set") << QByteArray("[General]\nColorScheme=Breeze\n") << false;
    QTest::newRow("other group") << QByteArray("[Other]\nAnimationDurationFactor=0\n") << false;
    QTest::newRow("no file") << QByteArray() << false;
}

void DesktopFitTest::kdeSetting() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, off);
    test::Library folder;
    const QString path = folder.path(QStringLiteral("kdeglobals"));
    // A row without contents writes nothing, so the path then names a file that is not there.
    if (!contents.isEmpty()) folder.write(QStringLiteral("kdeglobals"), contents);
    QCOMPARE(kdeAnimationsOff(path), off);
}

QUILLORY_TEST_MAIN(DesktopFitTest)
#include "tst_desktop_fit.moc"
