/*
 * Holds one piece of media embedded in a note's text and tells the text layout how much room it
 * needs. The layout asks the handler for a size; the handler finds the attachment in the character
 * format, works out the line width and passes both on to bounds. Measuring depends on the kind of
 * media, and for a table it also records where the table goes and announces it. The handler itself
 * paints nothing, so it only reserves space.
 */
#include "notes/editor/NoteAttachment.h"

#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteTextAttributes.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>

namespace quillory {

namespace {

// Rounds to the nearest point, halves away from zero.
double roundPoint(double value) { return std::round(value); }

}  // namespace

NoteAttachment::NoteAttachment(NoteMedia media, std::shared_ptr<NoteMediaContext> context)
    : media_(std::move(media)), context_(std::move(context)) {}

void NoteAttachment::setMedia(const NoteMedia& media) {
    if (media == media_) return;
    media_ = media;
    emit mediaChanged();
}

// While set, this table is measured in place of the stored one. The call only stores and announces
// it; the size follows at the next call of bounds.
void NoteAttachment::setLiveTable(const std::optional<NoteTable>& table) {
    if (table == liveTable_) return;
    liveTable_ = table;
    emit liveTableChanged();
}

void NoteAttachment::setIsInSelection(bool inSelection) {
    if (inSelection == isInSelection_) return;
    isInSelection_ = inSelection;
    emit isInSelectionChanged();
}

// Layouts are cached by width for one table at a time, and a different table empties the cache.
// The last layout survives that and is passed to the support as a starting point for the next one.
// The result is null when no table support is installed.
std::shared_ptr<const NoteTableLayout> NoteAttachment::tableLayout(const NoteTable& table, double width) {
    const NoteTableSupport* support = NoteTableSupport::current();
    if (!support) return nullptr;
    if (measuredTable_ != table) {
        tableLayouts_.clear();
        measuredTable_ = table;
    }
    // The table is laid out at the rounded width too, so widths of 400.2 and 400.4 share one
    // entry.
    const double key = roundPoint(width);
    std::shared_ptr<const NoteTableLayout> layout = tableLayouts_.value(key);
    if (!layout) layout = support->layout(table, lastTableLayout_.get(), key);
    // Five widths at most; past that only the one asked for now stays.
    if (tableLayouts_.size() >= maximumTableLayouts) tableLayouts_.clear();
    // Inserted after a cache hit as well, since the clearing above may just have dropped the
    // entry.
    tableLayouts_.insert(key, layout);
    lastTableLayout_ = layout;
    return layout;
}

QSizeF NoteAttachment::bounds(double lineWidth, std::optional<double> imageWidth, std::optional<double> viewWidth) {
    const QSizeF size = measureBounds(lineWidth, imageWidth, viewWidth);
    laidOutSize = size;
    return size;
}

QSizeF NoteAttachment::measureBounds(double lineWidth, std::optional<double> imageWidth, std::optional<double> viewWidth) {
    // Very narrow lines are measured as 120 wide, so the result can be wider than the line.
    const double w = std::max(lineWidth, 120.0);
    if (media_.is<NoteMedia::Divider>()) return {w, 28};
    if (media_.is<NoteMedia::LinkCard>()) return {std::min(w, 520.0), 92};
    if (const auto* image = media_.as<NoteMedia::Image>()) {
        const auto asset = context_ ? context_->assets.constFind(image->fileID) : QHash<QUuid, FileAsset>::const_iterator();
        // The context is tested first, because without one the iterator belongs to no hash. Images
        // of unknown size get a fixed placeholder, which also keeps zero out of the aspect.
        if (!context_ || asset == context_->assets.cend() || asset->pixelWidth < 1 || asset->pixelHeight < 1)
            return {std::min(w, 320.0), 160};
        const double aspect = double(asset->pixelHeight) / double(asset->pixelWidth);
        // A live width takes precedence over the one stored in the text. For a 1000 by 500 image
        // on a 600 line, a request of 900 gives 600 by 300 and one of 50 gives 80 by 40.
        if (const std::optional<double> requested = liveWidth ? liveWidth : imageWidth) {
            const double width = roundPoint(std::min(std::max(*requested, 80.0), w));
            return {width, roundPoint(aspect * width)};
        }
        // Without a request the image is not enlarged beyond its pixel width. One of 1200 by 1800
        // on a 700 line starts at 560 by 840, then the height limit makes it 320 by 480.
        double width = std::min({double(asset->pixelWidth), w, 560.0});
        double height = aspect * width;
        if (height > 480) {
            height = 480;
            width = 480 / aspect;
        }
        return {roundPoint(width), roundPoint(height)};
    }
    // Whatever is left is taken to be a table, so a new kind of media must return before this
    // point.
    const auto* table = media_.as<NoteMedia::Table>();
    double room = w - 24;
    // A table may use more than the line when the view is wider: a line of 600 in a view of 1000
    // gives max(576, 904) = 904.
    if (viewWidth) room = std::max(room, *viewWidth - 96);
    tableRoom = room;
    const NoteTable& shown = liveTable_ ? *liveTable_ : table->table();
    const auto layout = tableLayout(shown, room);
    const QSizeF content = layout ? NoteTableSupport::current()->contentSize(*layout) : QSizeF(0, 0);
    const double tableWidth = showsWholeTable ? content.width() : std::min(room, content.width());
    // Centres the table on the line, and it may overhang both ends: for a line of 600 and a table
    // of 800 the place starts at -112 and is 836 wide, while the size returned below stays 600
    // wide.
    tablePlace = TablePlace{roundPoint((w - tableWidth) / 2) - 12, tableWidth + 36};
    emit tablePlaced();
    return {std::min(tableWidth + 24, w), content.height() + 36};
}

// Can be called repeatedly, as a handler already registered is reused. Registration belongs to the
// layout, so a document given another layout needs a new call.
NoteAttachmentObject* NoteAttachmentObject::install(QTextDocument* document) {
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    if (auto* existing = dynamic_cast<NoteAttachmentObject*>(layout->handlerForObject(objectType))) return existing;
    auto* handler = new NoteAttachmentObject(layout);
    layout->registerHandler(objectType, handler);
    return handler;
}

// The raw pointer is kept alive by the shared pointer inside the format, so it must not outlive
// the format unless something else holds the attachment.
NoteAttachment* NoteAttachmentObject::attachment(const QTextFormat& format) {
    const QVariant value = format.property(NoteTextKey::attachment);
    if (value.metaType() != QMetaType::fromType<std::shared_ptr<NoteAttachment>>()) return nullptr;
    return value.value<std::shared_ptr<NoteAttachment>>().get();
}

// Strips what marks a character as an attachment and keeps the rest, so the format can serve
// ordinary text.
QTextCharFormat NoteAttachmentObject::textFormat(QTextCharFormat format) {
    format.clearProperty(NoteTextKey::attachment);
    format.clearProperty(NoteTextKey::imageWidth);
    format.setObjectType(QTextFormat::NoObject);
    return format;
}

QTextCharFormat NoteAttachmentObject::format(const std::shared_ptr<NoteAttachment>& attachment,
                                             std::optional<double> imageWidth) {
    QTextCharFormat format;
    format.setObjectType(objectType);
    format.setProperty(NoteTextKey::attachment, QVariant::fromValue(attachment));
    if (imageWidth) format.setProperty(NoteTextKey::imageWidth, *imageWidth);
    return format;
}

QSizeF NoteAttachmentObject::intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) {
    NoteAttachment* owner = attachment(format);
    if (!owner || !document) return {};
    std::optional<double> width;
    const QVariant value = format.property(NoteTextKey::imageWidth);
    // Only real numbers count as a width. Converting a missing value would give 0, which would be
    // taken as a request and raised to 80.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Float)
        width = value.toDouble();
    return owner->bounds(noteLineWidth(*document, position), width, viewWidth ? viewWidth() : std::nullopt);
}

void NoteAttachmentObject::drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) {}

double noteLineWidth(const QTextDocument& document, int position) {
    double width = document.textWidth();
    // A negative text width means that none is set, so the page width stands in.
    if (width < 0) width = document.pageSize().width();
    width -= 2 * document.documentMargin();
    const QTextBlockFormat block = document.findBlock(position).blockFormat();
    // A width of 600 with margin 4, left margin 20 and indent 10 leaves 562. A negative indent
    // does not widen the line.
    return std::max(0.0, width - block.leftMargin() - block.rightMargin() - std::max(0.0, block.textIndent()));
}

}  // namespace quillory
