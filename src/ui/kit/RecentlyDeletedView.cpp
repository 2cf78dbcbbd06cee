/*
 * Builds the sheet that lists deleted records and lets the user restore, export or finally delete
 * them. Data goes one way: setFields() stores the fields and applyFields() pushes them into
 * header, notice, rows and question, while buttons only call the callbacks in those fields and
 * change no record themselves. Deleting takes two steps, as a button sets confirmation_ and
 * confirm() then clears it and reports. The parts share one hovered key held by the view, so a
 * single element is highlighted at a time. Rows exist only around the visible stretch and are
 * handed from record to record.
 */
#include "ui/kit/RecentlyDeletedView.h"

#include "model/Uuid.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KeyClaims.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Pill.h"
#include "ui/kit/PlayfulText.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/RelativeTime.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <map>

namespace quillory {

// The sheet's parts: named, as the banner and the rows declared in the header hold some of them.
namespace recently_deleted {

QString itemsText(qsizetype count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

// Read at each fade, so a change of the reduced motion setting counts from the next fade on.
bool animated() { return !Appearance::current().reduceMotion(); }

enum class Tone { primary, secondary, tertiary };

QColor toneColor(Tone tone) {
    const Appearance& appearance = Appearance::current();
    // There is no default case, so a compiler can warn when a new tone is left out; the return
    // after the switch covers values outside the enum.
    switch (tone) {
    case Tone::primary: return appearance.primary();
    case Tone::secondary: return appearance.secondary();
    case Tone::tertiary: return appearance.tertiary();
    }
    return appearance.primary();
}

// A plain-text label in one of the hierarchical colours, following the appearance. Titles come
// from the user's cards, so they are never read as markup.
class ToneLabel : public QLabel {
public:
    ToneLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent = nullptr) : QLabel(parent), tone_(tone) {
        setTextFormat(Qt::PlainText);
        setFont(font);
        setText(text);
        recolour();
        connect(&Appearance::current(), &Appearance::changed, this, [this] { recolour(); });
    }

private:
    // The palette holds a fixed colour, not a link to the appearance, so it has to be set again at
    // each appearance change.
    void recolour() {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, toneColor(tone_));
        setPalette(p);
    }
    Tone tone_;
};

// A child faded in and out with the sheet's ease-out; hidden once fully faded out.
class Fader {
public:
    // The connection keeps `this`, so a Fader must stay at one address and live as long as its
    // widget; here it is a member of the widget it fades. Effect and tween belong to the widget
    // and go with it.
    Fader(QWidget* widget) : widget_(widget), effect_(new QGraphicsOpacityEffect(widget)), tween_(new Tween(0, widget)) {
        effect_->setEnabled(false);
        widget->setGraphicsEffect(effect_);
        widget->hide();
        QObject::connect(tween_, &Tween::valueChanged, widget, [this] { apply(); });
    }
    void setShown(bool shown) {
        // Shown before the tween starts, because apply() never shows a widget, it only hides one.
        // Mouse events pass through from the moment a fade-out begins, so a part on its way out
        // cannot be clicked.
        if (shown) widget_->show();
        widget_->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
        tween_->moveTo(shown ? 1 : 0, appFade, animated());
        // Applied once by hand, so that opacity and visibility are right even when the tween has
        // not reported a new value.
        apply();
    }
    double opacity() const { return widget_->isVisible() ? tween_->value() : 0; }

private:
    void apply() {
        const double value = tween_->value();
        effect_->setOpacity(value);
        // At full opacity the effect is switched off, so the widget is painted directly instead of
        // through an offscreen picture.
        effect_->setEnabled(value < 1);
        // The target is asked too: at the start of a fade-in the value is still 0 but the target
        // is 1, and the value alone would hide the widget again at once.
        if (value <= 0 && tween_->target() <= 0) widget_->hide();
    }
    QWidget* widget_;
    QGraphicsOpacityEffect* effect_;
    Tween* tween_;
};

constexpr double rowSpacing = 12;
constexpr double rowPaddingX = 12;
constexpr double rowPaddingY = 9;
constexpr double tileSide = 38;
constexpr double buttonSide = 30;
constexpr double daysWidth = 88;
constexpr double minimumGap = 8;
constexpr double listMargin = 10;
constexpr double listSpacing = 2;
constexpr double textLineSpacing = 2;

// The export and delete buttons of a row: a symbol over a faint circle while highlighted.
class RowIconButton : public PressableButton {
public:
    RowIconButton(RecentlyDeletedView& view, QString symbol, bool destructive, const QString& label, QWidget* parent)
        : PressableButton(PressableButtonStyle{0.94}, parent), view_(view), symbol_(std::move(symbol)), destructive_(destructive) {
        setFixedSize(int(buttonSide), int(buttonSide));
        setAccessibleName(label);
        setToolTip(label);
    }
    // Called again whenever the row takes another record. The key serves both as object name and
    // as the name under which the view tracks hover, so both must change together.
    void setKey(const QString& key) {
        key_ = key;
        setObjectName(key);
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        const Appearance& appearance = Appearance::current();
        // Asks the view's single hovered key, not this button's own hover flag, so the button and
        // its row are not highlighted together.
        const bool highlighted = view_.hoveredID() == key_;
        if (highlighted) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(appearance.primary(0.1));
            painter.drawEllipse(rect);
        }
        const QColor color = destructive_ && highlighted ? appearance.destructiveRed() : appearance.secondary();
        paintSymbol(painter, rect, symbol_, 14, color);
    }
    void hoverChanged(bool hovered) override { view_.setHover(key_, hovered); }
    bool hitButton(const QPoint& position) const override {
        // Measures from the pixel's centre to the button's centre and accepts a circle of radius
        // 15. Pixel (0, 0) is 20.5 away and misses; pixel (0, 15) is 14.5 away and hits.
        const QPointF d = QPointF(position) + QPointF(0.5, 0.5) - QRectF(rect()).center();
        return std::hypot(d.x(), d.y()) <= buttonSide / 2;
    }

private:
    RecentlyDeletedView& view_;
    QString symbol_;
    bool destructive_;
    QString key_;
};

