/*
 * Maps a callout kind to a symbol name through a fixed table, where several kinds share one
 * symbol.
 */
#include "canvas/cards/NoteTextServices.h"

#include <QHash>

namespace quillory {

QString calloutSymbolName(const QString& kind) {
    // Built on the first call and kept for later ones. Keys must be upper case, because the lookup
    // converts only the argument.
    static const QHash<QString, QString> symbols{
        {QStringLiteral("TIP"), QStringLiteral("lightbulb")},
        {QStringLiteral("HINT"), QStringLiteral("lightbulb")},
        {QStringLiteral("IMPORTANT"), QStringLiteral("exclamationmark.bubble")},
        {QStringLiteral("WARNING"), QStringLiteral("exclamationmark.triangle")},
        {QStringLiteral("ATTENTION"), QStringLiteral("exclamationmark.triangle")},
        {QStringLiteral("CAUTION"), QStringLiteral("exclamationmark.octagon")},
        {QStringLiteral("DANGER"), QStringLiteral("exclamationmark.octagon")},
        {QStringLiteral("ERROR"), QStringLiteral("exclamationmark.octagon")},
        {QStringLiteral("QUESTION"), QStringLiteral("questionmark.circle")},
        {QStringLiteral("TODO"), QStringLiteral("checklist")},
    };
    // "tip" and "Tip" both find "lightbulb"; an empty or unlisted kind gets the fallback.
    return symbols.value(kind.toUpper(), QStringLiteral("info.circle"));
}

}  // namespace quillory
