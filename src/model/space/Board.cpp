/*
 * Writes a board as a JSON object and reads it back, insisting on the name while tolerating
 * problems in the connectors.
 */
#include "model/space/Board.h"

#include "model/space/SpaceCoding.h"

namespace quillory {

using namespace spacecoding;

void Board::write(JsonWriter& writer) const {
    writer.beginObject().field(u"name", name);
    writeOptional(writer, u"viewport", viewport);
    // The array is written even when there are no connectors.
    writer.key(u"connectors").beginArray();
    for (const Connector& connector : connectors) connector.write(writer);
    writer.endArray().endObject();
}

SpaceResult<Board> Board::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    QUILLORY_TRY(name, required<QString>(object, QStringLiteral("name")));
    Board board;
    board.name = name;
    board.viewport = SpaceViewport::decodeUsable(object.value(QStringLiteral("viewport")));
    // When no list can be had from this key, the board simply keeps an empty one.
    if (const auto list = json::lenient<QJsonArray>(object, QStringLiteral("connectors"))) {
        board.connectors.reserve(list->size());
        for (const QJsonValue& item : *list)
            if (auto connector = Connector::decode(item)) board.connectors.append(std::move(*connector));
    }
    return board;
}

bool Board::operator==(const Board& other) const {
    // Connectors are compared in order, so the same ones in a different order make two boards
    // unequal.
    return sameText(name, other.name) && viewport == other.viewport && connectors == other.connectors;
}

}  // namespace quillory
