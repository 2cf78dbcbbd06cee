#pragma once

#include <QString>
#include <optional>

namespace quillory {

// Why a call of a hosted-database function failed. It carries the cause, not a sentence: the
// caller turns it into one, since only the caller knows what the call was for.
struct DatabaseCallProblem {
    enum class Kind {
        refused,    // the server answered, but not with success; `message` is its own word for why
        signedOut,  // no usable session to authorise the call; nothing was sent
        offline,    // the request did not reach the server
    };
    Kind kind = Kind::offline;
    QString message;  // of `refused` only; possibly empty

    static DatabaseCallProblem refused(QString message) { return {Kind::refused, std::move(message)}; }
    static DatabaseCallProblem signedOut() { return {Kind::signedOut, {}}; }
    static DatabaseCallProblem offline() { return {Kind::offline, {}}; }
    bool operator==(const DatabaseCallProblem&) const = default;

    // The sentence the user reads for a signed-out or offline call; none for a refusal, whose
    // sentence the caller chooses from the server's message.
    std::optional<QString> sentence() const {
        switch (kind) {
        case Kind::signedOut: return QStringLiteral("Sign in again, then try once more.");
        case Kind::offline: return QStringLiteral("Quillory can’t reach the internet. Try again when you’re online.");
        case Kind::refused: break;
        }
        return std::nullopt;
    }
};

}  // namespace quillory
