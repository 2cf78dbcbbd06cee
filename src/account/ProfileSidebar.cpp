/*
 * Builds the account panel once, in the constructor, and from then on only changes what is already
 * there. The `make…` functions create the sections and store the widgets that change later; the
 * refresh functions write the current state into them without null checks, so the sections have to
 * exist before the first refresh. Account signals lead to the labels, a typed name and a deletion
 * go out to the account and come back through `thenOn`, and the library count runs on a background
 * thread and returns through a watcher. The saving, confirming, deleting and deleted flags decide
 * which hint, face and buttons the user gets, so they are set before the refresh that reads them.
 */
#include "account/ProfileSidebar.h"

#include "account/Account.h"
#include "account/ActivityGrid.h"
#include "model/Continuation.h"
#include "model/LibraryRoot.h"
#include "model/WorkerPool.h"
#include "platform/AnalyticsEvent.h"
#include "platform/Workspace.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KeyClaims.h"
#include "ui/kit/PanelCloseButton.h"
#include "ui/kit/Pill.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/TintedTextButton.h"

#include <QApplication>
#include <QFont>
#include <QFutureWatcher>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLocale>
#include <QMetaObject>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace quillory {

namespace {

// Counts run here, below the window's own work; they are few and never cancelled.
QThreadPool* countingPool() {
    // Made on the first call and shared by later sidebars. With one thread, the counts of two
    // sidebars opened in quick succession run one after the other.
    static WorkerPool pool({.maxThreads = 1, .priority = QThread::LowPriority});
    return pool.get();
}

// A label in one of the appearance's tones, kept in step with it.
QLabel* toneLabel(const QString& text, const QFont& font, std::function<QColor()> tone, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Names, addresses and error messages pass through here, so text that looks like markup is
    // shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Asks for the tone again on each run instead of keeping a colour, which is why callers pass a
    // function. Starting from the label's own palette leaves its other colours alone.
    const auto apply = [label, tone] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, tone());
        label->setPalette(palette);
    };
    apply();
    // The label is the connection's context, so the connection ends with the label and `apply`
    // does not run on a deleted one.
    QObject::connect(&Appearance::current(), &Appearance::changed, label, apply);
    return label;
}

QColor primaryTone() { return Appearance::current().primary(); }
QColor secondaryTone() { return Appearance::current().secondary(); }
QColor tertiaryTone() { return Appearance::current().tertiary(); }
QColor redTone() { return Appearance::current().destructiveRed(); }

QLabel* wrappingLabel(const QString& text, QWidget* parent) {
    QLabel* label = toneLabel(text, appCaption(), secondaryTone, parent);
    label->setWordWrap(true);
    return label;
}

// Sets the margins to zero because a new layout otherwise takes the style's own, which would
// indent each nested block a little further.
QVBoxLayout* stack(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

Pill* pill(const QString& title, const QString& help, std::function<void()> action, QWidget* parent,
           bool prominent = false) {
    auto* button = new Pill({.title = title, .isProminent = prominent, .logo = std::nullopt, .action = std::move(action)},
                            parent);
    button->setToolTip(help);
    return button;
}

// The initials on the accent's gradient.
class Avatar : public QWidget {
public:
    // Takes a function rather than a string, so each paint asks for the initials anew. After a
    // change of name a plain `update()` is enough, and `refreshName` calls it.
    Avatar(std::function<QString()> initials, QWidget* parent) : QWidget(parent), initials_(std::move(initials)) {
        setFixedSize(64, 64);
        connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = AppAccent();
        QLinearGradient fill(0, 0, 0, height());
        // 18 percent brighter at the top, running down to the plain accent at the bottom edge.
        fill.setColorAt(0, accent.lighter(118));
        fill.setColorAt(1, accent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(appTitle());
        painter.setPen(AppAccentLabel());
        painter.drawText(rect(), Qt::AlignCenter, initials_());
    }

private:
    std::function<QString()> initials_;
};

// A hairline at half its usual strength.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), withOpacity(Appearance::current().separator(), 0.5));
    }
};

// Cuts at a grapheme boundary, so a letter with a combining accent or an emoji made of several
// code units stays whole where `left(1)` would split it. Empty text has no next boundary and gives
// an empty string.
QString firstCharacter(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : QString();
}

}  // namespace

