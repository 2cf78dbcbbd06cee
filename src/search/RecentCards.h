#pragma once

#include "search/SearchEntry.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace quillory {

// How many cards the "recentlyOpenedCards" list keeps.
inline constexpr int recentCardsLimit = 8;

// The stored list of recently opened cards with `id` put first: UUID texts joined by ",",
// empty pieces dropped, at most `recentCardsLimit` of them. A piece naming `id` in either
// letter case goes, so the card is listed once.
QString recentCardIDsAdding(const QUuid& id, const QString& stored);

// The card entries named by the stored list, in its order, at most `limit`. Pieces that are
// not UUIDs or name no card are skipped; a card named twice comes once, since the palette
// keys its rows by entry id.
QList<SearchEntry> recentEntries(const QString& stored, const QList<SearchEntry>& entries, int limit);

}  // namespace quillory
