/*
 * Builds the frame around a media page: a backdrop over the whole widget, a header row with back
 * button, title and counterweight, the page's content, and a stage on top of it all. Backdrop and
 * header are wrapped in pieces tied to the opening model. Leaving by button or by Escape ends in
 * the same onClose callback. Both are switched together by updateBack, which reads two flags:
 * whether the title is being edited and whether the page keeps Escape for itself.
 */
#include "media/AssetPreviewContainer.h"

#include "media/InlineImageTitle.h"
#include "media/MediaOpeningPieces.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/PaintBands.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillory {

namespace {

// Behind the page: the window's own background with Reduce Transparency, else a wash over the
// canvas blurred.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* parent) : QWidget(parent), behind_(new GlassBackdrop(*this)) {
        setObjectName(QStringLiteral("mediaBackdrop"));
        // Under the wash a blur that trails what lies behind by a frame does not show; made on
        // the window thread, each change behind (a card settling) held a frame up by a blur of
        // the whole window.
        behind_->setBlursAhead(true);
        // The colours are read afresh at each paint, so a repaint is all that a changed appearance
        // needs.
        connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Appearance& look = Appearance::current();
        QColor fill = look.windowBackground();
        // With transparency reduced the blur is not painted at all. Otherwise the window colour
        // goes over it at 0.82, which lets 18 percent of the blur through.
        if (!look.reduceTransparency()) {
            QPainterPath whole;
            whole.addRect(rect());
            behind_->paint(painter, whole);
            fill.setAlphaF(0.82f);
        }
        // A see-through fill of the whole window is drawn by Qt's pool while this thread waits,
        // unless it comes a band of rows at a time.
        paintInBands(painter, QRectF(rect()), [&](QPainter& band) { band.fillRect(rect(), fill); }, imageBandPixels,
                     mostImageBands);
    }

private:
    GlassBackdrop* behind_;
};

class TitleCapsule : public QWidget {
public:
    TitleCapsule(InlineImageTitle* title, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("titleCapsule"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(AssetPreviewContainer::capsulePadding, 0, AssetPreviewContainer::capsulePadding, 0);
        // Adding the title to this layout makes the capsule its parent, which is what
        // titleCapsule() relies on to find the capsule again.
        layout->addWidget(title, 0, Qt::AlignVCenter);
        setFixedHeight(AssetPreviewContainer::capsuleHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half the height as radius gives fully round ends: 18 for the fixed height of 36.
        paintGlass(painter, QRectF(rect()), height() / 2.0);
    }
};

}  // namespace

AssetPreviewContainer::AssetPreviewContainer(Fields fields, QWidget* parent)
    : QWidget(parent),
      onClose_(std::move(fields.onClose)),
      reservesEscape_(fields.reservesEscape),
      content_(fields.content) {
    setObjectName(QStringLiteral("assetPreviewContainer"));
    setFocusPolicy(Qt::StrongFocus);
    MediaOpeningModel* opening = fields.opening;

    // The backdrop stays out of the layout, since it must reach under the padding to the edges.
    // Its geometry is therefore set by hand, here and in resizeEvent.
    backdrop_ = new MediaChrome(opening, MediaOpeningModel::Role::background, false, new Backdrop(nullptr), this);
    backdrop_->setGeometry(rect());

    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("mediaHeader"));
    auto* header = new QHBoxLayout(row);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(headerSpacing);
    back_ = new GlassRoundButton({.symbol = QStringLiteral("arrow.left"),
                                  .label = tr("Back to space"),
                                  .help = tr("Back to space (Esc)"),
                                  .action = [this] {
                                      if (onClose_) onClose_();
                                  }},
                                 row);
    title_ = new InlineImageTitle;
    title_->setTitle(fields.title);
    title_->setRename(std::move(fields.onRename));
    auto* capsule = new TitleCapsule(title_, row);
    counterweight_ = new QWidget(row);
    // As wide as the button's widget (its 36-point circle and the room it lifts into), so the
    // title stays exactly centred.
    counterweight_->setFixedSize(back_->sizeHint());
    counterweight_->setAccessibleName(QString());
    header->addWidget(back_, 0, Qt::AlignVCenter);
    // Equal stretches on both sides, together with end pieces of equal width, put the capsule in
    // the middle.
    header->addStretch(1);
    header->addWidget(capsule, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(counterweight_, 0, Qt::AlignVCenter);
    header_ = new MediaChrome(opening, MediaOpeningModel::Role::chrome, true, row, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(rowSpacing);
    layout->addWidget(header_);
    // Without content the stretch takes its place and keeps the header at the top.
    if (content_) layout->addWidget(content_, 1);
    else layout->addStretch(1);

    escape_ = new QAction(tr("Back to space"), this);
    escape_->setShortcut(QKeySequence(Qt::Key_Escape));
    // The shortcut works only while the focus is in the frame or one of its children, which is why
    // showEvent sees to the focus.
    escape_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape_, &QAction::triggered, back_, [this] {
        if (back_->isEnabled() && onClose_) onClose_();
    });
    addAction(escape_);
    // An open title field needs Escape for cancelling the rename, so the way back is off until
    // editing ends.
    connect(title_, &InlineImageTitle::editingChanged, this, [this](bool editing) {
        editingTitle_ = editing;
        updateBack();
    });

    // Made last, so that it starts above the header and the content; the backdrop then goes below
    // all its siblings.
    stage_ = new MediaOpeningStage(this);
    backdrop_->lower();
    // Applies a reservesEscape that was already set in the fields, since setReservesEscape acts
    // only on a change.
    updateBack();
}

QWidget* AssetPreviewContainer::titleCapsule() const { return title_->parentWidget(); }

void AssetPreviewContainer::setTitle(const QString& title) { title_->setTitle(title); }

void AssetPreviewContainer::setReservesEscape(bool reserves) {
    if (reservesEscape_ == reserves) return;
    reservesEscape_ = reserves;
    updateBack();
}

void AssetPreviewContainer::updateBack() {
    // Either flag alone is enough to turn both off. If a rename ends while the page still reserves
    // Escape, button and shortcut stay disabled.
    const bool enabled = !editingTitle_ && !reservesEscape_;
    back_->setEnabled(enabled);
    escape_->setEnabled(enabled);
}

void AssetPreviewContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    backdrop_->setGeometry(rect());
}

void AssetPreviewContainer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Raised again at each show, so that pieces in flight are drawn over children the page added
    // after construction.
    stage_->raise();
    // A child that already holds the focus, such as an open field, keeps it.
    if (!focusWidget()) setFocus(Qt::OtherFocusReason);
}

}  // namespace quillory