// The question card's red capsule.
class DeleteForeverButton : public PressableButton {
public:
    DeleteForeverButton(RecentlyDeletedView& view, QWidget* parent) : PressableButton(PressableButtonStyle{0.96}, parent), view_(view) {
        setObjectName(RecentlyDeletedView::confirmKey());
        setText(QStringLiteral("Delete Forever"));
        setAccessibleName(text());
        setAction([this] { view_.confirm(); });
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // 14 points of room on each side of the text, rounded up: a text 95.2 wide gives 123.2, so
        // 124.
        return QSize(int(std::ceil(QFontMetricsF(appBodyMedium()).horizontalAdvance(text()) + 28)), 30);
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        const bool highlighted = view_.hoveredID() == RecentlyDeletedView::confirmKey();
        painter.fillPath(capsule(rect), withOpacity(Appearance::current().destructiveRed(), highlighted ? 1.0 : 0.88));
        painter.setFont(appBodyMedium());
        painter.setPen(Qt::white);
        painter.drawText(rect, Qt::AlignCenter, text());
    }
    void hoverChanged(bool hovered) override { view_.setHover(RecentlyDeletedView::confirmKey(), hovered); }
    bool hitButton(const QPoint& position) const override { return capsule(rect()).contains(position); }

private:
    RecentlyDeletedView& view_;
};

// Draws one symbol at a fixed size, for the empty state.
class SymbolView : public QWidget {
public:
    SymbolView(QString name, double pointSize, QFont::Weight weight, Tone tone)
        : name_(std::move(name)), pointSize_(pointSize), weight_(weight), tone_(tone) {
        // Rounded up to whole points, so that the symbol is not cut at the widget's edge.
        const int side = int(std::ceil(symbolSide(pointSize)));
        setFixedSize(side, side);
        connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(painter, rect(), name_, pointSize_, toneColor(tone_), weight_);
    }

private:
    QString name_;
    double pointSize_;
    QFont::Weight weight_;
    Tone tone_;
};

// The divider under the header and notice.
class Divider : public QWidget {
public:
    Divider() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The platform's separator (a tenth of the label colour) at half strength.
        painter.fillRect(rect(), Appearance::current().primary(0.12 * 0.5));
    }
};

// The outcome of the last action, on a faint rounded wash.
class NoticeBanner : public QWidget {
public:
    NoticeBanner() : label_(new ToneLabel({}, appBodyMedium(), Tone::primary, this)), fader_(this) {
        label_->setWordWrap(true);
        auto* layout = new QVBoxLayout(this);
        // The wash is drawn 20 in from the sides and 12 up from the bottom, so these margins (34
        // at the sides, 10 above, 22 below) leave the text 14 and 10 of padding inside it.
        layout->setContentsMargins(int(outerX + 14), 10, int(outerX + 14), int(outerBottom + 10));
        layout->addWidget(label_);
        connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }
    void setNotice(const std::optional<QString>& notice) {
        // A notice that goes away leaves its text in the label, so the banner does not empty while
        // it fades out. The accessible name is cleared at once.
        if (notice) label_->setText(*notice);
        setAccessibleName(notice.value_or(QString()));
        // The fade runs only when a notice comes or goes; one text replacing another changes in
        // place.
        if (notice.has_value() != shown_) {
            shown_ = notice.has_value();
            fader_.setShown(shown_);
        }
    }
    double opacity() const { return fader_.opacity(); }
    QString text() const { return label_->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()).adjusted(outerX, 0, -outerX, -outerBottom), 12),
                         Appearance::current().primary(0.05));
    }

private:
    static constexpr double outerX = 20;
    static constexpr double outerBottom = 12;
    ToneLabel* label_;
    Fader fader_;
    bool shown_ = false;
};

