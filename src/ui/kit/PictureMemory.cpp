/*
 * Keeps blocks of picture memory for reuse and has new ones written ahead on a worker thread, so
 * that drawing need not wait for fresh pages. readyAhead works out which sizes are missing and
 * starts a writer for each; finished blocks come back to the window thread and go through keep,
 * and take hands them out again. The shared state has no lock, so all of it belongs to the window
 * thread, and only fresh and writtenThrough suit other threads.
 */
#include "ui/kit/PictureMemory.h"

#include "model/WorkerPool.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quillory::picture_memory {

namespace {

QThreadPool* writers() {
    static WorkerPool pool({.maxThreads = 1});
    return pool.get();
}

struct Kept {
    std::vector<PictureBlock> blocks;
    // Sizes asked for and not yet arrived; missing counts them as present, so they are not asked
    // for twice.
    std::vector<size_t> onTheirWay;  // bytes
    int readied = 0;
    // Raised when the kept blocks are let go: a block on its way from before is not kept then.
    int generation = 0;
    bool readying = true;
};

Kept& kept() {
    static Kept state;
    return state;
}

bool onWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no window thread, and nothing is kept or taken.
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

PictureBlock fresh(size_t bytes) {
    auto* memory = static_cast<uchar*>(std::malloc(bytes));
    // A failed allocation gives a block with null memory, which keep and imageOver turn away.
    if (!memory) return {};
    return {std::shared_ptr<uchar>(memory, std::free), bytes};
}

PictureBlock writtenThrough(size_t bytes) {
    PictureBlock block = fresh(bytes);
    // Through a pointer the compiler cannot see into: an allocation cleared at once may otherwise
    // become one that is never written.
    static void* (*const volatile clear)(void*, int, size_t) = std::memset;
    // Writing each byte makes the system supply the pages now, on the worker, and not at the first
    // drawing.
    if (block.memory) clear(block.memory.get(), 0, bytes);
    return block;
}

void keep(PictureBlock block) {
    // A block over the limit by itself would push out all the others and then go too.
    if (!block.memory || block.bytes > keptLimit || !onWindowThread()) return;
    std::vector<PictureBlock>& blocks = kept().blocks;
    blocks.push_back(std::move(block));
    // The order by size also serves take, whose first fit is thereby the smallest.
    std::ranges::sort(blocks, {}, &PictureBlock::bytes);
    size_t total = 0;
    for (const PictureBlock& each : blocks) total += each.bytes;
    // Over the limit, the smallest go first: a large block is the one a first frame would pay most for.
    while (total > keptLimit) {
        total -= blocks.front().bytes;
        blocks.erase(blocks.begin());
    }
}

PictureBlock take(size_t bytes) {
    if (!onWindowThread()) return {};
    std::vector<PictureBlock>& blocks = kept().blocks;
    const auto fits = std::ranges::find_if(blocks, [bytes](const PictureBlock& each) {
        // For 100 bytes, blocks of 90, 150 and 210 give 150: 90 is too small and 210 is over 200,
        // left for a larger picture.
        return each.bytes >= bytes && each.bytes <= 2 * bytes;
    });
    if (fits == blocks.end()) return {};
    PictureBlock taken = std::move(*fits);
    blocks.erase(fits);
    return taken;
}

QImage imageOver(const PictureBlock& block, QSize size, qsizetype stride, QImage::Format format) {
    if (!block.memory || size.isEmpty() || size_t(stride) * size_t(size.height()) > block.bytes) return {};
    // The image gets its own shared_ptr, deleted along with the last copy of the image data, so
    // the memory outlives `block` if need be.
    return QImage(block.memory.get(), size.width(), size.height(), stride, format,
                  [](void* held) { delete static_cast<std::shared_ptr<uchar>*>(held); },
                  new std::shared_ptr<uchar>(block.memory));
}

std::vector<size_t> missing(std::vector<size_t> bytes) {
    const Kept& state = kept();
    // Each wanted size is matched to a block that would be taken for it, the largest first.
    std::ranges::sort(bytes, std::greater<>());
    std::vector<size_t> standing;
    for (const PictureBlock& block : state.blocks) standing.push_back(block.bytes);
    standing.insert(standing.end(), state.onTheirWay.begin(), state.onTheirWay.end());
    std::ranges::sort(standing);
    std::vector<size_t> wanting;
    for (const size_t wanted : bytes) {
        if (wanted == 0 || wanted > keptLimit) continue;
        const auto match = std::ranges::find_if(standing, [wanted](size_t each) { return each >= wanted && each <= 2 * wanted; });
        if (match != standing.end()) standing.erase(match);
        else wanting.push_back(wanted);
    }
    return wanting;
}

void readyAhead(std::vector<size_t> bytes) {
    Kept& state = kept();
    if (!state.readying || !onWindowThread()) return;
    for (const size_t wanted : missing(std::move(bytes))) {
        state.onTheirWay.push_back(wanted);
        auto* watcher = new QFutureWatcher<PictureBlock>(QCoreApplication::instance());
        QObject::connect(watcher, &QFutureWatcher<PictureBlock>::finished, watcher,
                         [watcher, wanted, generation = state.generation] {
            Kept& state = kept();
            // forgetKept has already emptied the list, and an equal size in it now would belong to
            // a newer request.
            if (generation != state.generation) {
                watcher->deleteLater();
                return;
            }
            if (const auto at = std::ranges::find(state.onTheirWay, wanted); at != state.onTheirWay.end())
                state.onTheirWay.erase(at);
            if (watcher->future().resultCount() > 0) {
                PictureBlock block = watcher->future().result();
                if (block.memory) {
                    ++state.readied;
                    keep(std::move(block));
                }
            }
            watcher->deleteLater();
        });
        // Set only after the connection, so that a quick finish is not missed.
        watcher->setFuture(QtConcurrent::run(writers(), writtenThrough, wanted));
    }
}

// Turning it off stops new requests only; blocks on their way still arrive and are kept.
void setReadyingAhead(bool on) { kept().readying = on; }

bool isReadyingAhead() { return kept().readying; }

int blocksOnTheirWay() { return int(kept().onTheirWay.size()); }

int blocksReadied() { return kept().readied; }

size_t keptBytes() {
    size_t total = 0;
    for (const PictureBlock& block : kept().blocks) total += block.bytes;
    return total;
}

void forgetKept() {
    Kept& state = kept();
    state.blocks.clear();
    state.onTheirWay.clear();
    // Writers are not stopped; their blocks carry the old number and are dropped on arrival.
    ++state.generation;
}

}  // namespace quillory::picture_memory
