/*
 * Builds and runs the widgets that stand for a note's non-text blocks: pictures, link cards and
 * dividers, with tables left to an installed maker. make() picks the widget from the attachment's
 * media. Pictures and cards hold their attachment through a QPointer, as it may be gone before
 * they are, and hand resizing, opening a picture and removal to its context. A card loads its
 * preview the first time it is shown; the result goes through setPreview, which refreshes what
 * depends on it and emits previewChanged.
 */
#include "notes/editor/NoteMediaBlocks.h"

#include "model/Continuation.h"
#include "model/WebUrl.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaContext.h"
#include "platform/Workspace.h"
#include "storage/LinkPreviewStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/AssetImage.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Symbols.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace quillory {

namespace {

// A context menu of the block's actions, gone once closed.
void popUpMenu(QWidget* owner, const std::function<QList<QAction*>(QObject*)>& actions, const QPoint& global) {
    // popup() returns at once, so the menu must outlive this call and delete itself on closing.
    // addActions() takes no ownership; passing the menu to `actions` as the parent is what makes
    // the actions go with it.
    auto* menu = new QMenu(owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(actions(menu));
    menu->popup(global);
}

QAction* removeFromNoteAction(QObject* parent, const QPointer<NoteAttachment>& attachment) {
    auto* remove = new QAction(QStringLiteral("Remove from Note"), parent);
    // The QPointer copy turns null if the attachment is deleted while the menu is open, and the
    // click then does nothing.
    QObject::connect(remove, &QAction::triggered, remove, [attachment] {
        if (attachment) attachment->context().removeAttachment(attachment);
    });
    return remove;
}

QAction* separator(QObject* parent) {
    auto* line = new QAction(parent);
    line->setSeparator(true);
    return line;
}

// Up to `lines` lines of `text` in `width`, the last one elided when more text follows.
QStringList wrappedLines(const QString& text, const QFont& font, double width, int lines) {
    QStringList result;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int lastStart = 0;
    int end = 0;
    while (result.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        lastStart = line.textStart();
        end = lastStart + line.textLength();
        result.append(text.mid(lastStart, line.textLength()).trimmed());
    }
    layout.endLayout();
    // An `end` short of the text means the line limit cut it off. The last line is then taken
    // again from its start through the rest of the text, so that elidedText has something too wide
    // to cut; the line as laid out already fits and would get no ellipsis.
    if (!result.isEmpty() && end < text.size())
        result.last() = QFontMetricsF(font).elidedText(text.mid(lastStart).trimmed(), Qt::ElideRight, width);
    return result;
}

}  // namespace

// MARK: Image

NoteImageBlock::NoteImageBlock(QUuid fileID, QString alt, NoteAttachment* attachment, QWidget* parent)
    : QWidget(parent), fileID_(fileID), alt_(std::move(alt)), attachment_(attachment) {
    // Without tracking, moves arrive only while a button is down, and the cursor would not change
    // over the handle strip.
    setMouseTracking(true);
    const FileAsset* record = asset();
    // The picture needs both a record and a storage. Lacking either, image_ stays null, and
    // paintEvent and mousePressEvent test for that.
    if (record && attachment && attachment->context().assetStorage) {
        image_ = new AssetImage(*record, *attachment->context().assetStorage, true, Qt::AlignCenter, this);
        image_->setCornerRadius(cornerRadius);
        image_->setOffersRetry(true);
        image_->setGeometry(rect());
    }
    // The alt text comes first, then the file's display name.
    setAccessibleName(record ? (alt_.isEmpty() ? record->displayName() : alt_) : QStringLiteral("Image unavailable"));
    setCursor(Qt::OpenHandCursor);
}

const FileAsset* NoteImageBlock::asset() const {
    // The result points into the context's own `assets`, so use it at once and look it up again
    // later; a change to that container can leave an old pointer dangling.
    if (!attachment_) return nullptr;
    const auto& assets = attachment_->context().assets;
    const auto found = assets.constFind(fileID_);
    return found == assets.cend() ? nullptr : &*found;
}

// In a view 300 wide the strip runs from x 272 to 300, over the full height.
QRectF NoteImageBlock::handleRect() const { return QRectF(width() - handleStrip, 0, handleStrip, height()); }

QList<QAction*> NoteImageBlock::menuActions(QObject* parent) {
    QList<QAction*> actions;
    if (const FileAsset* record = asset()) {
        auto* open = new QAction(QStringLiteral("Open"), parent);
        // Captures a copy of the record, since the pointer from asset() may no longer hold when
        // the action is triggered.
        connect(open, &QAction::triggered, open, [attachment = attachment_, record = *record] {
            if (attachment) attachment->context().openImage(record);
        });
        actions << open << separator(parent);
    }
    actions << removeFromNoteAction(parent, attachment_);
    return actions;
}

void NoteImageBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance& look = Appearance::current();
    if (!image_) {
        painter.setClipPath(continuousRoundedRect(rect(), cornerRadius));
        painter.fillRect(rect(), look.primary(0.05));
        const QString text = QStringLiteral("Image unavailable");
        const QFont font = appBody();
        const double side = symbolSide(14);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        const double total = side + 6 + textWidth;
        // Symbol, gap and text are centred as one: a side of 16 and a text of 114 make 136, so in
        // a width of 300 they start at 82.
        const double x = (width() - total) / 2;
        paintSymbol(painter, QRectF(x, (height() - side) / 2, side, side), QStringLiteral("photo.badge.exclamationmark"),
                    14, look.secondary());
        painter.setFont(font);
        painter.setPen(look.secondary());
        painter.drawText(QRectF(x + side + 6, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        painter.setClipping(false);
    }
    if (!showsHandle()) return;
    // The capsule over the picture, centred in its strip.
    const QRectF strip = handleRect();
    // In a view 300 wide the strip's centre is at x 286, so the capsule, 8 wide, spans 282 to 290.
    const QRectF capsuleRect(strip.center().x() - handleSize.width() / 2, strip.center().y() - handleSize.height() / 2,
                             handleSize.width(), handleSize.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.55f));
    painter.drawPath(capsule(capsuleRect));
    QPen border(QColor::fromRgbF(1, 1, 1, 0.9f), 1.5);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // A stroke lies half on each side of its path. Insetting by 0.75, half of the 1.5 pen, keeps
    // the border's outer edge on the edge of the filled capsule.
    painter.drawPath(capsule(capsuleRect.adjusted(0.75, 0.75, -0.75, -0.75)));
}

void NoteImageBlock::setHovering(bool hovering) {
    if (hovering == isHovering_) return;
    isHovering_ = hovering;
    update();
}

void NoteImageBlock::updateCursor(const QPointF& point) {
    // A held press keeps the resize cursor even when the drag carries the pointer off the strip.
    setCursor(handleRect().contains(point) || pressX_ ? Qt::SplitHCursor : Qt::OpenHandCursor);
}

void NoteImageBlock::resizeBy(double translation, bool final) {
    // The width at the start of the drag is kept because width() changes as the drag goes on,
    // while `translation` is counted from the press. From 300, translations of 10 and then 20 give
    // 310 and 320; adding to the live width would give 330.
    const double start = dragStartWidth_.value_or(width());
    // Clearing the start ends the drag, after which the handle shows on hover alone. `start` still
    // holds the value for the last resize below.
    if (final) dragStartWidth_.reset();
    else dragStartWidth_ = start;
    if (attachment_) attachment_->context().resizeImage(attachment_, start + translation, final);
    update();
}

void NoteImageBlock::mousePressEvent(QMouseEvent* event) {
    // The retry click is tried before the handle. When it is taken, pressX_ stays unset, so the
    // same press cannot start a resize.
    if (event->button() == Qt::LeftButton && image_ && image_->handleRetryClick(image_->mapFrom(this, event->position()))) {
        event->accept();
        return;
    }
    // Global x is stored because the view itself changes size, and may shift, during the drag;
    // local positions would shift with it.
    if (event->button() == Qt::LeftButton && handleRect().contains(event->position()))
        pressX_ = event->globalPosition().x();
    event->accept();
}

void NoteImageBlock::mouseMoveEvent(QMouseEvent* event) {
    updateCursor(event->position());
    // With tracking on, moves also come with no button down; those only update the cursor.
    if (!pressX_ || !(event->buttons() & Qt::LeftButton)) return;
    const double translation = event->globalPosition().x() - *pressX_;
    // The drag begins after one point of travel.
    if (!dragStartWidth_ && std::abs(translation) < 1) return;
    resizeBy(translation, false);
}

void NoteImageBlock::mouseReleaseEvent(QMouseEvent* event) {
    // A press on the handle without travel has no dragStartWidth_, so no final resize is sent and
    // the width stays as it was.
    if (pressX_ && dragStartWidth_) resizeBy(event->globalPosition().x() - *pressX_, true);
    // Reset after the travel is worked out and before updateCursor, which would otherwise keep the
    // resize cursor.
    pressX_.reset();
    // A drag can end outside the view; turning the hover off here keeps the handle from staying
    // visible.
    if (!rect().contains(event->position().toPoint())) setHovering(false);
    updateCursor(event->position());
}

void NoteImageBlock::mouseDoubleClickEvent(QMouseEvent* event) {
    // The strip is left out so that two quick presses on the handle do not open the picture.
    if (event->button() != Qt::LeftButton || handleRect().contains(event->position())) return;
    if (const FileAsset* record = asset(); record && attachment_) attachment_->context().openImage(*record);
    event->accept();
}

void NoteImageBlock::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void NoteImageBlock::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void NoteImageBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (image_) image_->setGeometry(rect());
}

