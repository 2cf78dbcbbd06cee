/*
 * Decodes the board's JSON into ideas and picks from a list of them: those of a tab in order,
 * those resembling a text, and voted ones shipped after a date. Decoding is strict, so one
 * unreadable idea fails the whole list with an error that tells its position. Similarity runs the
 * typed text and the titles through the same `words` helper, so both sides are lowered, shortened
 * and filtered alike. The picking functions return copies and leave the given list as it is.
 */
#include "feedback/FeedbackIdea.h"

#include "model/Dates.h"
#include "model/Text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <iterator>
#include <ranges>

namespace quillory {

namespace {

const QDateTime& distantPast() {
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}

json::Error notADate(const QString& key, const QString& text) {
    return {key, QStringLiteral("Not a date: ") + text};
}

json::Result<QDateTime> requiredDate(const QJsonObject& object, const QString& key) {
    auto text = json::required<QString>(object, key);
    if (!text) return std::unexpected(text.error());
    if (auto date = dates::parseInternetDateTime(*text)) return *date;
    return std::unexpected(notADate(key, *text));
}

// Success with an empty optional means there was no text; text that is there but cannot be read as
// a date is an error, not a missing date.
json::Result<std::optional<QDateTime>> optionalDate(const QJsonObject& object, const QString& key) {
    auto text = json::optional<QString>(object, key);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::optional<QDateTime>();
    if (auto date = dates::parseInternetDateTime(**text)) return date;
    return std::unexpected(notADate(key, **text));
}

const QSet<QString>& similarityStopWords() {
    // Built once, on first use; static initialisation is thread-safe.
    static const QSet<QString> words{
        QStringLiteral("a"),     QStringLiteral("an"),     QStringLiteral("the"),   QStringLiteral("to"),
        QStringLiteral("of"),    QStringLiteral("in"),     QStringLiteral("on"),    QStringLiteral("for"),
        QStringLiteral("and"),   QStringLiteral("or"),     QStringLiteral("be"),    QStringLiteral("it"),
        QStringLiteral("is"),    QStringLiteral("can"),    QStringLiteral("could"), QStringLiteral("would"),
        QStringLiteral("should"), QStringLiteral("with"),  QStringLiteral("add"),   QStringLiteral("please"),
        QStringLiteral("able"),  QStringLiteral("way"),    QStringLiteral("like"),  QStringLiteral("me"),
        QStringLiteral("my"),    QStringLiteral("we"),     QStringLiteral("you"),   QStringLiteral("as"),
        QStringLiteral("at")};
    return words;
}

// A word of the text, with its length in user-perceived characters.
struct Word {
    QString text;
    qsizetype characters = 0;
};

// Splits at every character that is neither a letter nor a number, then drops stop words and
// single characters. "Add dark-mode tabs" gives "dark", "mode" and "tab".
QList<Word> words(const QString& text) {
    // Canonically composed, so that code-unit comparisons below compare characters.
    const QString lowered = text.toLower().normalized(QString::NormalizationForm_C);
    QList<Word> result;
    QString piece;
    qsizetype characters = 0;
    QStringView last;
    const auto finish = [&] {
        if (piece.isEmpty()) return;
        // Takes off a plural "s" from four characters up: "tabs" becomes "tab" while "bus" stays.
        // A word like "glass" becomes "glas", but on both sides, so it still matches itself.
        if (characters >= 4 && last == u"s") {
            piece.chop(1);
            --characters;
        }
        // Tested after the "s" is gone, so "ways" becomes "way" and is dropped as a stop word.
        if (characters >= 2 && !similarityStopWords().contains(piece)) result.append({piece, characters});
        piece.clear();
        characters = 0;
    };
    text::forEachGrapheme(lowered, [&](QStringView character) {
        if (text::isAlphabetic(character) || text::isNumeric(character)) {
            piece += character;
            ++characters;
            last = character;
        } else {
            finish();
        }
        return true;
    });
    // A text that ends in a letter or number leaves its last word unfinished in `piece`.
    finish();
    return result;
}

// `title` begins with the whole characters of `word`.
bool beginsWith(const QString& title, const QString& word) {
    if (!title.startsWith(word)) return false;
    if (title.size() == word.size()) return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
    // Some combining marks have no composed form, so a match by code units can end between a
    // letter and its mark; such a match is refused.
    finder.setPosition(word.size());
    return finder.isAtBoundary();
}

}  // namespace

// An idea without a date counts as shipped in year 1, which puts it last in the shipped tab and
// before any realistic date given to `shippedSince`.
QDateTime FeedbackIdea::shippingDate() const { return shippedAt.value_or(distantPast()); }

json::Result<FeedbackIdea> FeedbackIdea::fromJson(const QJsonObject& object) {
    FeedbackIdea idea;
    json::FieldCollector fields;
    fields.take(json::required<QUuid>(object, QStringLiteral("id")), idea.id);
    fields.take(json::required<QString>(object, QStringLiteral("title")), idea.title);
    fields.take(json::required<QString>(object, QStringLiteral("body")), idea.body);
    QString status;
    fields.take(json::required<QString>(object, QStringLiteral("status")), status);
    // A status word not known here reads as open, so it does not fail the list; a missing status
    // still does, through the collector.
    idea.status = fromRawValue<Status>(status).value_or(Status::open);
    fields.take(json::required<bool>(object, QStringLiteral("voted")), idea.voted);
    fields.take(json::optional<QString>(object, QStringLiteral("team_note")), idea.teamNote);
    fields.take(json::required<qint64>(object, QStringLiteral("vote_count")), idea.voteCount);
    fields.take(requiredDate(object, QStringLiteral("created_at")), idea.createdAt);
    fields.take(optionalDate(object, QStringLiteral("shipped_at")), idea.shippedAt);
    fields.take(json::required<bool>(object, QStringLiteral("is_mine")), idea.isMine);
    if (fields.failed()) return std::unexpected(*fields.error());
    return idea;
}

json::Result<QList<FeedbackIdea>> FeedbackIdea::listFromJson(const QByteArray& bytes) {
    const auto array = json::parseArray(bytes);
    if (!array) return std::unexpected(array.error());
    QList<FeedbackIdea> ideas;
    ideas.reserve(array->size());
    for (qsizetype i = 0; i < array->size(); ++i) {
        const QJsonValue value = array->at(i);
        // Errors carry the index before the field: a bad creation date in the third idea is
        // reported at `[2].created_at`.
        const QString at = QStringLiteral("[%1]").arg(i);
        if (!value.isObject()) return std::unexpected(json::wrongType(at));
        auto idea = fromJson(value.toObject());
        if (!idea) return std::unexpected(json::Error{at + u'.' + idea.error().field, idea.error().message});
        ideas.append(std::move(*idea));
    }
    return ideas;
}

QList<FeedbackIdea> feedbackTabIdeas(FeedbackTab tab, const QList<FeedbackIdea>& ideas) {
    const bool shippedTab = tab == FeedbackTab::shipped;
    QList<FeedbackIdea> shown;
    std::ranges::copy_if(ideas, std::back_inserter(shown), [&](const FeedbackIdea& idea) {
        // The shipped tab takes just the shipped ideas and the other two tabs take all the rest.
        return (idea.status == FeedbackIdea::Status::shipped) == shippedTab;
    });
    switch (tab) {
    case FeedbackTab::top:
        // Equal votes put the newer idea first; if the dates are equal too, the stable sort keeps
        // the order of the given list.
        std::ranges::stable_sort(shown, [](const FeedbackIdea& a, const FeedbackIdea& b) {
            if (a.voteCount != b.voteCount) return a.voteCount > b.voteCount;
            return a.createdAt > b.createdAt;
        });
        break;
    case FeedbackTab::new_:
        std::ranges::stable_sort(shown, std::greater<>(), &FeedbackIdea::createdAt);
        break;
    case FeedbackTab::shipped:
        std::ranges::stable_sort(shown, std::greater<>(), &FeedbackIdea::shippingDate);
        break;
    }
    return shown;
}

QStringList similarityWords(const QString& text) {
    QStringList result;
    for (Word& word : words(text)) result.append(std::move(word.text));
    return result;
}

// Scores each title by the share of typed words it contains. "dark mode tabs" against "Dark theme
// tabs" finds two of three, about 0.67, and is kept; one of three, about 0.33, is not. Equal
// scores go by votes.
QList<FeedbackIdea> similarIdeas(const QString& text, const QList<FeedbackIdea>& ideas, int limit) {
    const QList<Word> wanted = words(text);
    // No usable words would mean a division by zero in the score, and `take` must not get a
    // negative limit.
    if (wanted.isEmpty() || limit <= 0) return {};
    struct Candidate {
        double score;
        const FeedbackIdea* idea;
    };
    QList<Candidate> candidates;
    for (const FeedbackIdea& idea : ideas) {
        const QList<Word> title = words(idea.title);
        const auto matches = std::ranges::count_if(wanted, [&](const Word& word) {
            return std::ranges::any_of(title, [&](const Word& t) {
                // Beginnings count one way only: typed "sync" finds "syncing" in a title, but not
                // the reverse. Words of two characters must match whole.
                return t.text == word.text || (word.characters > 2 && beginsWith(t.text, word.text));
            });
        });
        const double score = double(matches) / double(wanted.size());
        // The candidate points into `ideas`, which outlives this local list; ideas are copied only
        // once the limit is applied.
        if (score >= 0.5) candidates.append({score, &idea});
    }
    std::ranges::stable_sort(candidates, [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.idea->voteCount > b.idea->voteCount;
    });
    QList<FeedbackIdea> result;
    for (const Candidate& candidate : candidates | std::views::take(limit)) result.append(*candidate.idea);
    return result;
}

QList<FeedbackIdea> shippedSince(const QList<FeedbackIdea>& ideas, const QDateTime& date) {
    QList<FeedbackIdea> result;
    std::ranges::copy_if(ideas, std::back_inserter(result), [&](const FeedbackIdea& idea) {
        // Strictly later, so an idea shipped exactly at `date` is left out.
        return idea.voted && idea.status == FeedbackIdea::Status::shipped && idea.shippingDate() > date;
    });
    return result;
}

}  // namespace quillory
