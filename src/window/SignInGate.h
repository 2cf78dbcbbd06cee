#pragma once

#include "account/SignInView.h"
#include "feedback/FeedbackIdea.h"
#include "ui/kit/DimmedPanel.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace quillory {

class Account;
class FeedbackBoard;
class FeedbackPanel;
class ProfileSidebar;
class KitClock;
class Toast;
class Tween;

// The main window's root: the window's content, which always loads and works beneath, and over
// it the sign-in screen while the account is signed out, has a service to sign in to and no
// first-run story is pending. The
// screen comes up with a fade, and when sign-in is no longer needed it plays its leave and is
// removed 0.65 s later (0.25 s under reduced motion). Between the two, while the account asks
// for it and no sign-in is needed, the profile sidebar lies at the trailing edge over a dimmed
// window: it grows in from 0.96 at that edge as it fades in (at once under reduced motion) and
// fades out over 0.12 s. Above it the feedback panel, centred, while the board shows and no
// sign-in is needed (growing from 0.96 at its centre as it fades in). Over everything, 84 above
// the bottom edge, the notice of ideas the user voted for that shipped, which goes 8 s after the
// list last changed, shown or not. It also keeps the feedback board in step with the account:
// the shipped check after each sign-in and each other change of the signed-in state, a reset
// after each sign-out.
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

    // Where the profile sidebar counts and reveals the library: the window's root; none found:
    // nothing. Unset: the default library root.
    void setLibraryRoot(std::function<std::optional<QString>()> root) { libraryRoot_ = std::move(root); }
    // The layer of the sidebar while it shows, none once it began to leave.
    DimmedPanel* profileLayer() const { return profileLayer_; }
    ProfileSidebar* profileSidebar() const;
    // The layer of the feedback panel while it shows, none once it began to leave.
    DimmedPanel* feedbackLayer() const { return feedbackLayer_; }
    FeedbackPanel* feedbackPanel() const;
    // The shipped notice while it shows, none once it began to leave; its sentence.
    QWidget* shippedNotice() const { return notice_; }
    static QString shippedNoticeText(const QList<FeedbackIdea>& shipped);

    static constexpr double shippedNoticeSeconds = 8;
    static constexpr int shippedNoticeBottom = 84;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void needChanged();
    void signInNeedChanged(bool needs);
    void leave();
    void syncFeedbackBoard();
    void updateProfile();
    void updateFeedback();
    void updateNotice();
    void expireShippedNotice();
    void restack();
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
    QPointer<DimmedPanel> profileLayer_;
    QPointer<DimmedPanel> feedbackLayer_;
    QPointer<QWidget> notice_;
    int expireGeneration_ = 0;
    std::function<std::optional<QString>()> libraryRoot_;
    bool started_ = false;
    bool lastNeed_ = false;
    bool isSignInShowing_ = false;
    bool isSignInLeaving_ = false;
};

}  // namespace quillory
