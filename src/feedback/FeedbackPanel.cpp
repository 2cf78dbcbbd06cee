/*
 * Builds and drives the feedback panel: a page of ideas to vote on or add to, and a page for
 * private problem reports. Both pages edit one draft, title_ and details_; each edit goes through
 * setTitleText or setDetailsText, which mirror it to the other page's field. The board's signals
 * and those setters lead to the refresh methods, which redraw from the current state. A title that
 * is not blank turns the ideas list into the compose area. Sending runs through sendDraft, whose
 * work belongs to the board and may outlast the panel.
 */
#include "feedback/FeedbackPanel.h"

#include "feedback/FeedbackBoard.h"
#include "feedback/FeedbackIdeaRow.h"
#include "model/Continuation.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/FieldWell.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KeyClaims.h"
#include "ui/kit/PanelCloseButton.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Pill.h"
#include "ui/kit/ProgressSpinner.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Symbols.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

namespace quillory {

namespace {

// Zero margins by default, in place of the style's, so nested boxes add no space that was not
// asked for.
QVBoxLayout* column(QWidget* parent, int spacing, QMargins margins = {}) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* line(QWidget* parent, int spacing, QMargins margins = {}) {
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text must be set, as QLabel otherwise guesses the format: a sentence from the board
    // that holds tags would be rendered as rich text instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}

// A scroll area that lets the panel's glass show through it.
void makeClear(QScrollArea* scroll) {
    // The scroll area must already have its widget, which is used here without a check. Calling
    // this after setWidget() matters for a second reason: QScrollArea turns on autoFillBackground
    // for the widget it receives, and the loop turns it off again.
    for (QWidget* widget : {static_cast<QWidget*>(scroll), scroll->viewport(), scroll->widget()}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, Qt::transparent);
        palette.setColor(QPalette::Base, Qt::transparent);
        widget->setPalette(palette);
        widget->setAutoFillBackground(false);
    }
}

// Labels draw with WindowText and edit fields with Text, so setting both lets one helper serve
// either. It starts from the widget's own palette, which keeps roles such as the transparent Base.
void setTone(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::PlaceholderText, Appearance::current().tertiary());
    widget->setPalette(palette);
}

// A hairline between the panel's parts: the separator colour at half.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(Appearance::current().separator(), 0.5));
    }
};

// A tab of the ideas list: its title on a capsule that shows while it is the chosen one.
class TabButton : public PressableButton {
public:
    // Checkable so that the chosen state can be kept as the checked state. The empty
    // nextCheckState() stops a click from toggling it; the click runs the action, and
    // refreshTabs() then sets the state on all tabs.
    TabButton(const QString& title, QWidget* parent) : PressableButton(PressableButtonStyle{0.94}, parent) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        QFont font = appBodyMedium();
        // Measured in the medium font even for a tab drawn in the regular one, so a tab keeps its
        // width when it becomes the chosen one and its neighbours don't shift.
        const QFontMetricsF metrics(font);
        return {int(std::ceil(metrics.horizontalAdvance(text()))) + 24, int(std::ceil(metrics.height())) + 8};
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        if (isChecked()) painter.fillPath(capsule(rect), Appearance::current().primary(0.1));
        painter.setFont(isChecked() ? appBodyMedium() : appBody());
        painter.setPen(isChecked() ? Appearance::current().primary() : Appearance::current().secondary());
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    void nextCheckState() override {}  // the panel decides which tab is chosen
};

