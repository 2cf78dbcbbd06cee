/*
 * Hosts the window's content and lays the sign-in screen, the profile sidebar, the feedback panel
 * and the shipped notice over it. Account and feedback board signals lead to update methods that
 * compare what should show with what does, then build or dismiss the layer. Nothing is built
 * before the first show, which sets the started flag and brings each layer up to date. While the
 * sign-in screen comes or goes, a scaled picture stands in for the live content, and restack
 * settles the order of the layers.
 */
#include "window/SignInGate.h"

#include "account/Account.h"
#include "account/ProfileSidebar.h"
#include "account/SignInView.h"
#include "feedback/FeedbackBoard.h"
#include "feedback/FeedbackPanel.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/TintedTextButton.h"
#include "ui/kit/Toast.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/DimmedPanel.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Tween.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>

namespace quillory {

namespace {

// The content as it was when the screen came or began to leave, drawn at the gate's scale: the
// opaque sky hides the live content, so a picture of it is enough to show it settle.
class ContentSnapshot : public QWidget {
public:
    // Picture and scale are held by reference, so the gate can replace the picture without handing
    // it over again; the widget still needs an update call to show the new one.
    ContentSnapshot(const QPixmap& picture, const Tween& scale, QWidget* parent)
        : QWidget(parent), picture_(picture), scale_(scale) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale_.value(), scale_.value());
        painter.translate(-centre);
        painter.drawPixmap(QRectF(rect()), picture_, QRectF(picture_.rect()));
    }

private:
    const QPixmap& picture_;
    const Tween& scale_;
};

// A panel's dimmed layer, which also lays the panel's shadow on the dim around it.
class PanelLayer : public DimmedPanel {
public:
    using DimmedPanel::DimmedPanel;

protected:
    // The shadow has to follow the dim, which would otherwise be painted over it. The panel, a
    // child widget, is drawn after both.
    void paintEvent(QPaintEvent* event) override {
        DimmedPanel::paintEvent(event);
        QPainter painter(this);
        paintSoftShadow(painter, QRectF(panelGeometry()), 28, QColor::fromRgbF(0, 0, 0, 0.14f), 24, QPointF(0, 12));
    }
};

// The shipped notice: it rises in from the bottom edge as it fades in and sinks back as it fades
// out (at once under reduced motion), and places itself 84 above the edge of its parent.
class ShippedNotice : public Toast {
public:
    ShippedNotice(const QList<QWidget*>& content, QWidget* parent) : Toast(content, parent), arrival_(new Tween(0, this)) {
        setObjectName(QStringLiteral("shippedNotice"));
        opacity_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(opacity_);
        connect(arrival_, &Tween::valueChanged, this, &ShippedNotice::place);
        // The tween and the opacity effect must exist by now, as place reads one and sets the
        // other. At arrival 0 the notice starts just below the parent's bottom edge, fully
        // transparent.
        place();
    }
    void arrive() { arrival_->moveTo(1, appFade, !Appearance::current().reduceMotion()); }
    // Clicks pass through from here on, so a notice on its way out cannot be pressed. It deletes
    // itself, at once under reduced motion and otherwise when the tween is back at 0; the caller
    // just lets go of it.
    void depart() {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (Appearance::current().reduceMotion()) {
            deleteLater();
            return;
        }
        arrival_->animateTo(0, appFade);
        connect(arrival_, &Tween::valueChanged, this, [this] {
            if (arrival_->value() <= 0) deleteLater();
        });
    }
    double arrival() const { return arrival_->value(); }
    void place() {
        if (!parentWidget()) return;
        // Leaves at least 24 free on either side. In a parent 800 high, a notice 40 high with a
        // bottom distance of 84 rests at 676; at arrival 0.5 it stands at 800 - 124 * 0.5 = 738
        // with half opacity.
        const QSize size = sizeHint().boundedTo(parentWidget()->size() - QSize(48, 0));
        const double rest = parentWidget()->height() - SignInGate::shippedNoticeBottom - size.height();
        const double y = parentWidget()->height() + (rest - parentWidget()->height()) * arrival_->value();
        setGeometry(QRect(QPoint((parentWidget()->width() - size.width()) / 2, qRound(y)), size));
        opacity_->setOpacity(arrival_->value());
    }

private:
    Tween* arrival_;
    QGraphicsOpacityEffect* opacity_;
};

}  // namespace

