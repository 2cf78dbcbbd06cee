/*
 * Keeps the widgets floating over the host's bottom edge in step with the editor's state. Changes
 * to focus mode, the backlinks or the list's open flag reach refresh, which compares the widgets
 * that should exist with those that do, then creates or removes the difference. It ends in place,
 * which works out positions from the host's size and the widgets' own sizes. The widgets are
 * children of the host and are tracked through QPointers, so an empty pointer means there is
 * nothing on screen to update. Word-count changes bypass refresh and go straight to the banner,
 * followed by place.
 */
#include "notes/editor/NoteFocusOverlays.h"

#include "notes/editor/NoteEditorController.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KeyNames.h"
#include "ui/kit/MenuRow.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace quillory {

namespace {

// Digits of equal width keep the banner's width steady while the count changes within the same
// number of digits. Both sizeHint and paintEvent must use this font, or the measured width won't
// fit the drawn text.
QFont bannerFont() { return withMonospacedDigits(systemFont(12)); }
QFont buttonFont() { return systemFont(14, QFont::Medium); }
constexpr double symbolSize = 12;

}  // namespace

// MARK: NoteFocusBanner

QString NoteFocusBanner::text(int wordCount, const QLocale& locale) {
    return locale.toString(wordCount) + (wordCount == 1 ? QStringLiteral(" word") : QStringLiteral(" words"));
}

QString NoteFocusBanner::accessibleText(int wordCount) {
    return QString::number(wordCount) + QStringLiteral(" words. Focus mode is on.");
}

QString NoteFocusBanner::helpText() {
    return QStringLiteral("Focus mode. Esc or ") + shortcutText("Ctrl+Shift+F") + QStringLiteral(" leaves it.");
}

NoteFocusBanner::NoteFocusBanner(int wordCount, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("noteFocusBanner"));
    setAttribute(Qt::WA_NoSystemBackground);
    setToolTip(helpText());
    setWordCount(wordCount);
}

// The count is stored before resizing because sizeHint measures wordCount_. Resizing keeps the
// top-left corner fixed, so the owner has to call place afterwards to restore the gap on the
// right.
void NoteFocusBanner::setWordCount(int wordCount) {
    wordCount_ = wordCount;
    setAccessibleName(accessibleText(wordCount));
    resize(sizeHint());
    update();
}

QSize NoteFocusBanner::sizeHint() const {
    const double textWidth = QFontMetricsF(bannerFont()).horizontalAdvance(text(wordCount_));
    // Rounding up keeps a fractional text width from being cut off: 61.3 of text plus 24 of
    // padding is 85.3, giving a width of 86.
    return QSize(int(std::ceil(textWidth + 2 * sidePadding)), int(bannerHeight));
}

void NoteFocusBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    paintGlass(painter, area, area.height() / 2);
    painter.setFont(bannerFont());
    painter.setPen(Appearance::current().secondary());
    painter.drawText(area, Qt::AlignCenter, text(wordCount_));
}

// MARK: NoteBacklinksButton

QString NoteBacklinksButton::title(qsizetype count) { return QStringLiteral("Linked from ") + QString::number(count); }

QString NoteBacklinksButton::accessibleTitle(qsizetype count) {
    return title(count) + (count == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"));
}

NoteBacklinksButton::NoteBacklinksButton(qsizetype count, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("noteBacklinksButton"));
    // A click leaves keyboard focus where it was, so the note's text can keep it.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setCount(count);
}

void NoteBacklinksButton::setCount(qsizetype count) {
    count_ = count;
    // paintEvent draws title(count_) itself; this keeps the text held by QAbstractButton in
    // agreement with it.
    setText(title(count));
    setAccessibleName(accessibleTitle(count));
    resize(sizeHint());
    update();
}

QSize NoteBacklinksButton::sizeHint() const {
    const double textWidth = QFontMetricsF(buttonFont()).horizontalAdvance(title(count_));
    // The sum mirrors the layout in paintEvent: padding, symbol, gap, text, padding. Change the
    // two together.
    return QSize(int(std::ceil(2 * sidePadding + symbolSide(symbolSize) + spacing + textWidth)), int(buttonHeight));
}

void NoteBacklinksButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    paintGlass(painter, area, area.height() / 2, GlassLook{.tint = {}, .interactive = true});
    const QColor ink = Appearance::current().primary();
    const double side = symbolSide(symbolSize);
    const QRectF symbol(sidePadding, (area.height() - side) / 2, side, side);
    paintSymbol(painter, symbol, QStringLiteral("arrow.turn.up.left"), symbolSize, ink, QFont::DemiBold);
    painter.setFont(buttonFont());
    painter.setPen(ink);
    // This rectangle runs past the button's right edge, which doesn't move the text because it is
    // left-aligned and sizeHint has reserved its width.
    painter.drawText(QRectF(symbol.right() + spacing, 0, area.width(), area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title(count_));
}

// MARK: NoteBacklinksList

NoteBacklinksList::NoteBacklinksList(const QList<NoteLinkTarget>& backlinks, std::function<void(const QUuid&)> choose,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("noteBacklinksList"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Rows are stacked by hand from y = 32, inside the shadow margin and the padding. With two
    // rows 30 high, y goes 32, 66, 100, then back to 96 once the last gap is removed, and the
    // widget becomes 328 by 140.
    double y = shadowMargin + padding;
    const double rowWidth = listWidth - 2 * padding;
    for (const NoteLinkTarget& target : backlinks) {
        // The row's action holds its own copies of the callback and the note's id, so it doesn't
        // depend on the backlinks argument after construction.
        auto* row = new MenuRow({.title = target.title,
                                 .symbol = QStringLiteral("note.text"),
                                 .action = [choose, id = target.id] { choose(id); }},
                                this);
        const double rowHeight = row->sizeHint().height();
        row->setGeometry(QRectF(shadowMargin + padding, y, rowWidth, rowHeight).toAlignedRect());
        y += rowHeight + rowSpacing;
        rows_.append(row);
    }
    // With no rows there is no trailing gap to take back.
    if (!rows_.isEmpty()) y -= rowSpacing;
    resize(int(std::ceil(listWidth + 2 * shadowMargin)), int(std::ceil(y + padding + shadowMargin + shadowDrop)));
}

// Undoes the margins added in the constructor: a height of 140 leaves glass 80 high, from 24 to
// 104. The extra shadowDrop is at the bottom alone.
QRectF NoteBacklinksList::glassRect() const {
    return QRectF(shadowMargin, shadowMargin, listWidth, height() - 2 * shadowMargin - shadowDrop);
}

void NoteBacklinksList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlass(painter, glassRect(), cornerRadius,
               GlassLook{.tint = Appearance::current().windowBackground(), .tintOpacity = 0.4, .shadow = true});
}

// MARK: NoteFocusOverlays

NoteFocusOverlays::NoteFocusOverlays(NoteEditorController& controller, QWidget* host)
    : QObject(host), controller_(controller), host_(host) {
    connect(&controller_, &NoteEditorController::isInFocusModeChanged, this,
            [this] { refresh(!Appearance::current().reduceMotion()); });
    // The banner exists only in focus mode, hence the check. A new count can change its width, so
    // it has to be placed again against the right edge.
    connect(&controller_, &NoteEditorController::wordCountChanged, this, [this] {
        if (banner_) banner_->setWordCount(controller_.wordCount());
        place();
    });
    refresh(false);
}

// The widgets belong to the host, so destroying this object alone would leave them on screen. If
// the host has already deleted them, the QPointers are null and these deletes do nothing.
NoteFocusOverlays::~NoteFocusOverlays() {
    delete banner_.data();
    delete button_.data();
    delete list_.data();
}

void NoteFocusOverlays::setBacklinks(const QList<NoteLinkTarget>& backlinks,
                                     std::function<void(const QUuid&)> onOpenNote) {
    // The callback is replaced even when the list is unchanged, so it must be stored before the
    // early return.
    onOpenNote_ = std::move(onOpenNote);
    if (backlinks == backlinks_) return;
    backlinks_ = backlinks;
    // The rows are made again from the new list.
    delete list_.data();
    // Deleting the list cleared list_, so refresh builds a new one if the list should still be
    // open.
    refresh(false);
}

