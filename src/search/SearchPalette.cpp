/*
 * Shows a search panel: a header with a field and a magnifier, and below it a list of rows that
 * come from SearchPaletteModel. Text typed in the field goes to the model, whose signals make the
 * palette reset the list, fade result rows in and out and lay out its children. The palette paints
 * glass, header, divider and empty text; the list's delegate and a layer above the list paint
 * rows, and their text goes through one cache of laid-out lines. Painting, hit testing and the
 * fades take a row's place from the same function. Clock frames are held only while the magnifier
 * wiggles or the spinner turns.
 */
#include "search/SearchPalette.h"

#include "model/Uuid.h"
#include "search/PanelSlices.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PlayfulText.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QEvent>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace quillory {

namespace {

constexpr double headerPadding = 20;
constexpr double headerSpacing = 12;
constexpr double rowPadding = 12;
constexpr double rowSpacing = 12;
constexpr double iconBox = 36;
constexpr double trailingShare = 0.4;  // of a row's width, at most, for a breadcrumb or shortcut
constexpr double magnifierPoints = 18;
constexpr double spinnerSide = 16;
// Seconds for one way of the wiggle, so out and back take 2.6.
constexpr double wiggleHalfPeriod = 1.3;

QFont titleFont() { return systemFont(14); }
QFont snippetFont() { return systemFont(12); }
QFont sectionFont() { return systemFont(11, QFont::Medium); }

// The magnifier's pose for t from 0 (at rest) to 1 (scanning): the angle goes from -6 to 10
// degrees, and is 2 at the middle.
double poseAngle(double t) { return -6 + 16 * t; }
// Moves along with the angle, from (-2, 1) at rest to (2, -1) when scanning, passing the centre at
// t = 0.5.
QPointF poseOffset(double t) { return QPointF(-2 + 4 * t, 1 - 2 * t); }

}  // namespace

// The lines the palette's rows draw, laid out once: the palette paints the same rows at every key,
// fade step and batch of results, and shaping them again each time was most of its paint.
class PaletteLines {
public:
    // A laid-out line with its measured size. layOut() fills in width and height once the layout
    // has ended; until then they are 0.
    struct Line {
        Line(const QString& text, const QFont& font) : layout(text, font) {}
        QTextLayout layout;
        double width = 0;
        double height = 0;
    };

    // `text` elided to `width` in `font`, the pieces matching `words` in semibold primary.
    const Line* line(const QString& text, const QStringList& words, const QFont& font, double width) {
        // The colour is baked into the formats of the matches, so it belongs to the key: after a
        // change of appearance the old lines are no longer found and new ones are made.
        const QColor primary = Appearance::current().primary();
        Key key{text, words, font, width, primary.rgba()};
        if (const auto found = lines_.find(key); found != lines_.end()) return found->second.get();
        // Dropped whole when full: the rows of the queries before are seldom painted again.
        if (lines_.size() >= kept) lines_.clear();
        auto made = layOut(text, words, font, width, primary);
        if (!made) return nullptr;
        // The cache keeps ownership. The pointer holds until a later call empties the map, so a
        // caller draws with it at once and does not store it.
        return lines_.emplace(std::move(key), std::move(made)).first->second.get();
    }

    // The advance of `text` in `font`, unelided: a row's trailing text asks it at every paint.
    double advance(const QString& text, const QFont& font) {
        Measure key{text, font};
        if (const auto found = advances_.constFind(key); found != advances_.cend()) return *found;
        // The same bound as for the lines, but counted apart: emptying one cache leaves the other
        // as it is.
        if (advances_.size() >= qsizetype(kept)) advances_.clear();
        const double measured = QFontMetricsF(font).horizontalAdvance(text);
        advances_.insert(std::move(key), measured);
        return measured;
    }

    // The height of one line in `font`, measured at the first request and then kept. It depends on
    // the font alone, so this cache has no bound by number of texts.
    double lineHeight(const QFont& font) {
        if (const auto found = heights_.constFind(font); found != heights_.cend()) return *found;
        return *heights_.insert(font, QFontMetricsF(font).height());
    }

private:
    // Key of the advances. The hash covers the same two fields as the comparison, so equal keys
    // hash alike.
    struct Measure {
        QString text;
        QFont font;
        bool operator==(const Measure&) const = default;
        friend size_t qHash(const Measure& measure, size_t seed = 0) { return qHashMulti(seed, measure.text, measure.font); }
    };
    // Everything that changes how a laid-out line looks. An input added to layOut() has to be
    // added here and in KeyHash as well, or a line made for other values would be drawn.
    struct Key {
        QString text;
        QStringList words;
        QFont font;
        double width;
        QRgb primary;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return qHashMulti(0, key.text, key.words, key.font, key.width, key.primary);
        }
    };
    // The limit for the lines and, separately, for the advances. Reaching it empties the cache
    // rather than dropping single entries.
    static constexpr size_t kept = 600;

    // Makes one line in this order: breaks to spaces, elide, find the matches, shape, measure.
    // Gives null when the layout yields no line; line() does not store that, so the next paint
    // tries again.
    static std::unique_ptr<Line> layOut(const QString& text, const QStringList& words, const QFont& font,
                                        double width, const QColor& primary) {
        // Each break character becomes one space, so a text with line breaks in it stays on the
        // single line made below.
        QString plain = text;
        for (QChar& c : plain) {
            if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
        }
        // Elided in the regular weight, before the matches turn semibold. Semibold pieces can make
        // the finished line a little wider than `width`: a text cut to 98 of 100 may come out at
        // 103, and drawHighlighted() then clips it.
        const QString shown = QFontMetricsF(font).elidedText(plain, Qt::ElideRight, width);
        auto made = std::make_unique<Line>(shown, font);
        QTextLayout& layout = made->layout;
        // Kept shaped: without it the layout drops its glyphs at endLayout() and shapes the
        // text again at every draw.
        layout.setCacheEnabled(true);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        if (!words.isEmpty()) {
            QFont bold = font;
            bold.setWeight(QFont::DemiBold);
            // Matches are looked for in the elided text, so their offsets fit what is drawn and a
            // match beyond the cut is not marked. A range runs up to, not including, its second
            // number: 3 to 7 gives start 3 and length 4.
            for (const TextRange& range : SearchPaletteModel::highlightRanges(shown, words)) {
                QTextLayout::FormatRange format;
                format.start = int(range.first);
                format.length = int(range.second - range.first);
                format.format.setFont(bold);
                format.format.setForeground(primary);
                formats.append(format);
            }
        }
        layout.setFormats(formats);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        // Twice the room, and at least 1, because semibold matches may need more than the width
        // the text was elided to.
        if (textLine.isValid()) textLine.setLineWidth(std::max(width * 2, 1.0));
        layout.endLayout();
        if (!textLine.isValid()) return nullptr;
        // The width the shaped text takes up, not the doubled width set above; right alignment
        // depends on it.
        made->width = textLine.naturalTextWidth();
        made->height = textLine.height();
        return made;
    }

    std::unordered_map<Key, std::unique_ptr<Line>, KeyHash> lines_;
    QHash<Measure, double> advances_;
    QHash<QFont, double> heights_;
};

