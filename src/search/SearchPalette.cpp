#include "search/SearchPalette.h"

#include "search/SearchFolding.h"
#include "search/SearchMatching.h"
#include "ui/kit/Fonts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr int maxResults = 40;

}  // namespace

SearchPalette::SearchPalette(Fields fields, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)) {
    setObjectName(QStringLiteral("searchPalette"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("Search cards, spaces and commands"));
    field_->setFrame(false);
    field_->setFont(appBody());
    field_->setText(fields_.initialQuery);
    field_->installEventFilter(this);
    loading_ = new QLabel(QStringLiteral("Searching…"), this);
    loading_->setFont(appBody());
    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFont(appBody());
    list_->setAttribute(Qt::WA_MacShowFocusRect, false);
    layout->addWidget(field_);
    layout->addWidget(loading_);
    layout->addWidget(list_);
    connect(field_, &QLineEdit::textChanged, this, &SearchPalette::refreshRows);
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { activateRow(list_->row(item)); });
    setFocusProxy(field_);
    refreshRows();
}

SearchPalette::~SearchPalette() = default;

void SearchPalette::setFields(Fields fields) {
    fields_ = std::move(fields);
    refreshRows();
}

QString SearchPalette::query() const { return field_->text(); }
void SearchPalette::setQuery(const QString& query) { field_->setText(query); }

QStringList SearchPalette::rowIdentifiers() const {
    QStringList ids;
    for (const Row& row : rows_) ids.append(row.command ? row.command->identifier() : row.entry->id.toString());
    return ids;
}

void SearchPalette::refreshRows() {
    loading_->setVisible(fields_.isLoading);
    const QString typed = field_->text();
    rows_.clear();
    if (searchWords(typed).isEmpty()) {
        for (const SearchEntry& entry : fields_.recents) rows_.append({entry, std::nullopt});
    } else {
        for (const SearchResult& result : searchEntries(typed, fields_.entries, maxResults))
            rows_.append({result.entry, std::nullopt});
    }
    const QByteArray folded = searchFolded(typed.trimmed());
    for (const PaletteCommand& command : fields_.commands) {
        if (folded.isEmpty() || searchFolded(command.title).contains(folded)) rows_.append({std::nullopt, command});
    }
    list_->clear();
    for (const Row& row : rows_) {
        QString text;
        if (row.command) {
            text = row.command->title;
            if (row.command->shortcut) text += QStringLiteral("\t") + *row.command->shortcut;
        } else {
            text = row.entry->title.isEmpty() ? QStringLiteral("Untitled") : row.entry->title;
        }
        list_->addItem(text);
    }
    if (!rows_.isEmpty()) list_->setCurrentRow(0);
}

void SearchPalette::activateRow(int row, bool reveal) {
    if (row < 0 || row >= rows_.size()) return;
    const Row chosen = rows_[row];
    if (chosen.command) {
        // A command leaves the palette open; the ones that close it do so themselves.
        if (chosen.command->run) chosen.command->run();
        return;
    }
    // A copy: the action may close the search, and the palette with its fields goes with it.
    const auto action = reveal ? fields_.onReveal : fields_.onOpen;
    if (action) action(*chosen.entry);
}

QSize SearchPalette::sizeHint() const { return {width, 420}; }

void SearchPalette::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void SearchPalette::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (fields_.onClose) fields_.onClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SearchPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activateRow(list_->currentRow(), key->modifiers() & Qt::ControlModifier);
            return true;
        case Qt::Key_Down:
            list_->setCurrentRow(std::min(list_->currentRow() + 1, int(list_->count()) - 1));
            return true;
        case Qt::Key_Up:
            list_->setCurrentRow(std::max(list_->currentRow() - 1, 0));
            return true;
        case Qt::Key_Escape:
            if (fields_.onClose) fields_.onClose();
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillory
