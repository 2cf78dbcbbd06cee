#include "canvas/cards/SpaceNoteCard.h"

#include "canvas/cards/PlayfulPlaceholder.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/StickyTextLayout.h"
#include "model/Continuation.h"
#include "model/note/NoteMarkdown.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Symbols.h"

#include <QCache>
#include <QFontMetricsF>
#include <QCoreApplication>
#include <QFuture>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <latch>
#include <map>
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

// Where the pictures of the cards in view were last made together.
struct PicturesLook {
    const QWidget* view = nullptr;
    double scale = 0;
    QRectF area;
};
PicturesLook& lastLook() {
    static PicturesLook look;
    return look;
}

// A picture is drawn at the next power of two above the scale on screen, so that a zoom moving
// within one size class draws the same picture.
double pictureScale(double screenScale) { return std::exp2(std::ceil(std::log2(std::max(screenScale, 1.0 / 64)))); }

// The workers that make pictures together. Their threads, and the fonts each keeps, end as the
// application quits, while its own fonts are still there.
QThreadPool& picturePool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, pool,
                         [made = pool.data()] { made->waitForDone(); });
    }
    return *pool;
}

}  // namespace

bool noteCardPicturesTogether = true;

namespace {

int& picturesMadeTogetherCount() {
    static int count = 0;
    return count;
}

// A font with private data of its own. A copy of a font shares them, and with them the font
// engines they hold for the thread that last drew with it; fonts used off the window thread
// must never share them with a font used elsewhere.
QFont ownSystemFont(double size, QFont::Weight weight) {
    QFont font = systemFont(size, weight);
    const int pixels = font.pixelSize();
    font.setPixelSize(pixels + 1);  // a change parts the copy from the font it came from
    font.setPixelSize(pixels);
    return font;
}

// Thai text is broken into words by a library Qt loads on first use, from whichever thread asks:
// such text is only ever laid out on the window thread.
bool hasThai(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0e00 && c.unicode() <= 0x0e7f; });
}

QString noteTitle(const Note& note) {
    const std::optional<QString> title = note.document.title();
    return title && !title->isEmpty() ? *title : QStringLiteral("Untitled Note");
}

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
    dropPicture();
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
        card->redraw();
    }
}

QStringList SpaceNoteCard::placeholderLines() {
    return {QStringLiteral("Start writing…"), QStringLiteral("A blank page, full of possibilities"),
            QStringLiteral("Say it however it comes")};
}

QString SpaceNoteCard::title() const { return noteTitle(note_); }

void SpaceNoteCard::setAssets(QHash<QUuid, FileAsset> assets) {
    if (assets == assets_) return;
    assets_ = std::move(assets);
    relayout();
    dropPicture();
    redraw();
}

void SpaceNoteCard::setNote(const Note& note, QHash<QUuid, FileAsset> assets) {
    note_ = note;
    assets_ = std::move(assets);
    const bool blank = note_.document.previewStart(1).segments.isEmpty();
    if (!blank) {
        delete placeholder_;
        placeholder_ = nullptr;
    }
    const bool drawnWith = drawnWithChrome();
    blank_ = blank;
    relayout();
    redraw();
    // An empty note's placeholder came or went: the chrome draws the card, or leaves it to itself.
    if (drawnWithChrome() != drawnWith)
        if (auto* chrome = qobject_cast<SpaceCard*>(parentObject())) chrome->refreshBatching();
}

void SpaceNoteCard::redraw() {
    update();
    if (auto* chrome = qobject_cast<SpaceCard*>(parentObject()); chrome && chrome->drawsContent()) chrome->update();
}

bool SpaceNoteCard::isDrawn() const {
    if (isVisible()) return true;
    const auto* chrome = qobject_cast<const SpaceCard*>(parentObject());
    return chrome && chrome->drawsContent() && chrome->isVisible();
}

