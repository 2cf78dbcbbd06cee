#pragma once

#include "feedback/FeedbackIdea.h"
#include "ui/kit/ClampedText.h"
#include "ui/kit/PressableButton.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

namespace quillory {

// The small capsule that marks the user's own ideas and the status the team gave an idea.
class FeedbackBadge : public QWidget {
    Q_OBJECT
public:
    FeedbackBadge(const QString& title, bool isShipped, QWidget* parent = nullptr);
    const QString& title() const { return title_; }
    bool isShipped() const { return isShipped_; }
    QColor textColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    bool isShipped_;
};

// The 44-point +1 square: the arrow over the count. Never disabled: every press calls the action.
class FeedbackVoteButton : public PressableButton {
    Q_OBJECT
public:
    static constexpr int side = 44;

    explicit FeedbackVoteButton(const FeedbackIdea& idea, std::function<void()> action, QWidget* parent = nullptr);
    void setIdea(const FeedbackIdea& idea);
    const FeedbackIdea& idea() const { return idea_; }

    QString countText() const;         // the locale's grouping: "1,234"
    QString accessibleValue() const;   // "1234 votes"
    QString symbolName() const;
    QColor foreground() const;
    double backgroundLevel() const;    // of the accent when voted, else of the primary colour

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override;
    void hoverChanged(bool hovered) override;
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    FeedbackIdea idea_;
};

// One idea in the panel's lists: the vote square, then the title with its badges, the details
// and the team's note. It changes nothing itself; a press of the square calls `onVote`.
class FeedbackIdeaRow : public QWidget {
    Q_OBJECT
public:
    FeedbackIdeaRow(const FeedbackIdea& idea, std::function<void()> onVote, QWidget* parent = nullptr);
    void setIdea(const FeedbackIdea& idea);
    void setOnVote(std::function<void()> onVote);
    const FeedbackIdea& idea() const { return idea_; }

    FeedbackVoteButton* voteButton() const { return vote_; }
    ClampedText* titleText() const { return title_; }
    ClampedText* bodyText() const { return body_; }
    QWidget* teamNote() const { return note_; }
    ClampedText* teamNoteText() const { return noteText_; }
    QList<FeedbackBadge*> badges() const;

    // The status badge's title, none for an open idea.
    static std::optional<QString> statusTitle(FeedbackIdea::Status status);

private:
    void rebuildBadges();

    FeedbackIdea idea_;
    std::function<void()> onVote_;
    FeedbackVoteButton* vote_;
    ClampedText* title_;
    ClampedText* body_;
    QWidget* note_;
    ClampedText* noteText_;
    QWidget* badgeBox_;
};

}  // namespace quillory
