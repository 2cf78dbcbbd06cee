#include "search/LibraryMenu.h"

#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/MenuRow.h"

#include <QKeyEvent>
#include <QPainter>

namespace quillory {

LibraryMenu::LibraryMenu(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
    button_ = new GlassRoundButton({.symbol = QStringLiteral("ellipsis"), .label = tr("Library")}, this);
}
LibraryMenu::~LibraryMenu() = default;
void LibraryMenu::setFields(Fields fields) { fields_ = std::move(fields); updateGeometry(); update(); }
void LibraryMenu::setDark(bool dark) { dark_ = dark; update(); }
QSize LibraryMenu::sizeHint() const { return button_->sizeHint(); }
void LibraryMenu::paintEvent(QPaintEvent*) {}
void LibraryMenu::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }
void LibraryMenu::changeEvent(QEvent* event) { QWidget::changeEvent(event); }
void LibraryMenu::refreshRows() {}
void LibraryMenu::relayout() {}
void LibraryMenu::run(const std::function<void()>& action) { if (action) action(); }
QSize LibraryMenu::panelSize() const { return {}; }

}  // namespace quillory
