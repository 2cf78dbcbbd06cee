#include "notes/editor/NoteLayoutPacing.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace quillory {

QTextBlock NoteLayoutPacing::firstNotLaidOut(const QTextDocument& text) {
    // Qt lays a text out from its start onwards: every paragraph before it is.
    int low = 0;
    int high = text.blockCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (isLaidOut(text.findBlockByNumber(middle))) low = middle + 1;
        else high = middle;
    }
    return text.findBlockByNumber(low);
}

bool NoteLayoutPacing::isLaidOut(const QTextBlock& paragraph) {
    const QTextLayout* layout = paragraph.layout();
    return !layout || layout->lineCount() > 0 || !paragraph.isVisible();
}

NoteLayoutPacing::NoteLayoutPacing(QTextDocument& text, QObject* parent) : QObject(parent), text_(&text) {
    text.documentLayout()->installEventFilter(this);
}

bool NoteLayoutPacing::isLayingOut() const {
    // Its last paragraph is laid out last.
    return text_ && text_->pageSize().width() > 0 && !isLaidOut(text_->lastBlock());
}

bool NoteLayoutPacing::layOutSlice() {
    QAbstractTextDocumentLayout* layout = text_->documentLayout();
    QElapsedTimer clock;
    clock.start();
    bool laidOut = false;
    do {
        const QTextBlock paragraph = firstNotLaidOut(*text_);
        if (!paragraph.isValid()) break;
        // Lays out every paragraph up to this one, and the rest of Qt's current step after it.
        layout->blockBoundingRect(paragraph);
        if (!isLaidOut(paragraph)) break;
        laidOut = true;
    } while (clock.elapsed() < sliceMilliseconds);
    return laidOut;
}

bool NoteLayoutPacing::layOutSome() {
    if (!isLayingOut() || !layOutSlice()) return false;
    sinceSlice_.start();
    reportSizeLaidOut();
    return true;
}

void NoteLayoutPacing::reportSizeLaidOut() {
    QAbstractTextDocumentLayout* layout = text_->documentLayout();
    const QTextBlock next = firstNotLaidOut(*text_);
    const QTextBlock last = next.isValid() ? next.previous() : text_->lastBlock();
    emit layout->documentSizeChanged(QSizeF(text_->pageSize().width(), layout->blockBoundingRect(last).bottom()));
}

bool NoteLayoutPacing::eventFilter(QObject* watched, QEvent* event) {
    // Both of Qt's layout timers come here: the one for its next step, and the one that reports
    // the size laid out so far, which is reported below instead while the slices run.
    if (event->type() != QEvent::Timer || !text_ || watched != text_->documentLayout() || !isLayingOut())
        return false;
    // Held: Qt's timers come back each turn, and the layout goes on once the hold is over.
    if (held_ && held_()) return true;
    // Both timers fall due in one turn now and then: one slice a turn.
    if (sinceSlice_.isValid() && sinceSlice_.nsecsElapsed() < 500'000) return true;
    if (!layOutSlice()) return false;  // nothing came of it: Qt's own step goes ahead
    sinceSlice_.start();
    reportSizeLaidOut();
    return true;
}

}  // namespace quillory
