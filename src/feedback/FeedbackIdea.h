#pragma once

#include "model/Json.h"
#include "platform/RawValues.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace quillory {

// One idea of the feedback board as the hosted database sends it, with the signed-in user's
// own view of it (`isMine`, `voted`). Only ever read, never written back.
struct FeedbackIdea {
    enum class Status { open, planned, building, shipped };

    QUuid id;
    QString title;
    QString body;  // possibly empty
    Status status = Status::open;
    std::optional<QString> teamNote;
    qint64 voteCount = 0;
    QDateTime createdAt;
    std::optional<QDateTime> shippedAt;
    bool isMine = false;
    bool voted = false;

    bool operator==(const FeedbackIdea&) const = default;

    // `shippedAt`, or the distant past when the idea has no shipping date.
    QDateTime shippingDate() const;

    // One idea object. Required keys must be present, non-null and of their type; an unknown
    // status string reads as `open`.
    static json::Result<FeedbackIdea> fromJson(const QJsonObject& object);
    // The answer of "feedback_board": a JSON array of idea objects; one bad idea fails it all.
    static json::Result<QList<FeedbackIdea>> listFromJson(const QByteArray& bytes);
};

// The tabs of the feedback panel; the raw value is also the title shown.
enum class FeedbackTab { top, new_, shipped };

// The ideas `tab` shows, sorted stably (equal ones keep the server's order): `top` the unshipped
// by votes then newest, `new_` the unshipped newest first, `shipped` the latest shipped first.
QList<FeedbackIdea> feedbackTabIdeas(FeedbackTab tab, const QList<FeedbackIdea>& ideas);

// The words by which titles are compared: lower-cased, split at every user-perceived character
// that is neither a letter nor a number, a plural "s" dropped from words of four characters or
// more, then words under two characters and stop words left out. In text order, repeats kept.
QStringList similarityWords(const QString& text);

// At most `limit` ideas whose title holds at least half of the words of `text` (a text word
// matches a title word it equals, or begins when three characters or longer), best share first,
// then most votes, then list order.
QList<FeedbackIdea> similarIdeas(const QString& text, const QList<FeedbackIdea>& ideas, int limit);

// The voted ideas that shipped strictly after `date`, in list order.
QList<FeedbackIdea> shippedSince(const QList<FeedbackIdea>& ideas, const QDateTime& date);

template <>
struct RawValues<FeedbackIdea::Status> {
    static constexpr std::array<const char*, 4> values{"open", "planned", "building", "shipped"};
};
template <>
struct RawValues<FeedbackTab> {
    static constexpr std::array<const char*, 3> values{"Top", "New", "Shipped"};
};

}  // namespace quillory
