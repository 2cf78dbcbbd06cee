#include "canvas/cards/SpaceNoteCard.h"

#include "canvas/cards/PlayfulPlaceholder.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/StickyTextLayout.h"
#include "model/MainThread.h"
#include "model/note/NoteMarkdown.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Symbols.h"

#include <QCache>
#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QPainter>
#include <QPainterPath>
#include <QFuture>
#include <algorithm>
#include <cmath>
#include <utility>

namespace quillory {

namespace {
constexpr double padding = 18;
constexpr double titleSpacing = 14;
constexpr double pieceSpacing = 10;
constexpr double imageRadius = 8;
constexpr double tableRadius = 8;
constexpr qsizetype previewTextLimit = 4096;  // characters: more than a card of the usual size shows

// Pictures of note cards by card, within a budget in kilobytes: the pictures of cards long out
// of sight go first.
QCache<const SpaceNoteCard*, QImage>& notePictures() {
    static QCache<const SpaceNoteCard*, QImage> pictures(96 * 1024);
    return pictures;
}

// A picture is drawn at the next power of two above the scale on screen, so that a zoom moving
// within one size class draws the same picture.
double pictureScale(double screenScale) { return std::exp2(std::ceil(std::log2(std::max(screenScale, 1.0 / 64)))); }

QString plainInline(const QString& text) {
    QString plain;
    for (const NoteRun& run : NoteMarkdown::parseInline(text)) plain += run.text;
    return plain;
}

}  // namespace

NoteCardMetrics noteCardMetrics(NoteCardStyle style) {
    if (style == NoteCardStyle::sticky) return {16, 12, 11, 0.75};
    return {21, 14, 13, 0.875};
}

std::optional<double> notePreviewImageWidth(const FileAsset* asset, std::optional<double> width, NoteCardStyle style) {
    if (!asset || asset->pixelWidth < 1 || asset->pixelHeight < 1) return std::nullopt;
    const double aspect = double(asset->pixelHeight) / asset->pixelWidth;
    const double base = width.value_or(std::min(double(asset->pixelWidth), 560.0));
    const double capped = std::min(480 / aspect, base);
    return noteCardMetrics(style).imageFactor * capped;
}

NotePreviewCell notePreviewCell(const QString& cell) {
    const std::optional<NoteCellLineMarker> marker = cellLineMarker(cell);
    if (!marker) return {{}, plainInline(cell), false};
    const QString rest = plainInline(marker->text);
    using Kind = NoteCellLineMarker::Kind;
    switch (marker->kind) {
    case Kind::checklist:
        return {marker->isChecked ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                rest.isEmpty() ? QString() : QStringLiteral(" ") + rest, false};
    case Kind::numbered: {
        // The number as written, with its "." or ")".
        const QString trimmed = cell.trimmed();
        const QChar mark = trimmed.size() > marker->number.size() ? trimmed[marker->number.size()] : QChar(u'.');
        return {{}, marker->number + mark + u' ' + rest, false};
    }
    case Kind::heading: return {{}, rest, true};
    case Kind::bullet: return {{}, QStringLiteral("•  ") + rest, false};
    }
    return {{}, plainInline(cell), false};
}

SpaceNoteCard::SpaceNoteCard(const Note& note, NoteCardStyle style, QHash<QUuid, FileAsset> assets,
                             FileAssetStorage* storage, QGraphicsItem* parent)
    : QGraphicsWidget(parent), note_(note), style_(style), metrics_(noteCardMetrics(style)),
      assets_(std::move(assets)), storage_(storage),
      blank_(note.document.previewStart(1).segments.isEmpty()) {
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemClipsChildrenToShape);
    static const QMetaObject::Connection listening =
        connect(&Appearance::current(), &Appearance::changed, &SpaceNoteCard::appearanceChanged);
    nextCard_ = std::exchange(firstCard(), this);
    if (nextCard_) nextCard_->previousCard_ = this;
    relayout();
}

SpaceNoteCard::~SpaceNoteCard() {
    notePictures().remove(this);
    (previousCard_ ? previousCard_->nextCard_ : firstCard()) = nextCard_;
    if (nextCard_) nextCard_->previousCard_ = previousCard_;
}

SpaceNoteCard*& SpaceNoteCard::firstCard() {
    static SpaceNoteCard* first = nullptr;
    return first;
}

