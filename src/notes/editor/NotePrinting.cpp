/*
 * Lays a note out as one long column as wide as the page, finds where to cut it and draws the
 * pages for the print panel or a PDF. makeNotePrintView sets up a separate controller and view,
 * has the note written into the view's document with media turned into picture characters, and
 * sizes the view to the result. notePrintable then measures the lines, fixes the top of each page
 * and hands over callbacks that draw a page or cut again for another height. The callbacks watch
 * the view without owning it, so the controller must live as long as they are used.
 */
#include "notes/editor/NotePrinting.h"

#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteLayoutFragment.h"
#include "notes/editor/NoteMediaBlocks.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTableSupport.h"
#include "notes/editor/NoteTextAttributes.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <cmath>

namespace quillory {

namespace {

constexpr double printMargin = 54;
constexpr double printScale = 0.75;
constexpr double cardWidth = 520;
constexpr double cardHeight = 92;
constexpr double dividerHeight = 28;
constexpr double imageWidthCap = 560;
constexpr double minimumViewHeight = 100;

// The key under which a character format carries its picture; it must differ from the other custom
// properties set on the same text.
constexpr int pictureProperty = QTextFormat::UserProperty + 0x51;

// Draws the picture characters of a printed note.
class NotePrintPictureObject final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int objectType = QTextFormat::UserObject + 0x50;

    using QObject::QObject;

    static std::shared_ptr<const NotePrintPicture> picture(const QTextFormat& format) {
        // A format without the property gives a null pointer, which the two methods below treat as
        // a picture with no size and nothing to draw.
        return format.property(pictureProperty).value<std::shared_ptr<const NotePrintPicture>>();
    }

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const auto shown = picture(format);
        return shown ? shown->size : QSizeF();
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
        if (const auto shown = picture(format)) shown->draw(*painter, rect);
    }
};

QTextCharFormat pictureFormat(const NotePrintPicture& picture) {
    QTextCharFormat format;
    format.setObjectType(NotePrintPictureObject::objectType);
    // The format holds a shared pointer, so copies of the format share one picture and keep it
    // alive as long as the text uses it.
    format.setProperty(pictureProperty, QVariant::fromValue(std::make_shared<const NotePrintPicture>(picture)));
    format.setFont(notePrintFont(), QTextCharFormat::FontPropertiesAll);
    return format;
}

QTextCharFormat separatorFormat() {
    QTextCharFormat format;
    // The line separators between table rows take the tiny font too, so that they do not make the
    // picture lines taller.
    format.setFont(notePrintFont(), QTextCharFormat::FontPropertiesAll);
    return format;
}

double roundedAwayFromZero(double value) { return std::round(value); }

}  // namespace

void NotePrintPicture::draw(QPainter& painter, const QRectF& rect) const {
    painter.save();
    if (const auto* image = std::get_if<QImage>(&content)) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, *image);
    } else if (const auto* drawing = std::get_if<Drawing>(&content)) {
        // The division below needs a size above zero.
        if (*drawing && intrinsic.width() > 0 && intrinsic.height() > 0) {
            painter.translate(rect.topLeft());
            // The drawing works in its own size and is scaled to the place given: a card of 520 by
            // 92 put into 260 by 46 is drawn at 0.5. It stays vector output instead of becoming an
            // image.
            painter.scale(rect.width() / intrinsic.width(), rect.height() / intrinsic.height());
            painter.setRenderHint(QPainter::Antialiasing);
            // Must stay in scope while the drawing runs, so that its colours are the light ones
            // whatever the app shows.
            const Appearance::Drawing light(false);
            (*drawing)(painter, QRectF(QPointF(0, 0), intrinsic));
        }
    }
    painter.restore();
}

PrintInfo notePrintInfo(PrintInfo base) {
    // Just these four settings are replaced; the paper and the rest of `base` stay as the caller
    // chose them.
    base.margins = QMarginsF(printMargin, printMargin, printMargin, printMargin);
    base.fitsHorizontally = true;
    base.centersVertically = false;
    base.scalingFactor = printScale;
    return base;
}

QFont notePrintFont() {
    static const QFont font = systemFont(1);
    return font;
}