// The way to the report page: a bug and a sentence, clickable across the panel's width.
class ReportLink : public PressableButton {
public:
    explicit ReportLink(QWidget* parent) : PressableButton(PressableButtonStyle{0.94}, parent) {
        // This class has no Q_OBJECT of its own, so a bare tr() would look its strings up under a
        // base class; they are kept with the panel's.
        setText(FeedbackPanel::tr("Something broken? Tell us privately"));
        setAccessibleName(text());
        setToolTip(FeedbackPanel::tr("Report a problem only the Quillory team sees"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {200, int(std::ceil(QFontMetricsF(appCaption()).height())) + 32}; }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        // The 16 above and below are the 32 that sizeHint() adds to the text height, so the two
        // must change together.
        const QRectF inner = rect.adjusted(24, 16, -24, -16);
        const double side = symbolSide(12);
        const QColor tone = Appearance::current().secondary();
        paintSymbol(painter, QRectF(inner.left(), inner.center().y() - side / 2, side, side), QStringLiteral("ladybug"),
                    12, tone);
        painter.setFont(appCaption());
        painter.setPen(tone);
        painter.drawText(inner.adjusted(side + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

// A details field that grows with its text between `minLines` and `maxLines`, then scrolls.
class GrowingTextEdit : public QPlainTextEdit {
public:
    GrowingTextEdit(int minLines, int maxLines, QWidget* parent)
        : QPlainTextEdit(parent), minLines_(minLines), maxLines_(maxLines) {
        setFrameShape(QFrame::NoFrame);
        setFont(appBody());
        // Tab moves on to the next control instead of typing a tab character, so the form can be
        // walked by keyboard.
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // The height is computed from lines alone, so a document margin would leave the last line
        // partly cut off.
        document()->setDocumentMargin(0);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fit(); });
        fit();
    }
    int shownLines() const { return lines_; }

protected:
    // A new width can wrap the text into another number of lines. The height set by fit() may
    // cause one more resize, which settles because the same line count gives the same height.
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        fit();
    }

private:
    void fit() {
        // The plain layout measures its document in lines.
        const int lines = std::clamp(int(std::ceil(document()->documentLayout()->documentSize().height())), minLines_,
                                     maxLines_);
        lines_ = lines;
        // With limits of 3 and 6, one line of text still gets three lines of height, while nine
        // get six and a scroll bar. With no frame and a line spacing of 17, three lines come to 51
        // + 2 = 53.
        setFixedHeight(int(std::ceil(QFontMetricsF(font()).lineSpacing() * lines)) + 2 * frameWidth() + 2);
    }

    int minLines_;
    int maxLines_;
    int lines_ = 0;
};

// The kit's well for a text field that takes several lines: the same faint fill, and the accent
// ring while the field has focus.
class TextWell : public QWidget {
public:
    // The well, not the field, draws the focus ring, so it filters the field's events to learn
    // when to repaint.
    TextWell(QPlainTextEdit* field, QWidget* parent) : QWidget(parent), field_(field) {
        field->setParent(this);
        line(this, 0, {12, 12, 12, 12})->addWidget(field);
        field->installEventFilter(this);
        connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half of the 1.5 pen, so that the whole ring falls inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.fillPath(continuousRoundedRect(box, 12), Appearance::current().primary(0.05));
        if (field_->hasFocus()) {
            painter.setPen(QPen(AppAccent(), 1.5));
            painter.drawPath(continuousRoundedRect(box, 12));
        }
    }
    // The 12 pixels around the field belong to the well; a press there focuses the field, so the
    // whole box behaves as one input.
    void mousePressEvent(QMouseEvent*) override { field_->setFocus(Qt::MouseFocusReason); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
        return QWidget::eventFilter(watched, event);
    }

private:
    QPlainTextEdit* field_;
};

QString trimmedTitle(const QString& title) { return title.trimmed(); }

// Counts user-perceived characters, so an emoji made of several code units counts once. "abc" has
// boundaries at 1, 2 and 3 before the finder answers -1, which gives 3; an empty text gives 0 at
// once.
qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

}  // namespace

FeedbackPanel::FeedbackPanel(FeedbackBoard& board, QWidget* parent)
    : QWidget(parent), board_(board), clock_(KitClock::current()) {
    setObjectName(QStringLiteral("feedbackPanel"));
    setFixedWidth(panelWidth);
    setMaximumHeight(maxHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The panel itself must be able to hold focus: setPage() and sendDraft() move it here when a
    // field should lose it, and Escape then still arrives.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);

    auto* layout = column(this, 0);
    layout->addWidget(makeHeader());
    layout->addWidget(new Divider(this));
    // Both pages are built up front because the setters and refreshFields() touch the fields of
    // both, whichever page is shown.
    pages_ = new QStackedWidget(this);
    ideasPage_ = makeIdeasPage();
    reportPage_ = makeReportPage();
    pages_->addWidget(ideasPage_);
    pages_->addWidget(reportPage_);
    layout->addWidget(pages_, 1);

    // One of the two shows at a time: refreshList() returns while a title is typed, and
    // refreshSimilar() finds nothing without one.
    connect(&board_, &FeedbackBoard::ideasChanged, this, [this] {
        refreshList();
        refreshSimilar();
    });
    connect(&board_, &FeedbackBoard::hasLoadedChanged, this, &FeedbackPanel::refreshList);
    connect(&board_, &FeedbackBoard::isLoadingChanged, this, [this] {
        refreshTabs();
        refreshList();
    });
    connect(&board_, &FeedbackBoard::problemChanged, this, [this] { refreshMessage(false); });
    // Palettes hold fixed colours, so they have to be written again; what paintEvent() reads needs
    // no more than the repaint.
    connect(&Appearance::current(), &Appearance::changed, this, [this] {
        refreshFields();
        refreshMessage(false);
        update();
    });
    // The signals report later changes only, so the board's present state is drawn once here,
    // after every widget these calls use has been made.
    refreshFields();
    refreshComposing(false);
    refreshMessage(false);
    refreshTabs();
    refreshList();
    refreshActionRows();
}

FeedbackPanel::~FeedbackPanel() = default;

QSize FeedbackPanel::sizeHint() const { return {panelWidth, maxHeight}; }

QWidget* FeedbackPanel::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = line(header, 12, {24, 24, 24, 24});
    row->setAlignment(Qt::AlignTop);
    auto* texts = new QWidget(header);
    auto* stack = column(texts, 4);
    QFont titleFont = appTitle();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.22);
    headerTitle_ = textLabel(QString(), titleFont, texts);
    headerTitle_->setObjectName(QStringLiteral("panelTitle"));
    headerSubtitle_ = textLabel(QString(), appCaption(), texts);
    headerSubtitle_->setWordWrap(true);
    stack->addWidget(headerTitle_);
    stack->addWidget(headerSubtitle_);
    row->addWidget(texts, 1);
    // Closes straight away, even with a draft typed; Escape and Cancel go through
    // discardOrClose(), which clears the draft first.
    close_ = makePanelCloseButton([this] { closePanel(); }, header);
    row->addWidget(close_, 0, Qt::AlignTop);
    return header;
}

