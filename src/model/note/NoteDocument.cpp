#include "model/note/NoteDocument.h"
#include "model/note/NoteNormalizing.h"

#include "model/Text.h"
#include "model/WorkerPool.h"
#include "model/note/NoteCharacters.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace quillory {

const NoteTable& NoteBlockKind::Table::table() const {
    static const NoteTable empty;
    return table_.get() ? *table_.get() : empty;
}

const std::optional<QString>& NoteBlockKind::CodeBlock::language() const {
    static const std::optional<QString> none;
    return language_.get() ? *language_.get() : none;
}

namespace {

// The value last held for `value`, or a new one. Code lines and callout lines come in runs of
// one language or kind, one block each: they share one held value, as they shared one text.
template <class T>
NoteSharedValue<T> sharedLikeLast(T value) {
    thread_local NoteSharedValue<T> last;
    if (!last.get() || *last.get() != value) last = NoteSharedValue<T>(std::move(value));
    return last;
}

}  // namespace

void NoteBlockKind::CodeBlock::setLanguage(std::optional<QString> language) {
    language_ = language ? sharedLikeLast(std::move(language)) : NoteSharedValue<std::optional<QString>>();
}

NoteBlockKind::Callout::Callout(QString kind) : kind_(sharedLikeLast(std::move(kind))) {}

const QString& NoteBlockKind::Callout::kind() const {
    static const QString none;
    return kind_.get() ? *kind_.get() : none;
}

namespace {

bool optionalTextEqual(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || text::canonicallyEqual(*a, *b);
}

// No white space, nor a unit that joins a character: a text that begins and ends with one
// has nothing to trim.
bool isPrintableAscii(QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; }

bool isWhiteEnded(QStringView text) {
    return notetext::leadingWhiteSpace(text) > 0 || notetext::trailingWhiteSpace(text) > 0;
}

// Whether splitting and merging would leave the runs as they are: no empty run, no styled or
// linked run with white space at an end, no neighbours of equal style and link.
bool isSplitAndMerged(const NoteRuns& runs) {
    std::optional<NoteRuns::View> previous;
    for (const NoteRuns::View& run : runs.views()) {
        if (run.text.isEmpty()) return false;
        if ((!run.style.isEmpty() || run.link) && isWhiteEnded(run.text)) return false;
        if (previous && previous->style == run.style && sameLink(previous->link, run.link)) return false;
        previous = run;
    }
    return true;
}

// Splits styled and linked runs so that white space at their ends is plain, then merges
// neighbours of equal style and link and drops empty runs.
void splitAndMerge(NoteRuns& runs) {
    if (isSplitAndMerged(runs)) return;
    NoteRuns result;
    result.reserve(runs.textLength(), runs.size());
    for (const NoteRuns::View& run : runs.views()) appendSplitAndMerged(result, run.text, run.style, run.link);
    runs = std::move(result);
}

bool isLineBreak(QChar c) { return c == QChar(0x2028) || c == u'\n'; }

// Most blocks hold no break: two vectorised searches tell.
bool hasLineBreak(const QString& text) { return text.contains(QChar(0x2028)) || text.contains(u'\n'); }

// Drops spaces and tabs on both sides of every line break, across run boundaries. Written
// lines are read back trimmed, so such spaces could not survive a save.
NoteRuns trimmedAroundLineBreaks(NoteRuns runs) {
    const QString& text = runs.text();
    // A space goes when the stretch of spaces and tabs holding it touches a line break: the
    // stretches on both sides of each break go.
    QList<bool> dropped;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!isLineBreak(text[at])) continue;
        qsizetype begin = at, end = at + 1;
        while (begin > 0 && notetext::isHorizontalSpace(text[begin - 1].unicode())) --begin;
        while (end < text.size() && notetext::isHorizontalSpace(text[end].unicode())) ++end;
        if (begin == at && end == at + 1) continue;
        if (dropped.isEmpty()) dropped.resize(text.size(), false);
        for (qsizetype k = begin; k < end; ++k) dropped[k] = k != at;
    }
    if (dropped.isEmpty()) return runs;
    NoteRuns result;
    result.reserve(text.size(), runs.size());
    qsizetype offset = 0;
    for (const NoteRuns::View& run : runs.views()) {
        qsizetype from = 0;
        for (qsizetype k = 0; k <= run.text.size(); ++k) {
            if (k < run.text.size() && !dropped[offset + k]) continue;
            result.appendMerged(run.text.sliced(from, k - from), run.style, run.link);
            from = k + 1;
        }
        offset += run.text.size();
    }
    return result;
}