void SpaceNoteCard::resizeEvent(QGraphicsSceneResizeEvent* event) {
    QGraphicsWidget::resizeEvent(event);
    relayout();
}

QString SpaceNoteCard::shownTitle() const {
    ensureLaidOut();
    return laid_.title ? laid_.title->text() : QString();
}

const QList<SpaceNoteCard::Piece>& SpaceNoteCard::pieces() const {
    ensureLaidOut();
    return laid_.pieces;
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
    layOutNote(laid_, note_, metrics_, style_, assets_, images_, size(), &systemFont,
               [this](const FileAsset& asset) { loadImage(asset); });
    if (blank_ && laid_.title) {
        const double width = std::max(0.0, size().width() - 2 * padding);
        if (!placeholder_) placeholder_ = makePlayfulPlaceholder(this, placeholderLines(), systemFont(metrics_.textSize));
        placePlayfulPlaceholder(*placeholder_, {padding, padding + laid_.titleHeight + titleSpacing}, width);
    }
}

bool SpaceNoteCard::layOutNote(Laid& laid, const Note& note, const NoteCardMetrics& metrics, NoteCardStyle style,
                               const QHash<QUuid, FileAsset>& assets, const QHash<QUuid, QImage>& images, QSizeF size,
                               const FontOf& fontOf, const std::function<void(const FileAsset&)>& wantImage) {
    // Until the card has its size there is nothing to lay out.
    if (size.isEmpty()) {
        laid = {};
        return true;
    }
    const double width = std::max(0.0, size.width() - 2 * padding);
    // Only what the card shows is laid out: pieces and lines below its padded bottom edge are cut.
    const double bottom = size.height() - padding;
    const QFont titleFont = fontOf(metrics.titleSize, QFont::DemiBold);
    const QString title = noteTitle(note);
    if (!wantImage && hasThai(title)) return false;
    laid.title = std::make_shared<QTextLayout>(title, titleFont);
    laid.titleHeight = layOutTextLines(*laid.title, width, 0, 2);
    // A title longer than two lines is cut at the end of the second, with an ellipsis.
    if (laid.title->lineCount() == 2) {
        const QTextLine second = laid.title->lineAt(1);
        if (second.textStart() + second.textLength() < title.size()) {
            const QString rest = QFontMetricsF(titleFont).elidedText(title.mid(second.textStart()), Qt::ElideRight,
                                                                     std::max(1.0, width));
            laid.title = std::make_shared<QTextLayout>(title.left(second.textStart()) + rest, titleFont);
            laid.titleHeight = layOutTextLines(*laid.title, width, 0, 2);
        }
    }
    // A long note's preview is read only as far as the card can show: the start of its text,
    // read further whenever the card shows all of it.
    for (qsizetype limit = previewTextLimit;; limit *= 8) {
        const NoteDocument::PreviewStart preview = note.document.previewStart(limit);
        if (!wantImage)
            for (const NotePreviewSegment& segment : preview.segments) {
                const auto* text = std::get_if<NotePreviewSegment::Text>(&segment.value);
                if (!text || hasThai(text->text)) return false;
            }
        if (!layOutPieces(laid, preview.segments, width, bottom, metrics, style, assets, images, fontOf, wantImage) ||
            !preview.isCut)
            break;
    }
    return true;
}