QWidget* FeedbackPanel::makeIdeasPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("ideasPage"));
    auto* layout = column(page, 0);

    auto* form = new QWidget(page);
    auto* formLayout = column(form, 12, {24, 16, 24, 16});
    auto* well = new FieldWell(12, form);
    ideaTitle_ = well->field();
    ideaTitle_->setObjectName(QStringLiteral("ideaTitleField"));
    ideaTitle_->setFont(appBody());
    ideaTitle_->setPlaceholderText(tr("Suggest an idea…"));
    ideaTitle_->setAccessibleName(tr("Your idea"));
    // textEdited fires for typing but not for setText(), so mirroring the title from the other
    // page does not come back through here.
    connect(ideaTitle_, &QLineEdit::textEdited, this, &FeedbackPanel::setTitleText);
    // Return needs no check of its own: sendDraft() ignores it while a send is running or the
    // title is too short.
    connect(ideaTitle_, &QLineEdit::returnPressed, this, &FeedbackPanel::postIdea);
    formLayout->addWidget(well);
    message_ = textLabel(QString(), appCaption(), form);
    message_->setObjectName(QStringLiteral("messageLine"));
    message_->setWordWrap(true);
    formLayout->addWidget(message_);

    tabBar_ = new QWidget(form);
    tabBar_->setObjectName(QStringLiteral("tabBar"));
    auto* tabs = line(tabBar_, 4);
    // The order must be that of the enumerators, because tabButton() and refreshTabs() use the
    // tab's integer value as an index into tabButtons_.
    for (FeedbackTab tab : {FeedbackTab::top, FeedbackTab::new_, FeedbackTab::shipped}) {
        const QString title = rawValue(tab);
        auto* button = new TabButton(title, tabBar_);
        button->setObjectName(QStringLiteral("tab") + title);
        button->setToolTip(tr("Show %1 ideas").arg(title.toLower()));
        button->setAction([this, tab] { setTab(tab); });
        tabButtons_.append(button);
        tabs->addWidget(button);
    }
    tabs->addStretch(1);
    tabSpinner_ = new ProgressSpinner(tabBar_);
    tabs->addWidget(tabSpinner_);
    formLayout->addWidget(tabBar_);
    layout->addWidget(form);

    listScroll_ = new QScrollArea(page);
    listScroll_->setObjectName(QStringLiteral("listScroll"));
    listScroll_->setFrameShape(QFrame::NoFrame);
    listScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll_->setWidgetResizable(true);
    listScroll_->viewport()->setAutoFillBackground(false);
    // Compose area and list share one scroll area; refreshComposing() shows one and hides the
    // other.
    auto* middle = new QWidget(listScroll_);
    middle->setAutoFillBackground(false);
    auto* middleLayout = column(middle, 0);

    // The compose area: details, the send row and the ideas the title resembles.
    compose_ = new QWidget(middle);
    compose_->setObjectName(QStringLiteral("composeArea"));
    auto* composeLayout = column(compose_, 12, {24, 0, 24, 16});
    auto* details = new GrowingTextEdit(3, 6, compose_);
    ideaDetails_ = details;
    ideaDetails_->setObjectName(QStringLiteral("ideaDetailsField"));
    ideaDetails_->setPlaceholderText(tr("Add details (optional)"));
    ideaDetails_->setAccessibleName(tr("Details"));
    // QPlainTextEdit has no signal for typing alone: textChanged also fires for setPlainText(),
    // which is why setDetailsText() blocks signals while it mirrors.
    connect(ideaDetails_, &QPlainTextEdit::textChanged, this, [this] { setDetailsText(ideaDetails_->toPlainText()); });
    composeLayout->addWidget(new TextWell(ideaDetails_, compose_));
    composeLayout->addWidget(makeActionRow(ideaActions_, tr("Post Idea"), tr("Posting…"), [this] { postIdea(); }));
    similar_ = new QWidget(compose_);
    similar_->setObjectName(QStringLiteral("similarHint"));
    similarLayout_ = column(similar_, 12, {0, 8, 0, 0});
    auto* similarTitle = textLabel(tr("Already suggested? Give it a +1 instead."), appBadge(), similar_);
    similarTitle->setObjectName(QStringLiteral("similarTitle"));
    similarLayout_->addWidget(similarTitle);
    composeLayout->addWidget(similar_);
    composeLayout->addStretch(1);
    middleLayout->addWidget(compose_);

    // The list: a spinner on the first load, the rows, or the empty state.
    listArea_ = new QWidget(middle);
    listArea_->setObjectName(QStringLiteral("listArea"));
    auto* listLayout = column(listArea_, 0);
    // Spinner and empty state share a minimum height, so the area does not jump when the first
    // load ends with no ideas.
    const int areaHeight = int(std::ceil(maxHeight / 3.0));
    listSpinner_ = new QWidget(listArea_);
    listSpinner_->setObjectName(QStringLiteral("listSpinner"));
    listSpinner_->setMinimumHeight(areaHeight);
    line(listSpinner_, 0)->addWidget(new ProgressSpinner(listSpinner_), 0, Qt::AlignCenter);
    listLayout->addWidget(listSpinner_);
    empty_ = new QWidget(listArea_);
    empty_->setObjectName(QStringLiteral("emptyState"));
    empty_->setMinimumHeight(areaHeight);
    auto* emptyLayout = column(empty_, 8);
    emptyLayout->addStretch(1);
    emptySymbol_ = new QLabel(empty_);
    emptySymbol_->setAlignment(Qt::AlignCenter);
    emptyHeading_ = textLabel(QString(), appHeadline(), empty_);
    emptyHeading_->setAlignment(Qt::AlignCenter);
    emptyLine_ = textLabel(QString(), appCaption(), empty_);
    emptyLine_->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptySymbol_);
    emptyLayout->addWidget(emptyHeading_);
    emptyLayout->addWidget(emptyLine_);
    emptyLayout->addStretch(1);
    listLayout->addWidget(empty_);
    rowsBox_ = new QWidget(listArea_);
    rowsBox_->setObjectName(QStringLiteral("ideaRows"));
    rowsLayout_ = column(rowsBox_, 4, {16, 0, 16, 16});
    listLayout->addWidget(rowsBox_);
    listLayout->addStretch(1);
    middleLayout->addWidget(listArea_);
    listScroll_->setWidget(middle);
    makeClear(listScroll_);
    layout->addWidget(listScroll_, 1);

    // Rows are made as the end of the list comes near, so a long board opens as fast as a short one.
    auto more = [this] {
        // While composing, the list is hidden and must not grow.
        if (!listArea_->isVisible() || rows_.size() >= listed_.size()) return;
        const QScrollBar* bar = listScroll_->verticalScrollBar();
        // Starts one viewport before the end: with a maximum of 1000 and a viewport 400 high, new
        // rows come from 600 on. If the rows don't fill the view, the maximum is 0 and the test
        // holds at once.
        if (bar->value() >= bar->maximum() - listScroll_->viewport()->height()) addRows(rowBatch);
    };
    connect(listScroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, more);
    // Added rows change the range, which calls this again, so batches follow until more than a
    // viewport lies below or the list runs out.
    connect(listScroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, more);

    layout->addWidget(new Divider(page));
    auto* link = new ReportLink(page);
    reportLink_ = link;
    link->setObjectName(QStringLiteral("reportLink"));
    link->setAction([this] {
        // Both pages show the same sendProblem_, so the failure of a posted idea would otherwise
        // appear under the report. The typed title and details do carry over.
        setSendProblem(std::nullopt);
        setPage(Page::report);
    });
    layout->addWidget(link);
    return page;
}