namespace {

// One line of plain text (never markup) in `box`, elided at its end, with the query's matches
// in the semibold weight of `font` and the primary colour.
void drawHighlighted(PaletteLines& lines, QPainter& painter, const QRectF& box, const QString& text,
                     const QStringList& words, const QFont& font, const QColor& color,
                     Qt::Alignment alignment = Qt::AlignLeft) {
    // The box's width is part of the cache key, so a resize lays its texts out again, while
    // repaints at the same size reuse them.
    const PaletteLines::Line* line = lines.line(text, words, font, box.width());
    if (!line) return;
    // A line wider than its box counts as exactly as wide. With a box of 100, a right-aligned line
    // of 60 starts 40 in, while one of 104 starts at the left edge and loses its end to the clip.
    const double width = std::min(line->width, box.width());
    const double x = alignment.testFlag(Qt::AlignRight) ? box.right() - width : box.left();
    painter.save();
    // Strict at the sides, where the line may be too wide, with 2 to spare above and below for
    // glyphs that reach out of the box.
    painter.setClipRect(box.adjusted(0, -2, 0, 2));
    // Colours the text outside the matches; the matches carry their own colour in their formats.
    painter.setPen(color);
    line->layout.draw(&painter, QPointF(x, box.top() + (box.height() - line->height) / 2));
    painter.restore();
}

// The rows' item rectangles hold the list's padding (8 above the first and below the last row)
// and a row's section title above it.
struct ItemParts {
    QRectF title;  // empty without one
    QRectF row;
};

// Splits an item's rectangle from the top down: padding for the first row, the section title if
// there is one, then the row. The last row's bottom padding is simply what remains. The result is
// in the coordinates of `item`.
ItemParts itemParts(const QRectF& item, int index, const SearchPaletteModel& model) {
    const double pad = SearchPaletteModel::listPadding;
    double top = item.top() + (index == 0 ? pad : 0);
    ItemParts parts;
    if (!model.sectionTitle(index).isEmpty()) {
        parts.title = QRectF(item.left() + pad, top, item.width() - 2 * pad, SearchPaletteModel::titleHeight);
        top += SearchPaletteModel::titleHeight;
    }
    parts.row = QRectF(item.left() + pad, top, item.width() - 2 * pad, SearchPaletteModel::rowHeight);
    return parts;
}

// Has to add up to what itemParts() takes apart, or rows would overlap or leave gaps. A sole row
// with a title is both first and last: padding, title, row and padding again.
double itemHeight(int index, const SearchPaletteModel& model) {
    const double pad = SearchPaletteModel::listPadding;
    const bool hasTitle = !model.sectionTitle(index).isEmpty();
    return SearchPaletteModel::rowHeight + (hasTitle ? SearchPaletteModel::titleHeight : 0) + (index == 0 ? pad : 0) +
           (index == model.rows().size() - 1 ? pad : 0);
}

// Below the sheen and the corners, every row of the palette's glass is alike.
constexpr int glassSliceHeight = 120;

// Lets the list view see the palette model's rows. It holds no copy, so a view that has not been
// reset yet may ask for rows that are gone.
class PaletteRows final : public QAbstractListModel {
public:
    PaletteRows(SearchPaletteModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {}

    // Items have no children: a valid parent gets 0, as a flat list must answer.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(model_.rows().size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= model_.rows().size()) return {};
        const PaletteRow& row = model_.rows()[index.row()];
        switch (role) {
        // The identity is not what the user sees: the delegate paints from the row itself and uses
        // the index for its row number.
        case Qt::DisplayRole: return row.identity();
        case Qt::AccessibleTextRole: return SearchPaletteModel::accessibilityLabel(row);
        default: return {};
        }
    }
    // Called when the model already holds the new rows, so there is nothing to do between begin
    // and end. The view drops its current index and selection here; the painted highlight does not
    // suffer, since it comes from the palette model.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    SearchPaletteModel& model_;
};

// One row's button: its highlight, picture, texts and trailing text, in `rect`.
void paintRow(QPainter* painter, SearchPalette& palette, const QRectF& rect, const PaletteRow& row, bool selected,
              bool pressed, const QStringList& words) {
    const Appearance& look = Appearance::current();
    RowButtonStyle::paint(*painter, rect, RowButtonStyle{selected ? 0.1 : 0}.levelFor(pressed));
    const QRectF inner = rect.adjusted(rowPadding, 0, -rowPadding, 0);
    // A square at the left edge, centred in the row's height, for either the symbol or the
    // miniature.
    const QRectF icon(inner.left(), inner.center().y() - iconBox / 2, iconBox, iconBox);
    const double textLeft = icon.right() + rowSpacing;
    QString trailing;
    QFont trailingFont = snippetFont();
    if (const PaletteCommand* command = row.command()) {
        paintSymbol(*painter, icon, command->symbol, 16, look.secondary());
        trailing = command->shortcut.value_or(QString());
    } else {
        const SearchResult& result = *row.result();
        // Without a picture, or with none ready in this frame, the entry's symbol stands in. A
        // later repaint can put the miniature in its place.
        if (const auto picture = palette.thumbnailInFrame(result.entry))
            painter->drawPixmap(icon.topLeft(), *picture);
        else
            paintSymbol(*painter, icon, result.entry.symbol, 16, look.secondary());
        trailing = SearchPaletteModel::breadcrumb(result.entry);
    }
    // As wide as the text needs, but at most 0.4 of the inner width. With 500 inside, a text of
    // 120 keeps its 120, and one of 260 gets 200 and is elided.
    const double trailingRoom = std::min(palette.lines().advance(trailing, trailingFont), inner.width() * trailingShare);
    const QRectF trailingBox(inner.right() - trailingRoom, inner.top(), trailingRoom, inner.height());
    if (!trailing.isEmpty()) drawHighlighted(palette.lines(), *painter, trailingBox, trailing, {}, trailingFont, look.tertiary(), Qt::AlignRight);
    // The gap is taken off in both cases, so a row without trailing text also ends its title a
    // little before the inner edge.
    const double textRight = (trailing.isEmpty() ? inner.right() : trailingBox.left()) - rowSpacing;
    // In a very narrow row the trailing text and the icon could leave less than nothing; the width
    // then stays at 0.
    const double textWidthLeft = std::max(0.0, textRight - textLeft);
    if (const PaletteCommand* command = row.command()) {
        drawHighlighted(palette.lines(), *painter, QRectF(textLeft, inner.top(), textWidthLeft, inner.height()), command->title, words,
                        titleFont(), look.primary());
    } else {
        const SearchResult& result = *row.result();
        const double titleLine = palette.lines().lineHeight(titleFont());
        const double snippetLine = palette.lines().lineHeight(snippetFont());
        const bool hasSnippet = !result.snippet.isEmpty();
        // Title and snippet are centred together with 1 between them: lines of 17 and 15 make a
        // block of 33 that starts 16.5 above the middle. Without a snippet the title alone is
        // centred.
        const double block = titleLine + (hasSnippet ? 1 + snippetLine : 0);
        const double top = inner.center().y() - block / 2;
        drawHighlighted(palette.lines(), *painter, QRectF(textLeft, top, textWidthLeft, titleLine), result.entry.title, words,
                        titleFont(), look.primary());
        if (hasSnippet)
            drawHighlighted(palette.lines(), *painter, QRectF(textLeft, top + titleLine + 1, textWidthLeft, snippetLine), result.snippet,
                            words, snippetFont(), look.secondary());
    }
}

// Draws each row from the palette's model by its row number, so selection, words and fades are
// those of the moment of painting.
class PaletteRowDelegate final : public QAbstractItemDelegate {
public:
    PaletteRowDelegate(SearchPalette& palette, QObject* parent) : QAbstractItemDelegate(parent), palette_(palette) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(option.rect.width(), int(itemHeight(index.row(), palette_.model())));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const SearchPaletteModel& model = palette_.model();
        // The row number comes from the list, which learns of new rows at reset() and not when the
        // model changes.
        if (index.row() >= model.rows().size()) return;
        const PaletteRow& row = model.rows()[index.row()];
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        // The list area fades as a whole, and a result row that just came fades in.
        painter->setOpacity(palette_.listAreaOpacity() * palette_.rowOpacity(row.identity()));
        const ItemParts parts = itemParts(option.rect, index.row(), model);
        if (!parts.title.isEmpty())
            drawHighlighted(palette_.lines(), *painter, parts.title.adjusted(rowPadding, 0, -rowPadding, 0), model.sectionTitle(index.row()),
                            {}, sectionFont(), Appearance::current().tertiary());
        const bool pressed = option.state.testFlag(QStyle::State_Sunken);
        paintRow(painter, palette_, parts.row, row, model.selection() == index.row(), pressed, model.words());
        painter->restore();
    }

private:
    SearchPalette& palette_;
};