// One entry of the list. Its texts are drawn, its buttons are children.
class Row : public QWidget {
public:
    Row(RecentlyDeletedView& view, QWidget* parent)
        : QWidget(parent), view_(view),
          restore_(new Pill({.title = QStringLiteral("Restore"), .isProminent = true}, this)),
          export_(new RowIconButton(view, QStringLiteral("square.and.arrow.up"), false, QStringLiteral("Export to Downloads"), this)),
          delete_(new RowIconButton(view, QStringLiteral("trash"), true, QStringLiteral("Delete Forever"), this)) {
        restore_->setAction([this] { report(&RecentlyDeletedView::Fields::onRestore); });
        export_->setAction([this] { report(&RecentlyDeletedView::Fields::onExport); });
        // Only asks the question, with a copy of the record inside it. The deletion is reported
        // from the view's confirm(), so this row may meanwhile take another record.
        delete_->setAction([this] { view_.setConfirmation(RecentlyDeletedView::Item{record_}); });
    }

    // Makes this row stand for `record`, whichever it stood for before. All that depends on the
    // record is set here, because rows are reused; anything left out would show the previous
    // record's state.
    void setRecord(const DeletedRecord& record, bool busy) {
        record_ = record;
        key_ = RecentlyDeletedView::rowKey(record);
        setObjectName(key_);
        setAccessibleName(record.title);
        export_->setKey(RecentlyDeletedView::exportKey(record));
        delete_->setKey(RecentlyDeletedView::deleteKey(record));
        export_->setVisible(record.canExport());
        // While an action on this record is under way, none of the three can start another.
        for (QWidget* button : std::initializer_list<QWidget*>{restore_, export_, delete_}) button->setEnabled(!busy);
        layoutButtons();
        update();
    }
    const DeletedRecord& record() const { return record_; }

    // Must agree with the lines paintEvent() draws. With font heights of 17 and 14, a row without
    // preview has 17 + 2 + 14 = 33 of text, less than the tile's 38, so it is 38 + 18 = 56 high; a
    // preview makes it 49 + 18 = 67.
    static double heightFor(const DeletedRecord& record) {
        const double title = QFontMetricsF(appBodyMedium()).height();
        const double caption = QFontMetricsF(appCaption()).height();
        double text = title + textLineSpacing + caption;
        if (!record.preview.isEmpty()) text += textLineSpacing + caption;
        return std::ceil(std::max({text, tileSide, buttonSide}) + 2 * rowPaddingY);
    }

    void refresh() {
        update();
        export_->update();
        delete_->update();
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        QWidget::enterEvent(event);
        view_.setHover(key_, true);
    }
    void leaveEvent(QEvent* event) override {
        QWidget::leaveEvent(event);
        view_.setHover(key_, false);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The buttons hang from the right edge and the middle, and paintEvent() takes daysLeft_
        // from the same pass, so each new size needs it.
        layoutButtons();
    }

    void paintEvent(QPaintEvent*) override {
        const Appearance& appearance = Appearance::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (view_.hoveredID() == key_) painter.fillPath(continuousRoundedRect(rect(), 12), appearance.primary(0.06));

        const double middle = height() / 2.0;
        const QRectF tile(rowPaddingX, middle - tileSide / 2, tileSide, tileSide);
        painter.fillPath(continuousRoundedRect(tile, 8), appearance.primary(0.05));
        paintSymbol(painter, tile, record_.symbol, 16, appearance.secondary());

        // One moment for the whole paint, so the days left and the relative time in the detail
        // line cannot disagree.
        const QDateTime now = view_.now();
        const QRectF days(daysLeft_, 0, daysWidth, height());
        painter.setFont(appCaption());
        painter.setPen(appearance.secondary());
        painter.drawText(days, Qt::AlignRight | Qt::AlignVCenter, RecentlyDeletedView::daysLeftText(record_, now));

        // The text column, centred as a block; each line cut to one line.
        const double left = tile.right() + rowSpacing;
        // What lies between tile and days text, less 32 of gaps. In a row 500 wide with a 83 wide
        // pill, daysLeft_ is 221 and `left` is 62, which leaves 221 - 32 - 62 = 127. A very narrow
        // row gives 0, not a negative width.
        const double width = std::max(0.0, daysLeft_ - rowSpacing - minimumGap - rowSpacing - left);
        const QFontMetricsF titleMetrics(appBodyMedium());
        const QFontMetricsF captionMetrics(appCaption());
        QString preview = record_.preview;
        // Line breaks become spaces, so the preview stays on the one line that heightFor() counted
        // for it. The length is unchanged, so an empty preview is empty in both places.
        preview.replace(u'\n', u' ');
        double blockHeight = titleMetrics.height() + textLineSpacing + captionMetrics.height();
        if (!preview.isEmpty()) blockHeight += textLineSpacing + captionMetrics.height();
        double y = middle - blockHeight / 2;
        // Draws one line and moves `y` on to the next, so the calls below must come in the order
        // in which the lines appear.
        const auto line = [&](const QString& text, const QFont& font, const QFontMetricsF& metrics, const QColor& color) {
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(QRectF(left, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(text, Qt::ElideRight, width));
            y += metrics.height() + textLineSpacing;
        };
        line(record_.title, appBodyMedium(), titleMetrics, appearance.primary());
        line(RecentlyDeletedView::detailLine(record_, now), appCaption(), captionMetrics, appearance.secondary());
        if (!preview.isEmpty()) line(preview, appCaption(), captionMetrics, appearance.tertiary());
    }

private:
    // Takes a pointer to the callback's member, so the callback is looked up in the view's fields
    // at the click and not when the row was built. One that is not set is skipped.
    void report(std::function<void(const DeletedRecord&)> RecentlyDeletedView::Fields::*member) {
        // Copies: the presenter may hand the sheet new fields, and this row a new record, meanwhile.
        const DeletedRecord record = record_;
        const auto action = view_.fields().*member;
        if (action) action(record);
    }
    // Lays the trailing items out from the right edge; the export slot keeps its room when empty
    // so that every row's delete button lines up.
    void layoutButtons() {
        // Walks leftwards from the right edge. In a row 500 wide with a 83 wide pill, delete
        // stands at 458, export at 416, restore at 321 and the days text begins at 221.
        const double middle = height() / 2.0;
        double right = width() - rowPaddingX;
        right -= buttonSide;
        delete_->move(int(right), int(std::round(middle - buttonSide / 2)));
        right -= rowSpacing + buttonSide;
        export_->move(int(right), int(std::round(middle - buttonSide / 2)));
        const QSize pill = restore_->sizeHint();
        right -= rowSpacing + pill.width();
        restore_->setGeometry(int(right), int(std::round(middle - pill.height() / 2.0)), pill.width(), pill.height());
        daysLeft_ = right - rowSpacing - daysWidth;
    }

    RecentlyDeletedView& view_;
    DeletedRecord record_;
    QString key_;
    Pill* restore_;
    RowIconButton* export_;
    RowIconButton* delete_;
    double daysLeft_ = 0;
};

// The list's content. Rows are built only near the visible part of the scroll view and reused
// as it scrolls, never deleted while one of their buttons may be running its action.
class RowsHost : public QWidget {
public:
    RowsHost(RecentlyDeletedView& view, QScrollArea* area) : view_(view), area_(area) {
        // Scrolling moves the host without resizing it, so the scroll bar's signal is what brings
        // in rows that come near.
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { materialise(); });
    }