void SpaceNoteCard::appearanceChanged() {
    for (SpaceNoteCard* card = firstCard(); card; card = card->nextCard_) {
        card->dropPicture();
        card->update();
    }
}

QStringList SpaceNoteCard::placeholderLines() {
    return {QStringLiteral("Start writing…"), QStringLiteral("A blank page, full of possibilities"),
            QStringLiteral("Say it however it comes")};
}

QString SpaceNoteCard::title() const {
    const std::optional<QString> title = note_.document.title();
    return title && !title->isEmpty() ? *title : QStringLiteral("Untitled Note");
}

void SpaceNoteCard::setAssets(QHash<QUuid, FileAsset> assets) {
    if (assets == assets_) return;
    assets_ = std::move(assets);
    relayout();
    dropPicture();
    update();
}

void SpaceNoteCard::setNote(const Note& note, QHash<QUuid, FileAsset> assets) {
    note_ = note;
    assets_ = std::move(assets);
    const bool blank = note_.document.previewStart(1).segments.isEmpty();
    if (!blank) {
        delete placeholder_;
        placeholder_ = nullptr;
    }
    blank_ = blank;
    relayout();
    update();
}

void SpaceNoteCard::resizeEvent(QGraphicsSceneResizeEvent* event) {
    QGraphicsWidget::resizeEvent(event);
    relayout();
}

QString SpaceNoteCard::shownTitle() const {
    ensureLaidOut();
    return title_ ? title_->text() : QString();
}

const QList<SpaceNoteCard::Piece>& SpaceNoteCard::pieces() const {
    ensureLaidOut();
    return pieces_;
}

void SpaceNoteCard::relayout() {
    dropPicture();
    laidOut_ = false;
    // The placeholder of an empty note is a child item, which must not be made while drawing.
    if (blank_) layOut();
}

void SpaceNoteCard::ensureLaidOut() const {
    if (!laidOut_) const_cast<SpaceNoteCard*>(this)->layOut();
}

void SpaceNoteCard::layOut() {
    laidOut_ = true;
    // Until the card has its size there is nothing to lay out.
    if (size().isEmpty()) {
        title_.reset();
        pieces_.clear();
        return;
    }
    const double width = std::max(0.0, size().width() - 2 * padding);
    // Only what the card shows is laid out: pieces and lines below its padded bottom edge are cut.
    const double bottom = size().height() - padding;
    const QFont titleFont = systemFont(metrics_.titleSize, QFont::DemiBold);
    title_ = std::make_shared<QTextLayout>(title(), titleFont);
    titleHeight_ = layOutTextLines(*title_, width, 0, 2);
    // A title longer than two lines is cut at the end of the second, with an ellipsis.
    if (title_->lineCount() == 2) {
        const QTextLine second = title_->lineAt(1);
        const QString text = title();
        if (second.textStart() + second.textLength() < text.size()) {
            const QString rest = QFontMetricsF(titleFont).elidedText(text.mid(second.textStart()), Qt::ElideRight,
                                                                     std::max(1.0, width));
            title_ = std::make_shared<QTextLayout>(text.left(second.textStart()) + rest, titleFont);
            titleHeight_ = layOutTextLines(*title_, width, 0, 2);
        }
    }
    // A long note's preview is read only as far as the card can show: the start of its text,
    // read further whenever the card shows all of it.
    for (qsizetype limit = previewTextLimit;; limit *= 8) {
        const NoteDocument::PreviewStart preview = note_.document.previewStart(limit);
        if (!layOutPieces(preview.segments, width, bottom) || !preview.isCut) break;
    }

    if (blank_) {
        if (!placeholder_) placeholder_ = makePlayfulPlaceholder(this, placeholderLines(), systemFont(metrics_.textSize));
        placePlayfulPlaceholder(*placeholder_, {padding, padding + titleHeight_ + titleSpacing}, width);
    }
}

