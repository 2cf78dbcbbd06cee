#pragma once

#include <QString>
#include <QUuid>

namespace quillory {

// How many cards the "recentlyOpenedCards" list keeps.
inline constexpr int recentCardsLimit = 8;

// The stored list of recently opened cards with `id` put first: upper-case UUID texts joined by
// ",", each once, empty pieces dropped, at most `recentCardsLimit` of them.
QString recentCardIDsAdding(const QUuid& id, const QString& stored);

}  // namespace quillory
