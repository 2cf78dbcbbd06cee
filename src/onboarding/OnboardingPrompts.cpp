/*
 * Builds the controls with which the user answers the story's questions and keeps them in step
 * with the answers the story holds. A click or a keystroke goes to the story, which changes its
 * answers and signals; the view then reads them back and updates its chips, swatches, pill and
 * field. Return or the pill lets the story go on, while chips and swatches only alter answers. The
 * story is held by reference, so it must outlive the view.
 */
#include "onboarding/OnboardingPrompts.h"

#include "onboarding/FlowLayout.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/SpaceThemeGradient.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr double chipHeight = 40;
constexpr double chipPadding = 16;

QFont fieldFont(double base) { return systemFont(base, QFont::DemiBold); }

// The transparent base, with the frame and the background fill turned off in makeField, leaves
// just the text on the story's backdrop.
QPalette fieldPalette() {
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, AppAccent(true));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgbF(1, 1, 1, 0.26f));
    palette.setColor(QPalette::Highlight, withOpacity(AppAccent(true), 0.35));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

}  // namespace

QString interestTitle(OnboardingInterest interest) {
    switch (interest) {
    case OnboardingInterest::study: return QStringLiteral("School & studies");
    case OnboardingInterest::work: return QStringLiteral("Work projects");
    case OnboardingInterest::writing: return QStringLiteral("Writing & ideas");
    case OnboardingInterest::inspiration: return QStringLiteral("Things I love");
    case OnboardingInterest::everything: return QStringLiteral("A bit of everything");
    }
    return {};
}

InterestChip::InterestChip(OnboardingInterest interest, QWidget* parent)
    : PressableButton(PressableButtonStyle{0.96}, parent), interest_(interest) {
    setText(interestTitle(interest));
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Qt ignores setChecked on a button that is not checkable, so setCheckable comes first. A
// checkable button also flips its checked state by itself on a click, while chosen_ changes only
// here, so a click handler can still read the old choice from it.
void InterestChip::setChosen(bool chosen) {
    if (chosen_ == chosen) return;
    chosen_ = chosen;
    setCheckable(true);
    setChecked(chosen);  // read as "selected" by accessibility
    update();
}

QSize InterestChip::sizeHint() const {
    // Rounded up so that the title is not cut by a fraction: 90.3 points of text give 90.3 + 32 =
    // 122.3, so 123.
    return {int(std::ceil(QFontMetricsF(appBodyMedium()).horizontalAdvance(text()) + 2 * chipPadding)),
            int(chipHeight)};
}

void InterestChip::paintLabel(QPainter& painter, const QRectF& rect) {
    const QPainterPath shape = capsule(rect);
    painter.fillPath(shape, chosen_ ? AppAccent(true) : QColor::fromRgbF(1, 1, 1, 0.07f));
    if (!chosen_) {
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14f), 1));
        // Half a point inwards, so that the 1-point stroke, centred on its path, stays inside the
        // rect.
        painter.drawPath(capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5)));
    }
    painter.setFont(appBodyMedium());
    painter.setPen(chosen_ ? AppAccentLabel(true) : QColor(Qt::white));
    painter.drawText(rect, Qt::AlignCenter, text());
}

ThemeSwatch::ThemeSwatch(const SpaceTheme& theme, QWidget* parent)
    : PressableButton(PressableButtonStyle{0.94}, parent), theme_(theme) {
    setToolTip(theme.name);
    setAccessibleName(theme.name);
    setFixedSize(34, 34);
}

void ThemeSwatch::setChosen(bool chosen) {
    if (chosen_ == chosen) return;
    chosen_ = chosen;
    setCheckable(true);
    setChecked(chosen);
    update();
}

void ThemeSwatch::paintLabel(QPainter& painter, const QRectF& rect) {
    paintThemeSwatch(painter, rect, theme_, QColor::fromRgbF(1, 1, 1, chosen_ ? 0.95f : 0.2f), chosen_ ? 2 : 1);
}

void StoryPill::paintEvent(QPaintEvent* event) {
    // A named guard, so that it lasts through the base class's painting; an unnamed temporary
    // would end before it.
    const Appearance::Drawing dark(true);
    AccentPill::paintEvent(event);
}

