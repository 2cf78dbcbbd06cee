#include "search/RecentCards.h"

#include "model/Uuid.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace quillory {

QString recentCardIDsAdding(const QUuid& id, const QString& stored) {
    const QString text = uuid::text(id);
    QStringList ids{text};
    for (const QString& piece : stored.split(u',', Qt::SkipEmptyParts)) {
        if (ids.size() >= recentCardsLimit) break;
        if (piece.compare(text, Qt::CaseInsensitive) != 0) ids.append(piece);
    }
    return ids.join(u',');
}

QList<SearchEntry> recentEntries(const QString& stored, const QList<SearchEntry>& entries, int limit) {
    // Only the few stored cards are looked for: the entries are a whole library's, and the palette
    // asks again at every change while it is open.
    QList<QUuid> wanted;  // in the stored order
    QSet<QUuid> asked;
    for (const QString& piece : stored.split(u',', Qt::SkipEmptyParts)) {
        const auto id = uuid::parse(piece);
        if (id && !asked.contains(*id)) {
            asked.insert(*id);
            wanted.append(*id);
        }
    }
    QList<SearchEntry> recents;
    if (wanted.isEmpty() || limit <= 0) return recents;
    QHash<QUuid, const SearchEntry*> cards;  // the first card entry of each wanted id
    for (const SearchEntry& entry : entries) {
        if (entry.kind != SearchEntry::Kind::card || !asked.contains(entry.id) || cards.contains(entry.id)) continue;
        cards.insert(entry.id, &entry);
        if (cards.size() == wanted.size()) break;
    }
    for (const QUuid& id : std::as_const(wanted)) {
        if (recents.size() >= limit) break;
        if (const SearchEntry* card = cards.value(id)) recents.append(*card);
    }
    return recents;
}

}  // namespace quillory