    // Works out the top and height of every record without building rows for them. Three rows 56
    // high get the tops 10, 68 and 126; y ends at 184, and the total is 184 - 2 + 10 = 192, which
    // takes off the last gap and adds the lower margin.
    void setRecords() {
        const QList<DeletedRecord>& records = view_.fields().records;
        tops_.clear();
        heights_.clear();
        double y = listMargin;
        for (const DeletedRecord& record : records) {
            tops_.append(y);
            heights_.append(Row::heightFor(record));
            y += heights_.last() + listSpacing;
        }
        // Built rows take their index's new record in place.
        spareOutside(0, y);
        placeBuilt();
        // May resize the host at once, which places the built rows again.
        const double total = records.isEmpty() ? 0 : y - listSpacing + listMargin;
        setMinimumHeight(int(std::ceil(total)));
        // Needed even if the height stayed the same and no resize came: the list may have new
        // entries in view that have no row yet.
        materialise();
    }

    void materialise() {
        // Rows are built 200 points beyond the view on both sides, so they are ready before they
        // scroll in. At scroll position 400 in a viewport 300 high this covers 200 to 900; with
        // rows 56 high, those are the indices 3 to 15.
        const double slack = 200;
        const double top = area_->verticalScrollBar()->value() - slack;
        const double bottom = area_->verticalScrollBar()->value() + area_->viewport()->height() + slack;
        // Comes before the loop, so rows that have just gone out of range can be reused for those
        // coming in.
        spareOutside(top, bottom);
        for (int i = 0; i < tops_.size(); ++i) {
            if (!near(i, top, bottom) || built_.contains(i)) continue;
            Row* row = spare_.isEmpty() ? new Row(view_, this) : spare_.takeLast();
            // Noted as built before it is placed: if placing leads to another pass through here,
            // that pass finds the index taken and does not build a second row for it.
            built_.emplace(i, row);
            place(i, row);
            row->show();
        }
    }