// The result rows that just left, fading out where they stood, above the list.
class LeavingRows final : public QWidget {
public:
    // As a child of the palette it covers the list, so it lets the mouse through to the rows below
    // and leaves everything but the fading rows clear.
    explicit LeavingRows(SearchPalette& palette) : QWidget(&palette), palette_(palette) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF dirty = event->rect();
        for (const SearchPalette::LeavingRow& leaving : palette_.leavingRows()) {
            // Each fade step repaints its own row's place only; the others are not painted there.
            if (!leaving.rect.adjusted(-1, -3, 1, 3).intersects(dirty)) continue;
            painter.setOpacity(palette_.listAreaOpacity() * leaving.fade->value());
            // Drawn with the words it was last shown with, so its marks do not change while it
            // fades, and never as selected or pressed.
            paintRow(&painter, palette_, leaving.rect, leaving.row, false, false, leaving.words);
        }
    }

private:
    SearchPalette& palette_;
};

// The palette's Escape: a button without looks, there only for its Cancel shortcut.
class CloseButton final : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Close"));
        // Has to come after setText(), which replaces a button's shortcut with the one its text
        // defines, or with none.
        setShortcut(QKeySequence::Cancel);
        // The keyboard focus stays in the search field.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QString());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // QAbstractButton leaves this pure virtual, so it needs a body even to draw nothing.
    void paintEvent(QPaintEvent*) override {}
    bool event(QEvent* event) override {
        // At once, not after the animated press a button's shortcut plays.
        if (event->type() == QEvent::Shortcut) {
            click();
            return true;
        }
        return QAbstractButton::event(event);
    }
};

}  // namespace