bool SpaceNoteCard::layOutPieces(const QList<NotePreviewSegment>& segments, double width, double bottom) {
    double y = padding + titleHeight_ + titleSpacing;
    pieces_.clear();
    bool allShown = true;
    for (const NotePreviewSegment& segment : segments) {
        if (y >= bottom) {
            allShown = false;
            break;
        }
        Piece piece;
        if (const auto* text = std::get_if<NotePreviewSegment::Text>(&segment.value)) {
            piece.kind = Piece::Kind::text;
            QString shown = text->text;
            shown.replace(u'\n', QChar(QChar::LineSeparator));
            piece.text = std::make_shared<QTextLayout>(shown, systemFont(metrics_.textSize));
            piece.frame = QRectF(padding, y, width, layOutTextLines(*piece.text, width, 0, 0, bottom - y));
            const int lines = piece.text->lineCount();
            const QTextLine last = lines > 0 ? piece.text->lineAt(lines - 1) : QTextLine();
            if (!last.isValid() || last.textStart() + last.textLength() < shown.size()) allShown = false;
        } else if (const auto* image = std::get_if<NotePreviewSegment::Image>(&segment.value)) {
            const auto found = assets_.constFind(image->fileID);
            const FileAsset* asset = found == assets_.cend() ? nullptr : &*found;
            const std::optional<double> widest = notePreviewImageWidth(asset, image->width, style_);
            if (!widest) continue;  // no record: no room taken
            const double shown = std::min(*widest, width);
            piece.kind = Piece::Kind::image;
            piece.fileID = image->fileID;
            piece.frame = QRectF(padding, y, shown, shown * asset->pixelHeight / asset->pixelWidth);
            if (!images_.contains(image->fileID)) loadImage(*asset);
        } else if (const auto* table = std::get_if<NotePreviewSegment::Table>(&segment.value)) {
            piece.kind = Piece::Kind::table;
            piece.table = table->table.normalized();
            const double rowHeight = QFontMetricsF(systemFont(metrics_.cellSize)).height() + 8;
            const qsizetype bodyRows = std::min<qsizetype>(piece.table.rows.size(), notePreviewTableRows);
            piece.frame = QRectF(padding, y, width, rowHeight * (1 + bodyRows) + bodyRows);
        }
        pieces_.append(piece);
        y = piece.frame.bottom() + pieceSpacing;
    }
    return allShown;
}

void SpaceNoteCard::loadImage(const FileAsset& asset) {
    images_.insert(asset.id, QImage());  // asked once
    if (!storage_) return;
    const QPointer<SpaceNoteCard> self(this);
    const QUuid id = asset.id;
    storage_->thumbnailData(asset, false)
        .then(QtFuture::Launch::Async,
              [](const StorageResult<QByteArray>& data) { return data ? QImage::fromData(*data) : QImage(); })
        .then([self, id](const QImage& image) {
            if (image.isNull()) return;
            whileAliveOnMainThread(self, [id, image](SpaceNoteCard& card) {
                card.images_.insert(id, image);
                card.dropPicture();
                card.update();
            });
        });
}

void SpaceNoteCard::dropPicture() { notePictures().remove(this); }

void SpaceNoteCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (size().isEmpty()) return;
    const double scale = painterScale(*painter);
    const SpaceCardDetail detail = cardDetail(scale);
    if (detail == SpaceCardDetail::fill) return;  // the chrome's fill stands for the card
    ensureLaidOut();
    if (!title_) return;
    switch (detail) {
    case SpaceCardDetail::fill: return;
    case SpaceCardDetail::picture: paintPicture(*painter, scale); return;
    case SpaceCardDetail::full: break;
    }
    painter->save();
    paintContent(*painter);
    painter->restore();
}

void SpaceNoteCard::paintPicture(QPainter& painter, double screenScale) {
    const qreal ratio = painter.device() ? std::min<qreal>(2, painter.device()->devicePixelRatioF()) : 1;
    const double scale = pictureScale(screenScale) * ratio;
    const QSize pixels = (size() * scale).toSize().expandedTo(QSize(1, 1));
    QImage picture;
    if (const QImage* kept = notePictures().object(this); kept && kept->size() == pixels) {
        picture = *kept;
    } else {
        picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter into(&picture);
        into.scale(scale, scale);
        paintContent(into);
        into.end();
        ++picturesMade_;
        notePictures().insert(this, new QImage(picture), int(picture.sizeInBytes() / 1024) + 1);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size()), picture);
    painter.restore();
}

