#include "pdf/PDFAssetPreview.h"

#include "media/AssetPreviewContainer.h"
#include "pdf/PDFMarkEditor.h"
#include "pdf/PDFPageControls.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/PDFReaderToolbar.h"
#include "pdf/ReaderPDFView.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>

namespace quillory {

namespace {
constexpr int barHeight = 36;
constexpr int rowGap = 14;
}  // namespace

PDFAssetPreview::PDFAssetPreview(AssetPreviewFields fields, std::optional<qint64> startPage, MediaOpeningModel* opening,
                                 QWidget* parent)
    : AssetPreviewBase(fields, opening, parent) {
    Q_ASSERT(fields.storage);
    buildBody();
    model_ = new PDFReaderModel(fields.asset, *fields.storage, startPage, this);
    ReaderPDFView* view = model_->pdfView();
    // The reader lies over the picture in the frame's content.
    view->setParent(body());
    view->hide();
    toolbar_ = new PDFReaderToolbar(*model_, {{}, [this] { saveCopy(); }, [this] { shareCopy(); }}, body());
    toolbar_->setPalette(Appearance::current().palette());
    toolbar_->hide();
    message_ = new QLabel(body());
    message_->setFont(systemFont(12));
    QPalette secondary = message_->palette();
    secondary.setColor(QPalette::WindowText, Appearance::current().secondary());
    message_->setPalette(secondary);
    message_->setAlignment(Qt::AlignCenter);
    message_->hide();
    connect(model_, &PDFReaderModel::documentChanged, this, &PDFAssetPreview::showState);
    connect(model_, &PDFReaderModel::failureChanged, this, &PDFAssetPreview::showState);
    connect(&this->opening(), &MediaOpeningModel::hasLandedChanged, this, &PDFAssetPreview::showState);
    connect(model_, &PDFReaderModel::saveFailureChanged, this, &PDFAssetPreview::place);
    connect(model_, &PDFReaderModel::editorChanged, this, &PDFAssetPreview::showEditor);
    connect(model_, &PDFReaderModel::marksChanged, this, &PDFAssetPreview::showEditor);
    place();
    model_->load();
}

PDFAssetPreview::~PDFAssetPreview() { model_->close(); }

PDFPageControls* PDFAssetPreview::pageControls() const { return toolbar_->pageControls(); }

PDFMarkEditor* PDFAssetPreview::markEditor() const { return editor_; }

QString PDFAssetPreview::placeholderSymbol() const {
    return model_->document() ? QString() : QStringLiteral("doc.richtext");
}

QString PDFAssetPreview::message() const {
    if (actionFailure_) return *actionFailure_;
    return model_->saveFailure().value_or(QString());
}

void PDFAssetPreview::showState() {
    if (model_->failure()) {
        setMessage(*model_->failure());
        return;
    }
    // The live reader waits for the page to land; until then the flying picture stands in.
    if (!model_->document() || !opening().hasLanded()) return;
    setMessage({});
    model_->pdfView()->show();
    toolbar_->show();
    place();
}

void PDFAssetPreview::showEditor() {
    const auto& state = model_->editor();
    // While a mark is edited, Escape closes its card, not the page.
    frame()->setReservesEscape(state.has_value());
    const auto mark = state ? model_->mark(state->markID) : std::nullopt;
    // Another mark gets a card of its own; edits to the same mark keep the card.
    if (editor_ && (!mark || editor_->mark().id != mark->id)) {
        editor_->hide();
        editor_->deleteLater();
        editor_.clear();
    }
    if (!mark) return;
    if (!editor_) {
        const QUuid id = mark->id;
        const QPointer<PDFReaderModel> model(model_);
        editor_ = new PDFMarkEditor(*mark,
                                    {[model, id](PDFMarkColor color, const QString& text) {
                                         if (model) model->updateMark(id, color, text);
                                     },
                                     [model, id] {
                                         if (!model) return;
                                         model->closeEditor();
                                         model->deleteMark(id);
                                     },
                                     [model] {
                                         if (model) model->closeEditor();
                                     }},
                                    body());
    }
    const QRect area = readerArea();
    editor_->placeCard(area.topLeft() + PDFMarkEditor::placement(state->anchor, area.size()));
    editor_->show();
    editor_->raise();
}

void PDFAssetPreview::setActionFailure(std::optional<QString> failure) {
    actionFailure_ = std::move(failure);
    place();
}

void PDFAssetPreview::saveCopy() {
    setActionFailure(std::nullopt);
    const QPointer<PDFAssetPreview> self(this);
    model_->saveCopyToDownloads().then(this, [self](const PDFReaderModel::CopyResult& result) {
        if (!self) return;
        if (!result) self->setActionFailure(QStringLiteral("Nothing was saved to Downloads. ") + result.error());
        emit self->copyFinished(result.value_or(QString()));
    });
}

void PDFAssetPreview::shareCopy() {
    setActionFailure(std::nullopt);
    const QPointer<PDFAssetPreview> self(this);
    model_->makeShareCopy().then(this, [self](const PDFReaderModel::CopyResult& result) {
        if (!self) return;
        if (!result) self->setActionFailure(QStringLiteral("The copy couldn't be prepared. ") + result.error());
        emit self->copyFinished(result.value_or(QString()));
    });
}

QRect PDFAssetPreview::readerArea() const {
    // The editor's anchor is measured in the view's viewport.
    const QWidget* viewport = model_->pdfView()->viewport();
    return QRect(viewport->mapTo(body(), QPoint(0, 0)), viewport->size());
}

void PDFAssetPreview::place() {
    const QRect area = contentRect().toRect();
    const int barWidth = std::min(area.width(), std::max(toolbar_->sizeHint().width(), 560));
    toolbar_->setGeometry(area.center().x() - barWidth / 2, area.top(), barWidth, barHeight);
    int top = area.top() + barHeight + rowGap;
    const QString text = message();
    message_->setText(text.isEmpty() ? QString() : QStringLiteral("⚠ ") + text);
    message_->setVisible(!text.isEmpty() && toolbar_->isVisible());
    if (message_->isVisible()) {
        const int lineHeight = message_->sizeHint().height();
        message_->setGeometry(area.left(), top, area.width(), lineHeight);
        top += lineHeight + rowGap;
    }
    model_->pdfView()->setGeometry(QRect(area.left(), top, area.width(), std::max(0, area.bottom() + 1 - top)));
    if (editor_) showEditor();
}

void PDFAssetPreview::keyPressEvent(QKeyEvent* event) {
    // While a mark is being edited, Escape closes its card, not the page.
    if (event->key() == Qt::Key_Escape && model_->editor()) {
        model_->closeEditor();
        event->accept();
        return;
    }
    AssetPreviewBase::keyPressEvent(event);
}

void PDFAssetPreview::bodyResized() {
    if (model_) place();
}

}  // namespace quillory
