#pragma once

#include <QImage>
#include <QString>
#include <QtTest/QtTest>

#include "support/TestRegistry.h"

class QWidget;

namespace quillory::test {

// Called before any test object exists: settings, caches and data folders go to Qt's test
// locations, never the user's real home.
void prepareEnvironment();

// Folder where tests leave artefacts worth looking at (grabs of windows and controls).
QString outputFolder();

// Renders the widget offscreen and saves it as <outputFolder>/<name>.png; returns the path.
QString saveGrab(QWidget& widget, const QString& name);

// What `widget` shows now, cut from a grab of its whole window (menu bar and offsets included, as
// the window's backing store gets it). A child grabbed alone lies at the corner of its own picture
// and hides what its place in the window changes.
QImage grabInWindow(QWidget& widget);
// The largest difference of one colour channel between `a` and `b` within `area`.
int largestDifference(const QImage& a, const QImage& b, const QRect& area);

}  // namespace quillory::test

// A Qt Test main that keeps every test away from the real home folders (see TestRegistry.h for
// how a test file's main joins its folder's program).
#define QUILLORY_TEST_MAIN(TestObject)                                                       \
    QTEST_MAIN_WRAPPER(TestObject, quillory::test::prepareEnvironment();                     \
                       QApplication app(argc, argv); app.setAttribute(Qt::AA_Use96Dpi, true);)

// The same for tests that need no widgets.
#define QUILLORY_TEST_CORE_MAIN(TestObject)                                                  \
    QTEST_MAIN_WRAPPER(TestObject, quillory::test::prepareEnvironment();                     \
                       QCoreApplication app(argc, argv);)
