#pragma once

#include "model/note/NoteDocument.h"
#include "platform/PrintOperation.h"
#include "storage/LinkPreview.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QPainter;
class QTextDocument;
class QWidget;

namespace quillory {

class NoteEditorController;
class NoteTextView;

// The pictures of a printed note: its image files by id, and the cached previews of its link
// cards by the link's text.
using NotePrintPictures = QHash<QUuid, QImage>;
using NotePrintPreviews = QHash<QString, LinkPreview>;

// One media block drawn for print: a raster picture (photos, table rows) or a drawing that is
// painted again each time the picture is drawn, so it stays vector in print and PDF (link cards,
// dividers), at the size it takes in the text.
struct NotePrintPicture {
    // Paints the picture at its intrinsic size into the rectangle at the origin.
    using Drawing = std::function<void(QPainter&, const QRectF&)>;
    std::variant<QImage, Drawing> content;
    QSizeF intrinsic;  // the picture's own size in points
    QSizeF size;       // as printed
    void draw(QPainter& painter, const QRectF& rect) const;
};

// The printable view of a note: an off-screen note editor whose text holds the note with its
// media blocks as pictures, laid out at the print width. The controller owns the view and
// draws its paragraphs' decorations; keep it as long as the view is printed.
struct NotePrintView {
    std::shared_ptr<NoteEditorController> controller;
    NoteTextView* view = nullptr;
    PrintInfo printInfo;
};

// The settings every note print uses: margins 54, fit to width, 0.75 scale, on `base`'s paper.
PrintInfo notePrintInfo(PrintInfo base = PrintInfo::shared());

// The 1-point system font every picture character and row separator carries, so that a
// picture alone sets its line's height.
QFont notePrintFont();

// The view of `document` at the page width of `base` (through `notePrintInfo`).
NotePrintView makeNotePrintView(const NoteDocument& document, const NotePrintPictures& pictures,
                                const NotePrintPreviews& previews, PrintInfo base = PrintInfo::shared());

// Replaces `text` with the note, styled for a page of width `pageWidth` in the light appearance,
// each media block a picture of it (a blank line where none can be made).
void writeNotePrintableText(QTextDocument& text, double pageWidth, double pageHeight, const NoteDocument& document,
                            const NotePrintPictures& pictures, const NotePrintPreviews& previews);

// The pictures of one media block, in order (a table gives one per row); empty when none can be made.
QList<NotePrintPicture> notePrintableMedia(const NoteBlockKind& kind, double maxWidth, double pageHeight,
                                           const NotePrintPictures& pictures, const NotePrintPreviews& previews);

// A picture of intrinsic size `intrinsic` at `width`, no higher than 90 % of the page; none
// when either side of the picture or the result is not positive.
std::optional<NotePrintPicture> notePrintAttachment(std::variant<QImage, NotePrintPicture::Drawing> content, QSizeF intrinsic,
                                                    double width, double pageHeight);

// `paint` at `size` in the light appearance as a vector picture, sized with `notePrintAttachment`
// at no more than `maxWidth`; none for an empty size.
std::optional<NotePrintPicture> renderNotePrintImage(NotePrintPicture::Drawing paint,
                                                     QSizeF size, double maxWidth, double pageHeight);

// Where each page starts in the view: a page ends after the last whole line that fits in
// `pageHeight`, never through a line or a picture.
QList<double> notePrintPageTops(const NoteTextView& view, double pageHeight);
// The pages of the view, drawn with the decorations of the screen in the light appearance.
Printable notePrintable(const NotePrintView& print);

// The print panel for the view, as a sheet on `window` when given; prints when accepted.
void runNotePrintOperation(const QString& jobTitle, QWidget* window, const NotePrintView& print);
// Writes the view as a PDF file at `path`; whether it was written.
bool writeNotePDF(const QString& path, const NotePrintView& print);

}  // namespace quillory

Q_DECLARE_METATYPE(std::shared_ptr<const quillory::NotePrintPicture>)
