#include "model/note/NoteDocument.h"
#include "model/note/NoteNormalizing.h"

#include "model/Text.h"
#include "model/note/NoteCharacters.h"

namespace quillory {

const NoteTable& NoteBlockKind::Table::table() const {
    static const NoteTable empty;
    return table_ ? *table_ : empty;
}

namespace {

bool optionalTextEqual(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || text::canonicallyEqual(*a, *b);
}

bool sameStyleAndLink(const NoteRun& a, const NoteRun& b) { return a.style == b.style && a.link == b.link; }

// Splits styled and linked runs so that white space at their ends is plain, then merges
// neighbours of equal style and link and drops empty runs.
QList<NoteRun> splitAndMergedRuns(const QList<NoteRun>& runs) {
    QList<NoteRun> result;
    auto add = [&result](NoteRun piece) {
        if (piece.text.isEmpty()) return;
        if (!result.isEmpty() && sameStyleAndLink(result.last(), piece)) {
            result.last().text += piece.text;
            return;
        }
        result.append(std::move(piece));
    };
    for (const NoteRun& run : runs) {
        if (run.style.isEmpty() && !run.link) {
            add(run);
            continue;
        }
        const qsizetype lead = notetext::leadingWhiteSpace(run.text);
        if (lead == run.text.size()) {
            add(NoteRun{run.text, {}, {}});
            continue;
        }
        const QStringView rest = QStringView(run.text).sliced(lead);
        const qsizetype trail = notetext::trailingWhiteSpace(rest);
        add(NoteRun{run.text.first(lead), {}, {}});
        add(NoteRun{rest.first(rest.size() - trail).toString(), run.style, run.link});
        add(NoteRun{rest.last(trail).toString(), {}, {}});
    }
    return result;
}

bool isLineBreak(QChar c) { return c == QChar(0x2028) || c == u'\n'; }

// Drops spaces and tabs on both sides of every line break, across run boundaries. Written
// lines are read back trimmed, so such spaces could not survive a save.
void trimAroundLineBreaks(QList<NoteRun>& runs) {
    bool afterBreak = false;
    for (NoteRun& run : runs) {
        QString& text = run.text;
        qsizetype kept = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (afterBreak && notetext::isHorizontalSpace(text[i].unicode())) continue;
            afterBreak = isLineBreak(text[i]);
            text[kept++] = text[i];
        }
        text.truncate(kept);
    }
    bool beforeBreak = false;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        QString& text = run->text;
        qsizetype kept = text.size();
        for (qsizetype i = text.size() - 1; i >= 0; --i) {
            if (beforeBreak && notetext::isHorizontalSpace(text[i].unicode())) continue;
            beforeBreak = isLineBreak(text[i]);
            text[--kept] = text[i];
        }
        text.remove(0, kept);
    }
}

void trimBlockEnds(QList<NoteRun>& runs) {
    while (!runs.isEmpty()) {
        QString& text = runs.first().text;
        text.remove(0, notetext::leadingWhiteSpace(text));
        if (!text.isEmpty()) break;
        runs.removeFirst();
    }
    while (!runs.isEmpty()) {
        QString& text = runs.last().text;
        text.chop(notetext::trailingWhiteSpace(text));
        if (!text.isEmpty()) break;
        runs.removeLast();
    }
}

NoteBlock normalizedBlock(const NoteBlock& block, int& carriedLevel) {
    NoteBlock result{block.kind, {}};
    NoteBlockKind& kind = result.kind;
    if (auto* heading = kind.as<NoteBlockKind::Heading>()) {
        heading->level = std::min(std::max(heading->level, 1), 3);
        carriedLevel = -1;
    } else if (auto* item = kind.as<NoteBlockKind::ListItem>()) {
        item->level = std::min(std::min(carriedLevel + 1, std::max(item->level, 0)), 5);
        item->isChecked = item->isChecked && item->kind == NoteListKind::checklist;
        carriedLevel = item->level;
    } else if (auto* table = kind.as<NoteBlockKind::Table>()) {
        table->setTable(table->table().normalized());
        carriedLevel = -1;
    } else if (auto* code = kind.as<NoteBlockKind::CodeBlock>()) {
        // Code keeps every space and line break: one plain run of all its text.
        const QString text = block.plainText();
        if (!text.isEmpty()) result.runs = {NoteRun{text, {}, {}}};
        code->language = codeFenceLanguage(code->language);
        carriedLevel = -1;
        return result;
    } else {
        carriedLevel = -1;
    }
    if (kind.isMedia()) return result;
    result.runs = splitAndMergedRuns(block.runs);
    // A heading writes its breaks as tags, which keep the spaces beside them.
    if (!kind.is<NoteBlockKind::Heading>()) {
        trimAroundLineBreaks(result.runs);
        result.runs = splitAndMergedRuns(result.runs);
    }
    trimBlockEnds(result.runs);
    // A long note holds millions of runs: growth slack left in them would outweigh the text.
    result.runs.squeeze();
    for (NoteRun& run : result.runs) run.text.squeeze();
    return result;
}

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

