#pragma once

#include "account/SignInProblem.h"
#include "ui/kit/FieldWell.h"

#include <QPixmap>
#include <QPointer>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <tuple>

class QLabel;
class QWindow;

namespace quillory {

class AccentPill;
class Account;
class Pill;
class SignInCards;
class TintedTextButton;
class Tween;

// One text field of the sign-in form in its well: a code field is set large, centred and with
// wide digits; the others are plain. It filters nothing.
class SignInField : public FieldWell {
    Q_OBJECT
public:
    SignInField(const QString& placeholder, bool isCode, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
};

// The full-window sign-in screen: the sky, the demo cards and the card with the form of its
// step. It signs nobody in by itself: every request goes to the account, and when the account is
// signed in the gate plays the screen's leave and removes it.
class SignInView : public QWidget {
    Q_OBJECT
public:
    struct Step {
        enum class Kind { code, create, signIn };
        Kind kind = Kind::signIn;
        QString email;  // `code`: the normalised address the code went to

        static Step code(const QString& email) { return {Kind::code, email}; }
        static Step create() { return {Kind::create, {}}; }
        static Step signIn() { return {Kind::signIn, {}}; }
        bool operator==(const Step&) const = default;
    };
    enum class Field { name, email, code };

    explicit SignInView(Account& account, QWidget* parent = nullptr);
    ~SignInView() override;

    bool isLeaving() const { return isLeaving_; }
    void setLeaving(bool leaving);

    const Step& step() const { return step_; }
    QString nameText() const;
    QString emailText() const;
    QString codeText() const;
    const std::optional<QString>& problem() const { return problem_; }
    bool isWorking() const { return isWorking_; }
    bool isWaitingForGoogle() const { return isWaitingForGoogle_; }
    bool isCreatingAccount() const { return isCreatingAccount_; }
    QPointF pointer() const { return pointer_; }
    bool hasLanded() const { return hasLanded_; }
    std::optional<Field> focusedField() const;
    SignInCards& cards() const { return *cards_; }

    // What the card shows now.
    QString title() const;
    QString subtitle() const;
    // The problem line's sentence: the screen's own, else the account's link problem.
    std::optional<QString> shownProblem() const;

    void requestCode();
    void submitCode();
    void startGoogleSignIn();
    void showStep(const Step& step);
    bool canRequestCode() const;

    // The pointer over an area of `extent`, each axis mapped to -1 ... 1.
    static QPointF pointerFor(QPointF location, QSizeF extent);
    // The first word of a name; empty when it has none.
    static QString firstName(const QString& name);
    // The terms line as Markdown, with the two pages as links.
    static QString termsMarkdown();

    // The sky's opacity and the card's leaving progress (0 at rest, 1 gone), mid-motion included.
    double skyOpacity() const;
    double cardLeaving() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runRequest(AccountResult<void> work, std::function<void()> onSuccess);
    void focusField(Field field);
    void focusByRule();
    void fadeInHeading();
    void refresh();
    void layoutCard();
    void applyLeavingLook();
    void trackPointer(QPointF windowPosition);

    Account& account_;
    bool isLeaving_ = false;
    Step step_;
    std::optional<QString> problem_;
    bool isWorking_ = false;
    bool isWaitingForGoogle_ = false;
    bool isCreatingAccount_ = false;
    QPointF pointer_;
    bool hasLanded_ = false;
    QPointer<QWindow> trackedWindow_;

    SignInCards* cards_;
    Tween* skyFade_;
    QPixmap sky_;
    std::tuple<QSize, bool, qreal> skyPaintedFor_;
    Tween* leaving_;
    QWidget* holder_;
    QWidget* card_;
    QWidget* heading_;
    QLabel* title_;
    QLabel* subtitle_;
    SignInField* nameField_;
    SignInField* emailField_;
    AccentPill* continue_;
    QWidget* googleRow_;
    Pill* google_;
    TintedTextButton* cancelGoogle_;
    SignInField* codeField_;
    AccentPill* signIn_;
    TintedTextButton* sendNewCode_;
    QLabel* problemLine_;
    QLabel* prompt_;
    TintedTextButton* link_;
    QLabel* terms_;
};

}  // namespace quillory
