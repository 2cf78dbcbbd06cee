/*
 * Keeps one draft, a title and a details text, and shows it through two stacked pages whose
 * widgets are views of the panel's own state. The setters and send calls act on that state, and
 * the private refresh methods bring the fields, message, tabs, list and action rows in line with
 * it. Sending is asynchronous: sendDraft() takes work that yields a future, and one sending flag
 * and one problem text serve the whole panel.
 */
#pragma once

#include "feedback/FeedbackIdea.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quillory {

// Declarations are enough for types held by pointer or reference. FeedbackIdea.h is included in
// full because listed_ stores ideas by value and tab_ needs the values of FeedbackTab.
class FeedbackBoard;
class FeedbackIdeaRow;
class KitClock;
class Pill;
class PressableButton;
class ProgressSpinner;

// The "Feedback & Ideas" panel over the dimmed window: the ideas by tab with their +1, a form
// to post an idea with the ideas it resembles, and a page for a private problem report. Both
// pages edit the same title and details. It keeps only its unsent texts; each opening makes a
// new one, so closing discards them.
class FeedbackPanel : public QWidget {
    Q_OBJECT
public:
    enum class Page { ideas, report };

    static constexpr int panelWidth = 560;
    static constexpr int maxHeight = 620;
    static constexpr double thanksSeconds = 4;
    // Rows made before the list is scrolled, and added each time its end comes near.
    static constexpr int rowBatch = 24;

    // The board is kept as a reference, so it must outlive the panel.
    explicit FeedbackPanel(FeedbackBoard& board, QWidget* parent = nullptr);
    ~FeedbackPanel() override;

    Page page() const { return page_; }
    FeedbackTab tab() const { return tab_; }
    const QString& title() const { return title_; }
    const QString& details() const { return details_; }
    bool isSending() const { return isSending_; }
    const std::optional<QString>& sendProblem() const { return sendProblem_; }
    const std::optional<QString>& thanks() const { return thanks_; }

    bool hasTitle() const;
    bool isSendable() const;
    // Being static, this form judges a title without a panel and cannot take isSending_ or the
    // details into account.
    static bool isSendable(const QString& title);

    void setTab(FeedbackTab tab);
    void setPage(Page page);
    void closePanel();
    void discardOrClose();
    void postIdea();
    void sendReport();

    // Views, for the window's tests and grabs.
    QLineEdit* ideaTitleField() const { return ideaTitle_; }
    QLineEdit* reportTitleField() const { return reportTitle_; }
    QPlainTextEdit* ideaDetailsField() const { return ideaDetails_; }
    QPlainTextEdit* reportDetailsField() const { return reportDetails_; }
    QLabel* headerTitle() const { return headerTitle_; }
    QLabel* messageLine() const { return message_; }
    QWidget* tabBar() const { return tabBar_; }
    PressableButton* tabButton(FeedbackTab tab) const;
    ProgressSpinner* tabBarSpinner() const { return tabSpinner_; }
    QWidget* composeArea() const { return compose_; }
    QWidget* listArea() const { return listArea_; }
    QWidget* listSpinner() const { return listSpinner_; }
    QWidget* emptyState() const { return empty_; }
    QLabel* emptyHeading() const { return emptyHeading_; }
    QLabel* emptyLine() const { return emptyLine_; }
    // Copying the list copies only pointers, so it does not keep a row alive. It can be shorter
    // than the tab's ideas: with 60 ideas, the first batch makes 24 rows.
    QList<FeedbackIdeaRow*> listRows() const { return rows_; }
    QWidget* similarHint() const { return similar_; }
    QList<FeedbackIdeaRow*> similarRows() const { return similarRows_; }
    PressableButton* reportLink() const { return reportLink_; }
    PressableButton* closeButton() const { return close_; }
    Pill* cancelPill(Page page) const;
    Pill* sendPill(Page page) const;
    QLabel* sendProblemLabel(Page page) const;
    QWidget* pageWidget(Page page) const;
    QScrollArea* listScroll() const { return listScroll_; }

