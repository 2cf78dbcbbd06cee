#include "AppTestSupport.h"
#include "SymbolNameScan.h"

#include "platform/AppSettings.h"
#include "support/TestSupport.h"
#include "ui/kit/Symbols.h"

#include <QTest>

using namespace quillory;

namespace {

// The sources, found by walking up from the test program (the build folder lies in the checkout).
QString sourceRoot() {
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.exists(QStringLiteral("src/ui/kit/Symbols.h"))) return dir.absoluteFilePath(QStringLiteral("src"));
    } while (dir.cdUp());
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../../src"));
}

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
};

// Names are collected where the sources hand them to a call that takes a symbol name; every one
// of them needs a drawing.
void DesktopFitTwoTest::everySymbolAskedForIsDrawn() {
    const QList<test::SymbolNameUse> uses = test::scanSymbolNames(sourceRoot());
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

QUILLORY_TEST_MAIN(DesktopFitTwoTest)
#include "tst_desktop_fit_two.moc"
