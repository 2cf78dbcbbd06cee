/*
 * Hosts the onboarding story on a page and turns its signals into motion. A story signal updates
 * child widgets or starts a tween, and the tween's valueChanged signal then lays the page out
 * again, repaints it or sets a child's opacity. Geometry is decided in relayout(), which centres
 * the lines and prompt as one stack and puts the mission cards at the right. The outgoing prompt
 * lives on in leavingPrompt_ until its fade ends, so two prompt views can exist at once. Theme
 * images are cached between paints and must be dropped whenever the size or theme changes.
 */
#include "onboarding/OnboardingView.h"

#include "onboarding/MissionCards.h"
#include "onboarding/OnboardingLines.h"
#include "onboarding/OnboardingPrompts.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/SpaceThemeGradient.h"
#include "ui/kit/Tween.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QShowEvent>
#include <cmath>

namespace quillory {

namespace {

// The motion of changes the story makes "within the default animation".
constexpr Animation storyDefault = Animation::easeInOut(0.35);
// The wash tween rises to this opacity, so the theme tints the dark background and does not cover
// it.
constexpr double washLevel = 0.32;
// How far below its place a prompt starts when it appears; placePrompt() shrinks this to 0 as the
// opacity reaches 1.
constexpr double promptRise = 6;
constexpr double columnSpacing = 26;
constexpr double hintInset = 22;
const QColor background = QColor::fromRgbF(0.08f, 0.085f, 0.095f);

// Renders the theme at device resolution: 800 by 600 at ratio 1.5 gives a 1200 by 900 image that
// still paints in 800 by 600 coordinates. The transparent fill is needed because a new QImage
// holds uninitialised pixels. An empty size gives a null image.
QImage themeImage(const QString& id, QSize size, qreal ratio) {
    if (size.isEmpty()) return {};
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SpaceThemeGradient{SpaceTheme::named(id)}.paint(painter, QRectF(QPointF(), QSizeF(size)));
    return image;
}

// Reuses the widget's opacity effect, so calling this on each tween step allocates only once. The
// widget owns the effect, and a graphics effect of another type would be replaced and deleted.
void setOpacity(QWidget* widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

}  // namespace

// Members are initialised in the order the header declares them, so story_ must stay declared
// ahead of lines_ and shownTheme_, which both read it. themeBlend_ starts at 1 because the first
// theme has nothing to blend from.
OnboardingView::OnboardingView(OnboardingStory::Environment environment, QWidget* parent)
    : QWidget(parent),
      story_(new OnboardingStory(std::move(environment), this)),
      lines_(new OnboardingLines(*story_, this)),
      mission_(new MissionCards(this)),
      skip_(new QShortcut(QKeySequence(Qt::Key_Escape), this)),
      linesOpacity_(new Tween(1, this)),
      promptIn_(new Tween(0, this)),
      promptOut_(new Tween(0, this)),
      missionOpacity_(new Tween(0, this)),
      wash_(new Tween(0, this)),
      themeBlend_(new Tween(1, this)),
      shownTheme_(story_->answers().theme) {
    setObjectName(QStringLiteral("onboardingStory"));
    // Qt no longer clears the page before painting, so paintEvent() has to fill the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setPalette(Appearance::current().palette());
    // The page holds the keyboard while no field does, so keys never reach the canvas under it;
    // a click on a chip or swatch leaves the focus where it is.
    setFocusPolicy(Qt::TabFocus);
    // Escape skips, also while a text field has the focus.
    skip_->setObjectName(QStringLiteral("Skip"));
    skip_->setContext(Qt::WindowShortcut);
    connect(skip_, &QShortcut::activated, story_, [this] { story_->finish(true); });
    // The cards start hidden; the missionOpacity_ handler below shows them once the tween rises
    // above 0 and hides them again at 0.
    setOpacity(mission_, 0);
    mission_->hide();

    connect(story_, &OnboardingStory::linesChanged, this, &OnboardingView::relayout);
    connect(story_, &OnboardingStory::promptChanged, this, &OnboardingView::promptChanged);
    // Old lines fade out, but the column returns to full opacity in one jump, so lines typed next
    // are not caught in a fade.
    connect(story_, &OnboardingStory::linesFadingChanged, this, [this] {
        if (story_->linesFading()) linesOpacity_->animateTo(0, appSpring);
        else linesOpacity_->jumpTo(1);
    });
    connect(linesOpacity_, &Tween::valueChanged, this, [this] { lines_->setColumnOpacity(linesOpacity_->value()); });
    connect(story_, &OnboardingStory::missionChanged, this, &OnboardingView::missionChanged);
    connect(story_, &OnboardingStory::themeShownChanged, this,
            [this] { wash_->animateTo(story_->showsTheme() ? washLevel : 0, storyDefault); });
    connect(story_, &OnboardingStory::answersChanged, this, &OnboardingView::themeChanged);
    for (Tween* tween : {wash_, themeBlend_}) connect(tween, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(missionOpacity_, &Tween::valueChanged, this, [this] {
        setOpacity(mission_, missionOpacity_->value());
        mission_->setVisible(missionOpacity_->value() > 0);
    });
    connect(promptIn_, &Tween::valueChanged, this, &OnboardingView::relayout);
    // Each step of the fade re-places the outgoing prompt, and the step that reaches 0 removes it.
    // deleteLater() leaves the deletion to the event loop, and clearing the pointer at once keeps
    // later steps from touching the view.
    connect(promptOut_, &Tween::valueChanged, this, [this] {
        if (!leavingPrompt_) return;
        if (promptOut_->value() <= 0) {
            leavingPrompt_->hide();
            leavingPrompt_->deleteLater();
            leavingPrompt_.clear();
            return;
        }
        relayout();
    });
}

// story_ is a child object, deleted only by the base class destructor, so it is still alive here.
OnboardingView::~OnboardingView() { story_->abandon(); }

double OnboardingView::baseSize() const { return onboardingBaseSize(width()); }

// The width must exceed the minimum: at exactly 760 the cards stay away.
bool OnboardingView::showsMissionColumn() const {
    return story_->showsMission() && width() > missionColumnMinimumWidth;
}

QRect OnboardingView::linesColumn() const { return lines_->geometry(); }

double OnboardingView::washOpacity() const { return wash_->value(); }

// A spontaneous show, such as a restore from minimised, leaves the focus alone, and so does a page
// whose prompt is already up. start() is reached on each show event, restores included.
void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    relayout();
    if (!event->spontaneous() && !prompt_) setFocus(Qt::OtherFocusReason);
    story_->start();
}

// Minimising hides the page spontaneously and the story goes on. Any other hide (its window
// closed) takes the page off the screen and the story runs to its end, a turn later: a page
// hidden on its way to being destroyed (its window torn down) is gone by then and hands nothing over.
void OnboardingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    QMetaObject::invokeMethod(story_, &OnboardingStory::leaveScreen, Qt::QueuedConnection);
}

// Both cached washes were rendered for the old size, so the next paint rebuilds them. The new
// width may also have crossed the minimum for the mission column, which missionChanged() checks.
void OnboardingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    washImage_ = {};
    previousWashImage_ = {};
    missionChanged();
    relayout();
}