// A list without a frame, background or focus of its own: the glass shows through it, the keys
// stay with the search field, and the palette filters its viewport's events.
class SearchPaletteList final : public QListView {
public:
    explicit SearchPaletteList(QWidget* parent) : QListView(parent) {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Item heights differ, since some rows carry a section title or padding; taking them all
        // to be alike would misplace the rows.
        setUniformItemSizes(false);
        setMouseTracking(true);
        // Without tracking, moves would arrive only while a button is held, and the model would
        // not hear of a hovering pointer.
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        QPalette clear = palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        setPalette(clear);
    }
    // In viewport coordinates, with the scroll position already taken off.
    QRect itemRect(const QModelIndex& index) const { return visualRect(index); }
};

// The model is built from fields_, not from the parameter, which has been moved from by then;
// fields_ therefore has to be initialised before model_. The delegate and the leaving layer keep a
// reference to the palette and are made in the body, when the model and the line cache exist.
SearchPalette::SearchPalette(Fields fields, QWidget* parent, SearchPaletteModel::EventSink sink)
    : QWidget(parent),
      fields_(std::move(fields)),
      model_(new SearchPaletteModel(inputsOf(fields_), std::move(sink), this)),
      clock_(KitClock::current()),
      magnifier_(new Tween(0, this)),
      height_(new Tween(headerHeight, this)),
      listArea_(new Tween(0, this)),
      // Below the sheen and the corners, every row of the glass is alike.
      glass_(std::make_unique<PanelSlices>(glassSliceHeight, paintPaletteGlass)),
      backdrop_(new GlassBackdrop(*this)),
      lines_(std::make_unique<PaletteLines>()) {
    setObjectName(QStringLiteral("searchPalette"));
    setAttribute(Qt::WA_TranslucentBackground);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setFrame(false);
    field_->setFont(appField());
    field_->setAccessibleName(QStringLiteral("Search"));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The palette sees the field's keys first, so that arrows and Return can move through the rows
    // and open them.
    field_->installEventFilter(this);
    colourField();

    PlayfulText::Fields placeholder;
    placeholder.lines = SearchPaletteModel::placeholderLines();
    placeholder.font = appField();
    placeholder.color = Appearance::current().primary(0.3);
    placeholder.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    placeholder.interval = 3.6;
    placeholder_ = new PlayfulText(placeholder, this);
    // It lies over the field, so clicks have to pass through to the field.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);

    list_ = new SearchPaletteList(this);
    list_->setModel(new PaletteRows(*model_, list_));
    list_->setItemDelegate(new PaletteRowDelegate(*this, list_));
    // The viewport, not the view, receives the mouse and paint events of an item view.
    list_->viewport()->installEventFilter(this);

    leavingLayer_ = new LeavingRows(*this);
    // Set before the connection below, so the palette starts in its state without a fade or a
    // repaint.
    listArea_->jumpTo(model_->showsListArea() ? 1 : 0);
    connect(listArea_, &Tween::valueChanged, this, [this] {
        update();
        list_->viewport()->update();
        leavingLayer_->update();
    });

    closeButton_ = new CloseButton(this);
    // One pixel rather than hidden: Qt does not trigger the shortcut of a widget that is not
    // visible.
    closeButton_->setGeometry(0, 0, 1, 1);
    connect(closeButton_, &QAbstractButton::clicked, model_, &SearchPaletteModel::close);

    // The query's round trip: the field's text goes to the model, whose queryChanged comes back to
    // queryChanged() here. The comparison there ends the circle.
    connect(field_, &QLineEdit::textChanged, model_, &SearchPaletteModel::setQuery);
    connect(model_, &SearchPaletteModel::queryChanged, this, &SearchPalette::queryChanged);
    connect(model_, &SearchPaletteModel::rowsChanged, this, &SearchPalette::rowsChanged);
    connect(model_, &SearchPaletteModel::selectionChanged, this, &SearchPalette::selectionChanged);
    connect(model_, &SearchPaletteModel::loadingChanged, this, [this] {
        layoutChildren();
        updateMagnifier();
        update();
    });
    // The magnifier stays in the header; the glass under the list is not painted again for it.
    connect(magnifier_, &Tween::valueChanged, this, [this] { update(QRect(0, 0, QWidget::width(), int(headerHeight))); });
    connect(height_, &Tween::valueChanged, this, &SearchPalette::heightChanged);
    connect(&Appearance::current(), &Appearance::changed, this, [this] {
        PlayfulText::Fields placeholder = placeholder_->fields();
        placeholder.color = Appearance::current().primary(0.3);
        placeholder_->setFields(placeholder);
        colourField();
        updateMagnifier();
        // Only the pictures go, since they were painted in the old colours. The painters stay, so
        // the window is not asked again for each card. The cached lines need no clearing, as their
        // key holds the colour.
        for (Thumbnail& thumbnail : thumbnails_) thumbnail.pixmap.reset();
        glass_->clear();
        forgetGlass();
        update();
        list_->viewport()->update();
    });
    setFocusProxy(field_);
    // The bare `width` is the palette's own constant. It hides the widget's width(), which is why
    // the actual width is written QWidget::width() in this class.
    resize(width, preferredHeight());
    // Called here as well because Qt puts off the resize event of a hidden widget until it is
    // shown.
    layoutChildren();
}

// Half a unit in from each edge: 600 by 400 gives the corners (0.5, 0.5) and (599.5, 399.5). The
// glass and the shape of the blurred backdrop both use it and so share one outline.
QRectF paletteGlassRect(const QSizeF& size) { return QRectF(QPointF(), size).adjusted(0.5, 0.5, -0.5, -0.5); }

