/*
 * Shows one feedback idea as a row: a vote square on the left, then the title with its badges, the
 * details and the team's note. New data comes in through FeedbackIdeaRow::setIdea, which hands the
 * idea to the vote button and the texts and rebuilds the badges when they may differ. A press goes
 * the other way, from the button through the row's stored onVote_ to the owner; count and arrow
 * change once the owner calls setIdea again. Text colours are pushed into the labels, so the row
 * applies its idea again whenever Appearance changes.
 */
#include "feedback/FeedbackIdeaRow.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Symbols.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>
#include <cmath>

namespace quillory {

namespace {

// The vote square reads as a button with its count as the value.
class VoteButtonAccessible : public QAccessibleWidget {
public:
    explicit VoteButtonAccessible(FeedbackVoteButton* button) : QAccessibleWidget(button, QAccessible::Button) {}
    // The vote count is not one of the widget's accessible properties, so Value is answered here;
    // the other kinds, such as the name written by setIdea, come from the base class.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return static_cast<FeedbackVoteButton*>(widget())->accessibleValue();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) static_cast<FeedbackVoteButton*>(widget())->click();
    }
};

// Qt offers an object's class name to the installed factories and takes nullptr as a refusal, so
// other widgets keep their usual interface. The cast rests on the name comparison: the string must
// follow the class if it is renamed or changes namespace.
QAccessibleInterface* accessibleVoteButton(const QString& className, QObject* object) {
    if (className == QLatin1String("quillory::FeedbackVoteButton") && object && object->isWidgetType())
        return new VoteButtonAccessible(static_cast<FeedbackVoteButton*>(object));
    return nullptr;
}

QHBoxLayout* row(QWidget* parent, int spacing) {
    auto* layout = new QHBoxLayout(parent);
    // A new layout would otherwise take the style's margins; the idea row sets its own afterwards.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

// MARK: FeedbackBadge

FeedbackBadge::FeedbackBadge(const QString& title, bool isShipped, QWidget* parent)
    : QWidget(parent), title_(title), isShipped_(isShipped) {
    // Set on the widget because sizeHint() and paintEvent() both read font(); measuring with one
    // font and drawing with another could cut the title.
    setFont(appBadge());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
}

QColor FeedbackBadge::textColor() const { return isShipped_ ? AppAccent() : Appearance::current().secondary(); }

QSize FeedbackBadge::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up so that no fraction of a pixel is lost, plus 8 at each side and 4 above and
    // below: a title 41.3 wide gives 42 + 16 = 58.
    return {int(std::ceil(metrics.horizontalAdvance(title_))) + 16, int(std::ceil(metrics.height())) + 8};
}

void FeedbackBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = isShipped_ ? withOpacity(AppAccent(), 0.1) : Appearance::current().primary(0.1);
    painter.fillPath(capsule(QRectF(rect())), fill);
    painter.setFont(font());
    painter.setPen(textColor());
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, title_);
}

// MARK: FeedbackVoteButton

FeedbackVoteButton::FeedbackVoteButton(const FeedbackIdea& idea, std::function<void()> action, QWidget* parent)
    : PressableButton(PressableButtonStyle{0.94}, parent) {
    // A function-local static runs its initializer once, so the factory is installed with the
    // first vote button and not again for each row.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleVoteButton);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("voteButton"));
    setFixedSize(side, side);
    setAction(std::move(action));
    setIdea(idea);
}

void FeedbackVoteButton::setIdea(const FeedbackIdea& idea) {
    idea_ = idea;
    setAccessibleName(idea.voted ? tr("Take back your vote for ") + idea.title : tr("Vote for ") + idea.title);
    setToolTip(idea.voted ? tr("Take back your +1") : tr("+1 this idea"));
    if (QAccessible::isActive()) {
        // idea_ is already replaced here, so the event carries the new count. It goes out on every
        // call while accessibility is active, even if the count stayed the same.
        QAccessibleValueChangeEvent event(this, accessibleValue());
        QAccessible::updateAccessibility(&event);
    }
    update();
}