// Built from the same parts as the compose area and feeding the same setters, so a draft started
// on one page appears on the other. Return in this title has no handler; a report goes out through
// its pill.
QWidget* FeedbackPanel::makeReportPage() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reportPage"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* layout = column(content, 12, {24, 24, 24, 24});
    auto* well = new FieldWell(12, content);
    reportTitle_ = well->field();
    reportTitle_->setObjectName(QStringLiteral("reportTitleField"));
    reportTitle_->setFont(appBody());
    reportTitle_->setPlaceholderText(tr("What went wrong?"));
    reportTitle_->setAccessibleName(tr("What went wrong"));
    connect(reportTitle_, &QLineEdit::textEdited, this, &FeedbackPanel::setTitleText);
    layout->addWidget(well);
    auto* details = new GrowingTextEdit(5, 10, content);
    reportDetails_ = details;
    reportDetails_->setObjectName(QStringLiteral("reportDetailsField"));
    reportDetails_->setPlaceholderText(tr("What were you doing when it happened?"));
    reportDetails_->setAccessibleName(tr("What you were doing"));
    connect(reportDetails_, &QPlainTextEdit::textChanged, this, [this] { setDetailsText(reportDetails_->toPlainText()); });
    layout->addWidget(new TextWell(reportDetails_, content));
    layout->addWidget(makeActionRow(reportActions_, tr("Send Report"), tr("Sending…"), [this] { sendReport(); }));
    layout->addStretch(1);
    scroll->setWidget(content);
    // Comes after setWidget(), which makeClear() relies on.
    makeClear(scroll);
    return scroll;
}

