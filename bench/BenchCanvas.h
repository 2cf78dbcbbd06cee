/*
 * Builds a shown SpaceView over a generated space, so that a bench chooses the card count, piles
 * and camera. The constructor gives the view its card layer, size and inputs and lets the event
 * loop turn before it moves the camera; `settle` then runs again, so that events posted by the
 * move are handled before the caller goes on.
 */
#pragma once

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "model/Uuid.h"

#include <QCoreApplication>
#include <memory>

namespace quillory::bench {

// A canvas of `count` note cards in rows of 100, with a closed pile of five cards starting at
// `pileStart` in every 50 and, when asked, a folder as every hundredth card; shown at `viewport`.
struct BenchCanvas {
    std::unique_ptr<SpaceView> view = std::make_unique<SpaceView>();
    SpaceCanvasCardLayer* layer = nullptr;

    BenchCanvas(int count, QSize size, int pileStart, bool withFolders, const SpaceViewport& viewport) {
        auto made = makeSpaceCardLayer();
        // The pointer is taken before the move, which leaves `made` empty.
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        view->setCardLayer(std::move(made));
        view->resize(size);
        view->show();
        SpaceViewInputs inputs;
        QUuid pile;
        inputs.space.placements.resize(count);
        for (int i = 0; i < count; ++i) {
            SpacePlacement& p = inputs.space.placements[i];
            p.content = withFolders && i % 100 == 99
                            ? PlacedContent{Folder{}}
                            : PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}};
            p.x = (i % 100) * 260;
            p.y = (i / 100) * 180;
            p.width = 240;
            p.height = 160;
            if (i % 50 >= pileStart && i % 50 < pileStart + 5) {
                if (i % 50 == pileStart) pile = uuid::random();
                p.pileID = pile;
                p.pileIndex = i % 50 - pileStart;
                // The five cards share the x of the pile's first card: with `pileStart` 10, card
                // 62 gets (62 - 12 + 10) % 100 = 60, so x is 15600.
                p.x = (i - i % 50 + pileStart) % 100 * 260;
            }
        }
        inputs.isReady = true;
        inputs.isVisible = true;
        view->setInputs(inputs);
        settle();
        view->applyCameraViewport(viewport);
        view->settleZoomNow();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace quillory::bench
