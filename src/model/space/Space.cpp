#include "model/space/Space.h"

#include "model/space/SpaceCoding.h"
#include "model/space/SpaceLayout.h"
#include "model/space/SpacePiles.h"
#include "model/space/SpaceRepairs.h"

#include <QHash>
#include <QPointF>
#include <QSizeF>
#include <algorithm>

namespace quillory {

using namespace spacecoding;

json::Result<QByteArray> Space::encode() const {
    JsonWriter writer;
    write(writer);
    return writer.finish();
}

void Space::write(JsonWriter& writer) const {
    writer.beginObject()
        .field(u"schemaVersion", schemaVersion)
        .field(u"id", id)
        .field(u"name", name)
        .key(u"placements")
        .beginArray();
    for (const SpacePlacement& placement : placements) placement.write(writer);
    writer.endArray();
    writeOptional(writer, u"viewport", viewport);
    writer.endObject();
}

SpaceResult<Space> Space::decode(const QByteArray& json) {
    QUILLORY_TRY(value, parseObject(json));
    return decode(value);
}

SpaceResult<Space> Space::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    const QString versionKey = QStringLiteral("schemaVersion");
    QUILLORY_TRY(version, optional<qint64>(object, versionKey));
    if (version && (*version < 0 || *version > schemaVersion))
        return std::unexpected(SpaceDecodeError{SpaceDecodeError::Kind::unsupportedVersion, versionKey, versionKey,
                                                QString::fromUtf16(spacemessages::unsupportedVersion)});

    QUILLORY_TRY(id, required<QUuid>(object, QStringLiteral("id")));
    QUILLORY_TRY(name, required<QString>(object, QStringLiteral("name")));
    QUILLORY_TRY(placements, requiredList<SpacePlacement>(object, QStringLiteral("placements")));
    Space space{.id = id, .viewport = {}, .name = name, .placements = {}};

    placements = repairBoardConnectors(repairPlacementParents(std::move(placements)));
    SpacePiles::normalize(placements);
    space.placements = std::move(placements);

    space.viewport = SpaceViewport::decodeUsable(object.value(QStringLiteral("viewport")));
    return space;
}

bool sameCardsInOrder(const QList<SpacePlacement>& a, const QList<SpacePlacement>& b) {
    if (a.size() != b.size()) return false;
    if (a.constData() == b.constData()) return true;
    return std::ranges::equal(a, b, {}, &SpacePlacement::id, &SpacePlacement::id);
}

void forEachCardWithItsOld(const QList<SpacePlacement>& old, const QList<SpacePlacement>& now,
                           const std::function<void(const SpacePlacement& card, const SpacePlacement* was)>& visit) {
    if (sameCardsInOrder(old, now)) {
        for (qsizetype i = 0; i < now.size(); ++i) visit(now[i], &old[i]);
        return;
    }
    QHash<QUuid, const SpacePlacement*> before;
    before.reserve(old.size());
    for (const SpacePlacement& card : old)
        if (!before.contains(card.id)) before.insert(card.id, &card);
    for (const SpacePlacement& card : now) visit(card, before.value(card.id, nullptr));
}

bool Space::operator==(const Space& other) const {
    return id == other.id && viewport == other.viewport && sameText(name, other.name) &&
           placements == other.placements;
}

Space Space::containerLevel(const Space& space, const std::optional<QUuid>& container) {
    Space level;
    level.id = space.id;
    level.name = space.name;
    level.viewport = space.viewport;
    const auto onLevel = [&](const SpacePlacement& p) { return p.parentID == container; };
    // A space whose cards all lie on its top level (most do) shares its list rather than copying it.
    if (std::ranges::all_of(space.placements, onLevel)) {
        level.placements = space.placements;
    } else {
        for (const SpacePlacement& p : space.placements)
            if (onLevel(p)) level.placements.append(p);
    }
    if (!container) return level;

    for (const SpacePlacement& p : space.placements) {
        if (p.id != *container) continue;
        if (const Folder* folder = p.content.as<Folder>()) {
            level.id = p.id;
            level.name = folder->name;
            level.viewport = folder->viewport;
        } else if (const Board* board = p.content.as<Board>()) {
            level.id = p.id;
            level.name = board->name;
            level.viewport = board->viewport;
        }
        break;
    }
    return level;
}

Space Space::fromNotes(const QList<QUuid>& noteIDs) {
    Space space;
    space.placements.resize(noteIDs.size());
    for (qsizetype i = 0; i < noteIDs.size(); ++i) {
        SpacePlacement& card = space.placements[i];
        card.content = PlacedContent{PlacedNote{noteIDs[i], NoteCardStyle::document}};
        card.x = 220 + 390 * double(i % 3);
        // Odd indices sit lower, whatever their column, so the rows interlock.
        card.y = 180 + 500 * double(i / 3) + (i % 2 == 1 ? 70 : 0);
        card.width = 340;
        card.height = 420;
    }
    return space;
}

void Space::appendPlacementsInRows(const QList<SpacePlacement>& cards, const QList<SpacePlacement>& inside) {
    if (cards.isEmpty()) return;
    constexpr double rowWidth = 1500;
    constexpr double gap = 30;
    QList<QSizeF> sizes;
    for (const SpacePlacement& card : cards) sizes.append(QSizeF(card.width, card.height));
    const QList<QPointF> origins = SpaceLayout::layoutImportedCards(sizes, QPointF(0, 0), rowWidth, gap);
    double left = origins.first().x();
    double top = origins.first().y();
    for (const QPointF& origin : origins) {
        left = std::min(left, origin.x());
        top = std::min(top, origin.y());
    }
    QList<SpacePlacement> laid = cards;
    for (qsizetype i = 0; i < laid.size(); ++i) {
        laid[i].x = origins[i].x() - left + SpaceLayout::smallestOriginX;
        laid[i].y = origins[i].y() - top + SpaceLayout::smallestOriginY;
    }
    const SpaceFrames beside = SpaceLayout::framesBesideTopLevelCards(laid, placements);
    for (SpacePlacement& card : laid) {
        const auto frame = beside.constFind(card.id);
        if (frame == beside.constEnd()) continue;
        card.x = frame->x;
        card.y = frame->y;
    }
    placements.append(inside);
    placements.append(laid);
}

}  // namespace quillory