SignInGate::SignInGate(QWidget* content, Account* account, FeedbackBoard* feedback, QWidget* parent)
    : QWidget(parent),
      content_(content),
      account_(account),
      feedback_(feedback),
      clock_(KitClock::current()),
      scale_(new Tween(1, this)) {
    setObjectName(QStringLiteral("signInGate"));
    content_->setParent(this);
    snapshot_ = new ContentSnapshot(snapshotPicture_, *scale_, this);
    snapshot_->hide();
    connect(scale_, &Tween::valueChanged, snapshot_, qOverload<>(&QWidget::update));
    // Without an account the gate merely hosts the content: no signals are connected, and
    // showEvent leaves it unstarted.
    if (!account_) return;
    connect(account_, &Account::stateChanged, this, &SignInGate::needChanged);
    connect(account_, &Account::waitsForWelcomeStoryChanged, this, &SignInGate::needChanged);
    // Connected after needChanged, and Qt runs slots in connection order, so on a sign-out the
    // sign-in screen is already up when the board is reset.
    connect(account_, &Account::stateChanged, this, &SignInGate::syncFeedbackBoard);
    connect(account_, &Account::isShowingProfileChanged, this, &SignInGate::updateProfile);
    if (!feedback_) return;
    // The notice gives way while the panel is open, so both are brought up to date together.
    connect(feedback_, &FeedbackBoard::isShowingChanged, this, [this] {
        updateFeedback();
        updateNotice();
    });
    connect(feedback_, &FeedbackBoard::justShippedChanged, this, [this] {
        updateNotice();
        expireShippedNotice();
    });
}

SignInGate::~SignInGate() = default;

bool SignInGate::needsSignIn() const { return account_ && account_->needsSignIn(); }

double SignInGate::contentScale() const { return scale_->value(); }

void SignInGate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later shows change nothing here; the signals keep the layers current after the first one.
    if (started_ || !account_) return;
    started_ = true;
    lastNeed_ = needsSignIn();
    // Called directly rather than through needChanged, which would see no difference from the
    // value just stored and return.
    signInNeedChanged(lastNeed_);
    syncFeedbackBoard();
    updateProfile();
    updateFeedback();
    updateNotice();
    expireShippedNotice();
}

void SignInGate::resizeEvent(QResizeEvent*) {
    content_->setGeometry(rect());
    snapshot_->setGeometry(rect());
    if (screen_) screen_->setGeometry(rect());
    if (profileLayer_) profileLayer_->setGeometry(rect());
    if (feedbackLayer_) feedbackLayer_->setGeometry(rect());
    // Searching the children also finds notices that are sinking away, which the notice pointer no
    // longer refers to.
    for (auto* notice : findChildren<ShippedNotice*>(Qt::FindDirectChildrenOnly)) notice->place();
}

// Several account signals end here, and many leave the need as it was. Only a flip goes on, so the
// screen's entrance and the content's scaling do not restart on every state change.
void SignInGate::needChanged() {
    if (!started_) return;
    const bool needs = needsSignIn();
    if (needs == lastNeed_) return;
    lastNeed_ = needs;
    signInNeedChanged(needs);
    updateProfile();
    updateFeedback();
    updateNotice();
}

void SignInGate::signInNeedChanged(bool needs) {
    const bool reduceMotion = Appearance::current().reduceMotion();
    if (!needs) {
        if (isSignInShowing_) leave();
        return;
    }
    // When the need returns during a departure, the screen is still showing: it is told to stay
    // and is not built again.
    isSignInLeaving_ = false;
    if (screen_) screen_->setLeaving(false);
    const bool inserted = !isSignInShowing_;
    isSignInShowing_ = true;
    if (inserted) {
        // A fresh screen each time it comes: its step, texts and landing start again.
        screen_ = new SignInView(*account_, this);
        screen_->setGeometry(rect());
        screen_->show();
        if (!reduceMotion) scale_fade::enter(screen_, 1, {0.5, 0.5}, appSpring);
    }
    // The flags and the screen must be set by now. Taking the snapshot restacks the layers, which
    // raises the screen above the picture, and updateScale picks its target from the flags.
    takeSnapshot();
    updateScale(!reduceMotion, false);
}