// The trailing white space of a block's last text, and the spaces and tabs that end a
// character (a prepended sign takes the space after it in): lines are read back trimmed of
// them, so they could not survive a save.
qsizetype trailingSpace(QStringView text) {
    qsizetype trail = notetext::trailingWhiteSpace(text);
    while (trail < text.size() && notetext::isHorizontalSpace(text[text.size() - trail - 1].unicode())) ++trail;
    return trail;
}

// Trims white space from the block's ends over its whole text: a character can span two runs
// (a space, then a combining mark in a style of its own), and it is white space by its first
// scalar, as the reader finds it in the written line.
void trimBlockEnds(NoteRuns& runs) {
    const QString text = runs.text();
    const qsizetype lead = notetext::leadingWhiteSpace(text);
    const qsizetype end = lead == text.size() ? lead : text.size() - trailingSpace(QStringView(text).sliced(lead));
    if (lead == 0 && end == text.size()) return;
    NoteRuns result;
    qsizetype offset = 0;
    for (const NoteRuns::View& run : runs.views()) {
        const qsizetype from = std::max(offset, lead), to = std::min(offset + run.text.size(), end);
        if (from < to) result.appendMerged(run.text.sliced(from - offset, to - from), run.style, run.link);
        offset += run.text.size();
    }
    runs = std::move(result);
}

}  // namespace

void appendSplitAndMerged(NoteRuns& runs, QStringView text, NoteInlineStyle style, const Url* link) {
    splitAndMergedPieces(text, style, link, [&runs](QStringView piece, NoteInlineStyle pieceStyle, const Url* pieceLink) {
        runs.appendMerged(piece, pieceStyle, pieceLink);
    });
}

namespace {

// The runs of a text block normalised, for one plain run or none: nothing to split or merge,
// only white space to trim at the ends and around line breaks. False when there are spans.
bool normalizePlainRuns(NoteRuns& runs, bool trimsAroundBreaks) {
    if (!runs.isOnePlainRun()) return false;
    if (runs.isEmpty()) return true;
    const QString text = runs.text();
    const bool breaks = trimsAroundBreaks && hasLineBreak(text);
    // The common block: no break and nothing to trim at either end keeps its text as it is.
    if (!breaks && notetext::leadingWhiteSpace(text) == 0 && trailingSpace(text) == 0) return true;
    if (breaks) {
        runs = trimmedAroundLineBreaks(std::move(runs));
        splitAndMerge(runs);
    }
    trimBlockEnds(runs);
    return true;
}

}  // namespace

void normalizeBlock(NoteBlock& block, int& carriedLevel, bool squeeze) {
    NoteBlockKind& kind = block.kind;
    if (auto* heading = kind.as<NoteBlockKind::Heading>()) {
        heading->level = std::min(std::max(heading->level, 1), 3);
        carriedLevel = -1;
    } else if (auto* item = kind.as<NoteBlockKind::ListItem>()) {
        item->level = std::min(std::min(carriedLevel + 1, std::max<int>(item->level, 0)), 5);
        item->isChecked = item->isChecked && item->kind == NoteListKind::checklist;
        // Whether it begins a list is known only beside its neighbours (`settleListStart`).
        item->start = item->kind == NoteListKind::numbered ? std::clamp(item->start, 0, largestListNumber) : 1;
        carriedLevel = item->level;
    } else if (auto* table = kind.as<NoteBlockKind::Table>()) {
        table->setTable(table->table().normalized());
        carriedLevel = -1;
    } else if (auto* code = kind.as<NoteBlockKind::CodeBlock>()) {
        // Code keeps every space and line break: one plain run of all its text.
        if (!block.runs.isOnePlainRun()) block.runs = NoteRuns(block.plainText());
        if (squeeze) block.runs.squeeze();
        // Most info texts are kept as they are: they are only looked at, not copied.
        if (const std::optional<QString>& info = code->language();
            info && (info->isEmpty() || (!(isPrintableAscii(info->front()) && isPrintableAscii(info->back())) &&
                                             notetext::trimmedWhiteSpace(*info).size() != info->size())))
            code->setLanguage(codeFenceInfo(info));
        carriedLevel = -1;
        return;
    } else {
        carriedLevel = -1;
    }
    if (kind.isMedia()) {
        block.runs = NoteRuns();
        return;
    }
    // A heading writes its breaks as tags, which keep the spaces beside them.
    const bool trimsAroundBreaks = !kind.is<NoteBlockKind::Heading>();
    if (!normalizePlainRuns(block.runs, trimsAroundBreaks)) {
        // In place: most runs, as the reader leaves them, need nothing done.
        NoteRuns& runs = block.runs;
        splitAndMerge(runs);
        if (trimsAroundBreaks && hasLineBreak(runs.text())) {
            runs = trimmedAroundLineBreaks(std::move(runs));
            splitAndMerge(runs);
        }
        trimBlockEnds(runs);
    }
    // A long note holds millions of blocks: growth slack left in them would outweigh the text.
    if (squeeze) block.runs.squeeze();
}

