/*
 * Shows the sign-in card over a sky picture and drifting demo cards, and drives e-mail code and
 * Google sign-ins through the account. The step and the working flags are the state; refresh()
 * turns them into texts, visibility, enabled buttons and card size, so a handler changes state
 * first and refreshes after. Requests go through runRequest(), which blocks a second one until the
 * future ends and then shows its problem or runs the success step. A successful code request moves
 * the screen to the code step, while verifying and Google sign-in leave the step as it is. Leaving
 * is a separate, reversible animation that also turns mouse input off.
 */
#include "account/SignInView.h"

#include "account/Account.h"
#include "account/SignInCards.h"
#include "model/Continuation.h"
#include "platform/Workspace.h"
#include "ui/kit/AccentPill.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/DemoArt.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Pill.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/TintedTextButton.h"
#include "ui/kit/Tween.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>

namespace quillory {

namespace {

// The width of the content inside the insets, not of the glass: the glass is 320 + 2 * 32 = 384
// wide, and the widget adds shadowRoom on both sides of that.
constexpr double cardWidth = 320;
constexpr double cardInset = 32;
constexpr double cardRadius = 28;
// Room around the glass for its shadow (blur 24, 12 down).
constexpr int shadowRoom = 40;
// The scale and blur reached at the end of the leave; applyLeavingLook() interpolates towards them
// from 1 and 0.
constexpr double leavingScale = 0.94;
constexpr double leavingBlur = 8;
constexpr double darkSkyDim = 0.3;

// Plain text is the default because some labels show outside text, such as the typed address or a
// failure's sentence, which must not be read as markup. showTerms() switches its own label to rich
// text.
QLabel* makeLabel(const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Starts from the label's own palette so that its other roles stay as they are. Both text roles
// are set, as the label may draw its text with either, depending on its text format and
// interaction flags.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Link, AppAccent());
    label->setPalette(palette);
}

// The terms line read as Markdown, its two links in the accent colour; plain text when it does
// not read as two links.
void showTerms(QLabel* label) {
    // Runs again on each appearance change, since the accent colour is written into the HTML and
    // would otherwise stay the old one.
    const QString markdown = SignInView::termsMarkdown();
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setMarkdown(markdown);
    // The positions are gathered before any format is changed, because merging formats can
    // rearrange the fragments that this loop walks through. Recolouring alters no characters, so
    // the positions stay valid afterwards.
    QList<std::pair<int, int>> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor()) links.append({it.fragment().position(), it.fragment().length()});
    // The whole line is shown as its Markdown source here, so the addresses stay readable even if
    // they cannot be clicked.
    if (links.size() != 2) {
        label->setTextFormat(Qt::PlainText);
        label->setText(markdown);
        return;
    }
    // The reader colours links with the application palette's; ours follow the accent.
    QTextCharFormat accent;
    accent.setForeground(AppAccent());
    for (const auto& [position, length] : links) {
        QTextCursor cursor(&document);
        // Moving with KeepAnchor selects from position to position + length: a link at 32 of
        // length 5 selects characters 32 to 36. The merge changes the foreground and leaves the
        // link target in place.
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(accent);
    }
    label->setTextFormat(Qt::RichText);
    label->setText(document.toHtml());
}

// The card's glass, tinted with the window's colour, with the panels' shadow.
class SignInPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The glass stops short of the widget's edges by shadowRoom, because a widget cannot paint
        // its shadow outside its own rectangle.
        const QRectF glass = QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
        paintGlass(painter, glass, cardRadius, {Appearance::current().windowBackground(), 0.4, true});
    }
};

}  // namespace

// MARK: Field