void NoteFocusOverlays::setShowBacklinks(bool show) {
    if (show == showBacklinks_) return;
    showBacklinks_ = show;
    refresh(!Appearance::current().reduceMotion());
}

// The list is closed before the callback runs, so the callback sees showBacklinks() as false. An
// empty callback is skipped, since calling one would throw.
void NoteFocusOverlays::choose(const QUuid& id) {
    setShowBacklinks(false);
    if (onOpenNote_) onOpenNote_(id);
}

void NoteFocusOverlays::refresh(bool animated) {
    if (!host_) return;
    const bool focus = controller_.isInFocusMode();
    const auto remove = [animated](auto& pointer, const Animation& animation) {
        // The pointer is cleared before the fade starts. A refresh during the fade then finds the
        // slot empty and can create a replacement while the old widget is still leaving.
        if (QWidget* leaving = pointer.data()) {
            pointer.clear();
            if (animated) scale_fade::leave(leaving, animation);
            else delete leaving;
        }
    };
    const auto insert = [animated](QWidget* widget, double fromScale, QPointF anchor) {
        widget->raise();
        widget->show();
        if (animated) scale_fade::enter(widget, fromScale, anchor, appFade);
    };

    if (focus && !banner_) {
        banner_ = new NoteFocusBanner(controller_.wordCount(), host_);
        place();
        insert(banner_, 1, QPointF(1, 1));
    } else if (!focus) {
        remove(banner_, appFade);
    }

    // Focus mode rules out the button and list, but refresh doesn't touch showBacklinks_, which is
    // how an open list returns afterwards.
    const bool group = !focus && !backlinks_.isEmpty();
    if (group && !button_) {
        button_ = new NoteBacklinksButton(backlinks_.size(), host_);
        connect(button_, &QAbstractButton::clicked, this, [this] { setShowBacklinks(!showBacklinks_); });
        // Placing comes before insert, so the widget is first shown at its final position.
        place();
        insert(button_, 1, QPointF(0, 1));
    } else if (group) {
        button_->setCount(backlinks_.size());
    } else {
        remove(button_, appFade);
    }

    const bool list = group && showBacklinks_;
    if (list && !list_) {
        list_ = new NoteBacklinksList(backlinks_, [this](const QUuid& id) { choose(id); }, host_);
        place();
        const QRectF glass = list_->glassRect();
        // The anchor is a fraction of the widget's size, set at the glass's bottom-left corner
        // rather than the widget's, which includes shadow room. For a 328 by 140 list it is 24/328
        // and 104/140, about (0.07, 0.74).
        const QPointF anchor(glass.left() / list_->width(), glass.bottom() / list_->height());
        // Under reduced motion the list still fades in, without the scale.
        list_->raise();
        list_->show();
        scale_fade::enter(list_, Appearance::current().reduceMotion() ? 1 : listEntryScale, anchor, appFade);
    } else if (!list && list_) {
        // Its own quick fade, whatever else moves.
        NoteBacklinksList* leaving = list_.data();
        list_.clear();
        scale_fade::leave(leaving, appQuick);
    }
    // Covers widgets that were kept but resized, such as the button after setCount.
    place();
}

// In an 800 by 600 host, an 86 by 28 banner goes to (690, 548) and the button's top is at 540. A
// list 140 high moves to (0, 428), which puts its glass bottom at 532, 8 above the button.
void NoteFocusOverlays::place() {
    if (!host_) return;
    const double width = host_->width(), height = host_->height();
    if (banner_) {
        const QSize size = banner_->sizeHint();
        banner_->setGeometry(QRectF(width - inset - size.width(), height - inset - size.height(), size.width(),
                                    size.height())
                                 .toAlignedRect());
    }
    // The list is created only while the button exists, so without a button there is nothing left
    // to place.
    if (!button_) return;
    const QSize size = button_->sizeHint();
    const double buttonTop = height - inset - size.height();
    button_->setGeometry(QRectF(inset, buttonTop, size.width(), size.height()).toAlignedRect());
    if (list_) {
        const QRectF glass = list_->glassRect();
        list_->move(int(std::lround(inset - glass.left())),
                    int(std::lround(buttonTop - groupSpacing - glass.bottom())));
    }
}

}  // namespace quillory