void SignInGate::leave() {
    const bool reduceMotion = Appearance::current().reduceMotion();
    // Set before updateScale, which then aims for 1 and lets the content settle to full size
    // behind the departing screen.
    isSignInLeaving_ = true;
    if (screen_) screen_->setLeaving(true);
    takeSnapshot();
    updateScale(true, true);
    clock_.after(reduceMotion ? reducedRemovalDelay : removalDelay, this, [this] {
        // Signed out again meanwhile: the screen came back and stays.
        if (needsSignIn() || !isSignInShowing_) return;
        isSignInShowing_ = false;
        isSignInLeaving_ = false;
        if (screen_) {
            screen_->hide();
            screen_->deleteLater();
            screen_ = nullptr;
        }
        scale_->jumpTo(1);
        // The picture is hidden before its pixels are released, since the snapshot draws from that
        // same pixmap.
        snapshot_->hide();
        snapshotPicture_ = QPixmap();
    });
}

// The grab covers the content and its children but not the gate's layers, which are its siblings.
// Under reduced motion the scale target is 1, so no picture is needed and the live content stays.
void SignInGate::takeSnapshot() {
    if (Appearance::current().reduceMotion()) {
        snapshot_->hide();
        return;
    }
    snapshotPicture_ = content_->grab();
    snapshot_->show();
    restack();
    snapshot_->update();
}

// The content shrinks or grows to the under-screen scale while the screen is up and staying, and
// returns to 1 otherwise. Leaving uses the slow spring, or the plain fade under reduced motion;
// arriving uses the ordinary spring.
void SignInGate::updateScale(bool animated, bool leaving) {
    const bool reduceMotion = Appearance::current().reduceMotion();
    const double target = isSignInShowing_ && !isSignInLeaving_ && !reduceMotion ? contentScaleUnderScreen : 1.0;
    const Animation animation = leaving ? (reduceMotion ? appFade : appSlowSpring) : appSpring;
    scale_->moveTo(target, animation, animated);
}

ProfileSidebar* SignInGate::profileSidebar() const {
    return profileLayer_ ? static_cast<ProfileSidebar*>(profileLayer_->panel()) : nullptr;
}

// Each raise puts its widget on top, so the last one wins: from the bottom up come picture,
// profile, feedback, sign-in screen and notice. Call this after adding a layer or showing the
// picture.
void SignInGate::restack() {
    snapshot_->raise();
    if (profileLayer_) profileLayer_->raise();
    if (feedbackLayer_) feedbackLayer_->raise();
    if (screen_) screen_->raise();
    if (notice_) notice_->raise();
}

void SignInGate::updateProfile() {
    const bool shows = started_ && account_ && account_->showsProfile();
    const bool reduceMotion = Appearance::current().reduceMotion();
    if (!shows) {
        // Its own quick fade, whatever took it away.
        if (profileLayer_) scale_fade::leave(profileLayer_, appQuick);
        // Cleared while the old layer is still fading, so a request to show the profile meanwhile
        // builds a new one.
        profileLayer_ = nullptr;
        return;
    }
    if (profileLayer_) return;
    // The closures hold guarded pointers, which turn null if the account or the board is destroyed
    // before the sidebar.
    QPointer<Account> account = account_;
    QPointer<FeedbackBoard> feedback = feedback_;
    ProfileSidebar::Fields fields;
    fields.onShowFeedback = [account, feedback] {
        if (account) account->setShowingProfile(false);
        if (feedback) feedback->show();
    };
    fields.libraryRoot = libraryRoot_;
    auto* sidebar = new ProfileSidebar(*account_, std::move(fields));
    // Dismissing only changes the account's showing state; the layer itself is taken down in
    // updateProfile once the account signals the change.
    profileLayer_ = new PanelLayer({Qt::AlignRight | Qt::AlignVCenter, 12, [account] {
                                          if (account) account->setShowingProfile(false);
                                      }},
                                     sidebar, this);
    profileLayer_->setObjectName(QStringLiteral("profileLayer"));
    profileLayer_->setGeometry(rect());
    profileLayer_->show();
    restack();
    if (!reduceMotion) scale_fade::enter(profileLayer_, 0.96, QPointF(1, 0.5), appFade);
}

FeedbackPanel* SignInGate::feedbackPanel() const {
    return feedbackLayer_ ? static_cast<FeedbackPanel*>(feedbackLayer_->panel()) : nullptr;
}