// Handed to the slices as their painter. It reads the current window background, so slices already
// painted have to be cleared when the appearance changes.
void paintPaletteGlass(QPainter& painter, const QSizeF& size) {
    GlassLook glass;
    glass.tint = Appearance::current().windowBackground();
    glass.tintOpacity = 0.4;
    paintGlass(painter, paletteGlassRect(size), SearchPalette::cornerRadius, glass);
}

SearchPalette::~SearchPalette() {
    // The clock is shared and outlives the palette, so a hold still open has to be given back
    // here.
    if (holdsFrames_) clock_.releaseFrames();
    model_->disappear();
}

// Filled by position: the order has to match the members of Inputs.
SearchPaletteModel::Inputs SearchPalette::inputsOf(const Fields& fields) {
    return {fields.entries, fields.commands, fields.recents, fields.isLoading, fields.initialQuery,
            fields.onOpen,  fields.onReveal, fields.onClose,     fields.titles};
}

// Miniatures already asked for are kept, so a new thumbnail function serves only cards that had
// not been asked about.
void SearchPalette::setFields(Fields fields) {
    fields_ = std::move(fields);
    model_->setInputs(inputsOf(fields_));
}

QString SearchPalette::query() const { return model_->query(); }
// Goes through the field, whose textChanged passes it to the model, so both hold the same text. An
// unchanged text has no effect.
void SearchPalette::setQuery(const QString& query) { field_->setText(query); }

QStringList SearchPalette::rowIdentifiers() const {
    QStringList ids;
    for (const PaletteRow& row : model_->rows()) ids.append(row.identity());
    return ids;
}

void SearchPalette::activateRow(int row, bool reveal) { model_->activateRow(row, reveal); }

QListView* SearchPalette::list() const { return list_; }

// The row itself in the palette's coordinates, without its section title and padding; an empty
// rectangle when there is no such row or it has no place in the list.
QRect SearchPalette::rowRect(int row) const {
    const QModelIndex index = list_->model()->index(row, 0);
    const QRect item = list_->itemRect(index);
    if (!index.isValid() || item.isEmpty()) return {};
    const QRectF rect = itemParts(item, row, *model_).row;
    return QRectF(list_->viewport()->mapTo(this, rect.topLeft().toPoint()), rect.size()).toRect();
}

// The entry's miniature, made at the first request and then kept under the placement's id. None
// when the entry has no placement, no thumbnail function is set or the function gave no painter.
std::optional<QPixmap> SearchPalette::thumbnailFor(const SearchEntry& entry) {
    if (!entry.placement || !fields_.thumbnail) return std::nullopt;
    const QUuid id = entry.placement->id;
    auto found = thumbnails_.find(id);
    if (found == thumbnails_.end()) {
        // The window is asked once per card; its painter is kept for the presentation.
        Thumbnail made{fields_.thumbnail(entry), std::nullopt};
        if (made.painter && made.painter->watch)
            made.painter->watch(this, [this, id] {
                // A card whose picture arrives later is drawn again.
                if (auto it = thumbnails_.find(id); it != thumbnails_.end()) it->pixmap.reset();
                // The repaint finds no pixmap for this card and so makes it anew.
                list_->viewport()->update();
            });
        // The watcher above looks the card up by id instead of holding a reference, because a
        // later insertion may move the hash's entries.
        found = thumbnails_.insert(id, std::move(made));
    }
    // An entry without a painter stays in the hash too, so it is not asked for again at each
    // paint.
    if (!found->painter) return std::nullopt;
    if (!found->pixmap) {
        const qreal ratio = devicePixelRatioF();
        // Rounded up to whole device pixels: a side of 33 at a ratio of 1.5 needs 49.5 and gets
        // 50.
        const int pixels = int(std::ceil(thumbnailSide * ratio));
        QPixmap pixmap(pixels, pixels);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintSearchThumbnail(painter, *found->painter, *entry.placement, thumbnailSide);
        // Ended before the pixmap is stored, since Qt makes a deep copy of a pixmap that is still
        // being painted on.
        painter.end();
        found->pixmap = pixmap;
    }
    return found->pixmap;
}

// Like thumbnailFor(), but spreads the making of new miniatures over several frames. The time is
// checked before each one, so one begun just within the budget is still finished.
std::optional<QPixmap> SearchPalette::thumbnailInFrame(const SearchEntry& entry) {
    constexpr qint64 frameBudget = 4'000'000;  // nanoseconds of a frame for new miniatures
    if (entry.placement) {
        const auto found = thumbnails_.constFind(entry.placement->id);
        // Known to have no picture counts as made, since answering that costs nothing.
        const bool made = found != thumbnails_.cend() && (!found->painter || found->pixmap);
        // The frame that first shows a row builds no card for it: it comes as soon as the rows
        // do, and the row fades in over the frames after it, which make its miniature.
        if (!made && (freshFrame_.contains(entry.id) || (listFrame_.isValid() && listFrame_.nsecsElapsed() > frameBudget))) {
            // Queued, so the request comes after the current paint has ended and leads to a
            // further frame, where the waiting miniatures get their turn.
            QMetaObject::invokeMethod(list_->viewport(), qOverload<>(&QWidget::update), Qt::QueuedConnection);
            return std::nullopt;
        }
    }
    return thumbnailFor(entry);
}

// The header alone without a list area; otherwise 1 more for the divider and the height of the
// rows, or of the empty text when there are none. Rounded up so the last row is not cut.
int SearchPalette::preferredHeight() const {
    if (!model_->showsListArea()) return int(headerHeight);
    const double area = model_->rows().isEmpty() ? emptyTextHeight : model_->listHeight();
    return int(std::ceil(headerHeight + 1 + area));
}

// Follows the running height animation, not preferredHeight(), so a host that asks at each
// heightChanged sees every step between.
QSize SearchPalette::sizeHint() const { return {width, int(std::ceil(height_->value()))}; }