// Builds the problem line with the Cancel and send pills, and stores them in `actions` with both
// titles, so that refreshActionRows() can switch between idle and busy later.
QWidget* FeedbackPanel::makeActionRow(ActionRow& actions, const QString& title, const QString& busyTitle,
                                      std::function<void()> send) {
    auto* row = new QWidget(this);
    auto* layout = line(row, 8);
    actions.title = title;
    actions.busyTitle = busyTitle;
    actions.action = std::move(send);
    actions.problem = textLabel(QString(), appCaption(), row);
    actions.problem->setObjectName(QStringLiteral("sendProblem"));
    actions.problem->setWordWrap(true);
    layout->addWidget(actions.problem, 1);
    // Takes the free width while the problem line is hidden; when it is shown, its stretch factor
    // of 1 takes the width instead.
    layout->addStretch(0);
    actions.cancel = new Pill({.title = tr("Cancel"), .action = [this] { discardOrClose(); }}, row);
    actions.cancel->setObjectName(QStringLiteral("cancelPill"));
    actions.cancel->setToolTip(tr("Discard (Esc)"));
    layout->addWidget(actions.cancel);
    // `send` was moved from above, so the pill copies the stored action; passing the parameter
    // here would give it an empty one.
    actions.send = new Pill({.title = title, .isProminent = true, .action = actions.action}, row);
    actions.send->setObjectName(QStringLiteral("sendPill"));
    actions.send->setToolTip(title);
    layout->addWidget(actions.send);
    return row;
}

// MARK: State

bool FeedbackPanel::hasTitle() const { return !trimmedTitle(title_).isEmpty(); }

// Needs three user-perceived characters after trimming: "  ab " has two and can't be sent, "abc"
// can. This is stricter than hasTitle(), so a title of one letter already opens the compose area
// but keeps the send pill disabled.
bool FeedbackPanel::isSendable(const QString& title) { return graphemeCount(trimmedTitle(title)) >= 3; }

bool FeedbackPanel::isSendable() const { return isSendable(title_); }

bool FeedbackPanel::animates() const { return !Appearance::current().reduceMotion(); }

// Every change of the title comes through here, typed or cleared by the panel. title_ is set first
// because the refreshes below read it, and an equal title returns before any of them runs.
void FeedbackPanel::setTitleText(const QString& title) {
    if (title == title_) return;
    title_ = title;
    for (QLineEdit* field : {ideaTitle_, reportTitle_}) {
        // The field being typed in already holds this text; setting it again would move its cursor
        // to the end.
        if (field->text() == title) continue;
        const QSignalBlocker blocker(field);
        field->setText(title);
    }
    refreshComposing(animates());
    refreshSimilar();
    refreshActionRows();
}

// Nothing is refreshed for the details, as neither the page's layout nor the send pill depends on
// them.
void FeedbackPanel::setDetailsText(const QString& details) {
    if (details == details_) return;
    details_ = details;
    for (QPlainTextEdit* field : {ideaDetails_, reportDetails_}) {
        if (field->toPlainText() == details) continue;
        // Keeps setPlainText() from reporting back into this method. The field still grows to fit,
        // since its height follows a signal of the document layout, which is not blocked.
        const QSignalBlocker blocker(field);
        field->setPlainText(details);
    }
}

void FeedbackPanel::setThanks(std::optional<QString> thanks) {
    // An equal sentence returns before the generation moves on, so it does not restart the wait.
    if (thanks == thanks_) return;
    thanks_ = std::move(thanks);
    // Each new sentence restarts its four seconds; an older wait finds a newer generation.
    const int generation = ++thanksGeneration_;
    // If a first sentence waits with generation 1 and a second makes it 2, the first wait ends,
    // finds 2 and leaves the second alone. Clearing also raises the number but starts no new wait.
    if (thanks_) clock_.after(thanksSeconds, this, [this, generation] {
        if (generation == thanksGeneration_) setThanks(std::nullopt);
    });
    refreshMessage(animates());
}

void FeedbackPanel::setSendProblem(std::optional<QString> problem) {
    sendProblem_ = std::move(problem);
    refreshActionRows();
}

void FeedbackPanel::setTab(FeedbackTab tab) {
    if (tab == tab_) return;
    tab_ = tab;
    // With a title typed, refreshList() returns early and tab_ is merely remembered;
    // refreshComposing() draws that tab once the title is gone.
    refreshTabs();
    refreshList();
    listScroll_->verticalScrollBar()->setValue(0);
}

void FeedbackPanel::setPage(Page page) {
    if (page == page_) return;
    page_ = page;
    QWidget* shown = pageWidget(page);
    pages_->setCurrentWidget(shown);
    refreshFields();
    if (animates()) scale_fade::enter(shown, 1, QPointF(0.5, 0.5), appFade);
    // The report page always starts in its title. Going back, focus stays with a visible widget
    // inside the panel; if it was on the page now hidden or outside, the panel takes it so that
    // Escape keeps working.
    if (page == Page::report) reportTitle_->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focused = QApplication::focusWidget(); !focused || !isAncestorOf(focused) || !focused->isVisible())
        setFocus(Qt::OtherFocusReason);
}

// The panel does not hide itself; it changes the board's showing state and leaves the rest to
// whoever follows that.
void FeedbackPanel::closePanel() { board_.setIsShowing(false); }