// Scales a picture to `width`, then shrinks it if it would take more than 90 % of the page's
// height, keeping its proportions. The tests are written as "not above zero" so that a NaN is
// turned away as well.
std::optional<NotePrintPicture> notePrintAttachment(std::variant<QImage, NotePrintPicture::Drawing> content, QSizeF intrinsic,
                                                    double width, double pageHeight) {
    // A picture without area has no proportions to keep; it prints nothing.
    if (!(intrinsic.width() > 0) || !(intrinsic.height() > 0) || !(width > 0)) return std::nullopt;
    double height = roundedAwayFromZero(width * intrinsic.height() / intrinsic.width());
    height = std::min(height, std::floor(pageHeight * 0.9));
    // Worked back from the limited height. With pages 600 high, a picture of 1000 by 2000 at width
    // 400 would be 800 high; it is held to 540 and becomes 270 wide.
    const double finalWidth = roundedAwayFromZero(height * intrinsic.width() / intrinsic.height());
    // Rounding can leave nothing: 1000 by 1 at width 400 has height 0.4, which rounds to 0.
    if (!(height > 0) || !(finalWidth > 0)) return std::nullopt;
    return NotePrintPicture{std::move(content), intrinsic, QSizeF(finalWidth, height)};
}

std::optional<NotePrintPicture> renderNotePrintImage(NotePrintPicture::Drawing paint, QSizeF size, double maxWidth,
                                                     double pageHeight) {
    if (!paint || !(size.width() > 0) || !(size.height() > 0)) return std::nullopt;
    // Drawings are narrowed to fit but never widened beyond their own size.
    return notePrintAttachment(std::move(paint), size, std::min(size.width(), maxWidth), pageHeight);
}

// Makes the pictures that stand for one media block: one for an image, link card or divider, one
// per row for a table. An empty list means there is nothing to show, and the caller then leaves a
// blank line.
QList<NotePrintPicture> notePrintableMedia(const NoteBlockKind& kind, double maxWidth, double pageHeight,
                                           const NotePrintPictures& pictures, const NotePrintPreviews& previews) {
    QList<NotePrintPicture> made;
    const auto add = [&](std::optional<NotePrintPicture> picture) {
        if (picture) made.append(std::move(*picture));
    };
    if (const auto* image = kind.as<NoteBlockKind::Image>()) {
        const auto found = pictures.constFind(image->fileID());
        if (found == pictures.constEnd() || found->isNull()) return made;
        // Size in points, not pixels: 2000 pixels at ratio 2 count as 1000.
        const QSizeF size = QSizeF(found->size()) / found->devicePixelRatio();
        if (!(size.width() > 0)) return made;
        // A width set in the note wins over the cap of 560, but neither passes the page: an image
        // 1000 wide with no set width gets 560, or 458 where that is the room.
        const double width = std::min(image->width().value_or(std::min(size.width(), imageWidthCap)), maxWidth);
        add(notePrintAttachment(*found, size, width, pageHeight));
    } else if (const auto* card = kind.as<NoteBlockKind::LinkCard>()) {
        const Url url = card->url();
        // A link without a stored preview still prints a card, drawn from its address alone.
        const std::optional<LinkPreview> preview =
            previews.contains(url.text()) ? std::optional(previews.value(url.text())) : std::nullopt;
        const LinkPreviewImages images(preview);
        // The face is painted later, when a page is drawn, so the lambda keeps its own copies of
        // the address, preview and images.
        add(renderNotePrintImage(
            [url, preview, images](QPainter& painter, const QRectF& rect) {
                paintNoteLinkCardFace(painter, rect, url, preview, images);
            },
            QSizeF(std::min(maxWidth, cardWidth), cardHeight), maxWidth, pageHeight));
    } else if (const auto* table = kind.as<NoteBlockKind::Table>()) {
        const NoteTableSupport* support = NoteTableSupport::current();
        if (!support) return made;
        const auto layout = support->layout(table->table(), nullptr, maxWidth);
        if (!layout) return made;
        const QList<QImage> rows = support->printImage(*layout);
        double widest = 0;
        for (const QImage& row : rows) widest = std::max(widest, row.width() / row.devicePixelRatio());
        if (rows.isEmpty() || !(widest > 0)) return made;
        // One width for the whole table, taken from its widest row, so that the row pictures line
        // up at both edges unless the height limit shrinks one.
        const double width = std::min(maxWidth, widest);
        for (const QImage& row : rows) add(notePrintAttachment(row, QSizeF(row.size()) / row.devicePixelRatio(), width, pageHeight));
    } else if (kind.is<NoteBlockKind::Divider>()) {
        add(renderNotePrintImage(
            [](QPainter& painter, const QRectF& rect) {
                painter.fillRect(QRectF(rect.left(), rect.center().y() - 0.5, rect.width(), 1), QColor(0, 0, 0, 38));
            },
            QSizeF(maxWidth, dividerHeight), maxWidth, pageHeight));
    }
    return made;
}