ProfileSidebar::ProfileSidebar(Account& account, Fields fields, QWidget* parent)
    : QWidget(parent), account_(account), fields_(std::move(fields)) {
    // The account is held by reference and has to outlive the sidebar.
    setObjectName(QStringLiteral("profileSidebar"));
    setFixedWidth(panelWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The sidebar itself must be able to take focus: the name field hands it over after a save or
    // an undo, and Escape then arrives in `keyPressEvent`.
    setFocusPolicy(Qt::StrongFocus);

    // A window too short for everything scrolls it rather than crowding the sections together.
    // The bar stays hidden: the wheel scrolls, and a face that changes is scrolled into view.
    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setObjectName(QStringLiteral("profileScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content grows with the viewport, which gives the stretch below room to push the account
    // section to the bottom edge. When the window is too short the stretch shrinks to nothing and
    // the content scrolls.
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    stack(this, 0)->addWidget(scroll);
    QVBoxLayout* layout = stack(content, 24);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(makeHeader());
    layout->addWidget(makeIdentity());
    layout->addWidget(makeLibrarySection());
    layout->addWidget(makeFeedbackSection());
    layout->addStretch(1);
    layout->addWidget(makeAccountSection());
    scroll->setWidget(content);
    // Repeated on purpose: `setWidget` turns the background fill on, and it would cover the glass
    // painted in `paintEvent`.
    content->setAutoFillBackground(false);

    connect(&account_, &Account::stateChanged, this, &ProfileSidebar::accountChanged);
    connect(&account_, &Account::memberSinceChanged, this, &ProfileSidebar::accountChanged);
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // From here on the state is written into the finished widgets. This call fills the name field,
    // and the next ones set the labels and hide the deletion confirmation, all without animation
    // because the sidebar is not visible yet.
    resetNameText();
    accountChanged();
    refreshFaces(false);
    loadLibrary();
}

ProfileSidebar::~ProfileSidebar() = default;

QWidget* ProfileSidebar::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(toneLabel(tr("Account"), appHeadline(), primaryTone, header));
    row->addStretch(1);
    auto* close = makePanelCloseButton([this] { closeSidebar(); }, header);
    row->addWidget(close, 0, Qt::AlignVCenter);
    return header;
}

QWidget* ProfileSidebar::makeIdentity() {
    // Sets the pointers that `resetNameText`, `refreshName`, `setProblem` and `accountChanged` use
    // unchecked, so this section has to be built before any of them runs.
    auto* block = new QWidget(this);
    QVBoxLayout* layout = stack(block, 12);
    avatar_ = new Avatar([this] { return initials(); }, block);
    avatar_->setObjectName(QStringLiteral("avatar"));
    layout->addWidget(avatar_, 0, Qt::AlignLeft);

    auto* details = new QWidget(block);
    QVBoxLayout* lines = stack(details, 4);
    nameField_ = new QLineEdit(details);
    nameField_->setObjectName(QStringLiteral("nameField"));
    nameField_->setFrame(false);
    nameField_->setPlaceholderText(tr("Your name"));
    nameField_->setAccessibleName(tr("Full name"));
    nameField_->setToolTip(tr("Click to change your name"));
    QFont nameFont = appTitle();
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.22);
    nameField_->setFont(nameFont);
    // Flush with the lines under it: the field's own inset is 2 points.
    nameField_->setTextMargins(-2, 0, 0, 0);
    nameField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    // Copies the pointer into the lambda instead of capturing the sidebar, and the field is also
    // the connection's context below. The style sheet names no text colour, so the colours come
    // from this palette.
    const auto toneField = [field = nameField_] {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, Appearance::current().primary());
        palette.setColor(QPalette::PlaceholderText, Appearance::current().tertiary());
        field->setPalette(palette);
    };
    toneField();
    connect(&Appearance::current(), &Appearance::changed, nameField_, toneField);
    // A focused field receives keys before its parents do. The filter lets the sidebar treat
    // Escape as an undo before the field or `keyPressEvent` handles it.
    nameField_->installEventFilter(this);
    // `textEdited` fires for the user's typing but not for `setText`, so code that sets the text
    // has to call `refreshName` itself, as `resetNameText` and `revertName` do.
    connect(nameField_, &QLineEdit::textEdited, this, &ProfileSidebar::refreshName);
    connect(nameField_, &QLineEdit::returnPressed, this, &ProfileSidebar::commitName);
    lines->addWidget(nameField_);

    hint_ = toneLabel(QString(), appBadge(), secondaryTone, details);
    hint_->setObjectName(QStringLiteral("nameHint"));
    lines->addWidget(hint_);
    problemLabel_ = toneLabel(QString(), appCaption(), redTone, details);
    problemLabel_->setObjectName(QStringLiteral("problem"));
    problemLabel_->setWordWrap(true);
    lines->addWidget(problemLabel_);
    email_ = toneLabel(QString(), appBody(), secondaryTone, details);
    email_->setObjectName(QStringLiteral("email"));
    email_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(email_);
    memberSince_ = toneLabel(QString(), appCaption(), tertiaryTone, details);
    memberSince_->setObjectName(QStringLiteral("memberSince"));
    lines->addWidget(memberSince_);
    layout->addWidget(details);
    // Both lines start hidden and take no space in the layout until `refreshName` or `setProblem`
    // has something to show.
    hint_->hide();
    problemLabel_->hide();
    return block;
}

