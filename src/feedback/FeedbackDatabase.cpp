/*
 * Writes the JSON arguments of the board's database calls, reads the count a vote returns and
 * picks the sentence to show for a failed call.
 */
#include "feedback/FeedbackDatabase.h"

#include "model/Json.h"
#include "model/JsonWriter.h"

#include <QJsonArray>

namespace quillory::feedbackdb {

QByteArray boardArguments() { return QByteArrayLiteral("{}"); }

QByteArray encode(const VoteArguments& arguments) {
    JsonWriter writer;
    writer.beginObject().field(u"feedback_id", arguments.feedbackID).field(u"voted", arguments.voted).endObject();
    // A failed write gives empty bytes, not an error of its own.
    return writer.finish().value_or(QByteArray());
}

QByteArray encode(const PostArguments& arguments) {
    JsonWriter writer;
    writer.beginObject()
        .field(u"kind", arguments.kind)
        .field(u"title", arguments.title)
        .field(u"body", arguments.body)
        .field(u"app_version", arguments.appVersion)
        .field(u"system_version", arguments.systemVersion)
        .endObject();
    return writer.finish().value_or(QByteArray());
}

std::optional<qint64> readVoteCount(const QByteArray& body) {
    // The JSON reader takes only arrays and objects at the top: a lone integer is read as the
    // one element of an array around it.
    const auto array = json::parseArray('[' + body + ']');
    // The body `7` becomes `[7]` and has one element; `7,8` gives two and an empty body gives
    // none, so both are refused.
    if (!array || array->size() != 1) return std::nullopt;
    return json::Reader<qint64>::read(array->at(0));
}

QString problemSentence(const DatabaseCallProblem& problem, const QString& perCall) {
    // The problem's own sentence comes first; the message is compared only when there is none.
    if (const auto sentence = problem.sentence()) return *sentence;
    if (problem.message == u"daily_limit")
        return QStringLiteral("That’s ten for today. Thanks for all of them. Try again tomorrow.");
    return perCall;
}

}  // namespace quillory::feedbackdb
