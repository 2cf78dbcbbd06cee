#include "account/Account.h"

namespace quillory {

Account::Account(QObject* parent) : QObject(parent) {}

void Account::setState(const State& state) {
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}

void Account::setShowingProfile(bool showing) {
    if (isShowingProfile_ == showing) return;
    isShowingProfile_ = showing;
    emit isShowingProfileChanged();
}

void Account::setWaitsForWelcomeStory(bool waits) {
    if (waitsForWelcomeStory_ == waits) return;
    waitsForWelcomeStory_ = waits;
    emit waitsForWelcomeStoryChanged();
}

void Account::setWelcomeName(const QString& name) {
    if (welcomeName_ == name) return;
    welcomeName_ = name;
    emit welcomeNameChanged();
}

}  // namespace quillory