// Goes back one step per call. On the report page with text typed, the first Escape clears the
// draft, the second returns to the ideas and the third closes the panel. A title of nothing but
// spaces does not count as a draft.
void FeedbackPanel::discardOrClose() {
    if (hasTitle() || !details_.isEmpty()) {
        setTitleText(QString());
        setDetailsText(QString());
        setSendProblem(std::nullopt);
    } else if (page_ == Page::report) {
        setPage(Page::ideas);
    } else {
        closePanel();
    }
}

// No row is changed here; rows redraw when the board emits ideasChanged.
void FeedbackPanel::vote(QUuid id) { board_.vote(id); }

// MARK: Sending

void FeedbackPanel::sendDraft(const QString& thanks, Work work) {
    // Checked before work() is called, so a second press or a Return during a send starts nothing.
    if (isSending_ || !isSendable()) return;
    // Set before setSendProblem(), whose refresh then already shows the busy title and disables
    // the pills that send.
    isSending_ = true;
    setSendProblem(std::nullopt);
    // Kept to compare with the draft when the answer comes, since both fields stay editable during
    // the send.
    const QString sentTitle = title_;
    const QString sentDetails = details_;
    // The continuation runs in the board's context and can come after the panel is gone, so it
    // must check this pointer before touching anything.
    QPointer<FeedbackPanel> panel = this;
    // The send is the board's: closing the panel leaves it running and drops only its outcome here.
    thenOn(work(), &board_, [panel, thanks, sentTitle, sentDetails](const std::optional<QString>& problem) {
        if (!panel) return;
        if (problem) {
            panel->setSendProblem(problem);
        } else {
            // Text typed while it was sending is newer than what went, so it stays.
            if (panel->title_ == sentTitle) panel->setTitleText(QString());
            // Title and details are compared separately: details extended during the send stay
            // even when the unchanged title is cleared.
            if (panel->details_ == sentDetails) panel->setDetailsText(QString());
            // Leaves the title field so that its placeholder is not shown with a cursor in it,
            // while the keyboard stays with the panel.
            if (panel->ideaTitle_->hasFocus() || panel->reportTitle_->hasFocus()) panel->setFocus(Qt::OtherFocusReason);
            panel->setThanks(thanks);
        }
        // Cleared on both outcomes, or no later send would get past the check at the top. The
        // refreshes above still ran as busy, hence one more after it.
        panel->isSending_ = false;
        panel->refreshActionRows();
    });
    refreshActionRows();
}

namespace {

// A failure always yields some sentence, with a standard one in place of an empty message, so
// nullopt can stand for success in sendDraft().
std::optional<QString> sentence(const std::expected<void, FeedbackProblem>& result) {
    if (result) return std::nullopt;
    return result.error().message.isEmpty() ? FeedbackPanel::tr("That didn’t send. Try again in a moment.")
                                            : result.error().message;
}

}  // namespace

// Posts the draft and then reloads the board before reporting success, so the pill stays busy
// until the list could include the new idea. Title and details are copied now, and the callbacks
// reach the panel through a QPointer because they may outlive it.
void FeedbackPanel::postIdea() {
    FeedbackBoard* board = &board_;
    QPointer<FeedbackPanel> panel = this;
    const QString title = title_;
    const QString details = details_;
    sendDraft(tr("Posted. Thanks for the idea."), [board, panel, title, details] {
        // Shared because the answer is given in one of two callbacks, after this function has
        // returned. Each path must add a result and finish, or sendDraft() would wait and leave
        // the panel busy.
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        QFuture<std::optional<QString>> result = promise->future();
        promise->start();
        thenOn(board->post(AnalyticsEvent::FeedbackKind::idea, title, details), board,
               [board, panel, promise](const std::expected<void, FeedbackProblem>& posted) {
                   // A failed post ends here without a reload, and the draft stays for another
                   // try.
                   if (const auto problem = sentence(posted)) {
                       promise->addResult(problem);
                       promise->finish();
                       return;
                   }
                   // The outcome of the reload is not looked at: the idea has been posted by then,
                   // so the send counts as a success either way.
                   thenOn(board->load(), board, [panel, promise] {
                       // The draft's title normally still stands here, so this selects the tab
                       // without drawing the list. The list follows when sendDraft() clears the
                       // title and refreshComposing() calls refreshList().
                       if (panel) panel->setTab(FeedbackTab::new_);
                       promise->addResult(std::optional<QString>());
                       promise->finish();
                   });
               });
        return result;
    });
}

void FeedbackPanel::sendReport() {
    FeedbackBoard* board = &board_;
    QPointer<FeedbackPanel> panel = this;
    const QString title = title_;
    const QString details = details_;
    sendDraft(tr("Sent. Thanks for letting us know."), [board, panel, title, details] {
        // A single step with no reload, so the future returned by thenOn() can be handed on
        // directly, without a promise as in postIdea().
        return thenOn(board->post(AnalyticsEvent::FeedbackKind::problem, title, details), board,
                      [panel](const std::expected<void, FeedbackProblem>& posted) {
                          const auto problem = sentence(posted);
                          // Goes back before sendDraft() sets the thanks, because the line that
                          // shows them is on the ideas page. After a failure the report page
                          // stays, with the problem beside its pills.
                          if (!problem && panel) panel->setPage(Page::ideas);
                          return problem;
                      });
    });
}

