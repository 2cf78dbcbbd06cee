#include "window/BasicsChecklistOverlay.h"

#include "platform/RawValues.h"
#include "ui/kit/Colors.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Tween.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr int cardWidth = 260;

QString stepTitle(BasicsStep step) {
    switch (step) {
    case BasicsStep::note: return QStringLiteral("Write a note");
    case BasicsStep::sticky: return QStringLiteral("Add a sticky");
    case BasicsStep::quickSticky: return QStringLiteral("Send a quick sticky");
    case BasicsStep::title: return QStringLiteral("Add a title");
    case BasicsStep::image: return QStringLiteral("Add a picture");
    case BasicsStep::imageNote: return QStringLiteral("Write on a picture");
    case BasicsStep::color: return QStringLiteral("Colour a card");
    case BasicsStep::folder: return QStringLiteral("Make a folder");
    case BasicsStep::pile: return QStringLiteral("Stack a pile");
    case BasicsStep::search: return QStringLiteral("Search");
    case BasicsStep::space: return QStringLiteral("Make a space");
    }
    return {};
}

}  // namespace

BasicsChecklistOverlay::BasicsChecklistOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("basicsChecklist"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    title_ = new QLabel(QStringLiteral("Learn the basics"), this);
    title_->setFont(appHeadline());
    count_ = new QLabel(this);
    count_->setFont(appCaption());
    fold_ = new QPushButton(this);
    fold_->setFlat(true);
    fold_->setFixedWidth(44);
    close_ = new QPushButton(QStringLiteral("✕"), this);
    close_->setFixedWidth(28);
    close_->setFlat(true);
    close_->setAccessibleName(QStringLiteral("Close"));
    auto* heading = new QVBoxLayout;
    heading->setSpacing(0);
    heading->addWidget(title_);
    heading->addWidget(count_);
    header->addLayout(heading);
    header->addStretch();
    header->addWidget(fold_, 0, Qt::AlignTop);
    header->addWidget(close_, 0, Qt::AlignTop);
    layout->addLayout(header);

    steps_ = new QWidget(this);
    auto* list = new QVBoxLayout(steps_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(4);
    for (std::size_t i = 0; i < RawValues<BasicsStep>::values.size(); ++i) {
        const auto step = BasicsStep(i);
        auto* box = new QCheckBox(stepTitle(step), steps_);
        box->setObjectName(QStringLiteral("basicsStep-") + rawValue(step));
        box->setFont(appBody());
        // The window decides what is ticked; a click only asks it to toggle.
        connect(box, &QCheckBox::clicked, this, [this, step, box] {
            box->setChecked(fields_.learned.contains(step));
            if (fields_.onToggle) fields_.onToggle(step);
        });
        list->addWidget(box);
        boxes_.append(box);
    }
    layout->addWidget(steps_);
    connect(fold_, &QPushButton::clicked, this, [this] {
        if (fields_.setCollapsed) fields_.setCollapsed(!fields_.isCollapsed);
    });
    connect(close_, &QPushButton::clicked, this, [this] {
        if (fields_.onClose) fields_.onClose();
    });
    setFixedWidth(cardWidth);
    setFields({});

    fade_ = new QGraphicsOpacityEffect(this);
    fade_->setOpacity(0);
    setGraphicsEffect(fade_);
    opacity_ = new Tween(0, this);
    connect(opacity_, &Tween::valueChanged, this, [this] {
        fade_->setOpacity(opacity_->value());
        if (opacity_->value() <= 0 && gone_) std::exchange(gone_, nullptr)();
    });
}

void BasicsChecklistOverlay::appear(bool animated) { opacity_->moveTo(1, appFade, animated); }

void BasicsChecklistOverlay::leave(bool animated, std::function<void()> gone) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    gone_ = std::move(gone);
    if (opacity_->value() <= 0 && gone_) return std::exchange(gone_, nullptr)();
    opacity_->moveTo(0, appFade, animated);
}

void BasicsChecklistOverlay::setFields(Fields fields) {
    fields_ = std::move(fields);
    count_->setText(QStringLiteral("%1 of %2").arg(fields_.learned.size()).arg(boxes_.size()));
    fold_->setText(fields_.isCollapsed ? QStringLiteral("Show") : QStringLiteral("Hide"));
    steps_->setVisible(!fields_.isCollapsed);
    for (qsizetype i = 0; i < boxes_.size(); ++i) boxes_[i]->setChecked(fields_.learned.contains(BasicsStep(i)));
    adjustSize();
}

void BasicsChecklistOverlay::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    QPalette colors = palette();
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    colors.setColor(QPalette::WindowText, text);
    colors.setColor(QPalette::ButtonText, text);
    colors.setColor(QPalette::Text, text);
    setPalette(colors);
    update();
}

QRect BasicsChecklistOverlay::placement(const QRect& area) const {
    const int height = std::min(sizeHint().height(), std::max(0, area.height() - topPadding - bottomPadding));
    return {area.right() + 1 - trailingPadding - width(), area.top() + topPadding, width(), height};
}

QCheckBox* BasicsChecklistOverlay::stepBox(BasicsStep step) const { return boxes_.value(qsizetype(step)); }

void BasicsChecklistOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(card, dark_ ? QColor(38, 40, 46, 235) : QColor(255, 255, 255, 240));
    painter.setPen(withOpacity(dark_ ? QColor(Qt::white) : QColor(Qt::black), 0.1));
    painter.drawPath(card);
}

}  // namespace quillory