bool SpaceNoteCard::layOutPieces(Laid& laid, const QList<NotePreviewSegment>& segments, double width, double bottom,
                                 const NoteCardMetrics& metrics, NoteCardStyle style,
                                 const QHash<QUuid, FileAsset>& assets, const QHash<QUuid, QImage>& images,
                                 const FontOf& fontOf, const std::function<void(const FileAsset&)>& wantImage) {
    double y = padding + laid.titleHeight + titleSpacing;
    laid.pieces.clear();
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
            piece.text = std::make_shared<QTextLayout>(shown, fontOf(metrics.textSize, QFont::Normal));
            piece.frame = QRectF(padding, y, width, layOutTextLines(*piece.text, width, 0, 0, bottom - y));
            const int lines = piece.text->lineCount();
            const QTextLine last = lines > 0 ? piece.text->lineAt(lines - 1) : QTextLine();
            if (!last.isValid() || last.textStart() + last.textLength() < shown.size()) allShown = false;
        } else if (const auto* image = std::get_if<NotePreviewSegment::Image>(&segment.value)) {
            const auto found = assets.constFind(image->fileID);
            const FileAsset* asset = found == assets.cend() ? nullptr : &*found;
            const std::optional<double> widest = notePreviewImageWidth(asset, image->width, style);
            if (!widest) continue;  // no record: no room taken
            const double shown = std::min(*widest, width);
            piece.kind = Piece::Kind::image;
            piece.fileID = image->fileID;
            piece.frame = QRectF(padding, y, shown, shown * asset->pixelHeight / asset->pixelWidth);
            if (!images.contains(image->fileID)) wantImage(*asset);
        } else if (const auto* table = std::get_if<NotePreviewSegment::Table>(&segment.value)) {
            piece.kind = Piece::Kind::table;
            piece.table = table->table.normalized();
            const double rowHeight = QFontMetricsF(fontOf(metrics.cellSize, QFont::Normal)).height() + 8;
            const qsizetype bodyRows = std::min<qsizetype>(piece.table.rows.size(), notePreviewTableRows);
            piece.frame = QRectF(padding, y, width, rowHeight * (1 + bodyRows) + bodyRows);
        }
        laid.pieces.append(piece);
        y = piece.frame.bottom() + pieceSpacing;
    }
    return allShown;
}

void SpaceNoteCard::loadImage(const FileAsset& asset) {
    images_.insert(asset.id, QImage());  // asked once
    if (!storage_) return;
    const QUuid id = asset.id;
    const QFuture<QImage> decoded =
        thenOnPool(storage_->thumbnailData(asset, false), this,
                   [](const StorageResult<QByteArray>& data) { return data ? QImage::fromData(*data) : QImage(); });
    thenLaterOn(decoded, this, [this, id](const QImage& image) {
        if (image.isNull()) return;
        images_.insert(id, image);
        dropPicture();
        redraw();
    });
}

void SpaceNoteCard::dropPicture() {
    notePictures().remove(this);
    lastLook() = {};
}

void SpaceNoteCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget) {
    if (size().isEmpty()) return;
    const double scale = painterScale(*painter);
    const SpaceCardDetail detail = cardDetail(scale);
    if (detail == SpaceCardDetail::fill) return;  // the chrome's fill stands for the card
    if (detail == SpaceCardDetail::picture) return paintPicture(*painter, scale, widget);
    ensureLaidOut();
    if (!laid_.title) return;
    painter->save();
    // Pictures in the note are scaled to their frames; the canvas's painter leaves that to the card.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // While the zoom passes, the words are drawn at the nearest of the steps a doubling from the
    // card's corner: the glyphs of a step are rasterized once for every card, where each new scale
    // of a pinch would rasterize them all again.
    if (zoomPassesOver(this, *painter)) placeAtPassingStep(*painter, passingTextSteps);
    cardDrawings().drewWordsAt(painter->deviceTransform().m11());
    paintContent(*painter);
    painter->restore();
}