// MARK: Drawing the state

PressableButton* FeedbackPanel::tabButton(FeedbackTab tab) const { return tabButtons_.value(int(tab)); }
Pill* FeedbackPanel::cancelPill(Page page) const { return page == Page::ideas ? ideaActions_.cancel : reportActions_.cancel; }
Pill* FeedbackPanel::sendPill(Page page) const { return page == Page::ideas ? ideaActions_.send : reportActions_.send; }
QLabel* FeedbackPanel::sendProblemLabel(Page page) const {
    return page == Page::ideas ? ideaActions_.problem : reportActions_.problem;
}
QWidget* FeedbackPanel::pageWidget(Page page) const { return page == Page::ideas ? ideasPage_ : reportPage_; }

void FeedbackPanel::refreshFields() {
    const bool ideas = page_ == Page::ideas;
    headerTitle_->setText(ideas ? tr("Feedback & Ideas") : tr("Something Broken?"));
    headerSubtitle_->setText(ideas ? tr("Suggest what Quillory should do next, and +1 the ideas you want too.")
                                   : tr("Only the Quillory team sees this. Your Quillory and Linux versions go with it, "
                                        "nothing from your spaces."));
    const Appearance& look = Appearance::current();
    setTone(headerTitle_, look.primary());
    setTone(headerSubtitle_, look.secondary());
    // The hidden page's fields are toned as well, so it is right when it is next shown.
    for (QWidget* field : {static_cast<QWidget*>(ideaTitle_), static_cast<QWidget*>(reportTitle_),
                           static_cast<QWidget*>(ideaDetails_), static_cast<QWidget*>(reportDetails_)})
        setTone(field, look.primary());
    setTone(emptySymbol_, look.tertiary());
    setTone(emptyHeading_, look.primary());
    setTone(emptyLine_, look.secondary());
    // Found by object name because no member holds it. The name must match the one given in
    // makeIdeasPage(), as setTone() uses the result without a check.
    setTone(findChild<QLabel*>(QStringLiteral("similarTitle")), look.secondary());
    for (const ActionRow* row : {&ideaActions_, &reportActions_}) setTone(row->problem, look.destructiveRed());
}

void FeedbackPanel::refreshComposing(bool animated) {
    const bool composing = hasTitle();
    tabBar_->setVisible(!composing);
    compose_->setVisible(composing);
    listArea_->setVisible(!composing);
    // Plays when the state flips, not on every letter: from "a" to "ab" both values are true.
    // wasComposing_ must therefore be updated after this line.
    if (composing != wasComposing_ && animated) scale_fade::enter(composing ? compose_ : listArea_, 1, {0.5, 0.5}, appFade);
    wasComposing_ = composing;
    // refreshList() skipped its work while a title was typed, so the list catches up here with any
    // change of ideas or tab.
    if (!composing) refreshList();
}

void FeedbackPanel::refreshMessage(bool animated) {
    std::optional<QString> text;
    QColor tone;
    // Thanks come before a problem of the board. Once they expire, setThanks() calls this again
    // and a problem that still stands appears.
    if (thanks_) {
        text = thanks_;
        tone = Appearance::current().secondary();
    } else if (board_.problem()) {
        text = board_.problem();
        tone = Appearance::current().destructiveRed();
    }
    // With nothing to say, the old words and colour are left in place, so the line can fade out
    // without going blank first.
    if (text) {
        message_->setText(*text);
        setTone(message_, tone);
    }
    scale_fade::setVisible(message_, bool(text), appFade, animated);
}

void FeedbackPanel::refreshTabs() {
    for (qsizetype i = 0; i < tabButtons_.size(); ++i) {
        const bool chosen = int(tab_) == i;
        tabButtons_[i]->setChecked(chosen);
        tabButtons_[i]->update();
    }
    // For reloads, when ideas are already listed; during the first load the large spinner in the
    // list area shows instead.
    tabSpinner_->setVisible(board_.isLoading() && board_.hasLoaded());
}

