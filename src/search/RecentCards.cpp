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
    QHash<QUuid, const SearchEntry*> cards;
    for (const SearchEntry& entry : entries) {
        if (entry.kind == SearchEntry::Kind::card && !cards.contains(entry.id)) cards.insert(entry.id, &entry);
    }
    QList<SearchEntry> recents;
    QSet<QUuid> taken;
    for (const QString& piece : stored.split(u',', Qt::SkipEmptyParts)) {
        if (recents.size() >= limit) break;
        const auto id = uuid::parse(piece);
        if (!id || taken.contains(*id)) continue;
        if (const SearchEntry* card = cards.value(*id)) {
            taken.insert(*id);
            recents.append(*card);
        }
    }
    return recents;
}

}  // namespace quillory
