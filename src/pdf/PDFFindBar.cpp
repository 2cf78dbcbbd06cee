/*
 * Shows the query and state of a find that the model runs, and turns typing, keys and clicks into
 * calls on that model. Typing sets the model's query; the model's queryChanged comes back here,
 * brings the field into line, schedules the find and refreshes the status, and findResultsChanged
 * refreshes it again. The bar also tells the model whether its field has the focus, through an
 * event filter and once more on destruction, so the model must outlive the bar.
 */
#include "pdf/PDFFindBar.h"

#include "pdf/PDFReaderModel.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/ProgressSpinner.h"
#include "ui/kit/Symbols.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QTimer>

namespace quillory {

namespace {

// A symbol or a word, pressed down to 0.94.
class FindBarButton : public PressableButton {
public:
    FindBarButton(QString symbol, QString text, QWidget* parent)
        : PressableButton(PressableButtonStyle{0.94}, parent), symbol_(std::move(symbol)) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // The font is set before the size, since a word's width is measured with font() and then
        // given 8 points of room.
        setFont(systemFont(14, QFont::Medium));
        if (symbol_.isEmpty())
            setFixedSize(QFontMetrics(font()).horizontalAdvance(text) + 8, 28);
        else
            setFixedSize(24, 28);
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        if (!symbol_.isEmpty()) {
            paintSymbol(painter, rect, symbol_, 13, Appearance::current().primary(), QFont::Medium);
            return;
        }
        painter.setFont(font());
        painter.setPen(Appearance::current().primary());
        painter.drawText(rect, Qt::AlignCenter, text());
    }

private:
    QString symbol_;
};

}  // namespace

PDFFindBar::PDFFindBar(PDFReaderModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(barHeight);
    setMaximumWidth(maximumWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);

    auto* glass = new QLabel(this);
    glass->setFixedSize(16, 16);
    // The pixmap is sized in device pixels and then told its ratio, so drawing stays in 16-point
    // coordinates: at a ratio of 2 it holds 32 by 32 pixels.
    QPixmap symbol(QSize(16, 16) * devicePixelRatioF());
    symbol.setDevicePixelRatio(devicePixelRatioF());
    symbol.fill(Qt::transparent);
    {
        // The painter has its own block so that it has ended before the label takes the pixmap.
        QPainter painter(&symbol);
        paintSymbol(painter, QRectF(0, 0, 16, 16), QStringLiteral("magnifyingglass"), 13, Appearance::current().secondary());
    }
    glass->setPixmap(symbol);
    row->addWidget(glass);

    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setPlaceholderText(tr("Find in document"));
    field_->setFont(systemFont(14));
    QPalette clear = field_->palette();
    // The field's own background is cleared so that the glass shows through.
    clear.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(clear);
    field_->setText(model_.query());
    field_->installEventFilter(this);
    row->addWidget(field_, 1);

    spinner_ = new ProgressSpinner(this);
    row->addWidget(spinner_);
    status_ = new QLabel(this);
    status_->setFont(withMonospacedDigits(systemFont(12)));
    QPalette secondary = status_->palette();
    secondary.setColor(QPalette::WindowText, Appearance::current().secondary());
    status_->setPalette(secondary);
    row->addWidget(status_);

    auto* previous = new FindBarButton(QStringLiteral("chevron.up"), {}, this);
    previous->setToolTip(tr("Previous match (%1)").arg(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_G).toString(QKeySequence::NativeText)));
    previous->setAccessibleName(tr("Previous match"));
    previous->setAction([this] { model_.previousMatch(); });
    previous_ = previous;
    auto* next = new FindBarButton(QStringLiteral("chevron.down"), {}, this);
    next->setToolTip(tr("Next match (%1)").arg(QKeySequence(Qt::CTRL | Qt::Key_G).toString(QKeySequence::NativeText)));
    next->setAccessibleName(tr("Next match"));
    next->setAction([this] { model_.nextMatch(); });
    next_ = next;
    auto* done = new FindBarButton({}, tr("Done"), this);
    done->setAccessibleName(tr("Done"));
    done->setAction([this] { model_.closeFind(); });
    done_ = done;
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(done_);

    // textEdited fires only for the user's edits, so the setText below does not send the query
    // back to the model.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setQuery(text); });
    connect(&model_, &PDFReaderModel::queryChanged, this, [this] {
        // Text that already matches is left alone, because setText would move the cursor to the
        // end in the middle of typing.
        if (field_->text() != model_.query()) field_->setText(model_.query());
        // Scheduling hangs on the model's signal and not on the edit, so a query set elsewhere is
        // searched as well.
        model_.scheduleFind();
        refresh();
    });
    connect(&model_, &PDFReaderModel::findResultsChanged, this, &PDFFindBar::refresh);
    connect(&model_, &PDFReaderModel::findFocusRequested, this, &PDFFindBar::takeFocus);
    refresh();
}

// The field is destroyed later, in QWidget's destructor, when this class's event filter can no
// longer report a lost focus; the flag is therefore cleared here.
PDFFindBar::~PDFFindBar() { model_.setFindFieldFocused(false); }

// The spinner gives way to the count as soon as the first match is in, even if the search goes on.
bool PDFFindBar::showsSpinner() const { return model_.isSearching() && model_.matchCount() == 0; }

QString PDFFindBar::statusText() const {
    if (showsSpinner() || model_.query().trimmed().isEmpty()) return {};
    const int count = model_.matchCount();
    if (count == 0) return tr("No results");
    // matchIndex counts from 0, so index 2 of 12 matches reads "3 of 12"; a count that has reached
    // the cap gets a "+".
    return QStringLiteral("%1 of %2%3")
        .arg(model_.matchIndex() + 1)
        .arg(count)
        .arg(count >= PDFReaderModel::matchCap ? QStringLiteral("+") : QString());
}

void PDFFindBar::refresh() {
    spinner_->setVisible(showsSpinner());
    const QString text = statusText();
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
    previous_->setEnabled(model_.matchCount() != 0);
    next_->setEnabled(model_.matchCount() != 0);
}

void PDFFindBar::takeFocus() {
    field_->setFocus(Qt::OtherFocusReason);
    // With the whole query selected, the next typing replaces it.
    field_->selectAll();
}

void PDFFindBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus moves once the bar is really on screen (its parents shown too).
    const QPointer<PDFFindBar> self(this);
    QTimer::singleShot(0, this, [self] {
        // The bar may have been hidden again by the time the timer runs; the focus then stays
        // where it is.
        if (self && self->isVisible()) self->takeFocus();
    });
}

bool PDFFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        switch (event->type()) {
        case QEvent::FocusIn: model_.setFindFieldFocused(true); break;
        case QEvent::FocusOut: model_.setFindFieldFocused(false); break;
        case QEvent::ShortcutOverride: {
            // Escape belongs to the field: it closes the bar and goes no further.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                // Accepting only claims the key from shortcuts; Qt then sends it as a KeyPress,
                // and that branch closes the bar.
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                model_.closeFind();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                model_.nextMatch();
                return true;
            }
            break;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QSize PDFFindBar::sizeHint() const { return QSize(maximumWidth, barHeight); }

void PDFFindBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A radius of half the height, 19 points, makes the ends full half circles.
    paintGlass(painter, QRectF(rect()), barHeight / 2.0);
}

}  // namespace quillory