// Replaces the whole content of `text` with the note in printable form. The steps depend on their
// order: insert, restyle, then correct the table and media paragraphs, since the restyling sets
// the very formats that the corrections change.
void writeNotePrintableText(QTextDocument& text, double pageWidth, double pageHeight, const NoteDocument& document,
                            const NotePrintPictures& pictures, const NotePrintPreviews& previews) {
    NoteDocument normalized = document.normalized();
    // An empty note still gets one paragraph, so there is text to lay out.
    if (normalized.blocks.isEmpty()) normalized.blocks.append(NoteBlock{NoteBlockKind::paragraph(), {}});

    // Remembered and put back at the end; in between, nothing is recorded for undo.
    const bool undo = text.isUndoRedoEnabled();
    text.setUndoRedoEnabled(false);
    text.clear();
    text.setDefaultFont(systemFont(16));
    // Registered once per layout, so writing into the same document again adds no second handler.
    // The layout is its parent and deletes it.
    if (!text.documentLayout()->handlerForObject(NotePrintPictureObject::objectType))
        text.documentLayout()->registerHandler(NotePrintPictureObject::objectType,
                                               new NotePrintPictureObject(text.documentLayout()));
    // The page is the whole view: no inset above or below, the line padding of 5 at the sides.
    QTextFrameFormat root = text.rootFrame()->frameFormat();
    root.setMargin(0);
    root.setLeftMargin(5);
    root.setRightMargin(5);
    text.rootFrame()->setFrameFormat(root);

    QList<QTextBlock> mediaParagraphs;
    QList<QTextBlock> tableParagraphs;
    QTextCursor cursor(&text);
    cursor.beginEditBlock();
    bool first = true;
    for (const NoteBlock& block : normalized.blocks) {
        // Inserted one at a time so that the cursor stands in the block's own paragraph, where its
        // pictures are added next. `first` is true for the opening block alone.
        insertNoteBlocks(cursor, {block}, nullptr, first);
        first = false;
        if (!block.kind.isMedia()) continue;
        // A block whose picture cannot be made keeps its empty paragraph: a blank line.
        const QList<NotePrintPicture> made = notePrintableMedia(block.kind, pageWidth - 10, pageHeight, pictures, previews);
        // A table of three rows becomes picture, separator, picture, separator, picture: three
        // lines in a single paragraph.
        for (qsizetype i = 0; i < made.size(); ++i) {
            // Tables may break between their rows.
            if (i > 0) cursor.insertText(QString(QChar::LineSeparator), separatorFormat());
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), pictureFormat(made[i]));
        }
        if (made.isEmpty()) continue;
        // Kept as block handles because the corrections must wait for the restyling.
        mediaParagraphs.append(cursor.block());
        if (block.kind.is<NoteBlockKind::Table>()) tableParagraphs.append(cursor.block());
    }
    cursor.endEditBlock();

    {
        const Appearance::Drawing light(false);
        restyleNoteParagraphs(text, 0, text.characterCount(), NoteStyleMode::note);
    }
    for (const QTextBlock& paragraph : std::as_const(tableParagraphs)) {
        // The rows touch: the line spacing goes before the table instead.
        const QTextBlockFormat current = paragraph.blockFormat();
        // Other kinds of line height add no fixed distance between lines, so there is nothing to
        // move.
        if (current.lineHeightType() != QTextBlockFormat::LineDistanceHeight) continue;
        QTextBlockFormat changed;
        // A top margin of 4 with a line distance of 6 becomes a margin of 10 and no distance. The
        // merge leaves the paragraph's other settings alone.
        changed.setTopMargin(current.topMargin() + current.lineHeight());
        changed.setLineHeight(0, QTextBlockFormat::SingleHeight);
        QTextCursor(paragraph).mergeBlockFormat(changed);
    }
    for (const QTextBlock& paragraph : std::as_const(mediaParagraphs)) {
        // The pictures' own 1-point font, not the body's, sets the height of their lines.
        paragraph.layout()->setFormats({});
        // Clearing the layout's formats does not lay the paragraph out again by itself; this asks
        // for it.
        text.markContentsDirty(paragraph.position(), paragraph.length());
    }
    text.setUndoRedoEnabled(undo);
    text.setModified(false);
}