void SpaceNoteCard::paintPicture(QPainter& painter, double screenScale, const QWidget* viewport) {
    const qreal ratio = std::min<qreal>(2, paintedPixelRatio(painter));
    const double scale = pictureScale(screenScale) * ratio;
    const QSize pixels = (size() * scale).toSize().expandedTo(QSize(1, 1));
    const auto kept = [&] {
        const QImage* picture = notePictures().object(this);
        return picture && picture->size() == pixels ? picture : nullptr;
    };
    const QImage* found = kept();
    if (!found && !laidOut_ && noteCardPicturesTogether) {
        makePicturesInView(viewport, scale);
        found = kept();
    }
    QImage picture;
    if (found) {
        picture = *found;
    } else {
        ensureLaidOut();
        if (!laid_.title) return;
        picture = pictureOf(laid_, size(), scale, metrics_, images_, Ink::current());
        keepPicture(picture);
    }
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    if (!smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size()), picture);
    if (!smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

SpaceNoteCard::Ink SpaceNoteCard::Ink::current() {
    const Appearance& look = Appearance::current();
    return {look.primary(), look.secondary(), look.primary(0.06)};
}

QImage SpaceNoteCard::pictureOf(const Laid& laid, QSizeF size, double scale, const NoteCardMetrics& metrics,
                                const QHash<QUuid, QImage>& images, const Ink& ink) {
    QImage picture((size * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter into(&picture);
    into.scale(scale, scale);
    paintLaid(into, laid, size, metrics, images, ink);
    return picture;
}

void SpaceNoteCard::keepPicture(const QImage& picture) {
    ++picturesMade_;
    notePictures().insert(this, new QImage(picture), int(picture.sizeInBytes() / 1024) + 1);
}

int SpaceNoteCard::picturesMadeTogether() { return picturesMadeTogetherCount(); }

// A card's picture made off the window thread, from copies of all it reads: the note (its shared
// data are only read, which is safe from several threads), its size and style, the colours, and
// fonts of the worker's own. Only text is laid out there; a card with images or tables (symbols,
// loading) makes its own picture on the window thread.
struct SpaceNoteCard::Sketch {
    SpaceNoteCard* card;  // never touched off the window thread
    Note note;
    QSizeF size;
    NoteCardMetrics metrics;
    NoteCardStyle style;
    QImage picture;  // none when the card's preview holds more than text

    void make(double scale, const Ink& ink, const FontOf& fontOf) {
        Laid laid;
        if (layOutNote(laid, note, metrics, style, {}, {}, size, fontOf, {}) && laid.title)
            picture = pictureOf(laid, size, scale, metrics, {}, ink);
    }
};

// What the window thread and the workers share while the pictures are made, held by each of them
// until it is done. A worker that starts after the last sketch was taken finds nothing left and
// changes nothing; the window thread waits for the sketches taken, not for the workers.
struct SpaceNoteCard::Sketches {
    std::vector<Sketch> sketches;
    double scale;
    Ink ink;
    std::atomic<std::size_t> next{0};
    std::latch done;

    Sketches(std::vector<Sketch> made, double atScale, Ink colours)
        : sketches(std::move(made)), scale(atScale), ink(std::move(colours)), done(std::ptrdiff_t(sketches.size())) {}
    void work() {
        // The fonts of this thread, each made once: a font keeps the engines it found.
        std::map<std::pair<double, int>, QFont> fonts;
        const FontOf fontOf = [&fonts](double size, QFont::Weight weight) {
            auto [at, made] = fonts.try_emplace({size, int(weight)});
            if (made) at->second = ownSystemFont(size, weight);
            return at->second;
        };
        for (std::size_t i = next++; i < sketches.size(); i = next++) {
            sketches[i].make(scale, ink, fontOf);
            done.count_down();
        }
    }
};

void SpaceNoteCard::makePicturesInView(const QWidget* viewport, double scale) {
    const auto* view = viewport ? qobject_cast<const QGraphicsView*>(viewport->parentWidget()) : nullptr;
    if (!view || view->scene() != scene()) return;
    const QRectF area = view->mapToScene(viewport->rect()).boundingRect();
    // Looked once for a view at a scale and place, until a picture is dropped: the cards of a
    // frame left to draw their own are not looked for again, nor those of a pan, which shows a
    // strip of new cards a frame (they draw their own); a new scale or a place mostly new looks
    // again.
    if (const PicturesLook& last = lastLook(); last.view == view && last.scale == scale) {
        const QRectF seen = last.area.intersected(area);
        if (seen.width() * seen.height() >= 0.75 * area.width() * area.height()) return;
    }
    lastLook() = {view, scale, area};
    std::vector<Sketch> sketches;
    for (SpaceNoteCard* card = firstCard(); card; card = card->nextCard_) {
        if (card->laidOut_ || card->blank_ || card->scene() != scene() || !card->isDrawn()) continue;
        const QSize pixels = (card->size() * scale).toSize().expandedTo(QSize(1, 1));
        if (const QImage* kept = notePictures().object(card); kept && kept->size() == pixels) continue;
        if (!card->sceneBoundingRect().intersects(area)) continue;
        sketches.push_back({card, card->note_, card->size(), card->metrics_, card->style_, {}});
    }
    // A few cards cost less than waking the threads.
    if (sketches.size() < 8) return;
    QThreadPool& pool = picturePool();
    const auto shared = std::make_shared<Sketches>(std::move(sketches), scale, Ink::current());
    const int helpers = int(std::min<std::size_t>(std::size_t(pool.maxThreadCount()), shared->sketches.size() / 4));
    for (int i = 0; i < helpers; ++i) pool.start([shared] { shared->work(); });
    shared->work();
    shared->done.wait();
    for (const Sketch& sketch : shared->sketches) {
        if (sketch.picture.isNull()) continue;
        sketch.card->keepPicture(sketch.picture);
        ++picturesMadeTogetherCount();
    }
}

void SpaceNoteCard::paintContent(QPainter& painter) const {
    paintLaid(painter, laid_, size(), metrics_, images_, Ink::current());
}

// Off the window thread only text pieces come here (no tables, no images).
void SpaceNoteCard::paintLaid(QPainter& painter, const Laid& laid, QSizeF size, const NoteCardMetrics& metrics,
                              const QHash<QUuid, QImage>& images, const Ink& ink) {
    const QRectF area(QPointF(0, 0), size);
    QPainter* const p = &painter;
    p->setRenderHint(QPainter::Antialiasing);
    p->setClipRect(area);
    p->setPen(ink.title);
    laid.title->draw(p, QPointF(padding, padding));

    // The preview area is cut at the card's padded bottom edge.
    const double top = padding + laid.titleHeight + titleSpacing;
    p->setClipRect(QRectF(padding, top, area.width() - 2 * padding, area.height() - padding - top),
                   Qt::IntersectClip);
    for (const Piece& piece : laid.pieces) {
        if (piece.frame.top() > area.bottom()) break;
        switch (piece.kind) {
        case Piece::Kind::text:
            p->setPen(ink.text);
            piece.text->draw(p, piece.frame.topLeft());
            break;
        case Piece::Kind::image: {
            QPainterPath clip;
            clip.addRoundedRect(piece.frame, imageRadius, imageRadius);
            const QImage image = images.value(piece.fileID);
            if (image.isNull()) {
                p->fillPath(clip, ink.imageWell);
            } else {
                p->save();
                p->setClipPath(clip, Qt::IntersectClip);
                p->drawImage(piece.frame, image);
                p->restore();
            }
            break;
        }
        case Piece::Kind::table: paintTable(*p, piece, metrics); break;
        }
    }
}

void SpaceNoteCard::paintTable(QPainter& painter, const Piece& piece, const NoteCardMetrics& card) {
    const Appearance& look = Appearance::current();
    const NoteTable& table = piece.table;
    const qsizetype columns = table.columnCount();
    if (columns == 0) return;
    const QFont regular = systemFont(card.cellSize);
    const QFont semibold = systemFont(card.cellSize, QFont::DemiBold);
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
            const double symbol = shown.symbol.isEmpty() ? 0 : symbolSide(card.cellSize);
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
                            card.cellSize, look.secondary());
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
