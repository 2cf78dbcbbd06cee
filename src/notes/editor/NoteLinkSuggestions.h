#pragma once

#include "model/Url.h"
#include "model/note/NoteLinks.h"

#include <QList>
#include <QString>

namespace quillory {

// The notes the link panel offers for what was typed: at most six.
inline constexpr int maximumLinkSuggestions = 6;

// Text that reads as an address rather than a note's name: it holds "://", "." or "/".
bool looksLikeWebAddress(const QString& text);

// The suggestions for `text`: none for an address, or for an empty text in web mode; for an
// empty text in note mode the first notes by title; else the notes whose title holds the text
// (case aside, accents counted), those starting with it first, each group by title. Notes of
// equal title keep their order in `targets` (a stable order, as a stable sort would give).
QList<NoteLinkTarget> noteLinkSuggestions(const QString& text, bool noteMode, const QList<NoteLinkTarget>& targets);

// What the panel's field starts with for an existing link: a note link's title (empty when
// that note is not among the targets), any other link's full address.
QString linkEditInitialText(const Url& existing, const QList<NoteLinkTarget>& targets);

}  // namespace quillory
