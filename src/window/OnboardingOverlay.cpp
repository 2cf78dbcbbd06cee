/*
 * Hosts the first-run story in a layout without margins and plays its exit. Until leave is called
 * the story draws itself; then a picture replaces it, and a tween from 0 to 1 drives each repaint
 * and finally the caller's callback.
 */
#include "window/OnboardingOverlay.h"

#include "onboarding/OnboardingView.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Tween.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillory {

OnboardingOverlay::OnboardingOverlay(OnboardingStory::Environment environment, QWidget* parent)
    : QWidget(parent), view_(new OnboardingView(std::move(environment), this)) {
    setObjectName(QStringLiteral("onboarding"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

OnboardingOverlay::~OnboardingOverlay() = default;

OnboardingStory& OnboardingOverlay::story() const { return view_->story(); }

void OnboardingOverlay::leave(bool reduceMotion, std::function<void()> done) {
    // A second call while leaving is dropped together with its callback.
    if (leaving_) return;
    // The story leaves as a picture of itself, so it can grow while it fades.
    picture_ = grab();
    grows_ = !reduceMotion;
    view_->hide();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    leaving_ = new Tween(0, this);
    gone_ = std::move(done);
    connect(leaving_, &Tween::valueChanged, this, [this] {
        update();
        // The callback is emptied before it runs, so further value changes at 1 cannot run it
        // twice.
        if (leaving_->value() >= 1 && gone_) std::exchange(gone_, nullptr)();
    });
    const Animation motion = reduceMotion ? appFade : appSlowSpring;
    leaving_->animateTo(1, motion);
}

void OnboardingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!leaving_) return;
    // Halfway, at 0.5, the picture has opacity 0.5 and scale 1.03; the clamp keeps a value past 1
    // from turning the opacity negative.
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
