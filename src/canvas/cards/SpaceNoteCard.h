#pragma once

#include "canvas/cards/SpaceFillLook.h"

#include "model/note/NoteDocument.h"
#include "model/space/PlacedContent.h"
#include "storage/FileAsset.h"

#include <QGraphicsWidget>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTextLayout>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsProxyWidget;

namespace quillory {

class FileAssetStorage;

// Sizes of a note card by style.
struct NoteCardMetrics {
    double titleSize = 21;
    double textSize = 14;
    double cellSize = 13;
    double imageFactor = 0.875;
};
NoteCardMetrics noteCardMetrics(NoteCardStyle style);

// The widest an image piece is shown: its width (or the file's, at most 560) capped so the image
// is at most 480 points tall, times the style's factor; none without a usable file record.
std::optional<double> notePreviewImageWidth(const FileAsset* asset, std::optional<double> width, NoteCardStyle style);

// A table cell as the preview shows it: a line marker becomes a bullet, a number, bold text or a
// checkbox symbol; Markdown marks and link targets are dropped.
struct NotePreviewCell {
    QString symbol;  // "checkmark.square.fill" or "square" for a checklist marker
    QString text;
    bool bold = false;
    bool operator==(const NotePreviewCell&) const = default;
};
NotePreviewCell notePreviewCell(const QString& cell);

// The preview table: the header row, then at most the first 8 body rows, all normalised.
inline constexpr int notePreviewTableRows = 8;

// Whether note cards first drawn as pictures in one frame make their pictures together, spread
// over the cores (the default), or each its own on the window thread: the frames the tests
// compare with.
extern bool noteCardPicturesTogether;

// A note on the canvas: its title and a column of preview pieces (text, images, tables) cut off
// at the card's bottom edge, or cycling placeholder lines for a note with nothing to preview.
// Passive: it takes no clicks and changes nothing.
class SpaceNoteCard : public QGraphicsWidget, public SpaceFillLook {
    Q_OBJECT
public:
    struct Piece {
        enum class Kind { text, image, table };
        Kind kind = Kind::text;
        QRectF frame;                       // in the card's points
        std::shared_ptr<QTextLayout> text;  // text pieces
        QUuid fileID;                       // image pieces
        NoteTable table;                    // table pieces, normalised
    };

    SpaceNoteCard(const Note& note, NoteCardStyle style, QHash<QUuid, FileAsset> assets, FileAssetStorage* storage,
                  QGraphicsItem* parent = nullptr);
    ~SpaceNoteCard() override;

    // The records of imported files changed: images are found again.
    void setAssets(QHash<QUuid, FileAsset> assets);
    const Note& note() const { return note_; }
    NoteCardStyle style() const { return style_; }
    // The note was edited: the card shows it as a card made for it would, keeping what it loaded.
    void setNote(const Note& note, QHash<QUuid, FileAsset> assets);

    QString title() const;
    // The title as shown: at most two lines, the second cut with an ellipsis.
    QString shownTitle() const;
    const QList<Piece>& pieces() const;
    QGraphicsProxyWidget* placeholder() const { return placeholder_; }
    static QStringList placeholderLines();

    // Below a legible scale the card draws a picture of its content, made for the scale's size
    // class and kept until the content, its size or the appearance changes; how many times it
    // was made (for tests).
    int picturesMade() const { return picturesMade_; }
    // How many pictures of all cards were made together off the window thread (for tests).
    static int picturesMadeTogether();

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Its chrome may draw it, but for the placeholder of an empty note, an item of its own.
    bool drawnWithChrome() const override { return !blank_ && !placeholder_; }

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    // The title and the preview pieces laid out for one size.
    struct Laid {
        std::shared_ptr<QTextLayout> title;
        double titleHeight = 0;
        QList<Piece> pieces;
    };
    // The colours a card is drawn in, read on the window thread.
    struct Ink {
        QColor title, text, imageWell;
        static Ink current();
    };
    using FontOf = std::function<QFont(double size, QFont::Weight weight)>;
    // What laying out a card reads of it, and the picture made of it off the window thread.
    struct Sketch;
    struct Sketches;
    // Marks the layout stale; it is made when the card is first drawn at a detail that shows text
    // or asked for its pieces, so that a card seen only as a fill never lays out its text.
    void relayout();
    // The card drawn again, by its chrome when that draws it (see SpaceCard::drawsContent).
    void redraw();
    bool isDrawn() const;
    void layOut();
    // Lays out `note` for a card of `size` in fonts made by `fontOf`. An image piece whose picture
    // is not in `images` is passed to `wantImage`; without one (off the window thread) the layout
    // gives up and returns false when the preview holds more than text, or text laid out only on
    // the window thread.
    static bool layOutNote(Laid& laid, const Note& note, const NoteCardMetrics& metrics, NoteCardStyle style,
                           const QHash<QUuid, FileAsset>& assets, const QHash<QUuid, QImage>& images, QSizeF size,
                           const FontOf& fontOf, const std::function<void(const FileAsset&)>& wantImage);
    // True when every piece shows whole above `bottom`: the card has room for more.
    static bool layOutPieces(Laid& laid, const QList<NotePreviewSegment>& segments, double width, double bottom,
                             const NoteCardMetrics& metrics, NoteCardStyle style, const QHash<QUuid, FileAsset>& assets,
                             const QHash<QUuid, QImage>& images, const FontOf& fontOf,
                             const std::function<void(const FileAsset&)>& wantImage);
    void ensureLaidOut() const;
    void loadImage(const FileAsset& asset);
    void paintContent(QPainter& painter) const;
    static void paintLaid(QPainter& painter, const Laid& laid, QSizeF size, const NoteCardMetrics& metrics,
                          const QHash<QUuid, QImage>& images, const Ink& ink);
    static QImage pictureOf(const Laid& laid, QSizeF size, double scale, const NoteCardMetrics& metrics,
                            const QHash<QUuid, QImage>& images, const Ink& ink);
    void paintPicture(QPainter& painter, double screenScale, const QWidget* viewport);
    // Before the first card of a frame makes its picture, the pictures of every card in view
    // that lacks one at `scale` (in pixels a point) are made at once, spread over the cores.
    void makePicturesInView(const QWidget* viewport, double scale);
    void keepPicture(const QImage& picture);
    void dropPicture();
    static void paintTable(QPainter& painter, const Piece& piece, const NoteCardMetrics& card);

    // Every note card, linked through the cards themselves, hears an appearance change through
    // one connection: one a card would cost a large space's cards more heap than their links.
    static SpaceNoteCard*& firstCard();
    static void appearanceChanged();
    SpaceNoteCard* previousCard_ = nullptr;
    SpaceNoteCard* nextCard_ = nullptr;

    Note note_;
    NoteCardStyle style_;
    NoteCardMetrics metrics_;
    QHash<QUuid, FileAsset> assets_;
    FileAssetStorage* storage_ = nullptr;  // the window's, which outlives its cards
    Laid laid_;
    QHash<QUuid, QImage> images_;
    QGraphicsProxyWidget* placeholder_ = nullptr;
    int picturesMade_ = 0;
    bool laidOut_ = false;
    bool blank_;  // nothing to preview: the placeholder shows
};

}  // namespace quillory