QWidget* ProfileSidebar::makeLibrarySection() {
    auto* section = new QWidget(this);
    QVBoxLayout* layout = stack(section, 12);
    layout->addWidget(toneLabel(tr("On this computer"), appBadge(), secondaryTone, section));

    auto* figures = new QGridLayout;
    figures->setHorizontalSpacing(16);
    figures->setVerticalSpacing(8);
    // The order has to match the list that `figures()` returns, because `setLibrary` pairs labels
    // and texts by index.
    const char* names[] = {"figureSpaces", "figureNotes", "figureFiles", "figureSize"};
    for (int i = 0; i < 4; ++i) {
        QLabel* figure = toneLabel(QStringLiteral("–"), withMonospacedDigits(appCaption()), secondaryTone, section);
        figure->setObjectName(QString::fromLatin1(names[i]));
        figureLabels_.append(figure);
        // Fills row by row: index 1 goes to row 0, column 1, and index 2 to row 1, column 0.
        figures->addWidget(figure, i / 2, i % 2, Qt::AlignLeft);
    }
    // Column 2 holds nothing and takes all the spare width, which keeps the two real columns close
    // together on the left.
    figures->setColumnStretch(2, 1);
    layout->addLayout(figures);

    // Starts without activity. `setLibrary` later replaces `addedPerDay` alone, so the week count
    // and the date read here stay for the life of the sidebar.
    grid_ = new ActivityGrid({.addedPerDay = {}, .weekCount = 26, .today = QDate::currentDate()}, section);
    layout->addWidget(grid_);
    Pill* reveal = pill(tr("Show in Folder"), tr("Open the folder Quillory keeps your library in"),
                        [this] { revealLibraryFolder(); }, section);
    reveal->setObjectName(QStringLiteral("showInFolder"));
    layout->addWidget(reveal, 0, Qt::AlignLeft);
    return section;
}

QWidget* ProfileSidebar::makeFeedbackSection() {
    auto* section = new QWidget(this);
    QVBoxLayout* layout = stack(section, 12);
    layout->addWidget(toneLabel(tr("Feedback"), appBadge(), secondaryTone, section));
    layout->addWidget(wrappingLabel(tr("Suggest what comes next, +1 other people’s ideas, or tell us what’s broken."), section));
    Pill* feedback = pill(tr("Feedback & Ideas"), tr("Open Feedback & Ideas"), [this] {
        // The callback is optional, and calling an empty `std::function` would throw.
        if (fields_.onShowFeedback) fields_.onShowFeedback();
    }, section);
    feedback->setObjectName(QStringLiteral("feedbackButton"));
    layout->addWidget(feedback, 0, Qt::AlignLeft);
    return section;
}

