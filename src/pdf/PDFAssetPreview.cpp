#include "pdf/PDFAssetPreview.h"

#include "media/AssetPreviewContainer.h"
#include "media/MediaOpeningPieces.h"
#include "media/PDFPageImage.h"
#include "model/Continuation.h"
#include "pdf/PDFFindBar.h"
#include "pdf/PDFMarkEditor.h"
#include "pdf/PDFPageControls.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/PDFReaderToolbar.h"
#include "pdf/PDFThumbnails.h"
#include "pdf/ReaderPDFView.h"
#include "platform/EditorHooks.h"
#include "platform/x11/DesktopSharePicker.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/ProgressSpinner.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>
#include <QTimer>

namespace quillory {

namespace {
constexpr int barHeight = 36;
constexpr int rowGap = 14;
constexpr int sidebarGap = 16;
constexpr int panelGap = PDFPageImage::panelGap;
// A sentence in the secondary colour after its symbol, centred on a row of its own.
QWidget* sentenceRow(const QString& symbol, double symbolSize, QWidget* parent, QLabel** text) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* icon = new QLabel(row);
    icon->setObjectName(symbol);
    const int side = int(std::lround(symbolSize + 2));
    icon->setPixmap(symbolIcon(symbol, Appearance::current().secondary(), symbolSize).pixmap(side, side));
    *text = new QLabel(row);
    (*text)->setTextFormat(Qt::PlainText);
    QPalette secondary = (*text)->palette();
    secondary.setColor(QPalette::WindowText, Appearance::current().secondary());
    (*text)->setPalette(secondary);
    line->addStretch(1);
    line->addWidget(icon);
    line->addWidget(*text);
    line->addStretch(1);
    return row;
}

}  // namespace

PDFAssetPreview::PDFAssetPreview(AssetPreviewFields fields, std::optional<qint64> startPage, MediaOpeningModel* opening,
                                 QWidget* parent)
    : AssetPreviewBase(fields, opening, parent) {
    Q_ASSERT(fields.storage);
    model_ = new PDFReaderModel(fields.asset, *fields.storage, startPage, this);
    ReaderPDFView* view = model_->pdfView();
    // The reader lies over the picture in the frame's content.
    view->setParent(body());
    view->setAccessibleName(fields.asset.displayName());
    view->hide();
    spinner_ = new ProgressSpinner(body());
    spinner_->hide();
    // The first page flies out of the card in the card's shape, to the top of the reader's area.
    const auto& card = this->opening().card();
    const double ratio = card ? card->frame.width() / std::max(card->frame.height(), 1.0) : 1.0;
    flyingPage_ = new MediaOpeningPage(&this->opening(), ratio, pageRadius,
                                       new PDFPageImage(fields.asset, *fields.storage, startPage.value_or(1)), body());
    flyingPage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    flyingPage_->setAccessibleName(QString());
    setHero(flyingPage_->hero());
    toolbar_ = new PDFReaderToolbar(*model_, {[this] { addPage(); }, [this] { saveCopy(); }, [this] { shareCopy(); }});
    toolbar_->setPalette(Appearance::current().palette());
    toolbarPiece_ = new MediaChrome(&this->opening(), MediaOpeningModel::Role::chrome, true, toolbar_, body());
    panel_ = new AssetInfoPanel({}, Qt::Vertical);
    infoPiece_ = new MediaEmerges(&this->opening(), panelStagger, panel_, body());
    infoPiece_->hide();
    // The share picker opens against this, at the middle of the content.
    auto* anchor = new QWidget(body());
    anchor->setFixedSize(0, 0);
    anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    shareAnchor_.setView(anchor);

    findNext_ = new QAction(tr("Find Next"), this);
    findNext_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    findNext_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(findNext_, &QAction::triggered, model_, &PDFReaderModel::nextMatch);
    findPrevious_ = new QAction(tr("Find Previous"), this);
    findPrevious_->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_G));
    findPrevious_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(findPrevious_, &QAction::triggered, model_, &PDFReaderModel::previousMatch);
    addAction(findNext_);
    addAction(findPrevious_);

    viewOpacity_ = new Tween(0, this);
    connect(viewOpacity_, &Tween::valueChanged, this, &PDFAssetPreview::fadeView);
    connect(model_, &PDFReaderModel::documentChanged, this, &PDFAssetPreview::showState);
    connect(model_, &PDFReaderModel::failureChanged, this, &PDFAssetPreview::showState);
    connect(&this->opening(), &MediaOpeningModel::hasLandedChanged, this, &PDFAssetPreview::showState);
    connect(&this->opening(), &MediaOpeningModel::isClosingChanged, this, &PDFAssetPreview::showState);
    connect(&this->opening(), &MediaOpeningModel::animatedChanged, this, &PDFAssetPreview::showState);
    connect(model_, &PDFReaderModel::saveFailureChanged, this, &PDFAssetPreview::place);
    connect(model_, &PDFReaderModel::editorChanged, this, &PDFAssetPreview::showEditor);
    connect(model_, &PDFReaderModel::marksChanged, this, &PDFAssetPreview::showEditor);
    connect(model_, &PDFReaderModel::marksChanged, this, &PDFAssetPreview::updateInfo);
    connect(model_, &PDFReaderModel::findingChanged, this, &PDFAssetPreview::showFindBar);
    connect(model_, &PDFReaderModel::findFieldFocusedChanged, this, &PDFAssetPreview::updateEscape);
    connect(model_, &PDFReaderModel::sidebarShownChanged, this, &PDFAssetPreview::showThumbnails);
    updateEscape();

    // Find… opens this reader's bar while the page lives; a model gone leaves the usual Find….
    const QPointer<PDFReaderModel> model(model_);
    activePDFFind() = [model] {
        if (model) model->showFind();
    };
    const QPointer<PDFAssetPreview> self(this);
    thenOn(fields.storage->creationDate(fields.asset), this, [self](const std::optional<QDateTime>& date) {
        if (!self) return;
        self->date_ = date;
        self->updateInfo();
    });
    // Once, when the date is known at once: each fill of the panel lays out its selectable texts.
    updateInfo();
    // The processors are the opening's frames' until the live view has faded in.
    model_->holdTextReaders(!isReady());
    showState();
    model_->load();
}

