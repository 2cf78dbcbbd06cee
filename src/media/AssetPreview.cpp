#include "media/AssetPreview.h"

#include "ui/kit/GlassRoundButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace quillory {

AssetPreviewBase::AssetPreviewBase(AssetPreviewFields fields, MediaOpeningModel opening, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), opening_(std::move(opening)) {
    close_ = new GlassRoundButton({.symbol = QStringLiteral("xmark"), .label = tr("Close"),
                                   .action = [this] { close(); }},
                                  this);
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    setFocusPolicy(Qt::StrongFocus);
}

AssetPreviewBase::~AssetPreviewBase() = default;

void AssetPreviewBase::setImage(QImage image) { image_ = std::move(image); message_.clear(); update(); emit contentChanged(); }
void AssetPreviewBase::setMessage(QString message) { image_ = {}; message_ = std::move(message); update(); emit contentChanged(); }
QRectF AssetPreviewBase::contentRect() const { return QRectF(rect()).adjusted(24, 64, -24, -24); }

void AssetPreviewBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 230));
}

void AssetPreviewBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) { close(); return; }
    QWidget::keyPressEvent(event);
}

bool AssetPreviewBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void AssetPreviewBase::resizeEvent(QResizeEvent*) { placeButton(); }
void AssetPreviewBase::showEvent(QShowEvent*) {}
void AssetPreviewBase::placeButton() { close_->move(width() - close_->width() - 16, 14); }

void AssetPreviewBase::close() {
    if (fields_.onClose) fields_.onClose();
}

ImageAssetPreview::ImageAssetPreview(AssetPreviewFields fields, MediaOpeningModel opening, QWidget* parent)
    : AssetPreviewBase(std::move(fields), std::move(opening), parent) {}

VideoAssetPreview::VideoAssetPreview(AssetPreviewFields fields, MediaOpeningModel opening, QWidget* parent)
    : AssetPreviewBase(std::move(fields), std::move(opening), parent) {}
QString VideoAssetPreview::subtitle() const { return {}; }

PDFAssetPreview::PDFAssetPreview(AssetPreviewFields fields, std::optional<int> startPage, MediaOpeningModel opening,
                                 QWidget* parent)
    : AssetPreviewBase(std::move(fields), std::move(opening), parent), page_(startPage.value_or(0)) {}
QString PDFAssetPreview::subtitle() const { return {}; }

}  // namespace quillory
