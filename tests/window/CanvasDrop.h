#pragma once

#include "support/ProcessWait.h"

#include "canvas/SpaceView.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace quillory::test {

// Drags the files over the middle of the window's canvas and drops them there, then waits until
// the import has ended with a summary or an error.
inline void dropOnCanvas(MainWindow& window, const QStringList& files, int timeout = workWait) {
    SpaceView& canvas = window.body().spaceLevel();
    const ContentView& view = window.contentView();
    // The canvas takes drops once it shows the loaded library where it was left.
    QTRY_VERIFY_WITH_TIMEOUT(canvas.inputs().isReady && canvas.state().restoredSpaceID == view.space().id &&
                                 !canvas.state().pendingViewport,
                             workWait);
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls.append(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    const QPoint at = canvas.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas.viewport(), &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas.viewport(), &dropped);
    QVERIFY(dropped.isAccepted());
    QTRY_VERIFY_WITH_TIMEOUT((view.importSummary() || view.importError()) && !view.isImportingFile(), timeout);
}

}  // namespace quillory::test