NoteBlock normalizedBlock(NoteBlock&& block, int& carriedLevel) {
    NoteBlock result = std::move(block);
    normalizeBlock(result, carriedLevel, true);
    return result;
}

namespace {

bool isTextKind(const NoteBlock& block) { return !block.kind.isMedia(); }

QString linkCardLine(const Url& url) {
    const auto host = url.host();
    return host && !host->isEmpty() ? *host : url.text();
}

QString tableHeaderLine(const NoteTable& table) { return table.header.join(QStringLiteral(" \u00B7 ")); }

}  // namespace

QString rawValue(NoteListKind kind) {
    switch (kind) {
    case NoteListKind::bullet: return QStringLiteral("bullet");
    case NoteListKind::numbered: return QStringLiteral("numbered");
    case NoteListKind::checklist: return QStringLiteral("checklist");
    }
    return {};
}

std::optional<NoteListKind> noteListKindFromRawValue(QStringView raw) {
    for (const NoteListKind kind : allNoteListKinds)
        if (raw == rawValue(kind)) return kind;
    return std::nullopt;
}

const QUuid& NoteBlockKind::Image::fileID() const {
    static const QUuid none;
    return data_.get() ? data_.get()->fileID : none;
}

const QString& NoteBlockKind::Image::alt() const {
    static const QString none;
    return data_.get() ? data_.get()->alt : none;
}

bool NoteBlockKind::Image::operator==(const Image& other) const {
    return data_.isSharedWith(other.data_) ||
           (fileID() == other.fileID() && width() == other.width() && text::canonicallyEqual(alt(), other.alt()));
}

bool NoteBlockKind::CodeBlock::operator==(const CodeBlock& other) const {
    return language_.isSharedWith(other.language_) || optionalTextEqual(language(), other.language());
}

bool NoteBlockKind::Callout::operator==(const Callout& other) const {
    return kind_.isSharedWith(other.kind_) || text::canonicallyEqual(kind(), other.kind());
}

bool NotePreviewSegment::Text::operator==(const Text& other) const { return text::canonicallyEqual(text, other.text); }

NoteDocument NoteDocument::normalized() const { return normalizedInPlace(NoteDocument(*this)); }

std::optional<int> settleListStart(NoteBlock& block, NoteListNumbering& numbering) {
    auto* item = block.kind.as<NoteBlockKind::ListItem>();
    if (!item) return numbering.next({});
    const NoteListEntry entry{item->kind, item->level, item->start};
    if (item->start != 1 && !numbering.beginsList(entry)) item->start = 1;
    return numbering.next(entry);
}

void NoteBlockNormalizer::take(NoteBlock& block) {
    normalizeBlock(block, carriedLevel_, squeezes_);
    settleListStart(block, numbering_);
}

void NoteBlockNormalizer::finish(QList<NoteBlock>& blocks) {
    // Trimming copies the whole list, so both are held at once; worth it only for much room.
    if (blocks.capacity() - blocks.size() > blocks.size() / 2) blocks.squeeze();
    if (isNormalizedAway(blocks)) blocks.clear();
}

NoteDocument normalizedInPlace(NoteDocument&& document) {
    QList<NoteBlock>& blocks = document.blocks;
    NoteBlockNormalizer normalizer;
    for (NoteBlock& block : blocks) normalizer.take(block);
    NoteBlockNormalizer::finish(blocks);
    return std::move(document);
}

bool isNormalizedAway(const QList<NoteBlock>& blocks) {
    return blocks.size() == 1 && blocks.first().kind.is<NoteBlockKind::Paragraph>() && blocks.first().runs.isEmpty();
}

std::optional<QString> NoteDocument::title() const {
    for (const NoteBlock& block : blocks) {
        if (!isTextKind(block)) continue;
        QString line = block.plainText();
        const QStringView text = notetext::trimmedWhiteSpace(line);
        if (text.isEmpty()) continue;
        const qsizetype end = text::graphemeOffset(text, 200);
        // Most titles are their whole line: handed back as made rather than copied again.
        if (text.data() == line.constData() && end == line.size()) return line;
        return text.first(end).toString();
    }
    return std::nullopt;
}