NotePrintView makeNotePrintView(const NoteDocument& document, const NotePrintPictures& pictures,
                                const NotePrintPreviews& previews, PrintInfo base) {
    NotePrintView print;
    print.printInfo = notePrintInfo(std::move(base));
    const QSizeF page = print.printInfo.pageContentSize();
    // No stores behind the pictures: the view never reads or writes the library.
    auto context = std::make_shared<NoteMediaContext>(nullptr, nullptr);
    // Starts from an empty note; the real one is written straight into the view's document further
    // down.
    print.controller = std::make_shared<NoteEditorController>(NoteDocument{}, context, NoteEditorStyle::note());
    NoteTextView* view = print.controller->textView();
    print.view = view;
    // Printed as written: the controller neither restyles the text nor follows the appearance.
    QObject::disconnect(view->document(), nullptr, print.controller.get(), nullptr);
    QObject::disconnect(&Appearance::current(), nullptr, print.controller.get(), nullptr);
    view->setTextInset(QSizeF(0, 0));
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The wrap width is fixed in pixels, so the line breaks depend on the page and not on the size
    // of the view.
    view->setLineWrapColumnOrWidth(int(std::round(page.width())));
    view->resize(int(std::round(page.width())), int(minimumViewHeight));
    // Comes after the signals are cut and the width is set: the insertions then reach no
    // controller slot, and the height read below belongs to the final line breaks.
    writeNotePrintableText(*view->document(), page.width(), page.height(), document, pictures, previews);
    view->setSelectedRange({0, 0});
    const double used = view->document()->documentLayout()->documentSize().height();
    // Grown to the full text, with at least 100 for a short note.
    view->resize(int(std::round(page.width())), int(std::max(minimumViewHeight, std::ceil(used))));
    return print;
}

namespace {

// Calls `visit` with each line of the view, in order: its paragraph, the line, and the line's top
// and bottom in the view.
template <typename Visit>
void forEachPrintLine(const NoteTextView& view, Visit&& visit) {
    const QTextDocument* text = view.document();
    QAbstractTextDocumentLayout* layout = text->documentLayout();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines) continue;
        // A line's y counts from its paragraph, so the paragraph's top is added to get a place in
        // the view.
        const double blockTop = layout->blockBoundingRect(block).top();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double top = blockTop + line.y();
            // A tiny font's negative leading lets a line reach into the next; the next one's top ends it.
            double bottom = top + line.height();
            // A line from 100 with height 20 whose successor starts at 118 ends at 118. A
            // paragraph's last line keeps its full height.
            if (i + 1 < lines->lineCount()) bottom = std::min(bottom, blockTop + lines->lineAt(i + 1).y());
            visit(block, line, top, bottom);
        }
    }
}

}  // namespace

QList<double> notePrintPageTops(const NoteTextView& view, double pageHeight) {
    // The first page starts at 0 and the tops then rise. With pages 100 high and lines at 0 to 40,
    // 40 to 80 and 80 to 330, the third does not fit and starts a page at 80; being too tall for
    // one, it is cut at 180 and 280. The page height must be above zero for the cutting to end.
    QList<double> tops{0};
    forEachPrintLine(view, [&](const QTextBlock&, const QTextLine&, double top, double bottom) {
        // The line goes onto the next page when it does not fit whole; a line taller than a
        // page (never a picture: those are at most 90 % of one) is cut where it must be.
        if (bottom - tops.last() > pageHeight && top > tops.last()) tops.append(top);
        while (bottom - tops.last() > pageHeight) tops.append(tops.last() + pageHeight);
    });
    return tops;
}