PDFAssetPreview::~PDFAssetPreview() {
    shareAnchor_.setView(nullptr);
    delete findBar_.data();
    model_->close();
}

PDFPageControls* PDFAssetPreview::pageControls() const { return toolbar_->pageControls(); }

PDFMarkEditor* PDFAssetPreview::markEditor() const { return editor_; }

PDFFindBar* PDFAssetPreview::findBar() const { return findBar_; }

double PDFAssetPreview::viewOpacity() const { return viewOpacity_->value(); }

PDFThumbnails* PDFAssetPreview::thumbnails() const { return thumbnails_; }

MediaEmerges* PDFAssetPreview::thumbnailsPiece() const { return thumbnailsPiece_.data(); }

QString PDFAssetPreview::placeholderSymbol() const {
    if (model_ && model_->failure()) return QStringLiteral("doc.badge.exclamationmark");
    return model_ && model_->document() ? QString() : QStringLiteral("doc.richtext");
}

QString PDFAssetPreview::message() const {
    if (actionFailure_) return *actionFailure_;
    return model_->saveFailure().value_or(QString());
}

bool PDFAssetPreview::reservesEscape() const {
    return model_ && ((model_->isFinding() && model_->isFindFieldFocused()) || model_->editor());
}

void PDFAssetPreview::updateEscape() {
    frame()->setReservesEscape(reservesEscape());
    findNext_->setEnabled(model_->isFinding());
    findPrevious_->setEnabled(model_->isFinding());
}

bool PDFAssetPreview::isReady() const {
    return (!opening().animated() || opening().hasLanded()) && !opening().isClosing();
}

// The sentence rows are made when first needed: each draws its symbol when made.
void PDFAssetPreview::makeFailureRow() {
    if (failure_) return;
    failure_ = sentenceRow(QStringLiteral("doc.badge.exclamationmark"), 14, body(), &failureText_);
    failureText_->setWordWrap(true);
    failure_->hide();
    failure_->stackUnder(spinner_);
}

void PDFAssetPreview::makeMessageRow() {
    if (messageRow_) return;
    messageRow_ = sentenceRow(QStringLiteral("exclamationmark.triangle"), 12, body(), &message_);
    message_->setFont(appCaption());
    messageRow_->hide();
    messageRow_->stackUnder(infoPiece_);
}

void PDFAssetPreview::showState() {
    // The toolbar stays when the document cannot be opened; the sentence shows in the reader's
    // area instead of the view.
    const bool failed = model_->failure().has_value();
    if (failed) {
        setMessage(*model_->failure());
        makeFailureRow();
        failureText_->setText(*model_->failure());
        model_->pdfView()->hide();
    }
    if (failure_) failure_->setVisible(failed);
    spinner_->setVisible(!failed && !model_->document() && !opening().animated());
    if (!failed && model_->document() && !AssetPreviewBase::message().isEmpty()) {
        // The document is the page's content: no message stands in for it any more.
        setImage({});
    }
    if (!failed) {
        // The live reader fades in once the page has landed and out as closing begins; meanwhile
        // the flying picture stands in.
        const bool live = model_->document() && isReady();
        if (live) model_->pdfView()->show();
        // Only a page that flies fades; one shown at once is ready from the start.
        viewOpacity_->moveTo(live ? 1 : 0, appFade, opening().animated() && !Appearance::current().reduceMotion());
    }
    updateFlyingPage();
    place();
}

