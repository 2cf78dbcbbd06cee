#pragma once

#include "notes/editor/NoteMedia.h"
#include "notes/editor/NoteTableSupport.h"

#include <QHashFunctions>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QTextObjectInterface>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class NoteMediaContext;

// A cell of a table; row 0 is the header row.
struct NoteTableCellPosition {
    int row = 0;
    int column = 0;
    bool operator==(const NoteTableCellPosition&) const = default;
    // A friend, found only by argument lookup, so it never hides qHash of other types in the namespace.
    friend size_t qHash(const NoteTableCellPosition& cell, size_t seed = 0) {
        return qHashMulti(seed, cell.row, cell.column);
    }
};

// The object behind the U+FFFC character of one media block, with the editing state its block
// view keeps. `media`, `liveTable` and `isInSelection` are observed: each signals only when it
// takes a different value. Attachments are always rebuilt from the document, never archived.
class NoteAttachment : public QObject {
    Q_OBJECT
public:
    struct TablePlace {
        double offset = 0;
        double width = 0;
        bool operator==(const TablePlace&) const = default;
    };

    NoteAttachment(NoteMedia media, std::shared_ptr<NoteMediaContext> context);

    const NoteMedia& media() const { return media_; }
    void setMedia(const NoteMedia& media);
    const std::optional<NoteTable>& liveTable() const { return liveTable_; }
    void setLiveTable(const std::optional<NoteTable>& table);
    bool isInSelection() const { return isInSelection_; }
    void setIsInSelection(bool inSelection);

    NoteMediaContext& context() const { return *context_; }
    const std::shared_ptr<NoteMediaContext>& sharedContext() const { return context_; }

    std::optional<double> liveWidth;
    QPointer<QWidget> hostingView;
    std::optional<double> tableRoom;
    // While a column is dragged the table shows at its whole width, past the room.
    bool showsWholeTable = false;
    std::optional<TablePlace> tablePlace;
    // The bounds the layout last asked for: the size of the block's hosting view.
    std::optional<QSizeF> laidOutSize;
    std::optional<NoteTableCellPosition> cellToEdit;
    std::function<void()> showTableMenu;
    std::function<void()> selectCellText;
    // The table's receiver of typed keys: the editor of the cell edited (or of the selection),
    // with the edit `cellToEdit` asks for started first; none when no cell takes keys.
    std::function<QWidget*()> cellKeyboard;

    // The table's layout at `width` rounded to a whole point, measured once per width and table
    // value; at most five widths are kept. None while no table support is installed.
    std::shared_ptr<const NoteTableLayout> tableLayout(const NoteTable& table, double width);
    const std::optional<NoteTable>& measuredTable() const { return measuredTable_; }
    int cachedTableLayoutCount() const { return int(tableLayouts_.size()); }

    // The room the block takes in a line `lineWidth` wide, in a text view `viewWidth` wide when
    // known, given the character's "quillory.imageWidth" when it has one. Records the table's
    // room and place as it goes.
    QSizeF bounds(double lineWidth, std::optional<double> imageWidth, std::optional<double> viewWidth = {});

signals:
    void mediaChanged();
    void liveTableChanged();
    void isInSelectionChanged();
    // The table's room or place was measured again; a placed table view follows it.
    void tablePlaced();

private:
    static constexpr qsizetype maximumTableLayouts = 5;
    QSizeF measureBounds(double lineWidth, std::optional<double> imageWidth, std::optional<double> viewWidth);

    NoteMedia media_;
    const std::shared_ptr<NoteMediaContext> context_;
    std::optional<NoteTable> liveTable_;
    bool isInSelection_ = false;
    QMap<double, std::shared_ptr<const NoteTableLayout>> tableLayouts_;
    std::optional<NoteTable> measuredTable_;
    std::shared_ptr<const NoteTableLayout> lastTableLayout_;
};

// Lays out the attachment characters of a note text: registered on a document's layout, it
// answers each object character's size from its NoteAttachment (nothing for a character
// without one) and draws nothing: the block views are hosted over the characters.
class NoteAttachmentObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int objectType = QTextFormat::UserObject + 0x4E;

    explicit NoteAttachmentObject(QObject* parent = nullptr) : QObject(parent) {}

    // The document layout's handler, registered on first use and owned by that layout.
    static NoteAttachmentObject* install(QTextDocument* document);
    // The attachment of an object character's format, or none.
    static NoteAttachment* attachment(const QTextFormat& format);
    // The format for text typed beside a block: the block's own character format less its
    // attachment.
    static QTextCharFormat textFormat(QTextCharFormat format);
    // The format of the one character of a media block.
    static QTextCharFormat format(const std::shared_ptr<NoteAttachment>& attachment,
                                  std::optional<double> imageWidth = std::nullopt);

    // The width of the text view, for tables that may grow past their line; none by default.
    std::function<std::optional<double>()> viewWidth;

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
};

// The width a line of the paragraph at `position` offers: the text width less the document
// margins and the paragraph's own indents.
double noteLineWidth(const QTextDocument& document, int position);

}  // namespace quillory

Q_DECLARE_METATYPE(std::shared_ptr<quillory::NoteAttachment>)