QString FeedbackVoteButton::countText() const { return QLocale().toString(qlonglong(idea_.voteCount)); }

QString FeedbackVoteButton::accessibleValue() const {
    return tr("%1 votes").arg(idea_.voteCount);
}

QString FeedbackVoteButton::symbolName() const {
    return idea_.voted ? QStringLiteral("arrowtriangle.up.fill") : QStringLiteral("arrowtriangle.up");
}

QColor FeedbackVoteButton::foreground() const { return idea_.voted ? AppAccent() : Appearance::current().secondary(); }

// A voted square stays at 0.1 under the pointer; an unvoted one rises from 0.05 to 0.1 on hover.
double FeedbackVoteButton::backgroundLevel() const { return idea_.voted ? 0.1 : isHovered() ? 0.1 : 0.05; }

void FeedbackVoteButton::hoverChanged(bool) { update(); }

void FeedbackVoteButton::paintLabel(QPainter& painter, const QRectF& rect) {
    const QColor fill = idea_.voted ? withOpacity(AppAccent(), backgroundLevel())
                                    : Appearance::current().primary(backgroundLevel());
    painter.fillPath(continuousRoundedRect(rect, 8), fill);
    const QFont countFont = appDigits();
    const double symbolHeight = symbolSide(11);
    const double countHeight = QFontMetricsF(countFont).height();
    // Centres arrow and count as one block. In a square 44 high, an arrow of 11 and a count of 15
    // make 26, so the arrow starts at 22 - 13 = 9 and the count at 20.
    const double top = rect.center().y() - (symbolHeight + countHeight) / 2;
    paintSymbol(painter, QRectF(rect.left(), top, rect.width(), symbolHeight), symbolName(), 11, foreground(),
                QFont::Medium);
    painter.setFont(countFont);
    painter.setPen(foreground());
    painter.drawText(QRectF(rect.left(), top + symbolHeight, rect.width(), countHeight),
                     Qt::AlignCenter | Qt::TextSingleLine, countText());
}

// MARK: FeedbackIdeaRow

FeedbackIdeaRow::FeedbackIdeaRow(const FeedbackIdea& idea, std::function<void()> onVote, QWidget* parent)
    : QWidget(parent), onVote_(std::move(onVote)) {
    setObjectName(QStringLiteral("ideaRow"));
    auto* layout = row(this, 12);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setAlignment(Qt::AlignTop);
    vote_ = new FeedbackVoteButton(idea, [this] {
        // A copy: the vote redraws this row, which takes a new action while this one runs.
        if (const auto onVote = onVote_) onVote();
    }, this);
    layout->addWidget(vote_, 0, Qt::AlignTop);

    auto* column = new QWidget(this);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 4, 0, 0);
    stack->setSpacing(4);
    auto* titleLine = new QWidget(column);
    auto* titleRow = row(titleLine, 8);
    title_ = new ClampedText(appBodyMedium(), 2, titleLine);
    title_->setObjectName(QStringLiteral("ideaTitle"));
    titleRow->addWidget(title_, 1, Qt::AlignTop);
    // Starts empty; rebuildBadges() fills its layout and hides it when there is nothing to show.
    badgeBox_ = new QWidget(titleLine);
    row(badgeBox_, 8);
    titleRow->addWidget(badgeBox_, 0, Qt::AlignTop);
    stack->addWidget(titleLine);

    body_ = new ClampedText(appCaption(), 2, column);
    body_->setObjectName(QStringLiteral("ideaBody"));
    stack->addWidget(body_);

    note_ = new QWidget(column);
    note_->setObjectName(QStringLiteral("teamNote"));
    auto* noteRow = row(note_, 4);
    auto* bubble = new QWidget(note_);
    // As tall as one caption line, so the bubble sits beside the first line of a note that wraps
    // to two.
    bubble->setFixedSize(int(std::ceil(symbolSide(12))), int(std::ceil(QFontMetricsF(appCaption()).lineSpacing())));
    noteRow->addWidget(bubble, 0, Qt::AlignTop);
    noteText_ = new ClampedText(appCaption(), 2, note_);
    noteRow->addWidget(noteText_, 1);
    stack->addWidget(note_);
    layout->addWidget(column, 1);

    // The bubble is drawn by the row so that it follows the accent and the appearance.
    struct BubblePainter : QObject {
        using QObject::QObject;
        // Returning true ends the paint event here, so the bubble widget draws nothing of its own;
        // other events pass on untouched.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Paint) return false;
            auto* widget = static_cast<QWidget*>(watched);
            QPainter painter(widget);
            painter.setRenderHint(QPainter::Antialiasing);
            paintSymbol(painter, QRectF(widget->rect()), QStringLiteral("bubble.left.fill"), 12, AppAccent());
            return true;
        }
    };
    bubble->installEventFilter(new BubblePainter(bubble));

    // The argument is idea_ itself, so setIdea must cope with being given its own member: the
    // assignment then changes nothing, and the colours are read afresh.
    connect(&Appearance::current(), &Appearance::changed, this, [this] { setIdea(idea_); });
    setIdea(idea);
}