    QSize sizeHint() const override;

protected:
    // QWidget::event() is what calls the key, paint and show handlers below, so events not
    // consumed here have to reach the base class.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Declared early because makeActionRow() names it; the full definition has to come before the
    // two members that hold one by value.
    struct ActionRow;
    using Work = std::function<QFuture<std::optional<QString>>()>;

    QWidget* makeHeader();
    QWidget* makeIdeasPage();
    QWidget* makeReportPage();
    // Takes the row by reference so that the label and pills made here can still be reached after
    // the call.
    QWidget* makeActionRow(ActionRow& row, const QString& title, const QString& busyTitle, std::function<void()> send);
    // The work comes as a function, not as a future already running, so it starts only when it is
    // called.
    void sendDraft(const QString& thanks, Work work);
    // Each page has its own title field over the single title_, so text typed in one has to be
    // carried to the other.
    void setTitleText(const QString& title);
    void setDetailsText(const QString& details);
    void setThanks(std::optional<QString> thanks);
    void setSendProblem(std::optional<QString> problem);
    // An id still names the same idea after the list is reordered or its rows are remade, which an
    // index would not.
    void vote(QUuid id);

    void refreshFields();
    void refreshComposing(bool animated);
    void refreshMessage(bool animated);
    void refreshTabs();
    void refreshList();
    void refreshSimilar();
    void refreshActionRows();
    void addRows(int count);
    bool animates() const;

    FeedbackBoard& board_;
    // Bound by the constructor although it is no parameter of it. It is initialized after board_,
    // following the order of declaration.
    KitClock& clock_;
    Page page_ = Page::ideas;
    FeedbackTab tab_ = FeedbackTab::top;
    QString title_;
    QString details_;
    bool isSending_ = false;
    std::optional<QString> sendProblem_;
    std::optional<QString> thanks_;
    // Tells one thanks message from the next, so that a delayed clearing can be matched to its own
    // message. Without that, a message set 3 seconds after another would be gone after 1 second
    // instead of 4.
    int thanksGeneration_ = 0;
    bool wasComposing_ = false;
    // The panel's own copy of the ideas, from which further batches of rows can be made while the
    // order stays put.
    QList<FeedbackIdea> listed_;

    // Plain pointers suffice for the views: a widget inside the panel has it as an ancestor, and
    // Qt parents delete their children.
    QLabel* headerTitle_ = nullptr;
    QLabel* headerSubtitle_ = nullptr;
    PressableButton* close_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* ideasPage_ = nullptr;
    QWidget* reportPage_ = nullptr;
    QLineEdit* ideaTitle_ = nullptr;
    QLineEdit* reportTitle_ = nullptr;
    QPlainTextEdit* ideaDetails_ = nullptr;
    QPlainTextEdit* reportDetails_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* tabBar_ = nullptr;
    QList<PressableButton*> tabButtons_;
    ProgressSpinner* tabSpinner_ = nullptr;
    QScrollArea* listScroll_ = nullptr;
    QWidget* listArea_ = nullptr;
    QWidget* compose_ = nullptr;
    QWidget* listSpinner_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptySymbol_ = nullptr;
    QLabel* emptyHeading_ = nullptr;
    QLabel* emptyLine_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<FeedbackIdeaRow*> rows_;
    QWidget* similar_ = nullptr;
    QVBoxLayout* similarLayout_ = nullptr;
    QList<FeedbackIdeaRow*> similarRows_;
    PressableButton* reportLink_ = nullptr;

    // One per page, so the cancel, send and problem accessors need a Page to choose between them.
    struct ActionRow {
        QLabel* problem = nullptr;
        Pill* cancel = nullptr;
        Pill* send = nullptr;
        QString title;
        QString busyTitle;
        std::function<void()> action;
    };
    ActionRow ideaActions_;
    ActionRow reportActions_;
};

}  // namespace quillory