void NoteImageBlock::contextMenuEvent(QContextMenuEvent* event) {
    popUpMenu(this, [this](QObject* parent) { return menuActions(parent); }, event->globalPos());
    event->accept();
}

// MARK: Link card

QString noteLinkCardHost(const Url& url) {
    // A missing host and an empty one are treated alike.
    const std::optional<QString> host = url.host();
    return host && !host->isEmpty() ? *host : url.text();
}

// Paints in layers: background, picture or symbol, host line, title, and the outline last.
// Everything lies between save() and restore(), so the caller's painter gets its state back.
void paintNoteLinkCardFace(QPainter& painter, const QRectF& rect, const Url& url,
                           const std::optional<LinkPreview>& preview, const LinkPreviewImages& images) {
    constexpr double pictureWidth = 92;
    constexpr double padding = 14;
    const Appearance& look = Appearance::current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath outline = continuousRoundedRect(rect, NoteLinkCardBlock::cornerRadius);
    // Intersecting respects a clip the caller has already set; replacing it would let the card
    // paint outside that area.
    painter.setClipPath(outline, Qt::IntersectClip);
    painter.fillRect(rect, look.primary(0.05));

    const QRectF picture(rect.left(), rect.top(), pictureWidth, rect.height());
    if (images.image && !images.image->isNull()) {
        // Scales the picture to cover its strip and crops the overflow: in a strip of 92 by 80, an
        // image of 400 by 200 becomes 160 by 80 and loses 34 on each side to the clip below.
        const QSizeF filled = QSizeF(images.image->size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
        painter.save();
        painter.setClipRect(picture, Qt::IntersectClip);
        painter.drawImage(QRectF(picture.center() - QPointF(filled.width() / 2, filled.height() / 2), filled),
                          *images.image);
        painter.restore();
    } else {
        painter.fillRect(picture, look.primary(0.06));
        paintSymbol(painter, picture, QStringLiteral("link"), 17, look.tertiary());
    }

    const double x = picture.right() + padding;
    // A card 360 wide from x 0 starts its text at 106 and has 240 for it. The max keeps a very
    // narrow card from giving a negative width.
    const double textWidth = std::max(0.0, rect.right() - padding - x);
    const QFont hostFont = appCaption();
    QFont titleFont = systemFont(14, QFont::DemiBold);
    const QFontMetricsF hostMetrics(hostFont);
    const QFontMetricsF titleMetrics(titleFont);
    const QString title = preview && preview->title ? *preview->title : url.text();
    const QStringList titleLines = wrappedLines(title, titleFont, textWidth, 2);
    const double hostHeight = std::max(hostMetrics.height(), images.icon ? 16.0 : 0.0);
    const double height = hostHeight + 4 + titleLines.size() * titleMetrics.lineSpacing();
    // Centres the text block but keeps it at least `padding` from the top: in a height of 88, a
    // block of 58 starts at 15, while one of 70 starts at 14 rather than 9.
    double y = rect.top() + std::max(padding, (rect.height() - height) / 2);

    double hostX = x;
    if (images.icon && !images.icon->isNull()) {
        // Fits the whole icon in a 16-point box and centres it there: one of 32 by 16 is drawn 16
        // by 8.
        const QSizeF fitted = QSizeF(images.icon->size()).scaled(QSizeF(16, 16), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF(x + (16 - fitted.width()) / 2, y + (hostHeight - fitted.height()) / 2), fitted),
                          *images.icon);
        hostX += 16 + 6;
    }
    painter.setFont(hostFont);
    painter.setPen(look.secondary());
    painter.drawText(QRectF(hostX, y, std::max(0.0, rect.right() - padding - hostX), hostHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     hostMetrics.elidedText(noteLinkCardHost(url), Qt::ElideRight, rect.right() - padding - hostX));
    y += hostHeight + 4;
    painter.setFont(titleFont);
    painter.setPen(look.primary());
    for (const QString& line : titleLines) {
        painter.drawText(QRectF(x, y, textWidth, titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics.lineSpacing();
    }
    painter.setClipping(false);
    painter.setPen(QPen(look.primary(0.12), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the 1-point pen so that the whole stroke falls inside `rect`.
    painter.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), NoteLinkCardBlock::cornerRadius));
    painter.restore();
}

// Shares ownership of the context besides watching the attachment, so loadPreview can still reach
// the link storage if the attachment has gone. Loading does not begin here but in showEvent.
NoteLinkCardBlock::NoteLinkCardBlock(Url url, NoteAttachment* attachment, QWidget* parent)
    : QWidget(parent),
      url_(std::move(url)),
      attachment_(attachment),
      context_(attachment ? attachment->sharedContext() : nullptr) {
    setToolTip(url_.text());
    setCursor(Qt::PointingHandCursor);
    updateAccessibility();
}

NoteLinkCardBlock::~NoteLinkCardBlock() = default;

QString NoteLinkCardBlock::titleText() const { return preview_ && preview_->title ? *preview_->title : url_.text(); }

void NoteLinkCardBlock::updateAccessibility() {
    const std::optional<QString> host = url_.host();
    const bool hasHost = host && !host->isEmpty();
    // Tries the title, then the host, then the whole link. titleText() goes straight from title to
    // link, since the painted card has a separate line for the host.
    setAccessibleName(preview_ && preview_->title ? *preview_->title : hasHost ? *host : url_.text());
    setAccessibleDescription(QStringLiteral("Opens ") + (hasHost ? *host : url_.text()) + QStringLiteral(" in your browser"));
}

void NoteLinkCardBlock::openInBrowser() const {
    // The click and the menu action both come through here, so this one test keeps other kinds of
    // link from being opened.
    if (isWebURL(url_)) workspace::open(url_.qurl());
}

void NoteLinkCardBlock::copyLink() const {
    auto* data = new QMimeData;
    data->setText(url_.text());
    // The clipboard takes ownership of the data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

QList<QAction*> NoteLinkCardBlock::menuActions(QObject* parent) {
    auto* open = new QAction(QStringLiteral("Open in Browser"), parent);
    connect(open, &QAction::triggered, this, &NoteLinkCardBlock::openInBrowser);
    auto* copy = new QAction(QStringLiteral("Copy Link"), parent);
    connect(copy, &QAction::triggered, this, &NoteLinkCardBlock::copyLink);
    return {open, copy, separator(parent), removeFromNoteAction(parent, attachment_)};
}

void NoteLinkCardBlock::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Waiting for the first show means a card that is never shown asks nothing of the storage;
    // started_ stops later shows from loading again.
    if (!started_) loadPreview();
}

void NoteLinkCardBlock::loadPreview() {
    // Set before the storage is checked, so a card without one counts as started too and goes on
    // showing its bare link.
    started_ = true;
    LinkPreviewStorage* storage = context_ ? context_->linkStorage.get() : nullptr;
    if (!storage) return;
    // Only a web address ever reaches the fetcher; any other link shows what the cache holds.
    if (!isWebURL(url_)) {
        thenOn(storage->load(url_), this, [this](const std::optional<LinkPreview>& cached) { setPreview(cached); });
        return;
    }
    fetch_ = storage->loadOrFetch(url_);
    // A failed fetch is passed on as no preview, which leaves the card with its link and symbol.
    thenOn(fetch_, this,
           [this](const LinkFetchResult& result) { setPreview(result ? std::optional(*result) : std::nullopt); });
}

void NoteLinkCardBlock::setPreview(std::optional<LinkPreview> preview) {
    // A card starts without a preview, so a load that finds nothing ends here with no repaint and
    // no signal.
    if (preview == preview_) return;
    preview_ = std::move(preview);
    // Built from the member, as the parameter has been moved from. The images must match the new
    // preview before the repaint and before listeners hear of it.
    images_ = LinkPreviewImages(preview_);
    updateAccessibility();
    update();
    emit previewChanged();
}

void NoteLinkCardBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintNoteLinkCardFace(painter, rect(), url_, preview_, images_);
}

void NoteLinkCardBlock::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) press_ = event->position();
    event->accept();
}

