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
    const QCollator collator = standardCollator();
    QList<NoteLinkTarget> found;
    if (query.isEmpty()) {
        found = targets;
        std::ranges::stable_sort(found, [&](const NoteLinkTarget& a, const NoteLinkTarget& b) {
            return collator.compare(a.title, b.title) < 0;
        });
    } else {
        struct Match {
            bool isPrefix;
            const NoteLinkTarget* target;
        };
        QList<Match> matches;
        const QString lowered = query.toLower();
        for (const NoteLinkTarget& target : targets) {
            if (!containsIgnoringCase(target.title, query)) continue;
            matches.append({target.title.toLower().startsWith(lowered), &target});
        }
        std::ranges::stable_sort(matches, [&](const Match& a, const Match& b) {
            if (a.isPrefix != b.isPrefix) return a.isPrefix;
            return collator.compare(a.target->title, b.target->title) < 0;
        });
        for (const Match& match : std::as_const(matches)) {
            found.append(*match.target);
            if (found.size() == maximumLinkSuggestions) break;
        }
    }
    if (found.size() > maximumLinkSuggestions) found.resize(maximumLinkSuggestions);
    return found;
}

QString linkEditInitialText(const Url& existing, const QList<NoteLinkTarget>& targets) {
    if (const auto id = noteLinkID(existing)) {
        const auto target = std::ranges::find(targets, *id, &NoteLinkTarget::id);
        return target == targets.end() ? QString() : target->title;
    }
    return existing.text();
}

}  // namespace quillory