// Being asked the same prompt again keeps the current view and whatever was typed in it. A
// different prompt or none moves the view to leavingPrompt_, and only then can a new one be
// created.
void OnboardingView::promptChanged() {
    const auto asked = story_->prompt();
    if (prompt_ && (!asked || prompt_->prompt() != *asked)) {
        // There is one slot for an outgoing prompt, so one still fading is dropped when the next
        // starts to leave.
        if (leavingPrompt_) leavingPrompt_->deleteLater();
        leavingPrompt_ = prompt_;
        prompt_.clear();
        // The keyboard stays with the page, not with whatever follows the field in the window.
        if (leavingPrompt_->isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
        leavingPrompt_->setEnabled(false);
        // The fade starts from the opacity reached so far: a prompt replaced at 0.4 goes from 0.4
        // to 0 without flashing to full.
        promptOut_->jumpTo(promptIn_->value());
        promptOut_->animateTo(0, appSpring);
        // When the value is already 0 there may be no further change to trigger the cleanup in the
        // promptOut_ handler.
        if (promptOut_->value() <= 0 && leavingPrompt_) {
            leavingPrompt_->deleteLater();
            leavingPrompt_.clear();
        }
    }
    if (asked && !prompt_) {
        prompt_ = new OnboardingPromptView(*story_, *asked, baseSize(), this);
        // The tween may still hold the previous prompt's value, so it restarts from 0.
        promptIn_->jumpTo(0);
        prompt_->show();
        prompt_->focusField();
        promptIn_->animateTo(1, appSpring);
    }
    lines_->update();
    relayout();
}

void OnboardingView::missionChanged() {
    mission_->setPinned(story_->pinned());
    mission_->setAligned(story_->aligned());
    missionOpacity_->animateTo(showsMissionColumn() ? 1 : 0, storyDefault);
    relayout();
}

// Runs on a change to any answer, hence the early return when the theme is the same. The current
// image becomes the previous one without being rendered again; if it was never painted it is null,
// and paintEvent() renders it when needed.
void OnboardingView::themeChanged() {
    const QString& theme = story_->answers().theme;
    if (theme == shownTheme_) return;
    previousTheme_ = std::exchange(shownTheme_, theme);
    previousWashImage_ = std::exchange(washImage_, {});
    themeBlend_->jumpTo(0);
    themeBlend_->animateTo(1, appSlowSpring);
}

// Takes the lines' column as its own, so lines_ must have its geometry before this runs. With
// motion allowed, an appearance of 0.5 puts the view 3 pixels below top; with reduced motion only
// the opacity changes.
void OnboardingView::placePrompt(OnboardingPromptView* view, double appearance, int top) {
    if (!view) return;
    const bool reduce = Appearance::current().reduceMotion();
    const QRect column = lines_->geometry();
    const int height = view->hasHeightForWidth() ? view->heightForWidth(column.width()) : view->sizeHint().height();
    const double sink = reduce ? 0 : (1 - std::clamp(appearance, 0.0, 1.0)) * promptRise;
    view->setGeometry(column.left(), top + int(std::lround(sink)), column.width(), height);
    setOpacity(view, appearance);
}

void OnboardingView::relayout() {
    const double w = width();
    const double base = baseSize();
    const double margin = 0.08 * w;
    const double gap = 0.05 * w;
    const double missionWidth = 0.34 * w;
    // Cards that are still fading out keep their room, so the lines do not run underneath them.
    const bool mission = showsMissionColumn() || missionOpacity_->value() > 0;
    // At width 1000 the margins take 160 and the cards with their gap 390, leaving 450 for the
    // lines, or 840 without cards.
    const int columnWidth = std::max(1, int(std::lround(w - 2 * margin - (mission ? gap + missionWidth : 0))));
    lines_->setBaseSize(base);
    if (prompt_) prompt_->setBaseSize(base);
    const int linesHeight = lines_->heightForWidth(columnWidth);
    int promptHeight = 0;
    if (prompt_) {
        prompt_->setFixedWidth(columnWidth);
        promptHeight = prompt_->hasHeightForWidth() ? prompt_->heightForWidth(columnWidth) : prompt_->sizeHint().height();
    }
    const int stack = linesHeight + (prompt_ ? int(columnSpacing) + promptHeight : 0);
    const int top = (height() - stack) / 2;
    lines_->setGeometry(int(std::lround(margin)), top, columnWidth, linesHeight);
    const int promptTop = top + linesHeight + int(columnSpacing);
    placePrompt(prompt_, promptIn_->value(), promptTop);
    if (leavingPrompt_) placePrompt(leavingPrompt_, promptOut_->value(), leavingPrompt_->y());
    const int side = int(std::min<double>(missionWidth, height()));
    mission_->setGeometry(int(std::lround(w - margin - missionWidth)), (height() - side) / 2,
                          int(std::lround(missionWidth)), side);
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background);
    const double wash = wash_->value();
    if (wash > 0) {
        const qreal ratio = devicePixelRatioF();
        if (washImage_.isNull()) washImage_ = themeImage(shownTheme_, size(), ratio);
        const double blend = std::clamp(themeBlend_->value(), 0.0, 1.0);
        // The two themes share the wash by the blend: at wash 0.32 and blend 0.25 the old one gets
        // 0.24 and the new one 0.08. previousTheme_ is empty until the first change.
        if (blend < 1 && !previousTheme_.isEmpty()) {
            if (previousWashImage_.isNull()) previousWashImage_ = themeImage(previousTheme_, size(), ratio);
            painter.setOpacity(wash * (1 - blend));
            painter.drawImage(QPointF(), previousWashImage_);
        }
        painter.setOpacity(wash * blend);
        painter.drawImage(QPointF(), washImage_);
        // Without this the hint below would be drawn at the wash's opacity.
        painter.setOpacity(1);
    }
    const QFont font = systemFont(12);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.26f));
    const QRectF hintRect(0, height() - hintInset - metrics.height(), width(), metrics.height());
    painter.drawText(hintRect, Qt::AlignCenter, hint.toString());
}

}  // namespace quillory