bool NoteRun::operator==(const NoteRun& other) const {
    return style == other.style && link == other.link && text::canonicallyEqual(text, other.text);
}

bool NoteBlockKind::Image::operator==(const Image& other) const {
    return fileID == other.fileID && width == other.width && text::canonicallyEqual(alt, other.alt);
}

bool NoteBlockKind::CodeBlock::operator==(const CodeBlock& other) const {
    return optionalTextEqual(language, other.language);
}

bool NoteBlockKind::Callout::operator==(const Callout& other) const { return text::canonicallyEqual(kind, other.kind); }

bool NotePreviewSegment::Text::operator==(const Text& other) const { return text::canonicallyEqual(text, other.text); }

QString NoteBlock::plainText() const {
    QString result;
    for (const NoteRun& run : runs) result += run.text;
    return result;
}

NoteDocument NoteDocument::normalized() const { return normalizedInPlace(NoteDocument(*this)); }

NoteDocument normalizedInPlace(NoteDocument&& document) {
    QList<NoteBlock>& blocks = document.blocks;
    int carriedLevel = -1;
    for (NoteBlock& block : blocks) block = normalizedBlock(block, carriedLevel);
    blocks.squeeze();
    if (blocks.size() == 1 && blocks.first().kind.is<NoteBlockKind::Paragraph>() && blocks.first().runs.isEmpty())
        blocks.clear();
    return std::move(document);
}

std::optional<QString> NoteDocument::title() const {
    for (const NoteBlock& block : blocks) {
        if (!isTextKind(block)) continue;
        const QString text = notetext::trimmedWhiteSpace(block.plainText()).toString();
        if (!text.isEmpty()) return text::graphemePrefix(text, 200);
    }
    return std::nullopt;
}

bool NoteDocument::isBlank() const {
    for (const NoteBlock& block : blocks) {
        if (block.kind.isMedia() || block.kind.is<NoteBlockKind::ListItem>()) return false;
        for (const NoteRun& run : block.runs)
            if (!run.text.isEmpty()) return false;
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
            lines.append(linkCardLine(card->url));
        else if (const auto* table = block.kind.as<NoteBlockKind::Table>())
            lines.append(tableHeaderLine(table->table()));
        else
            lines.append(block.plainText());
    }
    return notetext::trimmedWhiteSpace(lines.join(u'\n')).toString();
}

QList<NotePreviewSegment> NoteDocument::previewSegments() const {
    const auto leftOut = std::find_if(blocks.begin(), blocks.end(), isTextKind);
    QList<NotePreviewSegment> result;
    QStringList pending;
    auto flush = [&] {
        const QString text = notetext::trimmedWhiteSpace(pending.join(u'\n')).toString();
        if (!text.isEmpty()) result.append({NotePreviewSegment::Text{text}});
        pending.clear();
    };
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        if (it == leftOut) continue;
        if (const auto* table = it->kind.as<NoteBlockKind::Table>()) {
            flush();
            result.append({NotePreviewSegment::Table{table->table()}});
        } else if (const auto* image = it->kind.as<NoteBlockKind::Image>()) {
            flush();
            result.append({NotePreviewSegment::Image{image->fileID, image->width}});
        } else if (const auto* card = it->kind.as<NoteBlockKind::LinkCard>()) {
            pending.append(linkCardLine(card->url));
        } else {
            pending.append(it->plainText());
        }
    }
    flush();
    return result;
}

QSet<QUuid> NoteDocument::imageFileIDs() const {
    QSet<QUuid> result;
    for (const NoteBlock& block : blocks)
        if (const auto* image = block.kind.as<NoteBlockKind::Image>()) result.insert(image->fileID);
    return result;
}

QList<std::optional<int>> noteListNumbers(const QList<NoteListEntry>& entries) {
    QList<std::optional<int>> result;
    result.reserve(entries.size());
    QList<int> counters;
    QList<std::optional<NoteListKind>> kinds;
    for (const NoteListEntry& entry : entries) {
        if (!entry.kind) {
            counters.clear();
            kinds.clear();
            result.append(std::nullopt);
            continue;
        }
        const qsizetype level = std::max(entry.level, 0);
        if (counters.size() > level + 1) {
            counters.resize(level + 1);
            kinds.resize(level + 1);
        }
        while (counters.size() <= level) {
            counters.append(0);
            kinds.append(std::nullopt);
        }
        if (*entry.kind == NoteListKind::numbered)
            counters[level] = kinds[level] == NoteListKind::numbered ? counters[level] + 1 : 1;
        else
            counters[level] = 0;
        kinds[level] = entry.kind;
        result.append(*entry.kind == NoteListKind::numbered ? std::optional<int>(counters[level]) : std::nullopt);
    }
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

}  // namespace quillory