SignInField::SignInField(const QString& placeholder, bool isCode, QWidget* parent) : FieldWell(12, parent) {
    // The line edit belongs to the base class; this only dresses it. The code variant uses digits
    // of equal width with 4 points between them, centred, so that the text does not jitter while
    // digits are typed.
    QLineEdit* edit = field();
    edit->setPlaceholderText(placeholder);
    if (isCode) {
        QFont font = withMonospacedDigits(systemFont(22, QFont::DemiBold));
        font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        edit->setFont(font);
        edit->setAlignment(Qt::AlignCenter);
    } else {
        edit->setFont(appBody());
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

QString SignInField::text() const { return field()->text(); }
void SignInField::setText(const QString& text) { field()->setText(text); }

// MARK: Screen

SignInView::SignInView(Account& account, QWidget* parent)
    : QWidget(parent),
      account_(account),
      cards_(new SignInCards(this)),
      skyFade_(new Tween(1, this)),
      leaving_(new Tween(0, this)) {
    // The screen declares that it paints all its pixels, so Qt does not clear behind it. That
    // holds while the sky is fully opaque; setLeaving() withdraws it for the fade.
    setObjectName(QStringLiteral("signInView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // A name from the welcome story means a new account.
    step_ = account_.welcomeName().isEmpty() ? Step::signIn() : Step::create();

    // The holder carries the leaving effect for the card, so that the effect does not touch the
    // sky or the demo cards, which are siblings or the parent. It has no margins, so its size is
    // the card's size.
    holder_ = new QWidget(this);
    holder_->setObjectName(QStringLiteral("signInCardHolder"));
    auto* holderLayout = new QVBoxLayout(holder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    card_ = new SignInPanel(holder_);
    card_->setObjectName(QStringLiteral("signInCard"));
    holderLayout->addWidget(card_);
    auto* column = new QVBoxLayout(card_);
    // 40 for the shadow plus 32 inside the glass gives 72 on each side.
    const int margin = shadowRoom + int(cardInset);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(24);

    // The heading, replaced with a fade when the step changes.
    heading_ = new QWidget(card_);
    auto* headingColumn = new QVBoxLayout(heading_);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(12);
    auto* icon = new QLabel(heading_);
    icon->setFixedSize(64, 64);
    icon->setPixmap(QIcon(kitArt(QStringLiteral("AppIcon.svg"))).pixmap(64, 64));
    icon->setScaledContents(true);
    headingColumn->addWidget(icon, 0, Qt::AlignHCenter);
    QFont titleFont = appTitle();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.22);
    title_ = makeLabel(titleFont, heading_);
    title_->setObjectName(QStringLiteral("signInTitle"));
    headingColumn->addWidget(title_);
    subtitle_ = makeLabel(appBody(), heading_);
    subtitle_->setObjectName(QStringLiteral("signInSubtitle"));
    headingColumn->addWidget(subtitle_);
    column->addWidget(heading_);

    // The form: the e-mail form, or the code form.
    auto* form = new QWidget(card_);
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(12);
    nameField_ = new SignInField(QStringLiteral("Full name"), false, form);
    nameField_->setObjectName(QStringLiteral("nameField"));
    nameField_->field()->setAccessibleName(QStringLiteral("Full name"));
    // Filled in before textChanged is connected below: refresh() touches widgets that do not exist
    // yet at this point.
    nameField_->setText(account_.welcomeName());
    emailField_ = new SignInField(QStringLiteral("Email"), false, form);
    emailField_->setObjectName(QStringLiteral("emailField"));
    emailField_->field()->setAccessibleName(QStringLiteral("Email address"));
    continue_ = new AccentPill({QStringLiteral("Continue"), [this] { requestCode(); }}, form);
    continue_->setObjectName(QStringLiteral("continueButton"));
    continue_->setToolTip(QStringLiteral("Email a sign-in code to this address"));
    googleRow_ = new QWidget(form);
    auto* googleLine = new QHBoxLayout(googleRow_);
    googleLine->setContentsMargins(0, 0, 0, 0);
    googleLine->setSpacing(8);
    google_ = new Pill({QStringLiteral("Continue with Google"), false, kitArt(QStringLiteral("GoogleLogo.svg")),
                        [this] { startGoogleSignIn(); }},
                       googleRow_);
    google_->setObjectName(QStringLiteral("googleButton"));
    google_->setToolTip(QStringLiteral("Sign in with your Google account"));
    // The browser has no sheet to close here: the sign-in is given up from this screen.
    cancelGoogle_ = new TintedTextButton(QStringLiteral("Cancel"), appCaption(), [] { return Appearance::current().secondary(); },
                                         [this] { account_.cancelWebSignIn(); }, googleRow_);
    cancelGoogle_->setObjectName(QStringLiteral("cancelGoogleButton"));
    googleLine->addStretch();
    googleLine->addWidget(google_);
    googleLine->addWidget(cancelGoogle_);
    googleLine->addStretch();
    codeField_ = new SignInField(QStringLiteral("Code"), true, form);
    codeField_->setObjectName(QStringLiteral("codeField"));
    codeField_->field()->setAccessibleName(QStringLiteral("Code from the email"));
    signIn_ = new AccentPill({QStringLiteral("Sign In"), [this] { submitCode(); }}, form);
    signIn_->setObjectName(QStringLiteral("signInButton"));
    signIn_->setToolTip(QStringLiteral("Sign in with the code from the email"));
    sendNewCode_ = new TintedTextButton(QStringLiteral("Send a new code"), appCaption(),
                                        [] { return Appearance::current().secondary(); }, [this] { requestCode(); }, form);
    sendNewCode_->setObjectName(QStringLiteral("sendNewCodeButton"));
    formColumn->addWidget(nameField_);
    formColumn->addWidget(emailField_);
    formColumn->addSpacing(4);
    formColumn->addWidget(continue_, 0, Qt::AlignHCenter);
    formColumn->addWidget(googleRow_);
    formColumn->addWidget(codeField_);
    formColumn->addSpacing(4);
    formColumn->addWidget(signIn_, 0, Qt::AlignHCenter);
    formColumn->addWidget(sendNewCode_, 0, Qt::AlignHCenter);
    column->addWidget(form);

    problemLine_ = makeLabel(appCaption(), card_);
    problemLine_->setObjectName(QStringLiteral("signInProblem"));
    column->addWidget(problemLine_);

    auto* links = new QWidget(card_);
    auto* linksLine = new QHBoxLayout(links);
    linksLine->setContentsMargins(0, 0, 0, 0);
    linksLine->setSpacing(4);
    prompt_ = new QLabel(links);
    prompt_->setObjectName(QStringLiteral("stepPrompt"));
    prompt_->setFont(appCaption());
    // Title and action stay empty here; refresh() sets both for the current step.
    link_ = new TintedTextButton(QString(), appCaption(), [] { return AppAccent(); }, {}, links);
    link_->setObjectName(QStringLiteral("stepLink"));
    linksLine->addStretch();
    linksLine->addWidget(prompt_);
    linksLine->addWidget(link_);
    linksLine->addStretch();
    column->addWidget(links);

    terms_ = makeLabel(appBadge(), card_);
    terms_->setObjectName(QStringLiteral("termsLine"));
    // With external links off, the label emits linkActivated instead of opening the address
    // itself, and the connection below hands it to the workspace.
    terms_->setOpenExternalLinks(false);
    terms_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(terms_, &QLabel::linkActivated, this, [](const QString& link) { workspace::open(QUrl(link)); });
    column->addWidget(terms_);

    // 320 + 2 * 72 = 464. A fixed width lets the wrapped labels decide the height alone, so the
    // card does not change width between steps.
    card_->setFixedWidth(int(cardWidth) + 2 * margin);

    // Typing changes what may be sent; the fields' Return keys.
    for (SignInField* field : {nameField_, emailField_, codeField_})
        connect(field->field(), &QLineEdit::textChanged, this, &SignInView::refresh);
    // Return in the name field moves on rather than sending, as the address comes next. In the
    // other two fields it calls the same methods as the buttons, which check the input again
    // because Return works while a button is disabled.
    connect(nameField_->field(), &QLineEdit::returnPressed, this, [this] { focusField(Field::email); });
    connect(emailField_->field(), &QLineEdit::returnPressed, this, &SignInView::requestCode);
    connect(codeField_->field(), &QLineEdit::returnPressed, this, &SignInView::submitCode);
    connect(&account_, &Account::linkProblemChanged, this, &SignInView::refresh);
    connect(&account_, &Account::welcomeNameChanged, this, &SignInView::refresh);
    connect(&Appearance::current(), &Appearance::changed, this, [this] {
        showTerms(terms_);
        refresh();
    });
    showTerms(terms_);
    connect(skyFade_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(leaving_, &Tween::valueChanged, this, &SignInView::applyLeavingLook);
    // Escape gives up a waiting Google sign-in wherever the focus is on the screen.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    // The filters above reach just the children that exist by now, so a widget added later needs
    // its own. This first refresh gives the card its texts and size before it is shown.
    refresh();
}

SignInView::~SignInView() {
    // The window can outlive this screen, so it is released from the filter that showEvent()
    // installed.
    if (trackedWindow_) trackedWindow_->removeEventFilter(this);
}

QString SignInView::nameText() const { return nameField_->text(); }
QString SignInView::emailText() const { return emailField_->text(); }
QString SignInView::codeText() const { return codeField_->text(); }

std::optional<SignInView::Field> SignInView::focusedField() const {
    // Asks the window rather than the application, so the answer stands even while another window
    // is active.
    const QWidget* focused = window()->focusWidget();
    if (focused == nameField_->field()) return Field::name;
    if (focused == emailField_->field()) return Field::email;
    if (focused == codeField_->field()) return Field::code;
    return std::nullopt;
}

QString SignInView::title() const { return title_->text(); }
QString SignInView::subtitle() const { return subtitle_->text(); }

// A failure of a request made here goes before one the account reports for a link. Both must be
// cleared to empty the line, which is why showStep() and runRequest() reset the two together.
std::optional<QString> SignInView::shownProblem() const { return problem_ ? problem_ : account_.linkProblem(); }

double SignInView::skyOpacity() const { return skyFade_->value(); }
double SignInView::cardLeaving() const { return leaving_->value(); }

// Maps a point to -1 ... 1 on each axis, with the centre at 0: x = 300 in a width of 400 gives 2 *
// 300 / 400 - 1 = 0.5. An extent of 1 or less counts as 1, so an empty screen causes no division
// by zero. Points outside the extent are not clamped; trackPointer() drops them beforehand.
QPointF SignInView::pointerFor(QPointF location, QSizeF extent) {
    const double width = extent.width() <= 1 ? 1 : extent.width();
    const double height = extent.height() <= 1 ? 1 : extent.height();
    return {2 * location.x() / width - 1, 2 * location.y() / height - 1};
}

// Leading and repeated spaces are skipped, so "  Full  Name" gives "Full". An empty or blank name
// gives an empty string, which refresh() takes as no name to greet.
QString SignInView::firstName(const QString& name) {
    const QStringList pieces = name.split(u' ', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first();
}

// The addresses are fully encoded because a space in one would end the link's target, and
// showTerms() would no longer find two links.
QString SignInView::termsMarkdown() {
    return QStringLiteral("By continuing, you agree to the [Terms](") + Account::termsURL().toString(QUrl::FullyEncoded)
           + QStringLiteral(") and [Privacy Policy](") + Account::privacyURL().toString(QUrl::FullyEncoded)
           + QStringLiteral(").");
}

// Decides whether the Continue button is enabled. The name counts on the create step alone, where
// its field is visible.
bool SignInView::canRequestCode() const {
    if (isWorking_ || !Account::normalizedEmail(emailText())) return false;
    return step_.kind != Step::Kind::create || Account::normalizedName(nameText()).has_value();
}

// Reached from the Continue button, from Return and from "Send a new code", so it repeats the
// checks instead of relying on a disabled button. Invalid input returns silently.
void SignInView::requestCode() {
    const auto email = Account::normalizedEmail(emailText());
    if (!email || isWorking_ || isLeaving_) return;
    // On the code step the name field is hidden but keeps its text. isCreatingAccount_ remembers
    // how the first code was asked for, so a new code for a new account carries the name again and
    // one for an existing account does not.
    const bool carriesName =
        step_.kind == Step::Kind::create || (step_.kind == Step::Kind::code && isCreatingAccount_);
    if (carriesName && !Account::normalizedName(nameText())) return;
    const auto name = carriesName ? std::optional<QString>(nameText()) : std::nullopt;
    runRequest(account_.sendCode(*email, name), [this, email = *email, carriesName] {
        isCreatingAccount_ = carriesName;
        const Step next = Step::code(email);
        // Compared before step_ is overwritten. A new code for the same address is the same step,
        // so the heading stays still; arriving from the form fades it in.
        if (next != step_) fadeInHeading();
        step_ = next;
        // The earlier code is dropped, since a fresh one has been sent. step_ is already set by
        // now, because clearing the text can run refresh(), and the code field must be visible
        // before it takes the focus.
        codeField_->setText(QString());
        focusField(Field::code);
    });
}

void SignInView::submitCode() {
    // The address comes from step_, not from the e-mail field, so the code is checked against the
    // address it was sent to.
    if (step_.kind != Step::Kind::code || isLeaving_) return;
    const auto code = Account::normalizedCode(codeText());
    if (!code || isWorking_) return;
    // Success shows nothing here: the account signs in and the gate takes the screen away.
    runRequest(account_.verifyCode(step_.email, *code), {});
}

void SignInView::startGoogleSignIn() {
    if (isWorking_ || isLeaving_) return;
    // Set before runRequest(), whose first refresh already reads it to show the waiting text and
    // the Cancel button.
    isWaitingForGoogle_ = true;
    runRequest(account_.signInWithGoogle(), {});
}

// Switches steps from the link under the form. The typed name and address are kept, so going back
// does not lose them, while the code and any problem belong to the old step and go.
void SignInView::showStep(const Step& step) {
    step_ = step;
    codeField_->setText(QString());
    problem_.reset();
    account_.setLinkProblem(std::nullopt);
    focusByRule();
    fadeInHeading();
    refresh();
}

// The heading of a new step replaces the old one with a fade.
void SignInView::fadeInHeading() {
    if (!Appearance::current().reduceMotion()) scale_fade::enter(heading_, 1, {0.5, 0.5}, appFade);
}

// Every failure of the account arrives with its sentence, sending or verifying alike.
void SignInView::runRequest(AccountResult<void> work, std::function<void()> onSuccess) {
    // Set before the refresh below, which disables the buttons and the step link. The step
    // therefore cannot be changed by the link while a request runs.
    isWorking_ = true;
    problem_.reset();
    account_.setLinkProblem(std::nullopt);
    refresh();
    const auto finish = [this] {
        isWaitingForGoogle_ = false;
        isWorking_ = false;
        refresh();
    };
    // A screen removed meanwhile is left alone: the continuations go with it.
    whenDoneOn(
        work, this,
        [this, onSuccess = std::move(onSuccess), finish](const QFuture<std::expected<void, SignInProblem>>& done) {
            // A cancelled future may hold no result, and reading it would be invalid, so this is
            // tested first. The screen becomes usable again without a problem sentence.
            if (done.isCanceled()) return finish();
            const std::expected<void, SignInProblem> result = done.result();
            isWaitingForGoogle_ = false;
            // The success step runs while isWorking_ is still true; finish() then clears it and
            // refreshes once more, which also brings up a problem set here.
            if (!result) problem_ = result.error().message;
            else if (onSuccess) onSuccess();
            finish();
        });
}

void SignInView::focusField(Field field) {
    SignInField* target = field == Field::name ? nameField_ : field == Field::email ? emailField_ : codeField_;
    // Shown first, so that the field can take the focus.
    refresh();
    target->field()->setFocus(Qt::OtherFocusReason);
}

void SignInView::focusByRule() {
    // The first field that still needs typing: the name on the create step while it is empty,
    // otherwise the address. A name from the welcome story therefore puts the focus on the
    // address.
    focusField(step_.kind == Step::Kind::create && nameText().isEmpty() ? Field::name : Field::email);
}

// Rebuilds the look from the state and may be called at any time, any number of times. It must not
// write to the input fields: their textChanged signal calls it, and a changed text would start it
// again.
void SignInView::refresh() {
    const bool code = step_.kind == Step::Kind::code;
    const bool create = step_.kind == Step::Kind::create;
    switch (step_.kind) {
    case Step::Kind::signIn:
        title_->setText(QStringLiteral("Welcome back"));
        subtitle_->setText(QStringLiteral("Sign in to pick up where you left off."));
        prompt_->setText(QStringLiteral("New to Quillory?"));
        link_->setTitleAndAction(QStringLiteral("Create an account"), [this] { showStep(Step::create()); });
        break;
    case Step::Kind::create: {
        // The greeting uses the name from the welcome story, not the name field, so it does not
        // change while the user types.
        const QString first = firstName(account_.welcomeName());
        title_->setText(first.isEmpty() ? QStringLiteral("Make it yours") : QStringLiteral("Make it yours, ") + first);
        subtitle_->setText(
            QStringLiteral("Create your Quillory account. Everything you make still stays on this computer."));
        prompt_->setText(QStringLiteral("Already have an account?"));
        link_->setTitleAndAction(QStringLiteral("Sign in"), [this] { showStep(Step::signIn()); });
        break;
    }
    case Step::Kind::code:
        title_->setText(QStringLiteral("Check your email"));
        subtitle_->setText(QStringLiteral("We sent a code to ") + step_.email
                           + QStringLiteral(". Type it here, or open the link in the email on this computer."));
        prompt_->setText(QStringLiteral("Wrong address?"));
        link_->setTitleAndAction(QStringLiteral("Go back"), [this] {
            showStep(isCreatingAccount_ ? Step::create() : Step::signIn());
        });
        break;
    }
    link_->setToolTip(link_->text());
    link_->setEnabled(!isWorking_);

    // Hidden widgets take no room in the layout, so the e-mail form and the code form can share
    // one column and the card shrinks or grows to fit.
    nameField_->setVisible(create);
    emailField_->setVisible(!code);
    continue_->setVisible(!code);
    googleRow_->setVisible(!code);
    codeField_->setVisible(code);
    signIn_->setVisible(code);
    sendNewCode_->setVisible(code);
    terms_->setVisible(!code);

    // Both kinds of request set isWorking_, so the waiting flag decides which pill reports
    // progress: "Sending…" here for a code, "Waiting for Google…" below for a web sign-in.
    continue_->setFields({isWorking_ && !isWaitingForGoogle_ ? QStringLiteral("Sending…") : QStringLiteral("Continue"),
                          [this] { requestCode(); }});
    continue_->setEnabled(canRequestCode());
    google_->setFields({isWaitingForGoogle_ ? QStringLiteral("Waiting for Google…") : QStringLiteral("Continue with Google"),
                        false, kitArt(QStringLiteral("GoogleLogo.svg")), [this] { startGoogleSignIn(); }});
    // Set again after the fields so that assistive tools keep one stable name while the visible
    // title changes.
    google_->setAccessibleName(QStringLiteral("Continue with Google"));
    google_->setEnabled(!isWorking_);
    cancelGoogle_->setVisible(isWaitingForGoogle_);
    signIn_->setFields({isWorking_ ? QStringLiteral("Signing In…") : QStringLiteral("Sign In"), [this] { submitCode(); }});
    signIn_->setEnabled(!isWorking_ && Account::normalizedCode(codeText()).has_value());
    sendNewCode_->setEnabled(!isWorking_);
    sendNewCode_->setToolTip(QStringLiteral("Email a new code to ") + step_.email);

    const auto problem = shownProblem();
    // Hidden rather than left blank, so no empty line remains in the card.
    problemLine_->setVisible(problem.has_value());
    problemLine_->setText(problem.value_or(QString()));

    const Appearance& look = Appearance::current();
    setTextColor(title_, look.primary());
    setTextColor(subtitle_, look.secondary());
    setTextColor(problemLine_, look.destructiveRed());
    setTextColor(prompt_, look.secondary());
    setTextColor(terms_, look.secondary());
    // Comes after the texts and visibility, since both change the height that centres the card.
    layoutCard();
    update();
}

// Centres the holder at its preferred size: 464 wide in a screen of 1000 starts at x = (1000 -
// 464) / 2 = 268. In a screen narrower than the card the start is negative and both sides are cut
// equally.
void SignInView::layoutCard() {
    holder_->adjustSize();
    const QSize size = holder_->sizeHint();
    holder_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void SignInView::resizeEvent(QResizeEvent*) {
    cards_->setGeometry(rect());
    layoutCard();
}

void SignInView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The native window may not exist when the constructor runs, so the filter is installed at
    // show time, and once only. Watching the window catches pointer moves over child widgets too.
    if (!trackedWindow_ && window()->windowHandle()) {
        trackedWindow_ = window()->windowHandle();
        trackedWindow_->installEventFilter(this);
    }
    // The landing and the first choice of focus happen at the first show alone; showing the screen
    // again leaves cards and focus as they are.
    if (hasLanded_) return;
    hasLanded_ = true;
    cards_->setHasLanded(true);
    focusByRule();
}

void SignInView::paintEvent(QPaintEvent*) {
    // The sky fills the window with its proportions kept, cut to it; drawn once per size and look.
    const bool dark = Appearance::current().isDark();
    const qreal ratio = devicePixelRatioF();
    // The dim layer is painted into the picture, so the look is part of the key next to size and
    // pixel ratio. A fade changes none of them and reuses the same pixmap each frame.
    if (sky_.isNull() || skyPaintedFor_ != std::tuple(size(), dark, ratio)) {
        static const QImage picture(kitArt(QStringLiteral("SignInSky.jpg")));
        skyPaintedFor_ = {size(), dark, ratio};
        // Allocated in device pixels: 800 by 600 at ratio 2 needs 1600 by 1200. With the ratio set
        // on the pixmap, the drawing below still uses the widget's own coordinates.
        sky_ = QPixmap(size() * ratio);
        sky_.setDevicePixelRatio(ratio);
        QPainter sky(&sky_);
        sky.setRenderHint(QPainter::SmoothPixmapTransform);
        // Expanding covers the widget and lets the longer side overhang: a 3:2 picture in 900 by
        // 900 becomes 1350 by 900 and starts at x = (900 - 1350) / 2 = -225, losing 225 on each
        // side.
        const QSizeF filled = QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        sky.drawImage(QRectF(QPointF((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled),
                      picture);
        if (dark) sky.fillRect(rect(), QColor::fromRgbF(0, 0, 0, darkSkyDim));
    }
    QPainter painter(this);
    painter.setOpacity(skyFade_->value());
    painter.drawPixmap(0, 0, sky_);
}

// Works in both directions, so a leave can be called back midway. Repeating the current value does
// nothing, which keeps a running animation from being restarted.
void SignInView::setLeaving(bool leaving) {
    if (isLeaving_ == leaving) return;
    isLeaving_ = leaving;
    const bool reduceMotion = Appearance::current().reduceMotion();
    // The sky fades with the gate's own leave; the card with the quicker spring.
    skyFade_->animateTo(leaving ? 0 : 1, reduceMotion ? appFade : appSlowSpring);
    leaving_->animateTo(leaving ? 1 : 0, reduceMotion ? appFade : appSpring);
    cards_->setLeaving(leaving);
    // The fading sky shows the window beneath.
    setAttribute(Qt::WA_OpaquePaintEvent, !leaving);
    // A leaving screen takes no input: clicks reach the window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, leaving);
    for (QWidget* child : findChildren<QWidget*>())
        if (child != cards_) child->setAttribute(Qt::WA_TransparentForMouseEvents, leaving);
    // Gives up the focus when it is in one of this screen's fields, so typing no longer lands
    // there; a focus elsewhere in the window is left alone.
    if (leaving && focusedField()) window()->focusWidget()->clearFocus();
    applyLeavingLook();
}

// Maps the leave's progress to the card's look. Halfway, at 0.5, the scale is 1 - 0.06 * 0.5 =
// 0.97, the opacity 0.5 and the blur 4. With reduced motion only the opacity changes.
void SignInView::applyLeavingLook() {
    const double progress = leaving_->value();
    const bool reduceMotion = Appearance::current().reduceMotion();
    // Both conditions are needed: progress is still 0 at the start of a leave, and on a return
    // isLeaving_ is already false while the card is still fading back in. Removing the effect also
    // deletes it, so the next leave makes a new one.
    if (progress <= 0 && !isLeaving_) {
        // At rest the card draws directly, without the effect's offscreen pass.
        holder_->setGraphicsEffect(nullptr);
        return;
    }
    // A heading, or the whole screen, still fading in stands at once: the card's own look is the
    // only effect drawn.
    heading_->setGraphicsEffect(nullptr);
    if (ScaleFadeEffect::of(this)) setGraphicsEffect(nullptr);
    // Reuses the effect across frames; creating one replaces whatever effect the holder had.
    auto* look = ScaleFadeEffect::of(holder_);
    if (!look) {
        look = new ScaleFadeEffect({0.5, 0.5}, holder_);
        holder_->setGraphicsEffect(look);
    }
    // The card alone fills the holder: its scale, blur and fade are one effect there.
    look->setLook(reduceMotion ? 1 : 1 - (1 - leavingScale) * progress, 1 - progress,
                  reduceMotion ? 0 : leavingBlur * progress);
}

void SignInView::trackPointer(QPointF windowPosition) {
    if (Appearance::current().reduceMotion()) return;
    // The position arrives in window coordinates. Outside the screen the last pointer is kept, so
    // the cards stay where they are instead of jumping back.
    const QPointF local = mapFrom(window(), windowPosition);
    if (!QRectF(rect()).contains(local)) return;
    pointer_ = pointerFor(local, QSizeF(size()));
    cards_->setPointer(pointer_);
}

bool SignInView::eventFilter(QObject* watched, QEvent* event) {
    // The window is merely observed: returning false lets each of its events go on to the widgets.
    if (watched == trackedWindow_) {
        if (event->type() == QEvent::MouseMove && isVisible())
            trackPointer(static_cast<QMouseEvent*>(event)->position());
        return false;
    }
    if (isWaitingForGoogle_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Ours, not the window's Escape.
        event->accept();
        // Escape comes twice: accepting the ShortcutOverride keeps it from triggering a shortcut,
        // and Qt then delivers it as a KeyPress, which cancels once and is consumed. The waiting
        // state ends when the request's future does, not here.
        if (event->type() == QEvent::KeyPress) account_.cancelWebSignIn();
        return event->type() == QEvent::KeyPress;
    }
    return false;
}

}  // namespace quillory