void FeedbackIdeaRow::setOnVote(std::function<void()> onVote) { onVote_ = std::move(onVote); }

// Without a default case, a compiler that warns about unhandled enumerators will point here when a
// status is added.
std::optional<QString> FeedbackIdeaRow::statusTitle(FeedbackIdea::Status status) {
    switch (status) {
    case FeedbackIdea::Status::open: return std::nullopt;
    case FeedbackIdea::Status::planned: return tr("Planned");
    case FeedbackIdea::Status::building: return tr("In Progress");
    case FeedbackIdea::Status::shipped: return tr("Shipped");
    }
    return std::nullopt;
}

void FeedbackIdeaRow::setIdea(const FeedbackIdea& idea) {
    // Must be worked out before idea_ is overwritten. The check for no badges matters on the first
    // call: an open idea of someone else equals the default idea_ in both fields, yet
    // rebuildBadges() still has to run to hide the empty box.
    const bool badgesChange = idea.isMine != idea_.isMine || idea.status != idea_.status || badges().isEmpty();
    idea_ = idea;
    vote_->setIdea(idea);
    title_->setText(idea.title);
    title_->setColor(Appearance::current().primary());
    body_->setText(idea.body);
    body_->setColor(Appearance::current().secondary());
    body_->setVisible(!idea.body.isEmpty());
    // An empty note counts as none, so the bubble never stands beside a blank line.
    const bool hasNote = idea.teamNote && !idea.teamNote->isEmpty();
    noteText_->setText(hasNote ? *idea.teamNote : QString());
    noteText_->setColor(AppAccent());
    note_->setAccessibleName(hasNote ? tr("Quillory team: ") + *idea.teamNote : QString());
    noteText_->setAccessibleName(note_->accessibleName());
    note_->setVisible(hasNote);
    if (badgesChange) rebuildBadges();
}

// The box's children are the only record of the badges, so there is no second list to keep in
// step.
QList<FeedbackBadge*> FeedbackIdeaRow::badges() const {
    return badgeBox_->findChildren<FeedbackBadge*>(Qt::FindDirectChildrenOnly);
}

void FeedbackIdeaRow::rebuildBadges() {
    // Deleted at once rather than with deleteLater(), because badges() below would still find the
    // old ones and keep an empty box visible.
    for (FeedbackBadge* badge : badges()) delete badge;
    auto* layout = badgeBox_->layout();
    if (idea_.isMine) layout->addWidget(new FeedbackBadge(tr("Yours"), false, badgeBox_));
    if (const auto status = statusTitle(idea_.status))
        layout->addWidget(new FeedbackBadge(*status, idea_.status == FeedbackIdea::Status::shipped, badgeBox_));
    badgeBox_->setVisible(!badges().isEmpty());
}

}  // namespace quillory