QWidget* ProfileSidebar::makeAccountSection() {
    auto* section = new QWidget(this);
    QVBoxLayout* layout = stack(section, 12);
    layout->addWidget(new Divider(section));

    // The two faces share one place in the section. `refreshFaces` keeps one of them shown and the
    // other hidden.
    signOutFace_ = new QWidget(section);
    signOutFace_->setObjectName(QStringLiteral("signOutFace"));
    QVBoxLayout* signOutLines = stack(signOutFace_, 12);
    signOutLines->addWidget(wrappingLabel(
        tr("Signing out keeps everything you’ve made on this computer. It’s all here again when you sign back in."),
        signOutFace_));
    auto* signOutRow = new QHBoxLayout;
    Pill* signOutPill = pill(tr("Sign Out"), tr("Sign out of Quillory on this computer"), [this] { signOut(); }, signOutFace_);
    signOutPill->setObjectName(QStringLiteral("signOutButton"));
    signOutRow->addWidget(signOutPill, 0, Qt::AlignVCenter);
    signOutRow->addStretch(1);
    // Deletes nothing by itself: it only switches to the confirmation face, whose prominent button
    // starts the deletion.
    auto* deleteLink = new TintedTextButton(tr("Delete Account…"), appCaption(), redTone, [this] { askToDelete(); },
                                            signOutFace_);
    deleteLink->setObjectName(QStringLiteral("deleteAccountLink"));
    deleteLink->setToolTip(tr("Delete your Quillory account for good"));
    signOutRow->addWidget(deleteLink, 0, Qt::AlignVCenter);
    signOutLines->addLayout(signOutRow);
    layout->addWidget(signOutFace_);

    confirmFace_ = new QWidget(section);
    confirmFace_->setObjectName(QStringLiteral("confirmFace"));
    QVBoxLayout* confirmLines = stack(confirmFace_, 12);
    confirmLines->addWidget(toneLabel(tr("Delete your account?"), appHeadline(), primaryTone, confirmFace_));
    confirmLines->addWidget(wrappingLabel(tr("Your Quillory account is removed for good. Everything you’ve made stays "
                                             "on this computer."),
                                          confirmFace_));
    // A widget of its own rather than a bare layout, so that `refreshFaces` can disable Cancel and
    // Delete together with one call.
    confirmRow_ = new QWidget(confirmFace_);
    auto* confirmRow = new QHBoxLayout(confirmRow_);
    confirmRow->setContentsMargins(0, 0, 0, 0);
    confirmRow->setSpacing(8);
    Pill* cancel = pill(tr("Cancel"), tr("Keep your account (Esc)"), [this] { cancelDelete(); }, confirmRow_);
    cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
    deletePill_ = pill(tr("Delete Account"), tr("Delete your account now"), [this] { deleteAccountNow(); }, confirmRow_,
                       true);
    deletePill_->setObjectName(QStringLiteral("deleteAccountButton"));
    confirmRow->addWidget(cancel, 0, Qt::AlignVCenter);
    confirmRow->addWidget(deletePill_, 0, Qt::AlignVCenter);
    confirmRow->addStretch(1);
    confirmLines->addWidget(confirmRow_);
    layout->addWidget(confirmFace_);
    return section;
}

// MARK: Derived values

QString ProfileSidebar::currentName() const {
    // A state other than signed in gives an empty name. `currentEmail` follows the same rule, so
    // callers need not look at the state's kind.
    const Account::State& state = account_.state();
    return state.kind == Account::State::Kind::signedIn ? state.name : QString();
}

QString ProfileSidebar::currentEmail() const {
    const Account::State& state = account_.state();
    return state.kind == Account::State::Kind::signedIn ? state.email : QString();
}

QString ProfileSidebar::nameText() const { return nameField_->text(); }

// Compares the normalised forms, so a difference that normalising removes does not count as an
// edit. The hint and `commitName` both rely on this answer.
bool ProfileSidebar::hasNameChanges() const {
    return Account::normalizedName(nameText()) != Account::normalizedName(currentName());
}

// Works from the account's saved name, not the text in the field, so the avatar does not change
// while the user types. "first middle last" gives "FL" and "first" gives "F". Without a name the
// e-mail's first character stands in, and with neither the result is empty.
QString ProfileSidebar::initials() const {
    const QStringList words = currentName().split(u' ', Qt::SkipEmptyParts);
    QString letters;
    if (words.size() >= 2) letters = firstCharacter(words.first()) + firstCharacter(words.last());
    else if (words.size() == 1) letters = firstCharacter(words.first());
    else letters = firstCharacter(currentEmail());
    return letters.toUpper();
}