    void refresh() {
        // Rows that are put away are left out; they get their state from place() when they come
        // back.
        for (const auto& [index, row] : built_) row->refresh();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The width may have changed, which the built rows must follow, and a taller host may have
        // room for more of them.
        placeBuilt();
        materialise();
    }

private:
    bool near(int index, double top, double bottom) const {
        // An index past the end of the list is never near, which is how rows of vanished records
        // are put away. A row that only touches the range still counts.
        return index < tops_.size() && tops_[index] + heights_[index] >= top && tops_[index] <= bottom;
    }
    // Puts away the built rows that are gone from the list or far from [top, bottom].
    void spareOutside(double top, double bottom) {
        for (auto it = built_.begin(); it != built_.end();) {
            if (near(it->first, top, bottom)) {
                ++it;
                continue;
            }
            spare(it->second);
            // erase() returns the next entry, so the loop must not advance the iterator itself
            // here.
            it = built_.erase(it);
        }
    }
    void placeBuilt() {
        const auto built = built_;  // placing may resize the host, which rebuilds
        for (const auto& [index, row] : built) place(index, row);
    }
    void place(int index, Row* row) {
        // The view stores new fields before the host computes new tops, so a resize in between can
        // come with fewer records than built rows. Such rows are left alone until setRecords()
        // puts them away.
        if (index >= view_.fields().records.size()) return;
        row->setGeometry(int(listMargin), int(tops_[index]), int(width() - 2 * listMargin), int(heights_[index]));
        // The size is set first, so setRecord() lays the buttons out for the row's new width.
        row->setRecord(view_.fields().records[index], view_.fields().busyIDs.contains(view_.fields().records[index].id));
    }
    void spare(Row* row) {
        row->hide();
        // Without its name, a row put away is not found under the key of the record it last
        // showed. It stays a child of the host, hidden, and is freed with it.
        row->setObjectName(QString());
        spare_.append(row);
    }

    RecentlyDeletedView& view_;
    QScrollArea* area_;
    QList<double> tops_;
    QList<double> heights_;
    std::map<int, Row*> built_;
    QList<Row*> spare_;
};

// The list's scroll view: a slim scroll indicator, and the list cut to the sheet's rounded
// corners as it scrolls past them.
class SheetList : public QScrollArea {
public:
    explicit SheetList(RecentlyDeletedView& view) : view_(view) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidgetResizable(true);
        // A click in the list leaves the keys with the sheet, whose Escape closes it; the list
        // itself goes when its last row does, and would hand the keys to the window behind.
        setFocusPolicy(Qt::NoFocus);
        restyle();
        connect(&Appearance::current(), &Appearance::changed, this, [this] { restyle(); });
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // The mask depends on both the list's size and its position in the sheet, so resizing and
        // moving each renew it.
        clip();
    }
    void moveEvent(QMoveEvent* event) override {
        QScrollArea::moveEvent(event);
        clip();
    }

private:
    void clip() {
        // sheetRect() is in the view's coordinates, while a mask is in the widget's own. Shifting
        // by the list's position brings the sheet's outline into the list, whose lower corners
        // then follow the sheet's.
        const QPainterPath sheet = continuousRoundedRect(view_.sheetRect(), 28).translated(-QPointF(pos()));
        setMask(QRegion(sheet.toFillPolygon().toPolygon()));
    }
    void restyle() {
        const QColor handle = Appearance::current().primary(0.3);
        // The colour is written into the style sheet as numbers, so the text is built anew
        // whenever the appearance changes.
        verticalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:vertical { background: transparent; width: 11px; margin: 4px 3px 20px 0; }"
                           "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, %4); border-radius: 4px; min-height: 28px; }"
                           "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                .arg(handle.red()).arg(handle.green()).arg(handle.blue()).arg(handle.alpha()));
    }
    RecentlyDeletedView& view_;
};

// The question card on its glass, with clear room around it for its shadow.
class QuestionCard : public QWidget {
public:
    static constexpr double cardWidth = 340;
    static QMargins shadowRoom() { return QMargins(24, 12, 24, 36); }

    QuestionCard(RecentlyDeletedView& view, QWidget* parent)
        : QWidget(parent), title_(new ToneLabel({}, appHeadline(), Tone::primary, this)),
          message_(new ToneLabel({}, appCaption(), Tone::secondary, this)),
          cancel_(new Pill({.title = QStringLiteral("Cancel"), .action = [&view] { view.setConfirmation(std::nullopt); }}, this)),
          delete_(new DeleteForeverButton(view, this)) {
        for (QLabel* label : {title_, message_}) {
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
        }
        const QMargins room = shadowRoom();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(room.left() + 24, room.top() + 24, room.right() + 24, room.bottom() + 24);
        layout->setSpacing(14);
        layout->addWidget(title_);
        layout->addWidget(message_);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        buttons->addStretch();
        buttons->addWidget(cancel_);
        buttons->addWidget(delete_);
        buttons->addStretch();
        layout->addLayout(buttons);
        // The widget is wider than the card it shows: 340 + 24 + 24 = 388. The extra belongs to
        // the shadow, and glassRect() takes it off again.
        setFixedWidth(int(cardWidth) + room.left() + room.right());
    }

