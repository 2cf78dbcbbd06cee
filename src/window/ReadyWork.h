#pragma once

#include <QFuture>

namespace quillory {

// What a step of the window's work returns when it has nothing left to wait for.
inline QFuture<void> readyWork() { return QtFuture::makeReadyFuture(); }

}  // namespace quillory