void NoteLinkCardBlock::mouseReleaseEvent(QMouseEvent* event) {
    // Takes and clears the press in one step, so that none of the returns below leaves an old
    // press for the next release to use.
    const std::optional<QPointF> press = std::exchange(press_, std::nullopt);
    if (event->button() != Qt::LeftButton || !press || !rect().contains(event->position().toPoint())) return;
    const QPointF travel = event->position() - *press;
    // A press that became a move of the block is no click.
    if (std::hypot(travel.x(), travel.y()) > 4) return;
    // Releases in the corners cut off by the rounding lie outside the drawn card and do not count.
    if (!continuousRoundedRect(rect(), cornerRadius).contains(event->position())) return;
    openInBrowser();
}

void NoteLinkCardBlock::contextMenuEvent(QContextMenuEvent* event) {
    popUpMenu(this, [this](QObject* parent) { return menuActions(parent); }, event->globalPos());
    event->accept();
}

// MARK: Divider

NoteDividerBlock::NoteDividerBlock(QWidget* parent) : QWidget(parent) { setAccessibleName(QStringLiteral("Divider")); }

void NoteDividerBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Whole-number division keeps the line on one pixel row: heights of 9 and 10 both put it at y
    // 4.
    painter.fillRect(QRect(0, (height() - 1) / 2, width(), 1), Appearance::current().separator());
}

