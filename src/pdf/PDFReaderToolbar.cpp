/*
 * Builds the reader's row of controls and keeps it in step with the model. A click calls the model
 * or one of the page's callbacks and leaves the button's own look alone; the model's change
 * signals then lead to refresh(), which reads the states again and sets the circles, enabled
 * buttons and help texts from them. The two menu buttons draw their label through a function at
 * each paint. Separators are empty widgets that hold a place in the row, and the bar's paint event
 * draws their lines.
 */
#include "pdf/PDFReaderToolbar.h"

#include "pdf/MarkAnnotation.h"
#include "pdf/PDFPageControls.h"
#include "pdf/PDFReaderModel.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace quillory {

namespace {
// The layout has no vertical margins, so a 32-point button in the 36-point bar keeps 2 points
// above and below.
constexpr int barHeight = 36;
constexpr int side = 32;
constexpr double symbolSize = 14;
}  // namespace

// A symbol in a 32-point square, with a faint circle behind it while its state is on.
class ToolbarIconButton : public PressableButton {
public:
    ToolbarIconButton(const QString& symbol, QWidget* parent) : PressableButton(PressableButtonStyle{0.94}, parent), symbol_(symbol) {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
    }
    // The button paints only a symbol, so the one text serves both as tool tip and as the name a
    // screen reader speaks.
    void setHelp(const QString& help) {
        setToolTip(help);
        setAccessibleName(help);
    }
    // Does nothing when the state is unchanged, so refresh() can call it after any signal without
    // causing a repaint. The property repeats the field for isLit(), which sees only a
    // QAbstractButton; the two have to change together.
    void setHighlighted(bool on) {
        if (highlighted_ == on) return;
        highlighted_ = on;
        setProperty("highlighted", on);
        update();
    }
    bool isHighlighted() const { return highlighted_; }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        if (highlighted_) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Appearance::current().primary(0.1));
            painter.drawEllipse(rect);
        }
        // Painted after the circle, so the symbol lies on top of it.
        paintSymbol(painter, rect, symbol_, symbolSize, Appearance::current().primary(), QFont::DemiBold);
    }

private:
    QString symbol_;
    bool highlighted_ = false;
};

// A 32-point label that opens its menu below itself: a symbol, or the chosen mark colour.
class ToolbarMenuButton : public PressableButton {
public:
    // The menu is kept as a plain pointer and has to live as long as the button can be clicked;
    // here both are children of the toolbar. The label function runs at each paint, so it can read
    // state that changes later.
    ToolbarMenuButton(QMenu* menu, std::function<void(QPainter&, const QRectF&)> label, QWidget* parent)
        : PressableButton(PressableButtonStyle{0.94}, parent), menu_(menu), label_(std::move(label)) {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        // (0, 32) is the button's bottom left corner, turned into screen coordinates for the menu.
        // popup() returns at once, without waiting for a choice.
        setAction([this] { menu_->popup(mapToGlobal(QPoint(0, side))); });
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override { label_(painter, rect); }

private:
    QMenu* menu_;
    std::function<void(QPainter&, const QRectF&)> label_;
};

namespace {

}  // namespace

// Keeps a reference to the model, which therefore has to outlive the toolbar. The widgets are all
// made before refresh() runs at the end, because it uses their pointers without checking them.
PDFReaderToolbar::PDFReaderToolbar(PDFReaderModel& model, Actions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    // The bar's ends are round with a radius of 18; the side margins move the first and last
    // button in from the curve.
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(4);

    thumbnails_ = new ToolbarIconButton(QStringLiteral("sidebar.left"), this);
    thumbnails_->setHelp(tr("Page thumbnails"));
    thumbnails_->setAction([this] { model_.setSidebarShown(!model_.isSidebarShown()); });
    pageControls_ = new PDFPageControls(model, this);
    find_ = new ToolbarIconButton(QStringLiteral("magnifyingglass"), this);
    // Shortcuts are written the platform's way: "Ctrl+F" here.
    find_->setHelp(tr("Find in document (%1)").arg(QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText)));
    find_->setAction([this] { model_.showFind(); });

