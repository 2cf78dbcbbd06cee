#pragma once

#include <QImage>
#include <QSize>
#include <cstddef>
#include <memory>
#include <vector>

namespace quillory {

// Memory for large pictures drawn in a motion's first frames. A page the system has just handed
// over costs far more on its first write than ever after (some microseconds a page on a busy or
// virtual machine, a window-sized picture tens of milliseconds), so blocks are written through on
// a worker ahead of need and kept. The kept blocks live on the window thread only.
struct PictureBlock {
    std::shared_ptr<uchar> memory;
    size_t bytes = 0;
};

namespace picture_memory {

// Together at most this much is kept.
constexpr size_t keptLimit = size_t(32) << 20;

// A block of `bytes` straight from the system: nothing of it written yet.
PictureBlock fresh(size_t bytes);
// A block of `bytes` written through (cleared): what a worker makes ahead of need.
PictureBlock writtenThrough(size_t bytes);
// Keeps a block written through for a later picture; the smallest go first past the limit.
void keep(PictureBlock block);
// The smallest kept block of at least `bytes` and at most twice as many (a larger one is left
// for the picture it was kept for), taken; none when none fits.
PictureBlock take(size_t bytes);
// A picture of `size` over `block`'s memory, `stride` bytes a row; it keeps the block alive.
QImage imageOver(const PictureBlock& block, QSize size, qsizetype stride, QImage::Format format);

// Has a worker write through a block for each of `bytes` that no kept block (nor one on its way)
// stands for, and keeps them as they come. Off while `setReadyingAhead(false)`.
void readyAhead(std::vector<size_t> bytes);
void setReadyingAhead(bool on);
bool isReadyingAhead();
// Those of `bytes` that no kept block (nor one on its way) stands for.
std::vector<size_t> missing(std::vector<size_t> bytes);
// Blocks on their way from the worker, and those written through that way so far.
int blocksOnTheirWay();
int blocksReadied();
// The bytes kept now.
size_t keptBytes();
// Lets every kept block go, and those on their way.
void forgetKept();

}  // namespace picture_memory

}  // namespace quillory
