#include "pdf/PDFAssetPreview.h"

#include "pdf/PDFPageControls.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/ReaderPDFView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

namespace quillory {

namespace {
constexpr int barHeight = 36;
constexpr int barGap = 12;
}  // namespace

PDFAssetPreview::PDFAssetPreview(AssetPreviewFields fields, std::optional<qint64> startPage, MediaOpeningModel opening,
                                 QWidget* parent)
    : AssetPreviewBase(fields, std::move(opening), parent) {
    Q_ASSERT(fields.storage);
    model_ = new PDFReaderModel(fields.asset, *fields.storage, startPage, this);
    ReaderPDFView* view = model_->pdfView();
    view->setParent(this);
    view->hide();
    controlsBar_ = new QWidget(this);
    auto* row = new QHBoxLayout(controlsBar_);
    row->setContentsMargins(10, 2, 10, 2);
    controls_ = new PDFPageControls(*model_, controlsBar_);
    row->addWidget(controls_);
    QPalette light = controlsBar_->palette();
    light.setColor(QPalette::WindowText, Qt::white);
    light.setColor(QPalette::Text, Qt::white);
    light.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 150));
    controlsBar_->setPalette(light);
    controlsBar_->hide();
    connect(model_, &PDFReaderModel::documentChanged, this, &PDFAssetPreview::showState);
    connect(model_, &PDFReaderModel::failureChanged, this, &PDFAssetPreview::showState);
    connect(model_, &PDFReaderModel::currentPageChanged, this, qOverload<>(&QWidget::update));
    place();
    model_->load();
}

PDFAssetPreview::~PDFAssetPreview() { model_->close(); }

QString PDFAssetPreview::placeholderSymbol() const {
    return model_->document() ? QString() : QStringLiteral("doc.richtext");
}

QString PDFAssetPreview::subtitle() const {
    if (model_->pageCount() < 1) return {};
    return tr("Page %1 of %2").arg(model_->currentPage()).arg(model_->pageCount());
}

void PDFAssetPreview::showState() {
    if (model_->failure()) {
        setMessage(*model_->failure());
        return;
    }
    if (!model_->document()) return;
    setMessage({});
    model_->pdfView()->show();
    controlsBar_->show();
    place();
}

void PDFAssetPreview::place() {
    const QRect area = contentRect().toRect();
    const QSize bar = controlsBar_->sizeHint();
    model_->pdfView()->setGeometry(area.adjusted(0, 0, 0, -(barHeight + barGap)));
    controlsBar_->setGeometry(area.center().x() - bar.width() / 2, area.bottom() - barHeight + 1, bar.width(), barHeight);
}

void PDFAssetPreview::resizeEvent(QResizeEvent* event) {
    AssetPreviewBase::resizeEvent(event);
    place();
}

void PDFAssetPreview::paintEvent(QPaintEvent* event) {
    AssetPreviewBase::paintEvent(event);
    if (!controlsBar_->isVisible()) return;
    // The controls sit in a capsule of their own below the pages.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(controlsBar_->geometry());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 38));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

}  // namespace quillory
