#include "search/SearchEntry.h"

#include "model/Uuid.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace quillory {

namespace {

QList<QUuid> containerPath(const SpacePlacement& card, const QHash<QUuid, const SpacePlacement*>& byID) {
    QList<QUuid> path;
    QSet<QUuid> seen;
    std::optional<QUuid> parent = card.parentID;
    // A broken chain (a cycle or a missing parent) ends the path where it breaks.
    while (parent && !seen.contains(*parent)) {
        seen.insert(*parent);
        const SpacePlacement* holder = byID.value(*parent);
        if (!holder || !holder->content.isContainer()) break;
        path.prepend(*parent);
        parent = holder->parentID;
    }
    return path;
}

std::pair<QString, QString> cardTexts(const SpacePlacement& card, const QHash<QUuid, Note>& notes,
                                      const QHash<QUuid, FileAsset>& fileAssets,
                                      const QHash<QUuid, QString>& pdfTexts) {
    const PlacedContent& content = card.content;
    if (const auto* note = content.as<PlacedNote>()) {
        const auto found = notes.constFind(note->id);
        if (found == notes.cend()) return {};
        return {found->document.title().value_or(QString()), found->document.plainText()};
    }
    if (const auto* file = content.as<PlacedFile>()) {
        const auto asset = fileAssets.constFind(file->id);
        const QString title = asset == fileAssets.cend() ? QString() : asset->displayName();
        QString body = pdfTexts.value(file->id);
        if (asset != fileAssets.cend() && asset->note) body = *asset->note + u'\n' + body;
        return {title, body};
    }
    if (const auto* link = content.as<PlacedLink>()) return {link->url.text(), {}};
    if (const auto* text = content.as<PlacedText>()) return {text->text, {}};
    if (const auto* sticky = content.as<Sticky>()) return {sticky->text, {}};
    if (const auto* folder = content.as<Folder>()) return {folder->name, {}};
    if (const auto* board = content.as<Board>()) return {board->name, {}};
    if (const auto* shape = content.as<DiagramShape>()) return {shape->text, {}};
    return {};
}

void fold(SearchEntry& entry) {
    entry.foldedTitle = foldSearchText(entry.title);
    entry.foldedBody = foldSearchText(entry.body);
}

}  // namespace

QString foldSearchText(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) folded.append(c);
    }
    return folded;
}

QList<SearchEntry> buildSearchEntries(const SearchSpaces& spaces, const QHash<QUuid, Note>& notes,
                                      const QHash<QUuid, FileAsset>& fileAssets,
                                      const QHash<QUuid, QString>& pdfTexts, bool foldNow) {
    QList<SearchEntry> entries;
    for (const auto& [spaceEntry, space] : spaces) {
        SearchEntry spaceItem;
        spaceItem.id = spaceEntry.id;
        spaceItem.kind = SearchEntry::Kind::space;
        spaceItem.spaceID = spaceEntry.id;
        spaceItem.title = spaceEntry.name;
        entries.append(spaceItem);

        QHash<QUuid, const SpacePlacement*> byID;
        for (const SpacePlacement& card : space.placements) byID.insert(card.id, &card);
        for (const SpacePlacement& card : space.placements) {
            SearchEntry item;
            item.id = card.id;
            item.kind = SearchEntry::Kind::card;
            item.spaceID = spaceEntry.id;
            item.placementID = card.id;
            item.containerPath = containerPath(card, byID);
            if (const auto* note = card.content.as<PlacedNote>()) item.noteID = note->id;
            item.placement = card;
            std::tie(item.title, item.body) = cardTexts(card, notes, fileAssets, pdfTexts);
            entries.append(item);
        }
    }
    if (foldNow) std::ranges::for_each(entries, fold);
    return entries;
}

QFuture<QList<SearchEntry>> foldSearchEntries(QList<SearchEntry> entries) {
    return QtConcurrent::run([entries = std::move(entries)]() mutable {
        std::ranges::for_each(entries, fold);
        return entries;
    });
}

QList<SearchEntry> recentEntries(const QString& recentCards, const QList<SearchEntry>& entries, int limit) {
    QList<SearchEntry> recents;
    for (const QString& part : recentCards.split(u',', Qt::SkipEmptyParts)) {
        if (recents.size() >= limit) break;
        const auto id = uuid::parse(part.trimmed());
        if (!id) continue;
        const auto found = std::ranges::find_if(entries, [&](const SearchEntry& entry) {
            return entry.kind == SearchEntry::Kind::card && entry.id == *id;
        });
        if (found != entries.end()) recents.append(*found);
    }
    return recents;
}

}  // namespace quillory
