#pragma once

#include "search/SearchEntry.h"
#include "search/SearchPaletteModel.h"
#include "search/SearchThumbnail.h"
#include "ui/kit/GlassBackdrop.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QPointF>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QListView;
class QPainter;

namespace quillory {

class GlassBackdrop;
class KitClock;
class PaletteLines;
class PanelSlices;
class PlayfulText;
class Tween;
class SearchPaletteList;

// The search and command palette: a header with the magnifier and the query field, then the
// rows (commands and results with their miniatures) or a short text in place of none. What it
// shows and does is SearchPaletteModel's; this view lays it out, paints it and feeds it keys and
// pointer moves.
class SearchPalette : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QList<SearchEntry> entries{};
        QList<PaletteCommand> commands{};
        QList<SearchEntry> recents{};
        // The card of an entry, drawn for its row's miniature; none shows the entry's symbol.
        std::function<std::optional<CardPainter>(const SearchEntry&)> thumbnail{};
        bool isLoading = false;
        QString initialQuery{};
        std::function<void(const SearchEntry&)> onOpen{};
        std::function<void(const SearchEntry&)> onReveal{};
        std::function<void()> onClose{};
        // The entries' index, when it was made with them.
        std::shared_ptr<const SearchTitles> titles{};
    };

    static constexpr int width = 560;
    static constexpr double headerHeight = 58;
    static constexpr double emptyTextHeight = 52;
    static constexpr double cornerRadius = 28;
    static constexpr double thumbnailSide = 36;

    // `sink` receives the usage events; none sends them to the analytics client.
    explicit SearchPalette(Fields fields, QWidget* parent = nullptr, SearchPaletteModel::EventSink sink = {});
    ~SearchPalette() override;

    // Keeps the typed query; the initial query is taken only when the palette appears.
    void setFields(Fields fields);

    SearchPaletteModel& model() const { return *model_; }
    QString query() const;
    void setQuery(const QString& query);
    // The rows as shown: a result's entry id, or "command-" and a command's title.
    QStringList rowIdentifiers() const;
    // Acts on one row as Return would, with Ctrl held when `reveal` is true.
    void activateRow(int row, bool reveal = false);

    QLineEdit* queryField() const { return field_; }
    QListView* list() const;
    QAbstractButton* closeButton() const { return closeButton_; }
    // The row's rectangle in the palette's coordinates (without its section title); empty when
    // it is not laid out.
    QRect rowRect(int row) const;
    // The magnifier's turn in degrees and its offset in points, as drawn now.
    double magnifierAngle() const;
    QPointF magnifierOffset() const;

    // The miniature of a result's card, made once per card for this palette; none for a card
    // the window cannot draw.
    std::optional<QPixmap> thumbnailFor(const SearchEntry& entry);
    // The miniature as a row paints it: one not made yet is made only while the frame has time
    // left (making one builds a live card), and the frames after it make the rest.
    std::optional<QPixmap> thumbnailInFrame(const SearchEntry& entry);

    // How much of the list area (divider, rows or the text in place of none) shows now: it fades
    // in as it appears and out as it goes.
    double listAreaOpacity() const;
    // A result row that just came fades in: its opacity now, 1 for every other row.
    double rowOpacity(const QString& identity) const;
    // A result row that just went, fading out where it stood (palette coordinates).
    struct LeavingRow {
        PaletteRow row;
        QRectF rect;
        QStringList words;  // the query it was shown for
        Tween* fade;
    };
    const QList<LeavingRow>& leavingRows() const { return leaving_; }

    // The height the palette asks for: header, divider and list area. sizeHint() is the height
    // shown, which follows it with a short ease-out (at once under reduced motion).
    int preferredHeight() const;
    QSize sizeHint() const override;

    // The rows' lines of text as laid out for this presentation.
    PaletteLines& lines() const { return *lines_; }

    // Whether what lies below the palette stands still. While it does, the palette keeps its glass
    // as the window drew it, with what lies under it, and lays it down under what it draws at every
    // paint: a key draws its rows, and nothing below them nor behind the glass is drawn or read.
    void setGlassKeepable(bool keepable);
    bool keepsGlass() const { return keptGlass_.isKept(); }

signals:
    // The preferred height changed; the host places the palette again.
    void heightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static SearchPaletteModel::Inputs inputsOf(const Fields& fields);
    void rowsChanged();
    void selectionChanged(int selection);
    void queryChanged(const QString& query);
    void updateMagnifier();
    void frame();
    void layoutChildren();
    void colourField();
    void paintHeader(QPainter& painter);
    bool listEvent(QEvent* event);

    Fields fields_;
    SearchPaletteModel* model_;
    KitClock& clock_;
    QLineEdit* field_ = nullptr;
    PlayfulText* placeholder_ = nullptr;
    SearchPaletteList* list_ = nullptr;
    QAbstractButton* closeButton_ = nullptr;
    struct Thumbnail {
        std::optional<CardPainter> painter;
        std::optional<QPixmap> pixmap;  // none until drawn, and again after the card changed
    };
    QHash<QUuid, Thumbnail> thumbnails_;
    QElapsedTimer listFrame_;  // since the list began to paint
    QSet<QUuid> freshRows_;   // the results that came since the list last painted
    QSet<QUuid> freshFrame_;  // those the list paints for the first time now
    bool scanning_ = false;
    // The magnifier between its resting pose (0) and its scanning pose (1).
    Tween* magnifier_;
    std::optional<double> wiggleStart_;
    double wiggleFrom_ = 0;
    bool holdsFrames_ = false;
    std::optional<int> pressedRow_;
    Tween* height_;  // the panel's height as shown, easing to preferredHeight()
    Tween* listArea_;
    // The rows as last laid out, in the list's content coordinates, and their query.
    struct ShownRow {
        PaletteRow row;
        QRectF rect;
    };
    QList<ShownRow> shown_;
    QStringList shownWords_;
    QHash<QString, Tween*> arriving_;
    QList<LeavingRow> leaving_;
    QWidget* leavingLayer_ = nullptr;
    std::unique_ptr<PanelSlices> glass_;
    GlassBackdrop* backdrop_;
    void forgetGlass();
    KeptPixels keptGlass_;  // the window under the palette with its glass over it
    bool glassKeepable_ = false;
    std::unique_ptr<PaletteLines> lines_;
};

// The palette's glass for a palette of `size`, its top left corner at the painter's origin, and
// the rectangle of its shape.
void paintPaletteGlass(QPainter& painter, const QSizeF& size);
QRectF paletteGlassRect(const QSizeF& size);

}  // namespace quillory