void SearchPalette::colourField() {
    QPalette colours = field_->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, Appearance::current().primary());
    field_->setPalette(colours);
}

double SearchPalette::magnifierAngle() const { return poseAngle(magnifier_->value()); }
QPointF SearchPalette::magnifierOffset() const { return poseOffset(magnifier_->value()); }

void SearchPalette::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown; the start below is for the first one only.
    if (scanning_) return;
    scanning_ = true;
    field_->setFocus();
    model_->appear();
    // The first rows are built right after the palette is on screen; later ones at each change.
    QMetaObject::invokeMethod(model_, &SearchPaletteModel::buildRows, Qt::QueuedConnection);
    // Comes after scanning_ is set, which it reads to decide on the wiggle.
    updateMagnifier();
}

void SearchPalette::queryChanged(const QString& query) {
    // When the change came from the field itself the texts are equal and nothing is written back;
    // setText() would move the cursor to the end while the user types in the middle.
    if (field_->text() != query) field_->setText(query);
    placeholder_->setVisible(query.isEmpty());
    updateMagnifier();
}

double SearchPalette::listAreaOpacity() const { return listArea_->value(); }

double SearchPalette::rowOpacity(const QString& identity) const {
    const Tween* fade = arriving_.value(identity);
    return fade ? fade->value() : 1;
}

// Compares the rows last shown with the model's new ones by identity, starts the fades, gives the
// list its new rows and notes where they stand for the next time. The old rows are known only from
// shown_, as the model has already changed.
void SearchPalette::rowsChanged() {
    // Result rows come and go with a fade, command rows at once; nothing moves under reduced
    // motion or before the palette is on screen.
    const bool animated = isVisible() && !Appearance::current().reduceMotion();
    QSet<QString> before, now;
    for (const ShownRow& shown : std::as_const(shown_)) before.insert(shown.row.identity());
    for (const PaletteRow& row : model_->rows()) now.insert(row.identity());
    // Turns stored places into the palette's coordinates. They count from the top of the list's
    // contents, so the present scroll is taken off: a row stored at 120, in a list at 61 scrolled
    // by 40, stands at 141.
    if (animated) {
        // Where the rows stood, as the list shows them before it takes the new ones.
        const QPointF viewport = QPointF(list_->geometry().topLeft()) + QPointF(list_->viewport()->pos()) -
                                 QPointF(0, list_->verticalScrollBar()->value());
        const QRectF bounds(rect());
        for (const ShownRow& shown : std::as_const(shown_)) {
            if (!shown.row.result() || now.contains(shown.row.identity())) continue;
            const QRectF rect = shown.rect.translated(viewport);
            // A row scrolled out of the palette was not seen, and its fade would not be either.
            if (!rect.intersects(bounds)) continue;
            auto* fade = new Tween(1, this);
            leaving_.append({shown.row, rect, shownWords_, fade});
            // Only the row's own place: the layer spans the palette, and all of it under the
            // layer would be painted again at every step of every fade.
            connect(fade, &Tween::valueChanged, this, [this, fade, dirty = rect.adjusted(-1, -3, 1, 3).toAlignedRect()] {
                leavingLayer_->update(dirty);
                // The last step arrives when the tween has stopped. The repaint asked for just
                // above takes place after this function, when the row is no longer in leaving_.
                if (fade->isRunning()) return;
                leaving_.removeIf([fade](const LeavingRow& row) { return row.fade == fade; });
                // Not deleted at once, because this runs inside the tween's own signal.
                fade->deleteLater();
            });
            fade->animateTo(0, appFade);
        }
        for (const PaletteRow& row : model_->rows()) {
            const QString identity = row.identity();
            // Commands, rows that were already shown and rows whose fade is under way get no new
            // fade.
            if (!row.result() || before.contains(identity) || arriving_.contains(identity)) continue;
            auto* fade = new Tween(0, this);
            arriving_.insert(identity, fade);
            connect(fade, &Tween::valueChanged, this, [this, fade, identity] {
                list_->viewport()->update();
                if (fade->isRunning()) return;
                // A row may have gone and come back before an older tween of the same identity is
                // deleted. That older one must not remove the newer fade, hence the comparison.
                if (arriving_.value(identity) == fade) arriving_.remove(identity);
                fade->deleteLater();
            });
            fade->animateTo(1, appFade);
        }
    }
    // A row that went no longer fades in should it come back.
    for (auto it = arriving_.begin(); it != arriving_.end();) {
        if (now.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->deleteLater();
        it = arriving_.erase(it);
    }
    // Noted with or without animation. The next paint of the list takes these ids and draws
    // symbols for them instead of building miniatures in that frame.
    for (const PaletteRow& row : model_->rows())
        if (row.result() && !before.contains(row.identity())) freshRows_.insert(row.result()->entry.id);
    // Only now, because the reset and the layout can change the scroll position from which the
    // leaving rows' places were worked out.
    static_cast<PaletteRows*>(list_->model())->reset();
    // Lays the list's items out as well, which the rectangles read below depend on.
    layoutChildren();
    shown_.clear();
    shownWords_ = model_->words();
    // Added to each rectangle, so that the stored places do not depend on how far the list is
    // scrolled at the moment.
    const double scroll = list_->verticalScrollBar()->value();
    for (int index = 0; index < model_->rows().size(); ++index) {
        const QRect item = list_->itemRect(list_->model()->index(index, 0));
        shown_.append({model_->rows()[index], itemParts(item, index, *model_).row.translated(0, scroll)});
    }
    // The rows change below the header only (the divider, the list, the text in place of none);
    // the field repaints itself.
    update(QRect(0, int(headerHeight), QWidget::width(), QWidget::height() - int(headerHeight)));
}

// Keeps the view's current index in step with the model and brings the row into sight. Does
// nothing for a selection that is not a row, as in an empty list. The viewport is repainted whole,
// since the highlight is drawn from the model's selection.
void SearchPalette::selectionChanged(int selection) {
    const QModelIndex index = list_->model()->index(selection, 0);
    if (!index.isValid()) return;
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(index, QAbstractItemView::EnsureVisible);
    list_->viewport()->update();
}

void SearchPalette::updateMagnifier() {
    const bool wiggles = scanning_ && model_->query().isEmpty() && !Appearance::current().reduceMotion();
    if (wiggles && !wiggleStart_) {
        wiggleStart_ = clock_.seconds();
        // The wiggle starts from the pose the magnifier has now, so it does not jump if a fade was
        // still under way.
        wiggleFrom_ = magnifier_->value();
    } else if (!wiggles && wiggleStart_) {
        wiggleStart_.reset();
    }
    // Without a wiggle it eases to a still pose: scanning when the query is empty but motion is
    // reduced, at rest once there is a query or before the palette is shown.
    if (!wiggles) magnifier_->animateTo(scanning_ && model_->query().isEmpty() ? 1 : 0, appFade);
    // Frames drive the wiggle and the spinner.
    const bool wantsFrames = (wiggles || model_->inputs().isLoading) && !Appearance::current().reduceMotion();
    // Acts only on a change, so each hold of the clock's frames is matched by exactly one release.
    if (wantsFrames != holdsFrames_) {
        holdsFrames_ = wantsFrames;
        if (wantsFrames) {
            connect(&clock_, &KitClock::frame, this, &SearchPalette::frame, Qt::UniqueConnection);
            clock_.holdFrames();
        } else {
            disconnect(&clock_, &KitClock::frame, this, &SearchPalette::frame);
            clock_.releaseFrames();
        }
    }
}

void SearchPalette::frame() {
    if (wiggleStart_) {
        // Out to the scanning pose and back, for ever: an ease-in-out each way.
        const double elapsed = clock_.seconds() - *wiggleStart_;
        // Counts half periods: even ones go out, odd ones come back. After 0.52 s this is 0.4 and
        // the leg is 0.4; after 1.56 s it is 1.2 and the leg is 0.8, on the way back.
        const double half = elapsed / wiggleHalfPeriod;
        const double within = half - std::floor(half);
        const double leg = (qint64(std::floor(half)) % 2 == 0) ? within : 1 - within;
        const double eased = Animation::easeInOut(1).progress(leg);
        // Runs between the starting pose and 1, not between 0 and 1: from 0.25, a leg of 0 gives
        // 0.25, one of 1 gives 1.
        magnifier_->jumpTo(wiggleFrom_ + (1 - wiggleFrom_) * eased);
    }
    // Also needed without a wiggle, when the frames turn the spinner.
    update(QRect(0, 0, width, int(headerHeight)));
}

void SearchPalette::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The kept picture was taken at the old size.
    forgetGlass();
    leavingLayer_->setGeometry(rect());
    layoutChildren();
}

