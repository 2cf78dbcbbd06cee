/*
 * Paints one PDF page by handing the whole widget area to an AssetImageLoader, which is a child of
 * the widget. A change in the loader or in the appearance only asks for a repaint, while showing
 * and hiding tell the loader when to appear and disappear.
 */
#include "media/PDFPageImage.h"

#include "ui/kit/Appearance.h"

#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>

namespace quillory {

PDFPageImage::PDFPageImage(const FileAsset& asset, FileAssetStorage& storage, qint64 page, QWidget* parent)
    : QWidget(parent), loader_(new AssetImageLoader(asset, storage, AssetImageLoader::PDFPage{page}, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(loader_, &AssetImageLoader::changed, this, qOverload<>(&QWidget::update));
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void PDFPageImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    loader_->paint(painter, rect(), Qt::AlignCenter);
}

void PDFPageImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a window is minimized; they leave
    // the loader alone.
    if (!event->spontaneous()) loader_->appear();
}

void PDFPageImage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) loader_->disappear();
}

}  // namespace quillory