// MARK: Making

namespace {
NoteMediaBlocks::TableBlockMaker& tableMaker() {
    // Created on first use, so installing a maker does not depend on the order in which static
    // objects are set up. It is empty until then.
    static NoteMediaBlocks::TableBlockMaker maker;
    return maker;
}
}  // namespace

// Replaces any earlier maker; tables that already have their block keep it.
void NoteMediaBlocks::setTableBlockMaker(TableBlockMaker maker) { tableMaker() = std::move(maker); }

// Each widget is created under `parent`, which then owns it. Whatever is not an image, card or
// table falls through to the divider.
QWidget* NoteMediaBlocks::make(NoteAttachment& attachment, QWidget* parent) {
    const NoteMedia& media = attachment.media();
    if (const auto* image = media.as<NoteMedia::Image>())
        return new NoteImageBlock(image->fileID, image->alt, &attachment, parent);
    if (const auto* card = media.as<NoteMedia::LinkCard>()) return new NoteLinkCardBlock(card->url(), &attachment, parent);
    if (media.is<NoteMedia::Table>()) {
        // Calling an empty std::function throws, hence the test before the call.
        if (tableMaker()) return tableMaker()(attachment, parent);
        return new QWidget(parent);
    }
    return new NoteDividerBlock(parent);
}

}  // namespace quillory
