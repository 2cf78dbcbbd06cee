#pragma once

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceNoteCard.h"
#include "support/TestSupport.h"
#include "model/space/SpaceCards.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <functional>
#include <memory>
#include <tuple>

namespace quillory::test {

struct ViewportReport {
    SpaceViewport viewport;
    QUuid levelID;
};

// One canvas level below a menu bar in a window of its own, as the main window holds it, with time,
// frames and modifier keys in the test's hands.
struct Canvas {
    SpaceManualFrames frames;
    Qt::KeyboardModifiers keys;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<SpaceView> view;
    QList<ViewportReport> reports;
    int viewCommandsHandled = 0;
    int revealsHandled = 0;
    QList<std::tuple<QList<QUrl>, QPointF, std::optional<QUuid>>> drops;

    explicit Canvas(QSize size = {1200, 800}) {
        SpaceViewEnvironment environment;
        environment.makeLink = frames.factory();
        environment.modifiers = [this] { return keys; };
        view = std::make_unique<SpaceView>(nullptr, environment);
        SpaceViewCallbacks callbacks;
        callbacks.onViewportChange = [this](const SpaceViewport& v, const QUuid& level) { reports.append({v, level}); };
        callbacks.onViewCommandHandled = [this] { ++viewCommandsHandled; };
        callbacks.onRevealHandled = [this] { ++revealsHandled; };
        callbacks.onDropFiles = [this](const QList<QUrl>& files, QPointF point, const std::optional<QUuid>& parent) {
            drops.append({files, point, parent});
        };
        view->setCallbacks(callbacks);
        window = std::make_unique<QMainWindow>();
        window->menuBar()->setNativeMenuBar(false);
        window->menuBar()->addMenu(QStringLiteral("File"));
        window->menuBar()->addMenu(QStringLiteral("Edit"));
        window->setCentralWidget(view.get());
        window->resize(size);
        window->show();
        resize(size);
        settle();
    }
    // The canvas flushes its last viewport as it goes, into the lists above; the window lets go of
    // it first.
    ~Canvas() { view.reset(); }

    // The window sized so that the canvas gets `size`.
    void resize(QSize size) {
        window->layout()->activate();
        window->resize(window->size() + size - view->size());
        window->layout()->activate();
    }

    static void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }

    // Shows the space, ready and visible, and lets the restore run.
    void open(const Space& space, SpaceViewInputs inputs = {}) {
        inputs.space = space;
        inputs.isReady = true;
        inputs.isVisible = true;
        view->setInputs(inputs);
        settle();
    }

    void change(const std::function<void(SpaceViewInputs&)>& edit) {
        SpaceViewInputs inputs = view->inputs();
        edit(inputs);
        view->setInputs(inputs);
        settle();
    }

    void scrollTo(QPoint offset) {
        view->horizontalScrollBar()->setValue(offset.x());
        view->verticalScrollBar()->setValue(offset.y());
    }
    QPoint offset() const { return {view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()}; }

    // Where the viewport lies in the window.
    QRect viewportInWindow() const {
        return {view->viewport()->mapTo(window.get(), QPoint(0, 0)), view->viewport()->size()};
    }
    // The whole window drawn now, the menu bar above the canvas, as its backing store gets it.
    QImage grabWindow() const { return window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }
    // The frame the viewport draws now, cut from the whole window's.
    QImage grab() const { return grabInWindow(*view->viewport()); }
};

// A resize session that changes no card: only its being there matters.
class StillResize : public SpaceResizePreview {
public:
    SpacePlacement resizedPlacement(const SpacePlacement& placement) const override { return placement; }
};

inline Space spaceWith(const SpaceCards& cards, std::optional<SpaceViewport> viewport = std::nullopt) {
    Space space;
    space.placements = cards.placements;
    space.viewport = viewport;
    return space;
}

// Cards' contents as the window makes them for notes: a note card for each note found in `notes`
// (the caller's, which outlive the view).
using CardContents = std::function<std::unique_ptr<QGraphicsItem>(const SpacePlacement&)>;
inline CardContents noteCardContents(const QHash<QUuid, Note>& notes) {
    return [&notes](const SpacePlacement& p) -> std::unique_ptr<QGraphicsItem> {
        const auto* placed = p.content.as<PlacedNote>();
        if (!placed || !notes.contains(placed->id)) return nullptr;
        return std::make_unique<SpaceNoteCard>(notes.value(placed->id), placed->style, QHash<QUuid, FileAsset>{},
                                               nullptr);
    };
}

// A pinch event of `type` (`value`: the change since the last) at `at` on the view.
inline void pinch(SpaceView& view, Qt::NativeGestureType type, double value = 0, QPointF at = {450, 300}) {
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, at, value, {});
    QCoreApplication::sendEvent(view.viewport(), &event);
    Canvas::settle();
}

// Puts the test's clock and haptic recorder in place of the real ones for one test function.
inline void installTimeAndHaptics(ManualClock& clock, HapticRecorder& haptics, bool reduceMotion) {
    KitClock::setCurrent(&clock);
    HapticPerformer::setCurrent(&haptics);
    haptics.performed.clear();
    Appearance::current().setReduceMotion(reduceMotion);
}

inline void removeTimeAndHaptics() {
    Appearance::current().setReduceMotion(false);
    HapticPerformer::setCurrent(nullptr);
    KitClock::setCurrent(nullptr);
}

}  // namespace quillory::test