void SignInGate::updateFeedback() {
    // A pending sign-in hides the panel without touching the board's own flag, so needChanged can
    // bring it back if the flag is still set afterwards.
    const bool shows = started_ && feedback_ && feedback_->isShowing() && !needsSignIn();
    if (!shows) {
        if (feedbackLayer_) scale_fade::leave(feedbackLayer_, appQuick);
        feedbackLayer_ = nullptr;
        return;
    }
    if (feedbackLayer_) return;
    QPointer<FeedbackBoard> feedback = feedback_;
    // A new panel each time: its texts, tab and page start again.
    auto* panel = new FeedbackPanel(*feedback_);
    feedbackLayer_ = new PanelLayer({Qt::AlignCenter, 24, [feedback] {
                                         if (feedback) feedback->setIsShowing(false);
                                     }},
                                    panel, this);
    feedbackLayer_->setObjectName(QStringLiteral("feedbackLayer"));
    feedbackLayer_->setGeometry(rect());
    feedbackLayer_->show();
    restack();
    if (!Appearance::current().reduceMotion()) scale_fade::enter(feedbackLayer_, 0.96, QPointF(0.5, 0.5), appFade);
}

// One idea is named by its title; three give "3 ideas you voted for shipped." An empty list would
// count 0, but updateNotice does not ask for a text then.
QString SignInGate::shippedNoticeText(const QList<FeedbackIdea>& shipped) {
    // The title is someone else's text: joined, never used as a format.
    if (shipped.size() == 1) return tr("“") + shipped.first().title + tr("” shipped. You voted for it.");
    return tr("%1 ideas you voted for shipped.").arg(shipped.size());
}

void SignInGate::updateNotice() {
    const bool shows = started_ && feedback_ && !feedback_->justShipped().isEmpty() && !feedback_->isShowing()
                       && !needsSignIn();
    if (!shows) {
        if (auto* notice = static_cast<ShippedNotice*>(notice_.data())) notice->depart();
        notice_ = nullptr;
        return;
    }
    const QString text = shippedNoticeText(feedback_->justShipped());
    // A notice already up takes the new text where it stands and is not brought in again. Placing
    // it afterwards fits the frame to the changed text.
    if (notice_) {
        auto* label = notice_->findChild<QLabel*>(QStringLiteral("noticeText"));
        label->setText(QFontMetricsF(label->font()).elidedText(text, Qt::ElideRight, label->maximumWidth()));
        label->setAccessibleName(text);
        static_cast<ShippedNotice*>(notice_.data())->place();
        return;
    }
    auto* symbol = new ToastSymbol({QStringLiteral("shippingbox.fill"), AppAccent()});
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("noticeText"));
    // Keeps a title that contains markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(appBodyMedium());
    label->setMaximumWidth(420);
    // Text wider than 420 ends in an ellipsis; the accessible name keeps it whole.
    label->setText(QFontMetricsF(label->font()).elidedText(text, Qt::ElideRight, label->maximumWidth()));
    label->setAccessibleName(text);
    QPointer<FeedbackBoard> feedback = feedback_;
    auto* see = new TintedTextButton(tr("See"), appBodyMedium(), [] { return AppAccent(); }, [feedback] {
        if (!feedback) return;
        // Clearing the list ends the notice for good; opening the panel alone would let it return
        // when the panel closes.
        feedback->setJustShipped({});
        feedback->show();
    });
    see->setObjectName(QStringLiteral("seeButton"));
    see->setToolTip(tr("Open Feedback & Ideas"));
    auto* notice = new ShippedNotice({symbol, label, see}, this);
    // Stored before restack, which raises the notice through this pointer.
    notice_ = notice;
    notice->show();
    restack();
    notice->arrive();
}

void SignInGate::expireShippedNotice() {
    if (!started_ || !feedback_) return;
    // Each change starts the 8 s again; an older wait finds a newer generation and does nothing.
    const int generation = ++expireGeneration_;
    if (feedback_->justShipped().isEmpty()) return;
    clock_.after(shippedNoticeSeconds, this, [this, generation] {
        if (generation == expireGeneration_ && feedback_) feedback_->setJustShipped({});
    });
}

// Runs on each account state change and once at the first show, for a state that was reached
// before it. While the account is still checking, the board is left as it is.
void SignInGate::syncFeedbackBoard() {
    if (!account_ || !feedback_ || !started_) return;
    switch (account_->state().kind) {
    case Account::State::Kind::checking: break;
    case Account::State::Kind::signedIn: feedback_->checkShipped(); break;
    case Account::State::Kind::signedOut: feedback_->reset(); break;
    }
}

}  // namespace quillory
