#include "search/SpaceSwitcher.h"

#include "ui/kit/MenuRow.h"

#include <QLineEdit>
#include <QMenu>
#include <QPainter>

namespace quillory {

SpaceSwitcher::SpaceSwitcher(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {}
SpaceSwitcher::~SpaceSwitcher() = default;
void SpaceSwitcher::setFields(Fields fields) { fields_ = std::move(fields); updateGeometry(); update(); }
void SpaceSwitcher::setDark(bool dark) { dark_ = dark; update(); }
QSize SpaceSwitcher::sizeHint() const { return {160, 40}; }
QRect SpaceSwitcher::pillRect() const { return rect(); }
MenuRow* SpaceSwitcher::rowFor(const QUuid&) const { return nullptr; }
QMenu* SpaceSwitcher::makeMenu(const SpaceEntry&, QWidget* parent) { return new QMenu(parent); }
void SpaceSwitcher::beginRename(const QUuid&) {}
void SpaceSwitcher::paintEvent(QPaintEvent*) {}
void SpaceSwitcher::mousePressEvent(QMouseEvent*) {}
void SpaceSwitcher::mouseReleaseEvent(QMouseEvent*) {}
void SpaceSwitcher::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }
void SpaceSwitcher::contextMenuEvent(QContextMenuEvent*) {}
void SpaceSwitcher::changeEvent(QEvent* event) { QWidget::changeEvent(event); }
void SpaceSwitcher::rebuildRows() {}
void SpaceSwitcher::relayout() {}
void SpaceSwitcher::endRename(bool) {}
const SpaceEntry* SpaceSwitcher::activeEntry() const { return nullptr; }
QString SpaceSwitcher::pillTitle() const { return {}; }
QString SpaceSwitcher::pillSymbol() const { return {}; }
QSize SpaceSwitcher::pillSize() const { return {}; }
QSize SpaceSwitcher::panelSize() const { return {}; }
void SpaceSwitcher::openMenu(const SpaceEntry&, const QPoint&) {}
void SpaceSwitcher::bounce() {}

}  // namespace quillory
