#include "search/RecentCards.h"

#include "model/Uuid.h"

#include <QStringList>

namespace quillory {

QString recentCardIDsAdding(const QUuid& id, const QString& stored) {
    const QString text = uuid::text(id);
    QStringList ids{text};
    for (const QString& piece : stored.split(u',', Qt::SkipEmptyParts)) {
        if (ids.size() >= recentCardsLimit) break;
        if (piece != text) ids.append(piece);
    }
    return ids.join(u',');
}

}  // namespace quillory
