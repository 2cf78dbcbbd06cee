/*
 * Drives a menu from the keyboard through one event filter on the widget that holds its rows.
 * MenuKeyboardHost gathers the items the rows publish, sorts them by place and hands them to
 * MenuKeyboardNavigation, which keeps the list and the selected id. A key first brings that list
 * up to date, then moves the selection, runs an action or closes, and the rows are repainted if
 * the selection changed. Rows find their host by walking up their parents, so they hold no pointer
 * to it.
 */
#include "ui/kit/MenuKeyboardNavigation.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace quillory {

namespace {
bool sameIDs(const QList<MenuKeyboardItem>& a, const QList<MenuKeyboardItem>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The result points into `items` and lasts only until that list changes; moveSelection also turns
// it into an index.
const MenuKeyboardItem* findItem(const QList<MenuKeyboardItem>& items, const std::optional<QString>& id) {
    if (!id) return nullptr;
    for (const auto& item : items)
        if (item.id == *id) return &item;
    return nullptr;
}
}  // namespace

bool MenuKeyboardNavigation::itemsChanged(const QList<MenuKeyboardItem>& items) {
    if (sameIDs(items, items_)) return false;
    items_ = items;
    // The selection is held by id, so it survives a reordering and is dropped only when its item
    // is gone.
    if (selection_ && !findItem(items_, selection_)) selection_.reset();
    return true;
}

KeyPressResult MenuKeyboardNavigation::moveSelection(int step) {
    if (items_.isEmpty()) return KeyPressResult::ignored;
    const qsizetype count = items_.size();
    qsizetype index = -1;
    if (const MenuKeyboardItem* selected = findItem(items_, selection_)) index = selected - items_.data();
    // Clamped, not wrapped: with 3 items and index 2, a step of 1 gives min(2, 3) = 2, and the key
    // still counts as handled. With nothing selected, down starts at 0 and up at 2.
    if (index >= 0) index = std::min(count - 1, std::max<qsizetype>(0, index + step));
    else index = step < 1 ? count - 1 : 0;
    selection_ = items_[index].id;
    return KeyPressResult::handled;
}

KeyPressResult MenuKeyboardNavigation::activate() {
    const MenuKeyboardItem* selected = findItem(items_, selection_);
    if (!selected) return KeyPressResult::ignored;
    // Copied first: the action may close the menu and so change the list.
    const auto action = selected->action;
    if (action) action();
    return KeyPressResult::handled;
}

KeyPressResult MenuKeyboardNavigation::escape() {
    if (onClose_) onClose_();
    return KeyPressResult::handled;
}

KeyPressResult MenuKeyboardNavigation::handle(MenuKey key) {
    switch (key) {
    case MenuKey::down: return moveSelection(1);
    case MenuKey::up: return moveSelection(-1);
    case MenuKey::returnKey: return activate();
    case MenuKey::escape: return escape();
    }
    return KeyPressResult::ignored;
}

MenuKeyboardHost::MenuKeyboardHost(QWidget* container, std::function<void()> onClose)
    : QObject(container), container_(container), navigation_(std::move(onClose)) {
    container->setFocusPolicy(Qt::StrongFocus);
    container->setAttribute(Qt::WA_MacShowFocusRect, false);
    container->installEventFilter(this);
    // A container already on screen gets no Show event that would bring it the focus.
    if (container->isVisible()) container->setFocus(Qt::OtherFocusReason);
    scheduleRefresh();
}

MenuKeyboardHost* MenuKeyboardHost::around(const QWidget* widget) {
    // Starts at the widget itself and looks at direct children only, so a host nested deeper is
    // not taken for the one around.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* host = w->findChild<MenuKeyboardHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
    return nullptr;
}

void MenuKeyboardHost::refresh() {
    // Cleared first, so a timer still pending from scheduleRefresh finds nothing left to do.
    refreshScheduled_ = false;
    struct Row {
        QPoint position;
        QList<MenuKeyboardItem> items;
    };
    QList<Row> rows;
    for (QWidget* widget : container_->findChildren<QWidget*>()) {
        auto* publisher = dynamic_cast<MenuKeyboardPublisher*>(widget);
        // isVisibleTo asks whether the row would show along with the container, so rows count even
        // before the menu is shown.
        if (!publisher || !widget->isVisibleTo(container_)) continue;
        // A row inside a nested navigated menu belongs to that menu.
        if (around(widget) != this) continue;
        rows.append({widget->mapTo(container_, QPoint(0, 0)), publisher->menuKeyboardItems()});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.position.y() != b.position.y() ? a.position.y() < b.position.y() : a.position.x() < b.position.x();
    });
    QList<MenuKeyboardItem> items;
    for (const Row& row : rows) items += row.items;
    const auto before = navigation_.selection();
    navigation_.itemsChanged(items);
    if (navigation_.selection() != before) repaintRows();
}

void MenuKeyboardHost::scheduleRefresh() {
    if (refreshScheduled_) return;
    refreshScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (refreshScheduled_) refresh();
    });
}

void MenuKeyboardHost::repaintRows() {
    for (QWidget* widget : container_->findChildren<QWidget*>())
        if (dynamic_cast<MenuKeyboardPublisher*>(widget)) widget->update();
}

bool MenuKeyboardHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched != container_) return false;
    switch (event->type()) {
    case QEvent::Show:
        container_->setFocus(Qt::OtherFocusReason);
        scheduleRefresh();
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::LayoutRequest:
        // Put off to the next turn of the loop, since a child just added may still be under
        // construction and not yet castable to a publisher.
        scheduleRefresh();
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        std::optional<MenuKey> menuKey;
        switch (key->key()) {
        case Qt::Key_Down: menuKey = MenuKey::down; break;
        case Qt::Key_Up: menuKey = MenuKey::up; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: menuKey = MenuKey::returnKey; break;
        case Qt::Key_Escape: menuKey = MenuKey::escape; break;
        default: break;
        }
        if (!menuKey) return false;
        refresh();
        // Read after refresh, which has already repainted for a selection it dropped.
        const auto before = navigation_.selection();
        const QPointer<MenuKeyboardHost> alive(this);  // Return and Escape may close the menu
        const KeyPressResult result = navigation_.handle(*menuKey);
        // A host deleted by the action has no members left to read, so the key is reported as
        // taken at once.
        if (!alive) return true;
        if (navigation_.selection() != before) repaintRows();
        if (result == KeyPressResult::handled) {
            key->accept();
            return true;
        }
        // An arrow in an empty menu, or Return with nothing selected, goes on to the container's
        // own handling.
        key->ignore();
        return false;
    }
    default:
        break;
    }
    return false;
}

MenuKeyboardHost* menuKeyboardNavigation(QWidget* container, std::function<void()> onClose) {
    return new MenuKeyboardHost(container, std::move(onClose));
}

std::optional<QString> menuKeyboardSelection(const QWidget* row) {
    if (MenuKeyboardHost* host = MenuKeyboardHost::around(row)) return host->selection();
    return std::nullopt;
}

void menuKeyboardItemsChanged(const QWidget* row) {
    if (MenuKeyboardHost* host = MenuKeyboardHost::around(row)) host->scheduleRefresh();
}

}  // namespace quillory