bool NoteDocument::isBlank() const {
    for (const NoteBlock& block : blocks) {
        if (block.kind.isMedia() || block.kind.is<NoteBlockKind::ListItem>()) return false;
        if (block.runs.textLength() > 0) return false;
    }
    return true;
}

QString NoteDocument::plainText() const {
    QStringList lines;
    for (qsizetype i = 1; i < blocks.size(); ++i) {
        const NoteBlock& block = blocks[i];
        if (block.kind.is<NoteBlockKind::Image>())
            lines.append(QStringLiteral("Image"));
        else if (const auto* card = block.kind.as<NoteBlockKind::LinkCard>())
            lines.append(linkCardLine(card->url()));
        else if (const auto* table = block.kind.as<NoteBlockKind::Table>())
            lines.append(tableHeaderLine(table->table()));
        else
            lines.append(block.plainText());
    }
    return notetext::trimmedWhiteSpace(lines.join(u'\n')).toString();
}

QList<NotePreviewSegment> NoteDocument::previewSegments() const {
    return previewStart(std::numeric_limits<qsizetype>::max()).segments;
}

NoteDocument::PreviewStart NoteDocument::previewStart(qsizetype textLimit) const {
    const auto leftOut = std::find_if(blocks.begin(), blocks.end(), isTextKind);
    PreviewStart result;
    QStringList pending;
    qsizetype pendingLength = 0, nextCut = textLimit;
    auto flush = [&] {
        const QString text = notetext::trimmedWhiteSpace(pending.join(u'\n')).toString();
        if (!text.isEmpty()) result.segments.append({NotePreviewSegment::Text{text}});
        pending.clear();
        pendingLength = 0;
        nextCut = textLimit;
    };
    // Cut at the first white space at or after the limit; the lines a card lays out before it
    // are those of the whole text.
    auto cut = [&] {
        const QString joined = pending.join(u'\n');
        const QStringView text = notetext::trimmedWhiteSpace(joined);
        for (qsizetype i = textLimit; i < text.size(); ++i) {
            if (!notetext::isWhiteSpace(text[i].unicode())) continue;
            result.segments.append({NotePreviewSegment::Text{text.left(i).toString()}});
            result.isCut = true;
            return true;
        }
        return false;
    };
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        if (it == leftOut) continue;
        if (const auto* table = it->kind.as<NoteBlockKind::Table>()) {
            flush();
            result.segments.append({NotePreviewSegment::Table{table->table()}});
        } else if (const auto* image = it->kind.as<NoteBlockKind::Image>()) {
            flush();
            result.segments.append({NotePreviewSegment::Image{image->fileID(), image->width()}});
        } else {
            const auto* card = it->kind.as<NoteBlockKind::LinkCard>();
            pending.append(card ? linkCardLine(card->url()) : it->plainText());
            pendingLength += pending.constLast().size() + 1;
            if (pendingLength <= nextCut) continue;
            if (cut()) return result;
            nextCut = pendingLength * 2;  // mostly white space: looked at again once it doubled
        }
    }
    flush();
    return result;
}

QSet<QUuid> NoteDocument::imageFileIDs() const {
    QSet<QUuid> result;
    for (const NoteBlock& block : blocks)
        if (const auto* image = block.kind.as<NoteBlockKind::Image>()) result.insert(image->fileID());
    return result;
}

std::optional<int> NoteListNumbering::next(const NoteListEntry& entry) {
    if (!entry.kind) {
        // Most blocks are no list item and follow none.
        if (!counters_.isEmpty()) counters_.clear();
        if (!kinds_.isEmpty()) kinds_.clear();
        return std::nullopt;
    }
    const qsizetype level = std::max(entry.level, 0);
    if (counters_.size() > level + 1) {
        counters_.resize(level + 1);
        kinds_.resize(level + 1);
    }
    while (counters_.size() <= level) {
        counters_.append(0);
        kinds_.append(std::nullopt);
    }
    if (*entry.kind == NoteListKind::numbered)
        counters_[level] = kinds_[level] == NoteListKind::numbered ? counters_[level] + 1 : entry.start;
    else
        counters_[level] = 0;
    kinds_[level] = entry.kind;
    return *entry.kind == NoteListKind::numbered ? std::optional<int>(counters_[level]) : std::nullopt;
}

bool NoteListNumbering::beginsList(const NoteListEntry& entry) const {
    if (entry.kind != NoteListKind::numbered) return false;
    const qsizetype level = std::max(entry.level, 0);
    return !(level < kinds_.size() && kinds_[level] == NoteListKind::numbered);
}