// Places the children and sets the targets of the area's fade and of the height. Runs at each
// change of rows, loading or size, so it must bear being called again with nothing changed.
void SearchPalette::layoutChildren() {
    const double magnifierSide = symbolSide(magnifierPoints);
    const double fieldLeft = headerPadding + magnifierSide + headerSpacing;
    double fieldRight = QWidget::width() - headerPadding;
    // While loading, the field gives up the room of the spinner, which paintHeader() draws at the
    // right edge.
    if (model_->inputs().isLoading) fieldRight -= spinnerSide + headerSpacing;
    const int fieldHeight = 30;
    const QRect fieldRect(int(fieldLeft), int((headerHeight - fieldHeight) / 2), int(fieldRight - fieldLeft), fieldHeight);
    field_->setGeometry(fieldRect);
    // The placeholder starts where the field's text does.
    const int textInset = 2;
    placeholder_->setGeometry(fieldRect.adjusted(textInset, 0, 0, 0));
    placeholder_->setVisible(model_->query().isEmpty());
    const bool showsRows = model_->showsListArea() && !model_->rows().isEmpty();
    list_->setVisible(showsRows);
    // Starts below the divider and takes the rows' full height at once, not the height being
    // animated, so the rows stand still while the palette grows or shrinks around them.
    if (showsRows) list_->setGeometry(0, int(headerHeight) + 1, QWidget::width(), int(std::ceil(model_->listHeight())));
    // At once rather than when Qt gets round to it, because callers ask for item rectangles right
    // after.
    list_->doItemsLayout();
    leavingLayer_->raise();
    const double area = model_->showsListArea() ? 1 : 0;
    // Compared with the target, not the value, so a fade already heading there is not started
    // again.
    if (listArea_->target() != area) listArea_->moveTo(area, appFade, isVisible() && !Appearance::current().reduceMotion());
    // The host places the palette at sizeHint(), which eases to the new height; it may give it
    // less than it asks for.
    const int wanted = preferredHeight();
    if (height_->target() != wanted)
        height_->moveTo(wanted, appFade, isVisible() && !Appearance::current().reduceMotion());
}

void SearchPalette::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The kept picture holds what lay behind the palette at its old place.
    forgetGlass();
}

void SearchPalette::setGlassKeepable(bool keepable) {
    glassKeepable_ = keepable;
    // Turning it on keeps nothing yet; the next full paint of the glass takes the picture.
    if (!keepable) forgetGlass();
}