namespace {

// The pages of the view cut at `page`'s height; they can be cut again for another height.
Printable notePages(const QPointer<NoteTextView>& view, QSizeF page) {
    // If the view is gone there is still one page, which the draw callback leaves blank.
    const QList<double> tops = view ? notePrintPageTops(*view, page.height()) : QList<double>{0};
    Printable printable;
    printable.pageCount = int(tops.size());
    // The width is kept, so the lines stay as they are and just the cuts move.
    printable.paginate = [view, width = page.width()](double height) { return notePages(view, QSizeF(width, height)); };
    printable.drawPage = [view, tops, page](QPainter& painter, int index) {
        if (!view || index < 0 || index >= tops.size()) return;
        const double top = tops[index];
        // A page ends where the next begins: with tops 0 and 80, the first shows 80 of its 100 and
        // the rest stays empty. The last page has no successor and takes the full height.
        const double bottom = index + 1 < tops.size() ? tops[index + 1] : top + page.height();
        const QRectF shown(0, top, page.width(), std::min(bottom - top, page.height()));
        const Appearance::Drawing light(false);
        painter.save();
        // Moves the view up so that this page's top lands at the painter's 0; what follows is
        // drawn in the view's own coordinates.
        painter.translate(0, -top);
        painter.setClipRect(shown, Qt::IntersectClip);
        QList<NoteLayoutFragment> fragments;
        QTextDocument* text = view->document();
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
            const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(block);
            // Other paragraphs are skipped before a fragment is made for them.
            if (!(info.list || info.isCode || info.isQuote || info.callout)) continue;
            NoteLayoutFragment fragment = view->layoutFragment(block);
            // The decorations' bounds are the paragraph's own: placed at its frame, they meet the page.
            const QRectF drawn = fragment.renderingSurfaceBounds().translated(fragment.frame().topLeft());
            if (drawn.intersects(shown)) fragments.append(std::move(fragment));
        }
        // Backgrounds go first, then the lines, then the markers, so that no background covers
        // text.
        for (const NoteLayoutFragment& fragment : fragments) fragment.drawUnderText(painter, fragment.frame().topLeft());
        // Only the lines that lie on the page are drawn: a line drawn whole and clipped away would
        // still be in the page's text, found and copied from a PDF. Pages begin at line tops, so
        // only a line taller than a page lies on two.
        constexpr double slack = 0.01;
        QSet<int> startingHere;
        painter.setPen(Qt::black);
        forEachPrintLine(*view, [&](const QTextBlock& block, const QTextLine& line, double lineTop, double lineBottom) {
            const bool starts = lineTop >= top - slack && lineTop < bottom - slack;
            // The second case is a line begun on an earlier page that reaches into this one: a
            // line from 80 to 330 is drawn again on the page at 180, and the clip shows its middle
            // part.
            if (!starts && !(lineTop < top - slack && lineBottom > top + slack)) return;
            // Noted for a paragraph's first line alone, so one that runs over two pages gets its
            // marker once.
            if (starts && line.lineNumber() == 0) startingHere.insert(block.blockNumber());
            // The line adds its own offset, so it is given the paragraph's position and not its
            // own top.
            line.draw(&painter, block.layout()->position());
        });
        // A paragraph's markers (a list's number) go with its first line.
        for (const NoteLayoutFragment& fragment : fragments)
            if (startingHere.contains(fragment.paragraph().blockNumber()))
                fragment.drawOverText(painter, fragment.frame().topLeft());
        painter.restore();
    };
    return printable;
}

}  // namespace

Printable notePrintable(const NotePrintView& print) {
    // The page is the paper's content area, the same size the view was laid out for.
    return notePages(print.view, print.printInfo.pageContentSize());
}

void runNotePrintOperation(const QString& jobTitle, QWidget* window, const NotePrintView& print) {
    // The job keeps the controller, and with it the view, until the panel is done.
    print_operation::runWithPanel(jobTitle, window, print.printInfo, notePrintable(print), print.controller);
}

bool writeNotePDF(const QString& path, const NotePrintView& print) {
    // No owner is handed over here: the caller's `print` holds the controller during the call.
    return print_operation::writePDF(path, print.printInfo, notePrintable(print));
}

}  // namespace quillory

#include "NotePrinting.moc"
