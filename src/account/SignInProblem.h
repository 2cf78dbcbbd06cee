#pragma once

#include <QFuture>
#include <QString>
#include <expected>

namespace quillory {

// Why an account operation (a sign-in, the display name, the deletion) failed: one finished
// sentence that the screen shows unchanged.
struct SignInProblem {
    QString message;
    bool operator==(const SignInProblem&) const = default;
};

template <typename T>
using AccountResult = QFuture<std::expected<T, SignInProblem>>;

}  // namespace quillory
