/*
 * Draws the search layer over the window and keeps what lies below it from being redrawn. The
 * overlay fills its palette from the window's content view and sends opening, revealing and
 * closing back to it, so the overlay holds no search state of its own. The underlay moves between
 * two states, with and without a kept picture: a paint takes the picture, and a move, a resize or
 * a change below drops it and asks for a new paint.
 */
#include "window/SearchOverlay.h"

#include "canvas/SpaceView.h"
#include "search/RecentCards.h"
#include "search/PanelSlices.h"
#include "search/SearchPalette.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KeyNames.h"
#include "window/ContentView.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace quillory {

namespace {

constexpr double shadowRadius = 24;
constexpr QPointF shadowOffset(0, 12);
// How far the shadow reaches past the panel on every side (before its offset).
const int shadowMargin = int(std::ceil(shadowRadius * 1.5));

// Above the corners and the blur, every row of the shadow is alike.
constexpr int shadowSliceHeight = 200;

}  // namespace

// The margin is 24 * 1.5 = 36. A palette at (100, 72) sized 600 by 400 moves down 12 and grows by
// 36 on each side, giving bounds at (64, 48) sized 672 by 472.
QRectF paletteShadowBounds(const QRectF& palette) {
    return palette.translated(shadowOffset).adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin);
}

// Taking the margin off again gives back the palette's own size. The offset is zero here because
// paletteShadowBounds has already moved the bounds down; passing it again would shift the shadow
// twice.
void paintPaletteShadow(QPainter& painter, const QSizeF& bounds) {
    const QRectF panel(shadowMargin, shadowMargin, bounds.width() - 2 * shadowMargin, bounds.height() - 2 * shadowMargin);
    paintSoftShadow(painter, panel, SearchPalette::cornerRadius, QColor::fromRgbF(0, 0, 0, 0.14f), shadowRadius, QPointF());
}

SearchOverlay::SearchOverlay(ContentView& view, std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent),
      view_(view),
      openSettings_(std::move(openSettings)),
      shadow_(std::make_unique<PanelSlices>(shadowSliceHeight, paintPaletteShadow)) {
    setObjectName(QStringLiteral("searchOverlay"));
    SearchPalette::Fields fields;
    fields.initialQuery = view_.searchInitialQuery();
    // The palette starts with the initial query alone; the refresh at the end of the constructor
    // hands it the entries, commands and callbacks.
    palette_ = new SearchPalette(std::move(fields), this);
    connect(palette_, &SearchPalette::heightChanged, this, [this] {
        // Only where the panel and its shadow were and are now: the dim elsewhere is unchanged.
        const QRectF before = paletteShadowBounds(palette_->geometry()).united(palette_->geometry());
        // This overwrites the palette's geometry, so the old bounds have to be read before it, or
        // the shadow's former place would not be repainted.
        placePalette();
        update(before.united(paletteShadowBounds(palette_->geometry())).toAlignedRect());
    });
    refresh();
}

SearchOverlay::~SearchOverlay() = default;

void SearchOverlay::refresh() {
    ContentView* window = &view_;
    SearchPalette::Fields fields;
    fields.entries = view_.searchEntries();
    fields.titles = view_.searchTitles();
    fields.commands = view_.paletteCommands(openSettings_);
    fields.recents = recentEntries(view_.recentCardsSaved(), view_.searchEntries(), 3);
    fields.thumbnail = [window](const SearchEntry& entry) { return window->searchThumbnail(entry); };
    fields.isLoading = view_.isBuildingSearch();
    fields.initialQuery = view_.searchInitialQuery();
    fields.onOpen = [window](const SearchEntry& entry) { window->openSearchResult(entry, false); };
    fields.onReveal = [window](const SearchEntry& entry) { window->openSearchResult(entry, true); };
    fields.onClose = [window] { window->setShowSearch(false); };
    palette_->setFields(std::move(fields));
}

void SearchOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.1)));
    // The palette's shadow falls outside it, onto this layer.
    const QRectF bounds = paletteShadowBounds(palette_->geometry());
    shadow_->paint(painter, bounds.topLeft(), bounds.size());
}

void SearchOverlay::mousePressEvent(QMouseEvent* event) {
    // A press the palette leaves unhandled travels up to this parent widget, so the position is
    // checked before closing.
    if (!palette_->geometry().contains(event->position().toPoint())) view_.setShowSearch(false);
}

void SearchOverlay::resizeEvent(QResizeEvent*) { placePalette(); }

// The panel is centred across and hangs from the top inset, shrinking when the window is small. In
// a window 500 high it gets at most 500 - 72 - 24 = 404, however tall its size hint is.
void SearchOverlay::placePalette() {
    const int width = std::min(SearchPalette::width, this->width() - 2 * sideInset);
    const int height = std::min(palette_->sizeHint().height(), this->height() - topInset - sideInset);
    palette_->setGeometry((this->width() - width) / 2, topInset, width, height);
}

SearchUnderlay::SearchUnderlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("searchUnderlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The window below takes the new look, or a canvas below shows something else: drawn
    // afresh, then taken again.
    connect(&Appearance::current(), &Appearance::changed, this, &SearchUnderlay::forget);
    if (parent) {
        // Canvases are looked up once, so one added to the parent later does not drop the picture
        // when it changes.
        for (SpaceView* canvas : parent->findChildren<SpaceView*>()) {
            connect(canvas, &SpaceView::inputsChanged, this, &SearchUnderlay::forget);
            connect(canvas, &SpaceView::stateChanged, this, &SearchUnderlay::forget);
        }
    }
}

void SearchUnderlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_.lay(painter)) return;
    // Reached when a picture is kept but could not be laid down. Dropping it clears the opaque
    // attribute and schedules another paint, in which the window draws below again and a new
    // picture can be taken.
    if (picture_.isKept()) {
        // Asked to lay it down at another scale than taken; nothing was drawn below this time.
        forget();
        return;
    }
    if (picture_.take(painter, *this)) {
        // From now on the window draws nothing below it: it lays the picture down itself.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        emit keptChanged(true);
    }
}

void SearchUnderlay::forget() {
    // With nothing kept there is nothing to undo. Returning here keeps keptChanged(false) paired
    // with an earlier keptChanged(true) and avoids a repaint for each canvas change.
    if (!picture_.isKept()) return;
    picture_.forget();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    emit keptChanged(false);
    update();
}

void SearchUnderlay::resizeEvent(QResizeEvent*) { forget(); }
void SearchUnderlay::moveEvent(QMoveEvent*) { forget(); }

GlassRoundButton* makeSearchButton(ContentView& view, QWidget* parent) {
    ContentView* window = &view;
    const QString shortcut = shortcutText(u"Ctrl+K");
    auto* button = new GlassRoundButton({QStringLiteral("magnifyingglass"), QStringLiteral("Search"),
                                         QStringLiteral("Search (%1)").arg(shortcut), GlassRoundButton::Size::regular,
                                         [window] { window->openSearch(QString()); }},
                                        parent);
    button->setObjectName(QStringLiteral("searchButton"));
    return button;
}

}  // namespace quillory