    colorMenu_ = new QMenu(this);
    connect(colorMenu_, &QMenu::aboutToShow, this, &PDFReaderToolbar::fillColorMenu);
    // Filled once here as well, so the menu has its entries before it is first opened.
    fillColorMenu();
    color_ = new ToolbarMenuButton(
        colorMenu_,
        [this](QPainter& painter, const QRectF& rect) {
            painter.setRenderHint(QPainter::Antialiasing);
            // Centred: in a 32 by 32 rect the centre is (16, 16), so the dot runs from 8 to 24
            // both ways.
            const QRectF dot(rect.center() - QPointF(8, 8), QSizeF(16, 16));
            painter.setPen(Qt::NoPen);
            painter.setBrush(pdfMarkColorValue(model_.markColor()));
            painter.drawEllipse(dot);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Appearance::current().primary(0.3), 1));
            // The 1-point pen straddles its path, so the path is drawn in by half a point to keep
            // the rim within the dot's 16 points.
            painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
        },
        this);
    color_->setToolTip(tr("Mark colour"));
    color_->setAccessibleName(tr("Mark colour"));

    highlight_ = new ToolbarIconButton(QStringLiteral("highlighter"), this);
    highlight_->setHelp(tr("Highlight the selected text"));
    highlight_->setAction([this] { model_.markSelection(PDFMarkKind::highlight); });
    underline_ = new ToolbarIconButton(QStringLiteral("underline"), this);
    underline_->setHelp(tr("Underline the selected text"));
    underline_->setAction([this] { model_.markSelection(PDFMarkKind::underline); });
    // Its help text depends on whether a note is being placed, so refresh() sets it.
    note_ = new ToolbarIconButton(QStringLiteral("text.bubble"), this);
    note_->setAction([this] { model_.addNote(); });
    addPage_ = new ToolbarIconButton(QStringLiteral("plus.rectangle.on.rectangle"), this);
    addPage_->setHelp(tr("Put this page on the space"));
    addPage_->setAction([this] {
        // A callback may be left empty, and calling an empty std::function throws.
        if (actions_.onAddPage) actions_.onAddPage();
    });

    exportMenu_ = new QMenu(this);
    // Each choice runs on its own turn, after the menu has closed.
    exportMenu_->addAction(tr("Save Copy to Downloads"), this, [this] {
        // With the toolbar as context object, the call is dropped if the toolbar is destroyed
        // before that turn comes.
        QTimer::singleShot(0, this, [this] {
            if (actions_.onSaveCopy) actions_.onSaveCopy();
        });
    });
    exportMenu_->addAction(tr("Share…"), this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (actions_.onShare) actions_.onShare();
        });
    });
    export_ = new ToolbarMenuButton(
        exportMenu_,
        [](QPainter& painter, const QRectF& rect) {
            paintSymbol(painter, rect, QStringLiteral("square.and.arrow.up"), symbolSize, Appearance::current().primary(),
                        QFont::DemiBold);
        },
        this);
    // Only the name is fixed; the tool tip depends on whether there are marks and is set in
    // refresh().
    export_->setAccessibleName(tr("Export"));

    row->addWidget(thumbnails_);
    row->addWidget(pageControls_);
    row->addSpacing(8);
    // Takes up the spare width, so find and what follows sit at the right end; the 8 points before
    // it remain when there is none to spare.
    row->addStretch(1);
    row->addWidget(find_);
    row->addWidget(separator());
    row->addWidget(color_);
    row->addWidget(highlight_);
    row->addWidget(underline_);
    row->addWidget(note_);
    row->addWidget(separator());
    row->addWidget(addPage_);
    row->addWidget(export_);

    // One slot serves these signals because refresh() reads everything anew, so the order in which
    // they arrive does not matter.
    connect(&model_, &PDFReaderModel::sidebarShownChanged, this, &PDFReaderToolbar::refresh);
    connect(&model_, &PDFReaderModel::findingChanged, this, &PDFReaderToolbar::refresh);
    connect(&model_, &PDFReaderModel::hasSelectionChanged, this, &PDFReaderToolbar::refresh);
    connect(&model_, &PDFReaderModel::placingNoteChanged, this, &PDFReaderToolbar::refresh);
    connect(&model_, &PDFReaderModel::marksChanged, this, &PDFReaderToolbar::refresh);
    connect(&model_, &PDFReaderModel::markColorChanged, this, &PDFReaderToolbar::refresh);
    // The signals report only later changes; the model may already have marks or a selection now.
    refresh();
}