void SpaceNoteCard::paintContent(QPainter& painter) const {
    const QRectF area(QPointF(0, 0), size());
    const Appearance& look = Appearance::current();
    QPainter* const p = &painter;
    p->setRenderHint(QPainter::Antialiasing);
    p->setClipRect(area);
    p->setPen(look.primary());
    title_->draw(p, QPointF(padding, padding));

    // The preview area is cut at the card's padded bottom edge.
    const double top = padding + titleHeight_ + titleSpacing;
    p->setClipRect(QRectF(padding, top, area.width() - 2 * padding, area.height() - padding - top),
                   Qt::IntersectClip);
    for (const Piece& piece : pieces_) {
        if (piece.frame.top() > area.bottom()) break;
        switch (piece.kind) {
        case Piece::Kind::text:
            p->setPen(look.secondary());
            piece.text->draw(p, piece.frame.topLeft());
            break;
        case Piece::Kind::image: {
            QPainterPath clip;
            clip.addRoundedRect(piece.frame, imageRadius, imageRadius);
            const QImage image = images_.value(piece.fileID);
            if (image.isNull()) {
                p->fillPath(clip, look.primary(0.06));
            } else {
                p->save();
                p->setClipPath(clip, Qt::IntersectClip);
                p->drawImage(piece.frame, image);
                p->restore();
            }
            break;
        }
        case Piece::Kind::table: paintTable(*p, piece); break;
        }
    }
}

void SpaceNoteCard::paintTable(QPainter& painter, const Piece& piece) const {
    const Appearance& look = Appearance::current();
    const NoteTable& table = piece.table;
    const qsizetype columns = table.columnCount();
    if (columns == 0) return;
    const QFont regular = systemFont(metrics_.cellSize);
    const QFont semibold = systemFont(metrics_.cellSize, QFont::DemiBold);
    const double rowHeight = QFontMetricsF(regular).height() + 8;
    const double columnWidth = piece.frame.width() / columns;
    QPainterPath shape;
    shape.addRoundedRect(piece.frame, tableRadius, tableRadius);
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(QRectF(piece.frame.topLeft(), QSizeF(piece.frame.width(), rowHeight)), look.primary(0.05));

    const auto drawRow = [&](const QStringList& cells, double y, bool header) {
        for (qsizetype c = 0; c < columns && c < cells.size(); ++c) {
            const QRectF cell(piece.frame.left() + c * columnWidth + 8, y + 4, columnWidth - 16, rowHeight - 8);
            const NotePreviewCell shown = notePreviewCell(cells[c]);
            QFont font = header || shown.bold ? semibold : regular;
            if (shown.bold && !header) font.setWeight(QFont::Bold);
            const QFontMetricsF metrics(font);
            const double symbol = shown.symbol.isEmpty() ? 0 : symbolSide(metrics_.cellSize);
            const QString text = metrics.elidedText(shown.text, Qt::ElideRight, std::max(0.0, cell.width() - symbol));
            const double used = symbol + metrics.horizontalAdvance(text);
            const NoteTable::Alignment alignment = c < table.alignments.size() ? table.alignments[c]
                                                                                : NoteTable::Alignment::none;
            double x = cell.left();
            if (alignment == NoteTable::Alignment::center) x = cell.center().x() - used / 2;
            if (alignment == NoteTable::Alignment::right) x = cell.right() - used;
            x = std::max(x, cell.left());
            if (symbol > 0)
                paintSymbol(painter, QRectF(x, cell.center().y() - symbol / 2, symbol, symbol), shown.symbol,
                            metrics_.cellSize, look.secondary());
            painter.setFont(font);
            painter.setPen(look.secondary());
            painter.drawText(QRectF(x + symbol, cell.top(), cell.right() - x - symbol, cell.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    };
    drawRow(table.header, piece.frame.top(), true);
    double y = piece.frame.top() + rowHeight;
    const qsizetype bodyRows = std::min<qsizetype>(table.rows.size(), notePreviewTableRows);
    for (qsizetype r = 0; r < bodyRows; ++r) {
        painter.fillRect(QRectF(piece.frame.left(), y, piece.frame.width(), 1), StickyTextColors::current().separator);
        drawRow(table.rows[r], y + 1, false);
        y += 1 + rowHeight;
    }
    painter.restore();
    painter.save();
    painter.setPen(QPen(StickyTextColors::current().separator, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(piece.frame.adjusted(0.5, 0.5, -0.5, -0.5), tableRadius - 0.5, tableRadius - 0.5);
    painter.restore();
}

}  // namespace quillory