void PDFAssetPreview::updateFlyingPage() {
    // It flies only on a page that opens from a card; the live view covers it once faded in.
    const bool flies = opening().animated() && opening().card().has_value();
    const bool covered = model_->failure() || (model_->document() && isReady() && viewOpacity_->value() >= 1);
    flyingPage_->setVisible(flies && !covered);
}

void PDFAssetPreview::fadeView() {
    ReaderPDFView* view = model_->pdfView();
    const double opacity = viewOpacity_->value();
    updateFlyingPage();
    if (opacity >= 1) {
        // Drawn straight again: an effect would render every scroll step off screen.
        view->setGraphicsEffect(nullptr);
        // In a turn of their own: each starts a process.
        QTimer::singleShot(0, model_, [model = model_] { model->holdTextReaders(false); });
        return;
    }
    if (opacity <= 0 && viewOpacity_->target() <= 0) {
        view->setGraphicsEffect(nullptr);
        view->hide();
        return;
    }
    ScaleFadeEffect* effect = ScaleFadeEffect::of(view);
    if (!effect) {
        // One picture of the view for the whole fade, kept for the next motion: an opacity
        // effect draws the whole view into fresh memory every frame.
        effect = new ScaleFadeEffect(QPointF(0.5, 0.5), view);
        effect->setWidget(view);
        view->setGraphicsEffect(effect);
    }
    effect->setLook(1, opacity);
}

void PDFAssetPreview::showFindBar() {
    updateEscape();
    if (model_->isFinding() && !findBar_) {
        findBar_ = new PDFFindBar(*model_, body());
        findBar_->setPalette(Appearance::current().palette());
        findBar_->show();
    } else if (!model_->isFinding() && findBar_) {
        // The bar may be handling the key that closed it.
        findBar_->hide();
        findBar_->deleteLater();
        findBar_.clear();
        model_->setFindFieldFocused(false);
        frame()->setFocus(Qt::OtherFocusReason);
    }
    place();
}

void PDFAssetPreview::showThumbnails() {
    // A new strip each time, on the same view: the view keeps its zoom, place and selection.
    delete thumbnailsPiece_.data();
    if (model_->isSidebarShown() && model_->document()) {
        thumbnails_ = new PDFThumbnails(model_->pdfView());
        thumbnailsPiece_ = new MediaEmerges(&opening(), panelStagger, thumbnails_, body());
        thumbnailsPiece_->show();
    }
    place();
}

void PDFAssetPreview::updateInfo() {
    const auto& asset = fields().asset;
    QList<AssetInfoPanel::Row> rows{
        {tr("Pages"), asset.pageCount ? QString::number(*asset.pageCount) : QStringLiteral("—")},
        {tr("Filename"), asset.fileName()},
        {tr("Date"), date_ ? createdOnCaption(*date_, QDateTime::currentDateTime()) : QStringLiteral("—")}};
    if (!model_->marks().isEmpty()) rows.append({tr("Marks"), QString::number(model_->marks().size())});
    if (rows != panel_->rows()) panel_->setRows(rows);
    place();
}

void PDFAssetPreview::showEditor() {
    updateEscape();
    const auto& state = model_->editor();
    const auto mark = state ? model_->mark(state->markID) : std::nullopt;
    // Another mark gets a card of its own; edits to the same mark keep the card.
    if (editor_ && (!mark || editor_->mark().id != mark->id)) {
        fadeEditor(editor_, false);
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
        fadeEditor(editor_, true);
    }
    const QRect area = viewportArea();
    editor_->placeCard(area.topLeft() + PDFMarkEditor::placement(state->anchor, area.size()));
    editor_->show();
    editor_->raise();
}

void PDFAssetPreview::fadeEditor(PDFMarkEditor* card, bool in) {
    // Each card keeps its own fade, so one mark's card can leave while the next one's arrives.
    auto* tween = card->findChild<Tween*>(QString(), Qt::FindDirectChildrenOnly);
    if (!tween) {
        tween = new Tween(in ? 0 : 1, card);
        connect(tween, &Tween::valueChanged, card, [card, tween] {
            const double opacity = tween->value();
            if (opacity >= 1) {
                // Drawn straight again: an effect would render every keystroke off screen.
                card->setGraphicsEffect(nullptr);
                return;
            }
            if (opacity <= 0 && tween->target() <= 0) {
                card->hide();
                card->deleteLater();
                return;
            }
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(card);
                card->setGraphicsEffect(effect);
            }
            effect->setOpacity(opacity);
        });
    }
    if (!in) {
        // A leaving card takes no more clicks or keys; the page keeps the focus.
        card->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (auto* child : card->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (card->isAncestorOf(QApplication::focusWidget())) frame()->setFocus(Qt::OtherFocusReason);
    }
    const bool animated = !Appearance::current().reduceMotion();
    if (in && animated) {
        auto* effect = new QGraphicsOpacityEffect(card);
        effect->setOpacity(0);
        card->setGraphicsEffect(effect);
    }
    tween->moveTo(in ? 1 : 0, appFade, animated);
}