// Only the controls the prompt needs are made, so field_ and pill_ may stay null and the lists
// empty, and the other methods allow for that. The connections use this view as their context and
// end with it.
OnboardingPromptView::OnboardingPromptView(OnboardingStory& story, OnboardingPrompt prompt, double baseSize,
                                           QWidget* parent)
    : QWidget(parent), story_(story), prompt_(prompt) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The lambdas copy this pointer, for they run long after the constructor's locals are gone.
    OnboardingStory* teller = &story_;
    const auto makeField = [&](const QString& title, const QString& text) {
        field_ = new QLineEdit(text, this);
        field_->setPlaceholderText(title);
        field_->setFrame(false);
        field_->setAttribute(Qt::WA_MacShowFocusRect, false);
        field_->setPalette(fieldPalette());
        field_->setAutoFillBackground(false);
        field_->setAccessibleName(title);
        stack->addWidget(field_);
    };
    const auto makePill = [&](const QString& title) {
        pill_ = new StoryPill({title, [teller] { teller->resumeStory(); }}, this);
        stack->addWidget(pill_, 0, Qt::AlignLeft);
    };
    switch (prompt) {
    case OnboardingPrompt::name:
        makeField(QStringLiteral("Your name"), story_.answers().name);
        // textEdited reports the user's typing but not setText, so what sync() writes into the
        // field does not come back as a new answer.
        connect(field_, &QLineEdit::textEdited, this, [teller](const QString& text) { teller->setName(text); });
        connect(field_, &QLineEdit::returnPressed, this, [teller] { teller->submitName(); });
        break;
    case OnboardingPrompt::mission: makePill(QStringLiteral("Sounds like me")); break;
    case OnboardingPrompt::interests: {
        auto* holder = new QWidget(this);
        auto* flow = new FlowLayout(10, holder);
        for (OnboardingInterest interest : allOnboardingInterests) {
            auto* chip = new InterestChip(interest, holder);
            connect(chip, &QAbstractButton::clicked, this, [teller, chip] {
                // Reads the choice as it was before this click: toggleInterest changes the
                // answers, and only the sync() that follows changes isChosen().
                teller->toggleInterest(chip->interest(), chip->isChosen());
            });
            flow->addWidget(chip);
            chips_.append(chip);
        }
        stack->addWidget(holder);
        makePill(QStringLiteral("Continue"));
        break;
    }
    case OnboardingPrompt::space: {
        makeField(QStringLiteral("Space name"), story_.answers().spaceName);
        connect(field_, &QLineEdit::textEdited, this, [teller](const QString& text) { teller->setSpaceName(text); });
        connect(field_, &QLineEdit::returnPressed, this, [teller] { teller->submitSpaceName(); });
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->setContentsMargins(0, 0, 0, 0);
        for (const SpaceTheme& theme : SpaceTheme::presets()) {
            if (theme.dots) continue;
            auto* swatch = new ThemeSwatch(theme, this);
            const QString id = theme.id;
            connect(swatch, &QAbstractButton::clicked, this, [teller, id] { teller->chooseTheme(id); });
            row->addWidget(swatch, 0, Qt::AlignVCenter);
            swatches_.append(swatch);
        }
        row->addStretch();
        stack->addLayout(row);
        break;
    }
    case OnboardingPrompt::open: makePill(QStringLiteral("Continue")); break;
    }
    // Needs field_ to exist, so it follows the switch. The signal reports later changes only, so
    // sync() is also called once by hand to show the answers given before.
    setBaseSize(baseSize);
    connect(&story_, &OnboardingStory::answersChanged, this, &OnboardingPromptView::sync);
    sync();
}

void OnboardingPromptView::setBaseSize(double base) {
    if (!field_) return;
    field_->setFont(fieldFont(base));
    // Rounded up with 4 to spare: a font height of 31.2 gives 32 + 4 = 36.
    field_->setMinimumHeight(int(std::ceil(QFontMetricsF(fieldFont(base)).height())) + 4);
}

void OnboardingPromptView::focusField() {
    if (field_) field_->setFocus(Qt::OtherFocusReason);
}

// The controls follow the answers: chosen chips and swatches, the pill, the bound field.
void OnboardingPromptView::sync() {
    const OnboardingAnswers& answers = story_.answers();
    for (InterestChip* chip : chips_) chip->setChosen(answers.interests.contains(chip->interest()));
    for (ThemeSwatch* swatch : swatches_) swatch->setChosen(swatch->themeID() == answers.theme);
    // The pill cannot leave the interests prompt with nothing picked; the pills of other prompts
    // are not touched.
    if (prompt_ == OnboardingPrompt::interests && pill_) pill_->setEnabled(!answers.interests.isEmpty());
    if (field_) {
        const QString& bound = prompt_ == OnboardingPrompt::name ? answers.name : answers.spaceName;
        // Writes only a real difference, because setText moves the cursor to the end, which would
        // disturb typing in the middle of the text. While the user types, both are equal already;
        // after Return on " Ada " the trimmed "Ada" is put in.
        if (field_->text() != bound) field_->setText(bound);
    }
}

}  // namespace quillory
