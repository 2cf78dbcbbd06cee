#pragma once

#include "account/SignInView.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace quillory {

class Account;
class FeedbackBoard;
class KitClock;
class Tween;

// The main window's root: the window's content, which always loads and works beneath, and over
// it the sign-in screen while the account is signed out and no first-run story is pending. The
// screen comes up with a fade, and when sign-in is no longer needed it plays its leave and is
// removed 0.65 s later (0.25 s under reduced motion). It also keeps the feedback board in step
// with the account: the shipped check after each sign-in, a reset after each sign-out.
class SignInGate : public QWidget {
    Q_OBJECT
public:
    static constexpr double contentScaleUnderScreen = 1.04;
    static constexpr double removalDelay = 0.65;
    static constexpr double reducedRemovalDelay = 0.25;

    // Takes `content` as its child. Without an account nothing ever covers it.
    SignInGate(QWidget* content, Account* account, FeedbackBoard* feedback, QWidget* parent = nullptr);
    ~SignInGate() override;

    QWidget* content() const { return content_; }
    bool needsSignIn() const;
    bool isSignInShowing() const { return isSignInShowing_; }
    bool isSignInLeaving() const { return isSignInLeaving_; }
    // None while hidden.
    SignInView* signInView() const { return screen_; }
    // The content's scale about its centre, mid-motion included.
    double contentScale() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void needChanged();
    void signInNeedChanged(bool needs);
    void leave();
    void syncFeedbackBoard();
    void updateScale(bool animated, bool leaving);
    void takeSnapshot();

    QWidget* content_;
    QPointer<Account> account_;
    QPointer<FeedbackBoard> feedback_;
    KitClock& clock_;
    Tween* scale_;
    QWidget* snapshot_;
    QPixmap snapshotPicture_;
    QPointer<SignInView> screen_;
    bool started_ = false;
    bool lastNeed_ = false;
    bool isSignInShowing_ = false;
    bool isSignInLeaving_ = false;
};

}  // namespace quillory