void FeedbackPanel::refreshList() {
    if (hasTitle()) return;
    listed_ = feedbackTabIdeas(tab_, board_.ideas());
    // Decides which one of three is visible: the spinner on the first load, otherwise the empty
    // state or the rows. A board that has neither loaded nor is loading shows the empty state.
    const bool firstLoad = !board_.hasLoaded() && board_.isLoading();
    listSpinner_->setVisible(firstLoad);
    empty_->setVisible(!firstLoad && listed_.isEmpty());
    rowsBox_->setVisible(!firstLoad && !listed_.isEmpty());
    const bool shipped = tab_ == FeedbackTab::shipped;
    emptySymbol_->setPixmap(QPixmap::fromImage(symbolImage(shipped ? QStringLiteral("shippingbox") : QStringLiteral("lightbulb"),
                                                           symbolSide(22), Appearance::current().tertiary(),
                                                           QFont::DemiBold, devicePixelRatioF())));
    emptyHeading_->setText(shipped ? tr("Nothing shipped from here yet") : tr("No ideas yet"));
    emptyLine_->setText(shipped ? tr("Ideas you vote for show up here once they’re in Quillory.")
                                : tr("Be the first: type one above."));
    if (firstLoad) return;

    // Rows already made show the list's ideas in order; rows past its end go.
    const qsizetype keep = std::min(listed_.size(), std::max<qsizetype>(rows_.size(), rowBatch));
    while (rows_.size() > keep) delete rows_.takeLast();
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        // Copied for the lambda, because listed_ is replaced at the next refresh and the index may
        // then mean another idea.
        const QUuid id = listed_[i].id;
        rows_[i]->setIdea(listed_[i]);
        // Rows belong to positions, not ideas. When sorting moves another idea into this place,
        // the old action would still vote for the previous one.
        rows_[i]->setOnVote([this, id] { vote(id); });
    }
    // Never negative, as longer lists of rows were trimmed above. If the batch were 20 and 45
    // ideas were listed, a new panel would make 20 rows, one scrolled to 40 would keep 40, and a
    // list shrunk to 12 would leave 12.
    addRows(int(keep - rows_.size()));
}

void FeedbackPanel::addRows(int count) {
    // Stops at the end of the list: with 45 ideas, 40 rows and a count of 20, five rows are added.
    // Row i always shows listed_[i], which refreshList() depends on when it reuses rows.
    const qsizetype end = std::min(listed_.size(), rows_.size() + count);
    for (qsizetype i = rows_.size(); i < end; ++i) {
        const QUuid id = listed_[i].id;
        auto* row = new FeedbackIdeaRow(listed_[i], [this, id] { vote(id); }, rowsBox_);
        rowsLayout_->addWidget(row);
        rows_.append(row);
    }
}

void FeedbackPanel::refreshSimilar() {
    // Without a title the result is empty, so the loop below deletes every row and the hint is
    // hidden.
    const QList<FeedbackIdea> similar = hasTitle() ? similarIdeas(title_, board_.ideas(), 3) : QList<FeedbackIdea>();
    while (similarRows_.size() > similar.size()) delete similarRows_.takeLast();
    for (qsizetype i = 0; i < similar.size(); ++i) {
        const QUuid id = similar[i].id;
        if (i < similarRows_.size()) {
            similarRows_[i]->setIdea(similar[i]);
            // A reused row may now show another idea, so its action is replaced together with its
            // content.
            similarRows_[i]->setOnVote([this, id] { vote(id); });
        } else {
            auto* row = new FeedbackIdeaRow(similar[i], [this, id] { vote(id); }, similar_);
            similarLayout_->addWidget(row);
            similarRows_.append(row);
        }
    }
    similar_->setVisible(!similar.isEmpty());
}

// Both rows are updated, since title, problem and sending state are shared and the hidden page
// must be right when it is shown.
void FeedbackPanel::refreshActionRows() {
    for (ActionRow* row : {&ideaActions_, &reportActions_}) {
        // Read back and changed in the title alone, so the pill keeps its action and its prominent
        // look.
        Pill::Fields fields = row->send->fields();
        fields.title = isSending_ ? row->busyTitle : row->title;
        row->send->setFields(fields);
        row->send->setAccessibleName(fields.title);
        row->send->setEnabled(!isSending_ && isSendable());
        row->problem->setText(sendProblem_.value_or(QString()));
        row->problem->setVisible(sendProblem_.has_value());
    }
}

// MARK: Events

bool FeedbackPanel::event(QEvent* event) {
    // Escape is the panel's wherever its focus is, before any shortcut of the window beneath.
    return claimPlainEscape(event) || QWidget::event(event);
}

void FeedbackPanel::keyPressEvent(QKeyEvent* event) {
    // Escape with a modifier is left to the base class, like any other key the panel does not use.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        discardOrClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FeedbackPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* focused = QApplication::focusWidget();
    // Focus already inside the panel is left where it is. With no focused widget at all,
    // isAncestorOf() answers false for the null pointer and the page's title field gets the focus.
    if (focused != this && !isAncestorOf(focused)) {
        QLineEdit* field = page_ == Page::ideas ? ideaTitle_ : reportTitle_;
        field->setFocus(Qt::OtherFocusReason);
    }
}

void FeedbackPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Our glass has no blur: a near-opaque base keeps the text legible over busy cards.
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 28), withOpacity(Appearance::current().windowBackground(), 0.85));
    // Uses the same radius of 28 as the base beneath it, so that the two outlines coincide.
    paintGlass(painter, QRectF(rect()), 28,
               GlassLook{.tint = Appearance::current().windowBackground(), .tintOpacity = 0.4, .shadow = false});
}

}  // namespace quillory
