#include "window/OnboardingOverlay.h"

#include "model/Text.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Tween.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

OnboardingOverlay::OnboardingOverlay(std::function<void(const OnboardingAnswers&)> onFinish, QWidget* parent)
    : QWidget(parent), onFinish_(std::move(onFinish)) {
    setObjectName(QStringLiteral("onboarding"));
    page_ = new QWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(page_, 0, Qt::AlignHCenter);
    outer->addStretch();
    auto* layout = new QVBoxLayout(page_);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Welcome to Quillory"), page_);
    title->setFont(appTitle());
    layout->addWidget(title, 0, Qt::AlignHCenter);
    name_ = new QLineEdit(page_);
    name_->setPlaceholderText(QStringLiteral("Your name"));
    spaceName_ = new QLineEdit(page_);
    spaceName_->setPlaceholderText(QStringLiteral("Name your first space"));
    for (QLineEdit* field : {name_, spaceName_}) {
        field->setFont(appBody());
        field->setMinimumWidth(320);
        layout->addWidget(field);
    }
    begin_ = new QPushButton(QStringLiteral("Begin"), page_);
    begin_->setDefault(true);
    skip_ = new QPushButton(QStringLiteral("Skip"), page_);
    skip_->setFlat(true);
    layout->addWidget(begin_);
    layout->addWidget(skip_, 0, Qt::AlignHCenter);
    connect(begin_, &QPushButton::clicked, this, &OnboardingOverlay::finish);
    connect(skip_, &QPushButton::clicked, this, &OnboardingOverlay::finish);
    connect(name_, &QLineEdit::returnPressed, this, &OnboardingOverlay::finish);
    connect(spaceName_, &QLineEdit::returnPressed, this, &OnboardingOverlay::finish);
}

OnboardingOverlay::~OnboardingOverlay() = default;

void OnboardingOverlay::finish() {
    if (finished_) return;
    finished_ = true;
    OnboardingAnswers answers;
    answers.name = text::trimmed(name_->text());
    answers.spaceName = spaceName_->text();
    if (onFinish_) onFinish_(answers);
}

void OnboardingOverlay::leave(bool reduceMotion, std::function<void()> done) {
    if (leaving_) return;
    // The story leaves as a picture of itself, so it can grow while it fades.
    picture_ = grab();
    grows_ = !reduceMotion;
    page_->hide();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    leaving_ = new Tween(0, this);
    gone_ = std::move(done);
    connect(leaving_, &Tween::valueChanged, this, [this] {
        update();
        if (leaving_->value() >= 1 && gone_) std::exchange(gone_, nullptr)();
    });
    const Animation motion = reduceMotion ? appFade : appSlowSpring;
    leaving_->animateTo(1, motion);
}

void OnboardingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!leaving_) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    const double t = std::clamp(leaving_->value(), 0.0, 1.0);
    painter.setOpacity(1 - t);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = grows_ ? 1 + 0.06 * t : 1;
    painter.translate(rect().center());
    painter.scale(scale, scale);
    painter.translate(-rect().center());
    painter.drawPixmap(rect(), picture_);
}

}  // namespace quillory