    // Sets the texts and then fits the height to them, since both labels wrap at the fixed width.
    // The caller has to centre the card afterwards, as its size may have changed.
    void setTexts(const QString& title, const QString& message, bool deleteEnabled) {
        title_->setText(title);
        message_->setText(message);
        delete_->setEnabled(deleteEnabled);
        const int height = heightForWidth(width());
        // A layout without a height for this width answers with a value that is not positive; the
        // size hint then stands in.
        setFixedHeight(height > 0 ? height : sizeHint().height());
    }
    QRectF glassRect() const { return QRectF(rect()).marginsRemoved(shadowRoom().toMarginsF()); }
    QString title() const { return title_->text(); }
    QString message() const { return message_->text(); }
    void refresh() { delete_->update(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintGlass(painter, glassRect(), 20,
                   GlassLook{.tint = Appearance::current().windowBackground(), .tintOpacity = 0.4, .shadow = true,
                             .interactive = false, .backdrop = backdrop_});
    }
    // Presses on the card stay the card's; those in its clear room reach the backdrop.
    void mousePressEvent(QMouseEvent* event) override {
        if (continuousRoundedRect(glassRect(), 20).contains(event->position())) event->accept();
        else event->ignore();
    }

private:
    ToneLabel* title_;
    ToneLabel* message_;
    Pill* cancel_;
    DeleteForeverButton* delete_;
    GlassBackdrop* backdrop_ = new GlassBackdrop(*this);
};

// Laid over the whole sheet while a question is asked: a dark wash in the sheet's shape, a
// click on which takes the question back, and the question card in the middle.
class ConfirmationOverlay : public QWidget {
public:
    ConfirmationOverlay(RecentlyDeletedView& view, QWidget* parent)
        : QWidget(parent), view_(view), card_(new QuestionCard(view, this)), fader_(this) {}

    void setShown(bool shown) { fader_.setShown(shown); }
    double opacity() const { return fader_.opacity(); }
    QuestionCard* card() const { return card_; }
    void centreCard() {
        const QSize size = card_->size();
        // The card has 12 of room above its glass and 36 below, so centring the widget would leave
        // the glass 12 too high; the added (36 - 12) / 2 = 12 corrects that. In an overlay 600
        // high, a card widget 248 high goes to 176 + 12 = 188, and its glass runs from 200 to 400.
        card_->move((width() - size.width()) / 2, (height() - size.height()) / 2 + (QuestionCard::shadowRoom().bottom() - QuestionCard::shadowRoom().top()) / 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(rect(), 28), QColor::fromRgbF(0, 0, 0, 0.24f));
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        centreCard();
    }
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = event->button() == Qt::LeftButton;
        // Accepted for every mouse button, so no press gets through to the sheet under the
        // question.
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Takes the question back only if press and release both reached the overlay with the left
        // button. A press the card kept leaves pressed_ false, so dragging from the card onto the
        // wash does not cancel.
        const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        pressed_ = false;
        event->accept();
        // Comes last, when the press is already forgotten, as it starts the overlay's fade-out.
        if (click) view_.setConfirmation(std::nullopt);
    }

private:
    RecentlyDeletedView& view_;
    QuestionCard* card_;
    Fader fader_;
    bool pressed_ = false;
};

}  // namespace recently_deleted

using namespace recently_deleted;