void SearchPalette::forgetGlass() {
    if (!keptGlass_.isKept()) return;
    keptGlass_.forget();
    // Goes together with the kept picture: while it is set, Qt does not draw what lies below the
    // palette, and without the picture nothing would fill that area.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

void SearchPalette::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Appearance& look = Appearance::current();
    // A kept picture stands for backdrop and glass together, so once it is laid down both are left
    // out below.
    if (keptGlass_.isKept() && !keptGlass_.lay(painter)) {
        // Drawn at another scale than kept: nothing was drawn below it this time.
        forgetGlass();
        // forgetGlass() has asked for another paint, in which the layers below are drawn first and
        // the glass is made again.
        return;
    }
    if (!keptGlass_.isKept()) {
        // The glass over what lies behind it, blurred: the cards' words never read through it.
        if (!look.reduceTransparency())
            backdrop_->paint(painter, continuousRoundedRect(paletteGlassRect(QSizeF(size())), cornerRadius));
        glass_->paint(painter, QPointF(0, 0), QSizeF(size()));
        // From now on the window draws nothing below the palette: it lays this down itself. Not
        // within an effect's picture, which holds the layers below the palette without the window.
        if (glassKeepable_ && !drawnThroughEffect(*this) && keptGlass_.take(painter, *this))
            setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
    // Drawn after the picture was taken, so the moving magnifier, the divider and the text are not
    // part of it.
    paintHeader(painter);
    if (listArea_->value() <= 0) return;
    painter.setOpacity(listArea_->value());
    painter.setPen(QPen(look.primary(0.25 * 0.4), 1));
    // The half puts a line of width 1 on the single row of pixels between the header and the list.
    painter.drawLine(QPointF(0, headerHeight + 0.5), QPointF(QWidget::width(), headerHeight + 0.5));
    if (model_->showsListArea() && model_->rows().isEmpty()) {
        const QRectF box(headerPadding, headerHeight + 1, QWidget::width() - 2 * headerPadding, emptyTextHeight);
        drawHighlighted(*lines_, painter, box, model_->emptyText(), {}, appBody(), look.secondary());
    }
}

void SearchPalette::paintHeader(QPainter& painter) {
    const Appearance& look = Appearance::current();
    const double side = symbolSide(magnifierPoints);
    const QRectF box(headerPadding, (headerHeight - side) / 2, side, side);
    painter.save();
    // The origin moves to the middle of the symbol, so the rotation turns it about its own centre.
    painter.translate(box.center() + magnifierOffset());
    painter.rotate(magnifierAngle());
    paintSymbol(painter, QRectF(-side / 2, -side / 2, side, side), QStringLiteral("magnifyingglass"), magnifierPoints,
                look.secondary(), QFont::Medium);
    painter.restore();
    if (!model_->inputs().isLoading) return;
    // A small busy indicator: an arc that turns while motion is allowed.
    const QRectF spinner(QWidget::width() - headerPadding - spinnerSide, (headerHeight - spinnerSide) / 2, spinnerSide,
                         spinnerSide);
    // One turn a second: a clock at 12.25 gives 90 degrees. Under reduced motion the arc stands
    // still at the top.
    const double turn = look.reduceMotion() ? 0 : std::fmod(clock_.seconds(), 1.0) * 360;
    painter.save();
    painter.setPen(QPen(look.primary(0.15), 2));
    painter.drawEllipse(spinner.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(look.secondary(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts in sixteenths of a degree, anticlockwise from three o'clock. Starting at 90 minus
    // the turn, with a negative length, gives an arc of 100 degrees that begins at the top and
    // moves clockwise.
    painter.drawArc(spinner.adjusted(1, 1, -1, -1), int((90 - turn) * 16), int(-100 * 16));
    painter.restore();
}

// Sees the field's keys and the list viewport's events before they do; returning true keeps an
// event from them.
bool SearchPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ours = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
                          key->key() == Qt::Key_Enter;
        if (!ours) return QWidget::eventFilter(watched, event);
        if (event->type() == QEvent::ShortcutOverride) {
            // The palette's keys before any shortcut of the window.
            event->accept();
            return true;
        }
        // The model's answer decides whether the field still receives the key.
        return model_->handleKey(key->key(), key->modifiers(), key->isAutoRepeat());
    }
    // The field's filter is in place before the list exists, hence the check. A paint starts the
    // clock for the miniatures' budget and takes over the fresh rows, leaving that set empty, so a
    // row is fresh for one paint only. The event then goes on to the list.
    if (list_ && watched == list_->viewport() && event->type() == QEvent::Paint) {
        listFrame_.start();
        freshFrame_ = std::exchange(freshRows_, {});
    }
    if (list_ && watched == list_->viewport() && listEvent(event)) return true;
    return QWidget::eventFilter(watched, event);
}

// Handles the list's mouse moves and buttons itself and returns true for them, so the view does
// not change its own selection. Other events, such as the wheel, are left to the list.
bool SearchPalette::listEvent(QEvent* event) {
    const auto rowAt = [this](QPoint position) -> std::optional<int> {
        const QModelIndex index = list_->indexAt(position);
        if (!index.isValid()) return std::nullopt;
        // An item also holds a section title and padding; a click there hits no row.
        if (!itemParts(list_->itemRect(index), index.row(), *model_).row.contains(position)) return std::nullopt;
        return index.row();
    };
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint position = mouse->position().toPoint();
        const QModelIndex index = list_->indexAt(position);
        // Hovering goes by the whole item, title included, and -1 means no row. The position is in
        // the window's coordinates, which stay the same when the list scrolls under a resting
        // pointer.
        model_->pointerMoved(index.isValid() ? index.row() : -1, list_->viewport()->mapTo(window(), mouse->position()));
        return true;
    }
    case QEvent::MouseButtonPress:
    // Qt sends this in place of the second press of a double click; treated as a press, the second
    // click counts too.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) pressedRow_ = rowAt(mouse->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Cleared before anything is opened, whichever button was released, so no press is left
        // over for a later release.
        const auto pressed = std::exchange(pressedRow_, std::nullopt);
        // Opens the row only when the left button is released on the row where it was pressed;
        // moving off it cancels the click.
        if (mouse->button() == Qt::LeftButton && pressed && rowAt(mouse->position().toPoint()) == pressed)
            model_->activateRow(*pressed, false);  // may take the palette away
        return true;
    }
    default: return false;
    }
}

}  // namespace quillory
