/*
 * Ranks notes against what is typed in a link field, and turns an existing link back into text for
 * that field. Matches are held as indices into the caller's targets, and only the chosen targets
 * are copied out at the end.
 */
#include "notes/editor/NoteLinkSuggestions.h"

#include "model/StandardOrder.h"

#include <QCollator>
#include <algorithm>

namespace quillory {

bool looksLikeWebAddress(const QString& text) {
    return text.contains(QStringLiteral("://")) || text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('/'));
}

QList<NoteLinkTarget> noteLinkSuggestions(const QString& text, bool noteMode, const QList<NoteLinkTarget>& targets) {
    const QString query = text.trimmed();
    if (looksLikeWebAddress(query)) return {};
    if (query.isEmpty() && !noteMode) return {};
    struct Match {
        bool isPrefix;
        qsizetype index;  // in `targets`: equal titles keep their order
    };
    QList<Match> matches;
    const QString lowered = query.toLower();
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const QString& title = targets[i].title;
        // The prefix flag is worked out here, once for each match: for "no", "Notes" gets true and
        // "Piano" false, so "Notes" comes first whatever the collator says.
        if (query.isEmpty()) matches.append({false, i});
        else if (containsIgnoringCase(title, query)) matches.append({title.toLower().startsWith(lowered), i});
    }
    // Only the first six are wanted: a partial sort, made stable by the index.
    const QCollator collator = standardCollator();
    // The min keeps `first` within the list: nine matches give six, two give two.
    const auto first = matches.begin() + std::min<qsizetype>(maximumLinkSuggestions, matches.size());
    std::ranges::partial_sort(matches, first, [&](const Match& a, const Match& b) {
        if (a.isPrefix != b.isPrefix) return a.isPrefix;
        const int order = collator.compare(targets[a.index].title, targets[b.index].title);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    QList<NoteLinkTarget> found;
    for (auto match = matches.begin(); match != first; ++match) found.append(targets[match->index]);
    return found;
}

QString linkEditInitialText(const Url& existing, const QList<NoteLinkTarget>& targets) {
    if (const auto id = noteLinkID(existing)) {
        // The note's present title is looked up, so a renamed note shows its new name.
        const auto target = std::ranges::find(targets, *id, &NoteLinkTarget::id);
        return target == targets.end() ? QString() : target->title;
    }
    return existing.text();
}

}  // namespace quillory
