#pragma once

#include "account/DatabaseCallProblem.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

// What the feedback board sends to the hosted database and how it reads the answers.
namespace quillory::feedbackdb {

inline const QString boardFunction = QStringLiteral("feedback_board");
inline const QString voteFunction = QStringLiteral("set_feedback_vote");
inline const QString postFunction = QStringLiteral("post_feedback");

inline const QString loadSentence = QStringLiteral("The ideas couldn’t be loaded. Try again in a moment.");
inline const QString voteSentence = QStringLiteral("Your vote didn’t count. Try again in a moment.");
inline const QString ideaPostSentence = QStringLiteral("Your idea couldn’t be posted. Try again in a moment.");
inline const QString problemPostSentence = QStringLiteral("Your report couldn’t be sent. Try again in a moment.");

struct VoteArguments {
    QUuid feedbackID;
    bool voted = false;  // the state the vote is to have after the call
};

struct PostArguments {
    QString kind;  // "idea" or "problem"
    QString title;
    QString body;
    std::optional<QString> appVersion;
    std::optional<QString> systemVersion;
};

// Compact JSON objects with the keys in this order; an absent optional is left out.
QByteArray boardArguments();
QByteArray encode(const VoteArguments& arguments);
QByteArray encode(const PostArguments& arguments);

// The vote count a vote answers: one top-level JSON integer; none for anything else.
std::optional<qint64> readVoteCount(const QByteArray& body);

// The sentence for a failed call: signed out and offline have their own, the server's daily
// limit too (only its exact word); every other refusal reads the call's own sentence.
QString problemSentence(const DatabaseCallProblem& problem, const QString& perCall);

}  // namespace quillory::feedbackdb