QString ProfileSidebar::hint() const {
    // An empty result also tells `refreshName` to hide the line.
    if (!hasNameChanges()) return {};
    return isSaving_ ? tr("Saving…") : tr("Return to save · Esc to undo");
}

// Only exactly 1 takes the singular: 1 gives "1 note", while 0 gives "0 notes" and 2 gives "2
// notes".
QString ProfileSidebar::figure(qint64 count, const QString& one, const QString& many) {
    return tr("%1 %2").arg(count).arg(count == 1 ? one : many);
}

QString ProfileSidebar::sizeText(qint64 bytes) {
    // The file manager's convention: 1000-based units, and no digit for nothing at all.
    if (bytes == 0) return tr("Zero KB");
    // One decimal in the user's locale: 1500000 bytes reads "1.5 MB" where the decimal sign is a
    // point.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// Returns four entries in either case, since `setLibrary` indexes the list by label. The dashes
// stand until a count has arrived, which keeps "not counted yet" apart from a library that holds
// zero notes.
QStringList ProfileSidebar::figures() const {
    if (!library_) return QStringList(4, QStringLiteral("–"));
    return {figure(library_->spaces, tr("space"), tr("spaces")), figure(library_->notes, tr("note"), tr("notes")),
            figure(library_->files, tr("file"), tr("files")), sizeText(library_->bytes)};
}

// MARK: Name

void ProfileSidebar::resetNameText() {
    // Drops whatever was typed and not saved.
    nameField_->setText(currentName());
    refreshName();
}

void ProfileSidebar::commitName() {
    // Return can be pressed again while a save is running, and the flag keeps a second request
    // from starting.
    if (!hasNameChanges() || isSaving_) return;
    // Only white space typed: nothing to save and nothing to say.
    if (!Account::normalizedName(nameText())) return;
    // Set before `refreshName`, so that the hint already reads "Saving…".
    isSaving_ = true;
    setProblem(std::nullopt);
    refreshName();
    thenOn(account_.saveName(nameText()), this, [this](std::expected<void, SignInProblem> saved) {
        if (saved) {
            // Focus leaves the field for the sidebar, which keeps Escape.
            if (nameField_->hasFocus()) setFocus(Qt::OtherFocusReason);
        } else {
            // The typed text stays in the field after a failure, so pressing Return again retries
            // it.
            setProblem(saved.error().message);
        }
        // Cleared whether the save succeeded or failed, and before the refresh. Otherwise the hint
        // could stay on "Saving…" and `commitName` would refuse every later attempt.
        isSaving_ = false;
        refreshName();
    });
}

void ProfileSidebar::revertName() {
    nameField_->setText(currentName());
    // With the focus moved to the sidebar, a second Escape reaches `keyPressEvent` and closes the
    // panel or the confirmation.
    if (nameField_->hasFocus()) setFocus(Qt::OtherFocusReason);
    refreshName();
}

void ProfileSidebar::refreshName() {
    const QString text = hint();
    // An empty text is not written to the label, so the last words stay readable while the line
    // fades out.
    if (!text.isEmpty()) hint_->setText(text);
    scale_fade::setVisible(hint_, !text.isEmpty(), appFade, animates());
    // This runs after account changes and saves as well, when the initials may be different.
    avatar_->update();
}

// One message line serves both a failed save and a failed deletion, so the newer problem replaces
// the older. `std::nullopt` clears the text and hides the line.
void ProfileSidebar::setProblem(const std::optional<QString>& problem) {
    problem_ = problem;
    problemLabel_->setText(problem.value_or(QString()));
    problemLabel_->setVisible(problem.has_value());
}

void ProfileSidebar::accountChanged() {
    // Updates the labels but leaves the name field's text alone, so an account signal does not
    // wipe out what the user is typing. The `refreshName` at the end compares that text with the
    // account's name again.
    email_->setText(currentEmail());
    const std::optional<QDateTime>& since = account_.memberSince();
    // Converted to local time before the date is taken, because the month can differ: 31 May 23:30
    // UTC is already June two hours to the east.
    if (since) memberSince_->setText(tr("Member since ") + QLocale().toString(since->toLocalTime().date(), QStringLiteral("MMMM yyyy")));
    memberSince_->setVisible(since.has_value());
    refreshName();
}

// MARK: Closing

void ProfileSidebar::closeSidebar() { account_.setShowingProfile(false); }

void ProfileSidebar::cancelOrClose() {
    // The confirmation is undone first, so closing from there takes a second Escape.
    if (isConfirmingDelete_) cancelDelete();
    else closeSidebar();
}

bool ProfileSidebar::event(QEvent* event) {
    // Escape is the sidebar's wherever its focus is, before any shortcut of the window beneath.
    return claimPlainEscape(event) || QWidget::event(event);
}

void ProfileSidebar::keyPressEvent(QKeyEvent* event) {
    // Qt passes a key that a focused child ignores up to its parent, so Escape pressed on one of
    // the buttons can end here too. With a modifier held it is left to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelOrClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ProfileSidebar::eventFilter(QObject* watched, QEvent* event) {
    // One press can arrive twice: first as a `ShortcutOverride`, which asks whether the widget
    // wants the key ahead of shortcuts, then as the `KeyPress` itself. Both are claimed, but the
    // edit is undone only on the second, so it happens once.
    if (watched == nameField_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // In the field Escape undoes the edit and the sidebar stays.
            event->accept();
            if (event->type() == QEvent::KeyPress) revertName();
            // Accepted and filtered, the key goes no further. If it travelled up to the sidebar,
            // `keyPressEvent` would close the panel along with undoing the edit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProfileSidebar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the sidebar starts from the account's name, not from an edit left over in the field.
    resetNameText();
    QWidget* focused = QApplication::focusWidget();
    // Takes the focus only when it lies outside the sidebar or nowhere, so a focused field in here
    // keeps it. `isAncestorOf` returns false for a null widget, which covers the case of no focus
    // at all.
    if (focused != this && !isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
}

// MARK: Library

std::optional<QString> ProfileSidebar::lookUpRoot() const {
    // A given function has the last word: when it finds no root, the default is not tried in its
    // place.
    if (fields_.libraryRoot) return fields_.libraryRoot();
    const FileResult<QString> root = defaultLibraryRoot();
    return root ? std::optional<QString>(*root) : std::nullopt;
}

void ProfileSidebar::loadLibrary() {
    // Counting only reads: without a root of its own the default one is looked up, never made.
    const std::optional<std::optional<QString>> given =
        fields_.libraryRoot ? std::optional(fields_.libraryRoot()) : std::nullopt;
    // A watcher owned by the sidebar, not a continuation with the sidebar as its context: Qt's
    // continuation would post to a sidebar closed while the count ran. The watcher reports
    // through the event loop even when the count is already done, so a new sidebar always
    // starts from its placeholders.
    auto* watcher = new QFutureWatcher<LibrarySummary>(this);
    // Connected before `setFuture`, so that a count which finishes at once is still reported.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Deferred, because the watcher is still emitting its signal and its result is read on the
        // next line.
        watcher->deleteLater();
        setLibrary(watcher->result());
    });
    // The job captures `given` by value and not the sidebar, since it runs on another thread and
    // may outlast the panel.
    watcher->setFuture(QtConcurrent::run(countingPool(), [given] {
        // The two layers of optional keep three cases apart. Outer empty: no function was given,
        // so the default library is counted. Inner empty: the function found no root, so the
        // summary stays empty. Otherwise the given root is counted.
        if (!given) return LibrarySummary::count();
        return *given ? LibrarySummary::count(**given) : LibrarySummary{};
    }));
}

void ProfileSidebar::setLibrary(const LibrarySummary& summary) {
    library_ = summary;
    const QStringList texts = figures();
    for (int i = 0; i < figureLabels_.size(); ++i) figureLabels_[i]->setText(texts[i]);
    // Copied and put back with one member changed, so the grid keeps its number of weeks and its
    // date.
    ActivityGrid::Fields fields = grid_->fields();
    fields.addedPerDay = summary.addedPerDay;
    grid_->setFields(std::move(fields));
    // Sent last, so a listener finds the labels, the grid and `library()` already up to date.
    emit libraryChanged();
}

void ProfileSidebar::revealLibraryFolder() {
    // Looked up again on each press rather than kept from the count. Without a root the press does
    // nothing.
    const std::optional<QString> root = lookUpRoot();
    if (!root) return;
    workspace::reveal({QUrl::fromLocalFile(*root)});
}

// MARK: Account actions

void ProfileSidebar::signOut() {
    // Reported on the press, before the outcome is known.
    AnalyticsEvent::send(AnalyticsEvent::SignedOut{});
    // Only this computer's session ends; a failure leaves the user signed in, with nothing said.
    account_.auth().signOut();
}

void ProfileSidebar::askToDelete() {
    // A message left from an earlier attempt would otherwise stand above a new question.
    setProblem(std::nullopt);
    isConfirmingDelete_ = true;
    refreshFaces(animates());
}

void ProfileSidebar::cancelDelete() {
    if (!isConfirmingDelete_) return;
    isConfirmingDelete_ = false;
    refreshFaces(animates());
}

void ProfileSidebar::deleteAccountNow() {
    // The disabled row already stops clicks, but this method is public and can be called directly,
    // so it checks for itself.
    if (isDeleting_ || hasDeleted_) return;
    isDeleting_ = true;
    setProblem(std::nullopt);
    // The confirmation face stays in place here. The call changes the button's title to
    // "Deleting…" and disables the row.
    refreshFaces(false);
    thenOn(account_.deleteAccount(), this, [this](std::expected<void, SignInProblem> deleted) {
        if (deleted) {
            // A second press could only fail or ask again: the row stays off until the ended
            // session closes the sidebar.
            hasDeleted_ = true;
            isDeleting_ = false;
            refreshFaces(false);
            return;
        }
        setProblem(deleted.error().message);
        // After a failure the panel returns to the sign-out face. Both flags are cleared before
        // the refresh, so that the button has its usual title and the row is enabled when the user
        // tries again.
        isConfirmingDelete_ = false;
        isDeleting_ = false;
        refreshFaces(animates());
    });
}

void ProfileSidebar::refreshFaces(bool animated) {
    // `setFields` receives the whole set of fields, so the action is passed again even though only
    // the title differs.
    deletePill_->setFields({.title = isDeleting_ ? tr("Deleting…") : tr("Delete Account"),
                            .isProminent = true,
                            .logo = std::nullopt,
                            .action = [this] { deleteAccountNow(); }});
    confirmRow_->setEnabled(!isDeleting_ && !hasDeleted_);
    QWidget* shown = isConfirmingDelete_ ? confirmFace_ : signOutFace_;
    QWidget* hidden = isConfirmingDelete_ ? signOutFace_ : confirmFace_;
    // When the right face is already showing, the call ends after the button's update. A change of
    // title therefore neither replays the entrance animation nor scrolls the panel.
    if (shown->isVisibleTo(this) && !hidden->isVisibleTo(this)) return;
    hidden->hide();
    shown->show();
    if (animated) scale_fade::enter(shown, 1, QPointF(0.5, 0.5), appFade);
    // Swapping the faces only marks the layout as outdated. Activating it now gives the shown face
    // its new geometry, which the scrolling on the next line depends on.
    if (QLayout* layout = scroll_->widget()->layout()) layout->activate();
    scroll_->ensureWidgetVisible(shown, 0, 0);
}

// False while the sidebar is hidden, so changes made during construction appear in their final
// state.
bool ProfileSidebar::animates() const { return isVisible() && !Appearance::current().reduceMotion(); }

void ProfileSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Our glass does not blur what lies behind it, so a nearly opaque base keeps the text legible.
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 28), withOpacity(Appearance::current().windowBackground(), 0.85));
    // Uses the same rectangle and radius as the base above, so that the two outlines coincide.
    paintGlass(painter, QRectF(rect()), 28,
               GlassLook{.tint = Appearance::current().windowBackground(), .tintOpacity = 0.4, .shadow = false});
}

}  // namespace quillory