QList<std::optional<int>> noteListNumbers(const QList<NoteListEntry>& entries) {
    QList<std::optional<int>> result;
    result.reserve(entries.size());
    NoteListNumbering numbering;
    for (const NoteListEntry& entry : entries) result.append(numbering.next(entry));
    return result;
}

std::optional<QString> codeFenceLanguage(const std::optional<QString>& info) {
    if (!info) return std::nullopt;
    // The first piece between White_Space characters.
    const QString& text = *info;
    qsizetype begin = 0;
    while (begin < text.size() && text::isWhiteSpace(char32_t(text[begin].unicode()))) ++begin;
    qsizetype end = begin;
    while (end < text.size() && !text::isWhiteSpace(char32_t(text[end].unicode()))) ++end;
    QString word = text.sliced(begin, end - begin);
    word.remove(u'`');
    if (word.isEmpty()) return std::nullopt;
    return word;
}

std::optional<QString> codeFenceInfo(const std::optional<QString>& info) {
    if (!info) return std::nullopt;
    const QStringView trimmed = notetext::trimmedWhiteSpace(*info);
    if (trimmed.isEmpty()) return std::nullopt;
    if (trimmed.size() == info->size()) return info;
    return trimmed.toString();
}

// MARK: Comparing and letting go

namespace {

// A short note compares in no time, and is never held on to here.
constexpr qsizetype rememberedBlocks = 4096;

struct RememberedComparison {
    QList<NoteBlock> first, second;
    bool same = false;

    // Copies share their blocks until one changes: the lists held are the lists asked about.
    bool answers(const QList<NoteBlock>& a, const QList<NoteBlock>& b) const {
        const auto is = [](const QList<NoteBlock>& held, const QList<NoteBlock>& asked) {
            return held.constData() == asked.constData() && held.size() == asked.size();
        };
        return (is(first, a) && is(second, b)) || (is(first, b) && is(second, a));
    }
};

std::array<RememberedComparison, 3>& rememberedComparisons() {
    thread_local std::array<RememberedComparison, 3> remembered;
    return remembered;
}

void remember(const QList<NoteBlock>& a, const QList<NoteBlock>& b, bool same) {
    auto& remembered = rememberedComparisons();
    RememberedComparison oldest = std::move(remembered.back());
    std::move_backward(remembered.begin(), remembered.end() - 1, remembered.end());
    remembered.front() = RememberedComparison{a, b, same};
    releaseNoteBlocks(std::move(oldest.first));
    releaseNoteBlocks(std::move(oldest.second));
}

}  // namespace

bool NoteDocument::operator==(const NoteDocument& other) const { return sameNoteBlocks(blocks, other.blocks); }

bool sameNoteBlocks(const QList<NoteBlock>& a, const QList<NoteBlock>& b) {
    if (a.size() != b.size()) return false;
    if (a.size() < rememberedBlocks || a.constData() == b.constData()) return a == b;
    // The most recent first.
    auto& remembered = rememberedComparisons();
    for (auto it = remembered.begin(); it != remembered.end(); ++it) {
        if (!it->answers(a, b)) continue;
        std::rotate(remembered.begin(), it, it + 1);
        return remembered.front().same;
    }
    const bool same = a == b;
    remember(a, b, same);
    return same;
}

NoteBlocksComparison::NoteBlocksComparison(QList<NoteBlock> a, QList<NoteBlock> b)
    : a_(std::move(a)), b_(std::move(b)) {
    if (a_.size() != b_.size()) same_ = false;
    else if (a_.constData() == b_.constData()) same_ = true;
}

bool NoteBlocksComparison::compareSome(double seconds) {
    if (same_) return true;
    QElapsedTimer timer;
    timer.start();
    const qint64 limit = qint64(seconds * 1e9);
    bool differs = false;
    while (!differs && next_ < a_.size()) {
        // The clock read once per stretch: a block compares in far less time than reading it takes.
        const qsizetype end = std::min(next_ + 256, a_.size());
        for (; next_ < end && !differs; ++next_) differs = !(a_.at(next_) == b_.at(next_));
        if (!differs && next_ < a_.size() && timer.nsecsElapsed() >= limit) return false;
    }
    same_ = !differs;
    if (a_.size() >= rememberedBlocks) remember(a_, b_, *same_);
    return true;
}

void releaseNoteBlocks(QList<NoteBlock>&& blocks) {
    if (blocks.size() < 4096) {
        blocks = {};
        return;
    }
    generalWorkers()->start([held = std::exchange(blocks, {})]() mutable { held = {}; });
}

}  // namespace quillory