void PDFAssetPreview::setActionFailure(std::optional<QString> failure) {
    actionFailure_ = std::move(failure);
    place();
}

void PDFAssetPreview::addPage() {
    const int page = model_->currentPage();
    if (onAddPage) onAddPage(page, model_->pageCardSize(page, addedPageWidth));
}

void PDFAssetPreview::saveCopy() {
    setActionFailure(std::nullopt);
    const QPointer<PDFAssetPreview> self(this);
    thenOn(model_->saveCopyToDownloads(), this, [self](const PDFReaderModel::CopyResult& result) {
        if (!self) return;
        if (!result) {
            self->setActionFailure(QStringLiteral("Nothing was saved to Downloads. ") + result.error());
        } else if (self->onSaved) {
            const QString notice = QStringLiteral("Saved “%1” to Downloads").arg(QFileInfo(*result).fileName());
            self->onSaved(notice, QUrl::fromLocalFile(*result));
        }
        emit self->copyFinished(result.value_or(QString()));
    });
}

void PDFAssetPreview::shareCopy() {
    setActionFailure(std::nullopt);
    const QPointer<PDFAssetPreview> self(this);
    thenOn(model_->makeShareCopy(), this, [self](const PDFReaderModel::CopyResult& result) {
        if (!self) return;
        if (!result) {
            self->setActionFailure(QStringLiteral("The copy couldn't be prepared. ") + result.error());
        } else if (QWidget* anchor = self->shareAnchor_.view()) {
            currentSharePicker().show({QUrl::fromLocalFile(*result)}, anchor->mapToGlobal(QPoint(0, 0)));
        }
        emit self->copyFinished(result.value_or(QString()));
    });
}

QRect PDFAssetPreview::viewportArea() const {
    // The editor's anchor is measured in the view's viewport.
    const QWidget* viewport = model_->pdfView()->viewport();
    return QRect(viewport->mapTo(body(), QPoint(0, 0)), viewport->size());
}

QRect PDFAssetPreview::readerArea() const { return readerArea_; }

void PDFAssetPreview::place() {
    const QRect area = contentRect().toRect();
    if (QWidget* anchor = shareAnchor_.view()) anchor->move(area.center());
    const int barWidth = std::min(area.width(), std::max(toolbar_->sizeHint().width(), 560));
    toolbarPiece_->setGeometry(area.center().x() - barWidth / 2, area.top(), barWidth, barHeight);
    int top = area.top() + barHeight + rowGap;
    if (findBar_) {
        const int width = std::min(area.width(), PDFFindBar::maximumWidth);
        findBar_->setGeometry(area.center().x() - width / 2, top, width, PDFFindBar::barHeight);
        top += PDFFindBar::barHeight + rowGap;
    }
    const QString text = message();
    if (!text.isEmpty()) makeMessageRow();
    if (message_) message_->setText(text);
    if (messageRow_) messageRow_->setVisible(!text.isEmpty());
    if (messageRow_ && messageRow_->isVisible()) {
        const int lineHeight = messageRow_->sizeHint().height();
        messageRow_->setGeometry(area.left(), top, area.width(), lineHeight);
        top += lineHeight + rowGap;
    }
    showsInfo_ = area.width() >= infoPanelMinimumWidth;
    infoPiece_->setVisible(showsInfo_);
    QRect row(area.left(), top, area.width(), std::max(0, area.bottom() + 1 - top));
    if (showsInfo_) {
        infoPiece_->setGeometry(row.right() + 1 - AssetInfoPanel::columnWidth, row.top(), AssetInfoPanel::columnWidth,
                                row.height());
        row.setRight(row.right() - AssetInfoPanel::columnWidth - panelGap);
    }
    if (thumbnailsPiece_) {
        thumbnailsPiece_->setGeometry(row.left(), row.top(), PDFThumbnails::stripWidth, row.height());
        row.setLeft(row.left() + PDFThumbnails::stripWidth + sidebarGap);
    }
    // The reader's area keeps its minimum width; a narrower row lets it run past the edge.
    if (row.width() < readerMinimumWidth) row.setWidth(readerMinimumWidth);
    readerArea_ = row;
    model_->pdfView()->setGeometry(row);
    flyingPage_->setGeometry(row);
    if (failure_) failure_->setGeometry(row);
    const QSize spin = spinner_->sizeHint();
    spinner_->setGeometry(QRect(row.center() - QPoint(spin.width() / 2, spin.height() / 2), spin));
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
