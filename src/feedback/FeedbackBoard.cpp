#include "feedback/FeedbackBoard.h"

#include "account/Account.h"

namespace quillory {

FeedbackBoard::FeedbackBoard(Account* account, QObject* parent) : QObject(parent), account_(account) {}

void FeedbackBoard::show() {
    if (!account_ || account_->state().kind != Account::State::Kind::signedIn || isShowing_) return;
    isShowing_ = true;
    emit isShowingChanged();
}

}  // namespace quillory
