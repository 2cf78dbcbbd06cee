#include "window/SearchOverlay.h"

#include "search/RecentCards.h"
#include "search/SearchPalette.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KeyNames.h"
#include "window/ContentView.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

namespace quillory {

SearchOverlay::SearchOverlay(ContentView& view, std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent), view_(view), openSettings_(std::move(openSettings)) {
    setObjectName(QStringLiteral("searchOverlay"));
    SearchPalette::Fields fields;
    fields.initialQuery = view_.searchInitialQuery();
    palette_ = new SearchPalette(std::move(fields), this);
    connect(palette_, &SearchPalette::heightChanged, this, [this] {
        placePalette();
        update();
    });
    refresh();
}

void SearchOverlay::refresh() {
    ContentView* window = &view_;
    SearchPalette::Fields fields;
    fields.entries = view_.searchEntries();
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
    paintSoftShadow(painter, QRectF(palette_->geometry()), SearchPalette::cornerRadius, QColor::fromRgbF(0, 0, 0, 0.14f),
                    24, QPointF(0, 12));
}

void SearchOverlay::mousePressEvent(QMouseEvent* event) {
    if (!palette_->geometry().contains(event->position().toPoint())) view_.setShowSearch(false);
}

void SearchOverlay::resizeEvent(QResizeEvent*) { placePalette(); }

void SearchOverlay::placePalette() {
    const int width = std::min(SearchPalette::width, this->width() - 2 * sideInset);
    const int height = std::min(palette_->sizeHint().height(), this->height() - topInset - sideInset);
    palette_->setGeometry((this->width() - width) / 2, topInset, width, height);
}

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