RecentlyDeletedView::RecentlyDeletedView(Fields fields, QWidget* parent)
    : QWidget(parent), clock_(KitClock::current()),
      title_(new ToneLabel(QStringLiteral("Recently Deleted"), appTitle(), Tone::primary)),
      subtitle_(new ToneLabel(QStringLiteral("Items are deleted for good after 30 days."), appCaption(), Tone::secondary)),
      empty_(new Pill({.title = QStringLiteral("Empty…"), .action = [this] { setConfirmation(Everything{}); }})),
      close_(new GlassRoundButton({.symbol = QStringLiteral("xmark"), .label = QStringLiteral("Close"),
                                   .size = GlassRoundButton::Size::small, .action = [this] {
                                       // The callback is copied before it is called, since it may
                                       // set new fields on the sheet, which would replace the
                                       // function while it runs.
                                       const auto action = fields_.onClose;
                                       if (action) action();
                                   }})),
      notice_(new NoticeBanner), emptyState_(new QWidget), list_(new SheetList(*this)), backdrop_(new GlassBackdrop(*this)) {
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setMaximumSize(sheetWidth + shadowMargins().left() + shadowMargins().right(),
                   sheetMaxHeight + shadowMargins().top() + shadowMargins().bottom());
    setAccessibleName(QStringLiteral("Recently Deleted"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(shadowMargins());
    layout->setSpacing(0);

    // The round button keeps clear room around its circle (for its hover lift); the header's
    // margins make up for it so that the circle sits 20 from the top and right like the rest.
    const int lift = (close_->sizeHint().width() - int(GlassRoundButton::diameter(GlassRoundButton::Size::small))) / 2;
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20 - lift, 20 - lift, 20);
    header->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, lift, 0, 0);
    titles->setSpacing(3);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles);
    header->addStretch();
    auto* emptyColumn = new QVBoxLayout;
    emptyColumn->setContentsMargins(0, lift, 0, 0);
    emptyColumn->addWidget(empty_);
    emptyColumn->addStretch();
    auto* actions = new QHBoxLayout;
    // The button's own clear room is part of the gap, so the pill and the circle end up 12 apart.
    actions->setSpacing(12 - lift);
    actions->addLayout(emptyColumn);
    actions->addWidget(close_, 0, Qt::AlignTop);
    header->addLayout(actions);
    layout->addLayout(header);
    layout->addWidget(notice_);
    layout->addWidget(new Divider);

    auto* emptyLayout = new QVBoxLayout(emptyState_);
    emptyLayout->setSpacing(10);
    emptyLayout->addStretch();
    emptyLayout->addWidget(new SymbolView(QStringLiteral("trash"), 32, QFont::Light, Tone::tertiary), 0, Qt::AlignHCenter);
    playful_ = new PlayfulText({.lines = {QStringLiteral("Clean slate"), QStringLiteral("Nothing to rescue")},
                                .font = appHeadline(), .alignment = Qt::AlignCenter, .interval = 3.6, .isActive = true});
    emptyLayout->addWidget(playful_, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(new ToneLabel(QStringLiteral("Cards and spaces you delete wait here for 30 days."), appCaption(),
                                         Tone::secondary), 0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    // The empty state and the list both take the remaining height, but applyFields() shows just
    // one of them at a time.
    layout->addWidget(emptyState_, 1);

    rows_ = new RowsHost(*this, list_);
    list_->setWidget(rows_);
    // The glass shows through the list.
    list_->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns background filling on for the widget it is given.
    rows_->setAutoFillBackground(false);
    layout->addWidget(list_, 1);

    // Not part of the layout: resizeEvent() lays it over the sheet, and raising it keeps it above
    // the parts added before.
    overlay_ = new ConfirmationOverlay(*this, this);
    overlay_->raise();

    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // Last, because applyFields() reaches into the rows, the notice and the overlay, which must
    // all exist by now.
    setFields(std::move(fields));
}

RecentlyDeletedView::~RecentlyDeletedView() = default;

void RecentlyDeletedView::setFields(Fields fields) {
    fields_ = std::move(fields);
    applyFields();
}

void RecentlyDeletedView::applyFields() {
    const QWidget* focused = QApplication::focusWidget();
    // Noted before anything changes, as hiding or disabling a part below can move the focus
    // elsewhere.
    const bool hadKeys = focused && (focused == this || isAncestorOf(focused));
    const bool hasRecords = !fields_.records.isEmpty();
    // Emptying waits for every running action, so it cannot overlap with one on a single record.
    empty_->setEnabled(hasRecords && fields_.busyIDs.isEmpty());
    notice_->setNotice(fields_.notice);
    rows_->setRecords();
    emptyState_->setVisible(!hasRecords);
    list_->setVisible(hasRecords);
    updateQuestion();
    // A row that held the keys may have gone with its record: they stay with the sheet.
    focused = QApplication::focusWidget();
    // Takes the focus back only if the sheet had it before, so new fields never pull the keys away
    // from another widget.
    if (hadKeys && !(focused && (focused == this || isAncestorOf(focused)))) setFocus(Qt::OtherFocusReason);
}

void RecentlyDeletedView::updateQuestion() {
    // With no question open the card is left as it is, because it may still be fading out with its
    // last texts.
    if (confirmation_) {
        // The count of the "everything" question follows the list.
        overlay_->card()->setTexts(confirmationTitle(confirmation_), confirmationMessage(confirmation_, fields_.records.size()),
                                   !questionWaits());
        // setTexts() may have changed the card's height, so it is centred again.
        overlay_->centreCard();
    }
}

// A space reads like "Space · 3 items · " and the time; another record names its kind, then its
// space, then the time. An empty space name is left out, so no two separators stand side by side.
QString RecentlyDeletedView::detailLine(const DeletedRecord& record, const QDateTime& now) {
    const QString when = relativeTimeText(record.deletedAt, now);
    if (record.kind == DeletedRecord::Kind::space)
        return QStringLiteral("Space · ") + itemsText(record.itemCount) + QStringLiteral(" · ") + when;
    QStringList parts{record.kindLabel};
    if (!record.spaceName.isEmpty()) parts.append(record.spaceName);
    parts.append(when);
    return parts.join(QStringLiteral(" · "));
}

QString RecentlyDeletedView::daysLeftText(const DeletedRecord& record, const QDateTime& now) {
    const int days = record.daysLeft(now);
    // 1, 0 and anything below all read "Last day", so the plural text starts at "2 days left".
    return days < 2 ? QStringLiteral("Last day") : QString::number(days) + QStringLiteral(" days left");
}

QString RecentlyDeletedView::confirmationTitle(const std::optional<Confirmation>& confirmation) {
    if (!confirmation) return {};
    if (const auto* item = std::get_if<Item>(&*confirmation))
        return QStringLiteral("Delete “") + item->record.title + QStringLiteral("” forever?");
    return QStringLiteral("Delete everything in Recently Deleted?");
}

QString RecentlyDeletedView::confirmationMessage(const std::optional<Confirmation>& confirmation, qsizetype recordCount) {
    if (!confirmation) return {};
    if (const auto* item = std::get_if<Item>(&*confirmation)) {
        return item->record.kind == DeletedRecord::Kind::space
                   ? QStringLiteral("The space and everything in it will be gone. This can’t be undone.")
                   : QStringLiteral("It can’t be brought back after this.");
    }
    // The count is that of the list now, not of the moment the question was asked: "1 item. None
    // of it…" after all but one have gone.
    return itemsText(recordCount) + QStringLiteral(". None of it can be brought back after this.");
}

QString RecentlyDeletedView::rowKey(const DeletedRecord& record) { return uuid::text(record.id); }
// The prefixes keep a row and its two buttons apart, as all three use the same id and are compared
// with the same hovered key.
QString RecentlyDeletedView::exportKey(const DeletedRecord& record) { return QStringLiteral("export-") + rowKey(record); }
QString RecentlyDeletedView::deleteKey(const DeletedRecord& record) { return QStringLiteral("delete-") + rowKey(record); }

void RecentlyDeletedView::setConfirmation(std::optional<Confirmation> confirmation) {
    // Asking the same question again changes nothing, so its fade does not start over.
    if (confirmation_ == confirmation) return;
    confirmation_ = std::move(confirmation);
    // While the question fades out the card keeps the texts it showed.
    updateQuestion();
    // After the texts are set, so that the card fades in with the new question and not with the
    // one before.
    overlay_->setShown(confirmation_.has_value());
}

void RecentlyDeletedView::setHover(const QString& key, bool entered) {
    if (entered) {
        if (hoveredID_ == key) return;
        hoveredID_ = key;
    } else {
        // A leave counts only for the key that is still hovered. If the pointer's entry to B is
        // reported before its leave from A, the late leave is ignored and B stays highlighted.
        if (hoveredID_ != key) return;
        hoveredID_.reset();
    }
    hoverChanged();
}

void RecentlyDeletedView::hoverChanged() {
    // The highlighted parts ask the view for the key while painting, so a change of key means
    // repainting the old and the new one; here all built rows and the card's button are repainted.
    rows_->refresh();
    overlay_->card()->refresh();
}

void RecentlyDeletedView::confirm() {
    // Checked here as well as by disabling the button, so a call that does not come from the
    // button is held back too.
    if (!confirmation_ || questionWaits()) return;
    // A copy, since the next line clears confirmation_. The question is closed before the callback
    // runs, so new fields set from inside it meet no open question.
    const Confirmation taken = *confirmation_;
    setConfirmation(std::nullopt);
    if (const auto* item = std::get_if<Item>(&taken)) {
        const auto action = fields_.onDeleteForever;
        if (action) action(item->record);
    } else {
        const auto action = fields_.onEmpty;
        if (action) action();
    }
}

// True while the open question may not be answered. One about a single record waits for that
// record alone; one about everything waits for any busy record.
bool RecentlyDeletedView::questionWaits() const {
    if (!confirmation_) return false;
    if (const auto* item = std::get_if<Item>(&*confirmation_)) return fields_.busyIDs.contains(item->record.id);
    return !fields_.busyIDs.isEmpty();
}

void RecentlyDeletedView::handleEscape() {
    // The first Escape takes back an open question and the sheet stays; only the next one closes
    // it.
    if (confirmation_) {
        setConfirmation(std::nullopt);
        return;
    }
    const auto action = fields_.onClose;
    if (action) action();
}

double RecentlyDeletedView::noticeOpacity() const { return notice_->opacity(); }
double RecentlyDeletedView::confirmationOpacity() const { return overlay_->opacity(); }

// Taken from the kit's clock, not the system's, so the texts follow the same time as the
// animations.
QDateTime RecentlyDeletedView::now() const { return clock_.now().toLocalTime(); }

// The widget is larger than the sheet it shows; glass, overlay and the list's rounded cut all
// start from this inner rectangle.
QRect RecentlyDeletedView::sheetRect() const { return rect().marginsRemoved(shadowMargins()); }

// The sheet asks for its largest size and lets the window squeeze its height, down to 280 plus the
// shadow's margins.
QSize RecentlyDeletedView::sizeHint() const { return maximumSize(); }

QSize RecentlyDeletedView::minimumSizeHint() const {
    return QSize(maximumWidth(), 280 + shadowMargins().top() + shadowMargins().bottom());
}

void RecentlyDeletedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlass(painter, sheetRect(), 28,
               GlassLook{.tint = Appearance::current().windowBackground(), .tintOpacity = 0.4, .shadow = true,
                         .interactive = false, .backdrop = backdrop_});
}

void RecentlyDeletedView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Covers the sheet without its shadow margins, so a click out there does not reach the
    // overlay.
    overlay_->setGeometry(sheetRect());
}

void RecentlyDeletedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Escape must reach the sheet wherever the window's focus was.
    QWidget* focused = QApplication::focusWidget();
    // Focus already inside the sheet is left where it is.
    if (focused != this && !isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
}

bool RecentlyDeletedView::event(QEvent* event) {
    // Claim Escape before any shortcut of the window behind the sheet does.
    return claimPlainEscape(event) || QWidget::event(event);
}

void RecentlyDeletedView::keyPressEvent(QKeyEvent* event) {
    // Escape with a modifier is not the sheet's and goes on to the base class like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        handleEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quillory