// Paints nothing itself. It joins separators_, whose geometry paintEvent() uses to draw the line.
QWidget* PDFReaderToolbar::separator() {
    auto* line = new QWidget(this);
    line->setFixedSize(9, 18);  // a hairline padded by 4 on either side
    separators_.append(line);
    return line;
}

// A null button counts as unlit, and so does one whose property was never set, since an invalid
// QVariant converts to false.
bool PDFReaderToolbar::isLit(const QAbstractButton* button) { return button && button->property("highlighted").toBool(); }

QAbstractButton* PDFReaderToolbar::thumbnailsButton() const { return thumbnails_; }
QAbstractButton* PDFReaderToolbar::findButton() const { return find_; }
QAbstractButton* PDFReaderToolbar::colorButton() const { return color_; }
QAbstractButton* PDFReaderToolbar::highlightButton() const { return highlight_; }
QAbstractButton* PDFReaderToolbar::underlineButton() const { return underline_; }
QAbstractButton* PDFReaderToolbar::noteButton() const { return note_; }
QAbstractButton* PDFReaderToolbar::addPageButton() const { return addPage_; }
QAbstractButton* PDFReaderToolbar::exportButton() const { return export_; }

void PDFReaderToolbar::refresh() {
    thumbnails_->setHighlighted(model_.isSidebarShown());
    find_->setHighlighted(model_.isFinding());
    highlight_->setEnabled(model_.hasSelection());
    underline_->setEnabled(model_.hasSelection());
    note_->setHighlighted(model_.isPlacingNote());
    note_->setHelp(model_.isPlacingNote() ? tr("Click the page to place the note") : tr("Add a note"));
    export_->setToolTip(model_.marks().isEmpty() ? tr("Save or share a copy") : tr("Save or share a copy with your marks"));
    // The dot's colour is read while painting, so a repaint is enough to show a new choice.
    color_->update();
}

// Rebuilds the menu from nothing; clear() also deletes the old actions, so no pointer to one may
// be kept across openings. The index is cast straight to the colour, so the names list has to
// match the enum's values, counted from 0.
void PDFReaderToolbar::fillColorMenu() {
    colorMenu_->clear();
    for (int i = 0; i < int(pdfMarkColorNames.size()); ++i) {
        const auto color = PDFMarkColor(i);
        const bool chosen = color == model_.markColor();
        QAction* item = colorMenu_->addAction(
            symbolIcon(chosen ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.fill"),
                       pdfMarkColorValue(color)),
            pdfMarkColorTitle(color), this, [this, color] { model_.setMarkColor(color); });
        item->setCheckable(true);
        // Clicking the chosen entry unticks it in the menu, but the next fill sets the tick from
        // the model again.
        item->setChecked(chosen);
    }
}

QSize PDFReaderToolbar::sizeHint() const { return QSize(layout()->sizeHint().width(), barHeight); }

void PDFReaderToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A radius of half the height, 18, makes both ends half circles.
    paintGlass(painter, QRectF(rect()), barHeight / 2.0);
    // The separators' hairlines.
    const QColor line = Appearance::current().separator();
    for (const QWidget* separator : separators_) {
        const QRectF r = QRectF(separator->geometry());
        // A separator at x = 100 is 9 wide with its centre at 104.5, so its line fills 104 to 105,
        // with 4 points free on each side.
        painter.fillRect(QRectF(r.center().x() - 0.5, r.top(), 1, r.height()), line);
    }
}

}  // namespace quillory
