/*
 * Measures what an editing session did to a note or sticky and sends the result as an analytics
 * event. Starting stores the word count and clock reading; ending counts again, takes the
 * difference and sends words, formats and minutes, not the text. Notes and stickies have separate
 * slots, each holding one session, so a new start replaces an unfinished one without sending it.
 * The free functions at the end pass their calls to one shared instance.
 */
#include "platform/EditingSessions.h"

#include "model/Text.h"
#include "model/WorkerPool.h"
#include "model/note/NoteMarkdown.h"
#include "model/space/StickyDocument.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <memory>

namespace quillory {

namespace {

using Format = AnalyticsEvent::NoteFormat;

// Cells are joined with spaces and rows with line breaks, so the words of neighbouring cells don't
// run together when counted.
QString blockText(const NoteBlock& block) {
    if (const auto* table = block.kind.as<NoteBlockKind::Table>()) {
        QStringList rows{table->table().header.join(u' ')};
        for (const auto& row : table->table().rows) rows.append(row.join(u' '));
        return rows.join(u'\n');
    }
    return block.plainText();
}

// A word is counted where a non-space follows a space or the start, so "a  b" gives 2 and an empty
// text 0. Surrogate pairs are joined first, so the white-space test sees whole code points.
int countWords(QStringView text) {
    int words = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const bool space = text::isWhiteSpace(scalar);
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

// None for a block without a format of its own, which then adds nothing to the used formats.
std::optional<Format> blockFormat(const NoteBlockKind& kind) {
    using K = NoteBlockKind;
    if (kind.is<K::Heading>()) return Format::heading;
    if (const auto* item = kind.as<K::ListItem>()) {
        switch (item->kind) {
        case NoteListKind::bullet: return Format::bullet;
        case NoteListKind::numbered: return Format::numbered;
        case NoteListKind::checklist: return Format::checklist;
        }
    }
    if (kind.is<K::Image>()) return Format::image;
    if (kind.is<K::LinkCard>()) return Format::linkCard;
    if (kind.is<K::Table>()) return Format::table;
    if (kind.is<K::CodeBlock>()) return Format::code;
    if (kind.is<K::Callout>()) return Format::callout;
    if (kind.is<K::Quote>()) return Format::quote;
    if (kind.is<K::Divider>()) return Format::divider;
    return std::nullopt;
}

// Counts from its own first call, so only the difference of two readings means anything. It is not
// the time of day, so setting the system clock doesn't distort a session's length.
qint64 monotonicMilliseconds() {
    static const QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

struct Measure {
    int wordsAdded;
    int words;
    QList<Format> formats;
    int minutes;
};

// Words added are the net growth, never below 0: from 100 to 120 words gives 20, from 120 to 100
// gives 0. Minutes are whole ones, rounded down, so 59,999 ms give 0 and 150,000 ms give 2.
Measure measure(const QList<NoteBlock>& blocks, int startWords, qint64 startedAt, qint64 now) {
    const int words = countWordsInBlocks(blocks);
    return {qMax(0, words - startWords), words, usedNoteFormats(blocks), int((now - startedAt) / 60'000)};
}

// The words of a note as it is opened; a long one's are counted on another thread, from a copy
// of its blocks that nothing changes.
QFuture<int> countWordsSoon(const QList<NoteBlock>& blocks) {
    // Below 4096 blocks the count is done here and the future is ready at once.
    if (blocks.size() < 4096) return QtFuture::makeReadyFuture(countWordsInBlocks(blocks));
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> counted = promise->future();
    promise->start();
    // The lambda holds its own reference to the promise, which outlives this function's. The
    // captured list is implicitly shared, so capturing it is cheap, and a later edit of the note
    // detaches from it instead of changing what is being counted.
    generalWorkers()->start([promise, blocks] {
        promise->addResult(countWordsInBlocks(blocks));
        promise->finish();
    });
    return counted;
}

}  // namespace

int countWordsInBlocks(const QList<NoteBlock>& blocks) {
    int words = 0;
    for (const auto& block : blocks) words += countWords(blockText(block));
    return words;
}

QList<AnalyticsEvent::NoteFormat> usedNoteFormats(const QList<NoteBlock>& blocks) {
    QSet<Format> used;
    const std::pair<NoteInlineStyle, Format> styles[] = {
        {NoteInlineStyle::bold, Format::bold},
        {NoteInlineStyle::italic, Format::italic},
        {NoteInlineStyle::underline, Format::underline},
        {NoteInlineStyle::strikethrough, Format::strikethrough},
        {NoteInlineStyle::code, Format::inlineCode},
        {NoteInlineStyle::highlight, Format::highlight},
    };
    for (const auto& block : blocks) {
        if (const auto format = blockFormat(block.kind)) used.insert(*format);
        for (const auto& run : block.runs) {
            for (const auto& [style, format] : styles) {
                if (run.style.contains(style)) used.insert(format);
            }
            if (run.link) used.insert(Format::link);
        }
    }
    // The set has no order of its own; walking all formats in their declared list gives the same
    // result for the same content, each format once.
    QList<Format> formats;
    for (const auto format : allCases<Format>()) {
        if (used.contains(format)) formats.append(format);
    }
    return formats;
}

EditingSessions& EditingSessions::shared() {
    static EditingSessions sessions(monotonicMilliseconds);
    return sessions;
}

EditingSessions::EditingSessions(Clock clock) : clock_(std::move(clock)) {}

void EditingSessions::startNote(const Note& note) {
    // Words are counted from the note as it is now, so this has to be called before the first
    // edit.
    noteSession_ = NoteSessionStart{countWordsSoon(note.document.blocks), clock_()};
}

void EditingSessions::endNote(const Note& note) {
    // Taking the session out of its slot means a second end, or one without a start, sends
    // nothing.
    const auto start = std::exchange(noteSession_, std::nullopt);
    if (!start) return;
    // If the background count of a long note is still running, result() blocks here until it is
    // done.
    auto [wordsAdded, words, formats, minutes] = measure(note.document.blocks, start->startWords.result(), start->startedAt, clock_());
    AnalyticsEvent::send(AnalyticsEvent::NoteClosed{wordsAdded, words, formats, minutes});
}

void EditingSessions::startSticky(const Sticky& sticky) {
    // The edited text starts as none, which is how the end tells an untouched sticky from a
    // changed one.
    stickySession_ = StickySessionStart{countWordsInBlocks(stickyDocument(sticky).blocks), clock_(), std::nullopt};
}

void EditingSessions::updateStickyText(const QString& text) {
    // Each call replaces the text before it, so the last one is measured; without a running
    // session it is ignored.
    if (stickySession_) stickySession_->editedText = text;
}

void EditingSessions::endSticky() {
    const auto start = std::exchange(stickySession_, std::nullopt);
    // A sticky that was opened but never edited sends no event. One whose text was cleared does,
    // since an empty text is still a set one.
    if (!start || !start->editedText) return;
    // The edited text is always read as Markdown, whatever the sticky's flag says.
    const auto blocks = NoteMarkdown::parse(*start->editedText).blocks;
    auto [wordsAdded, words, formats, minutes] = measure(blocks, start->startWords, start->startedAt, clock_());
    AnalyticsEvent::send(AnalyticsEvent::StickyEdited{wordsAdded, words, formats, minutes});
}

void startNoteSession(const Note& note) { EditingSessions::shared().startNote(note); }
void endNoteSession(const Note& note) { EditingSessions::shared().endNote(note); }
void startStickySession(const Sticky& sticky) { EditingSessions::shared().startSticky(sticky); }
void updateStickySessionText(const QString& text) { EditingSessions::shared().updateStickyText(text); }
void endStickySession() { EditingSessions::shared().endSticky(); }

}  // namespace quillory
