/*
 * Builds the floating panels in which a link is typed or picked. The base panel holds a symbol, a
 * text field and a failure line on a glass surface with room for its shadow; one panel adds its
 * own texts to it, the other a list of suggested notes. Typing, submitting, cancelling, arrow keys
 * and row events go out through hooks, and the results come back through setters such as
 * setFailure and showSuggestions. The panels themselves neither check an address nor search for
 * notes.
 */
#include "notes/editor/NoteLinkPanels.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/PopoverChrome.h"
#include "ui/kit/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace quillory {

namespace {

// Rounds the shadow alone; paintPopoverPanel is given no radius, so the two shapes have to be kept
// matching by hand.
constexpr double cornerRadius = 20;
// The blur of 24 and the drop of 12 in paintEvent add up to 36 below the glass. A larger shadow
// needs more room here or is cut off at the widget's edge.
constexpr int shadowRoom = 36;  // the shadow's blur and drop, outside the glass

// The symbol of the field row, in a box 24 points wide.
class SymbolBox final : public QWidget {
public:
    // The panel is borrowed and asked for its symbol at each paint, so a change needs no more than
    // an update(). The box sits in the panel's own widget tree.
    SymbolBox(const LinkFieldPanel* panel, QWidget* parent) : QWidget(parent), panel_(panel) { setFixedWidth(24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintSymbol(painter, rect(), panel_->symbol(), 16, Appearance::current().primary());
    }

private:
    const LinkFieldPanel* panel_;
};

}  // namespace

// The width is that of the glass; the widget itself is 72 wider, 36 of shadow room on either side.
LinkFieldPanel::LinkFieldPanel(double width, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(shadowRoom, shadowRoom, shadowRoom, shadowRoom);
    // Ties the panel's size to its contents, so it grows and shrinks as the failure line or the
    // suggestions come and go.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* glass = new QWidget(this);
    glass->setObjectName(QStringLiteral("linkPanelGlass"));
    glass->setFixedWidth(int(width));
    outer->addWidget(glass);
    stack_ = new QVBoxLayout(glass);
    stack_->setContentsMargins(8, 8, 8, 8);
    stack_->setSpacing(4);

    auto* row = new QWidget(glass);
    row->setFixedHeight(int(rowHeight));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 0, 12, 0);
    rowLayout->setSpacing(14);
    symbolBox_ = new SymbolBox(this, row);
    rowLayout->addWidget(symbolBox_);
    field_ = new QLineEdit(row);
    field_->setFrame(false);
    field_->setFont(systemFont(14, QFont::Medium));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    rowLayout->addWidget(field_, 1);
    stack_->addWidget(row);

    failure_ = new QLabel(glass);
    failure_->setFont(appCaption());
    // Shows markup characters in a message as they are instead of reading them as rich text.
    failure_->setTextFormat(Qt::PlainText);
    failure_->setContentsMargins(12, 0, 12, 6);
    failure_->setWordWrap(true);
    QPalette red = failure_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 59, 48));
    failure_->setPalette(red);
    failure_->hide();
    stack_->addWidget(failure_);

    field_->installEventFilter(this);
    // textEdited reports the user's typing and not setText(), so filling the field from code does
    // not call the hook. The lambdas look the hooks up when the signal comes, so these can be set
    // after construction.
    connect(field_, &QLineEdit::textEdited, this, [this] { onTextChange(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { onSubmit(); });
    // Giving the panel focus puts the cursor in the field.
    setFocusProxy(field_);
}

void LinkFieldPanel::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    symbolBox_->update();
}

void LinkFieldPanel::setFailure(const QString& failure) {
    failure_->setText(failure);
    failure_->setVisible(!failure.isEmpty());
    adjustSize();
}

// isVisible() also depends on the parents, so this is empty while the panel itself is not shown,
// whatever text was set.
QString LinkFieldPanel::failure() const { return failure_->isVisible() ? failure_->text() : QString(); }

bool LinkFieldPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            onCancel();
            return true;
        }
        // Down reports 1 and Up -1. With no arrow hook set, both keys go on to the field.
        if (onArrow && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            onArrow(key->key() == Qt::Key_Down ? 1 : -1);
            return true;  // the field never sees them
        }
    }
    if (watched == field_ && event->type() == QEvent::ShortcutOverride) {
        // Escape belongs to the panel, not to a window shortcut.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) event->accept();
    }
    return QWidget::eventFilter(watched, event);
}

void LinkFieldPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same inset as the outer layout's margins, so the painted panel lies exactly behind the
    // glass widget. The shadow is painted first, as the panel has to cover its middle.
    const QRectF panel = QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
    paintSoftShadow(painter, panel, cornerRadius, QColor(0, 0, 0, int(0.14 * 255)), 24, QPointF(0, 12));
    paintPopoverPanel(painter, panel);
}

LinkEntryPanel::LinkEntryPanel(QWidget* parent) : LinkFieldPanel(panelWidth, parent) {
    setObjectName(QStringLiteral("linkEntryPanel"));
    setSymbol(QStringLiteral("link"));
    field()->setPlaceholderText(QStringLiteral("Paste or type a web address"));
}

LinkSuggestionRow::LinkSuggestionRow(NoteLinkTarget target, QWidget* parent) : RowButton(parent), target_(std::move(target)) {
    // The title is painted and not held by a label, so assistive tools need it as a name. It is
    // read from the member because the parameter has been moved from.
    setAccessibleName(target_.title);
    setFixedHeight(36);
}

QSize LinkSuggestionRow::sizeHint() const { return QSize(int(LinkEditPanel::panelWidth - 16), 36); }

void LinkSuggestionRow::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
}

void LinkSuggestionRow::hoverChanged(bool hovered) {
    // Leaving the row is not reported, so a highlight is not cleared from here when the pointer
    // moves off.
    if (hovered) onHover();
}

void LinkSuggestionRow::paintRow(QPainter& painter, const QRectF& rect) {
    const Appearance& look = Appearance::current();
    const QRectF symbol(rect.left() + 12, rect.top(), 24, rect.height());
    paintSymbol(painter, symbol, QStringLiteral("note.text"), 14, look.secondary());
    // Leaves 12 between symbol and title and 12 at the right end. In a row 384 wide the symbol
    // spans 12 to 36 and the title 48 to 372; a longer title is cut with an ellipsis.
    const QRectF title(symbol.right() + 12, rect.top(), rect.right() - 12 - symbol.right() - 12, rect.height());
    painter.setFont(systemFont(14));
    painter.setPen(look.primary());
    const QString shown = painter.fontMetrics().elidedText(target_.title, Qt::ElideRight, int(title.width()));
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

LinkEditPanel::LinkEditPanel(QWidget* parent) : LinkFieldPanel(panelWidth, parent) {
    setObjectName(QStringLiteral("linkEditPanel"));
    divider_ = new PopoverDivider(this);
    divider_->setFixedHeight(1);
    list_ = new QWidget(this);
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(4, 0, 4, 4);
    rows->setSpacing(2);
    // Under the field row, above the failure line.
    stack()->insertWidget(1, divider_);
    stack()->insertWidget(2, list_);
    divider_->hide();
    list_->hide();
}

// Note mode decides first; hasExisting changes the placeholder just outside it.
void LinkEditPanel::setMode(bool noteMode, bool hasExisting) {
    setSymbol(noteMode ? QStringLiteral("doc.text") : QStringLiteral("link"));
    field()->setPlaceholderText(noteMode ? QStringLiteral("Link to a note")
                                : hasExisting ? QStringLiteral("Web address or note (empty removes the link)")
                                              : QStringLiteral("Paste a web address, or search notes"));
}

// Rows are kept when the targets are the same in the same order, so moving the highlight rebuilds
// nothing. Other targets delete the old rows at once; such a call from inside a row's onHover or
// onClick would destroy the row still running it.
void LinkEditPanel::showSuggestions(const QList<NoteLinkTarget>& suggestions, int highlighted) {
    bool same = suggestions.size() == rows_.size();
    for (int i = 0; same && i < rows_.size(); ++i) same = rows_[i]->target() == suggestions[i];
    if (!same) {
        // Empties rows_ before the deletion starts, so nothing that runs meanwhile finds a deleted
        // row in it.
        qDeleteAll(std::exchange(rows_, {}));
        for (int i = 0; i < suggestions.size(); ++i) {
            auto* row = new LinkSuggestionRow(suggestions[i], list_);
            row->onHover = [this, i] { onHoverRow(i); };
            row->onClick = [this, i] { onClickRow(i); };
            list_->layout()->addWidget(row);
            // A new widget starts hidden and layouts skip hidden ones; without this the
            // adjustSize() below would not count the row.
            row->show();
            rows_.append(row);
        }
    }
    // An index outside the list, such as -1, leaves every row without a highlight.
    for (int i = 0; i < rows_.size(); ++i) rows_[i]->setHighlighted(i == highlighted);
    divider_->setVisible(!rows_.isEmpty());
    list_->setVisible(!rows_.isEmpty());
    adjustSize();
}

}  // namespace quillory
