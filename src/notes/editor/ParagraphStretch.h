#pragma once

#include <QElapsedTimer>
#include <QTextBlock>

namespace quillory {

// Calls `each` on the paragraphs from `next` on, until the last or until `seconds` have gone (the
// clock is read every `step` paragraphs: it costs more than one). `next` is left where the stretch
// stopped; true once the last paragraph is done.
template <class Each>
bool forParagraphsWithin(QTextBlock& next, double seconds, int step, Each each) {
    QElapsedTimer timer;
    timer.start();
    const auto budget = qint64(seconds * 1e9);
    for (int count = 1; next.isValid(); ++count) {
        each(next);
        next = next.next();
        if (count % step == 0 && timer.nsecsElapsed() >= budget) break;
    }
    return !next.isValid();
}

}  // namespace quillory
