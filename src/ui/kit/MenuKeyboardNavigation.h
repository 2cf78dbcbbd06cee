#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace quillory {

// One navigable entry of a menu: its selection key and what Return runs. Items compare by id.
struct MenuKeyboardItem {
    QString id;
    std::function<void()> action;

    bool operator==(const MenuKeyboardItem& other) const { return id == other.id; }
};

enum class KeyPressResult { handled, ignored };
enum class MenuKey { down, up, returnKey, escape };

// The keyboard logic of every small menu, free of widgets: the rows' items in screen order, one
// selected id, arrows that move it (stopping at the ends), Return that runs the selected item
// and Escape that closes.
class MenuKeyboardNavigation {
public:
    explicit MenuKeyboardNavigation(std::function<void()> onClose) : onClose_(std::move(onClose)) {}

    const QList<MenuKeyboardItem>& items() const { return items_; }
    const std::optional<QString>& selection() const { return selection_; }

    // A list with the same ids in the same order counts as no change (its actions are not taken).
    // Returns whether the list was taken.
    bool itemsChanged(const QList<MenuKeyboardItem>& items);
    KeyPressResult moveSelection(int step);
    KeyPressResult activate();
    KeyPressResult escape();
    KeyPressResult handle(MenuKey key);

private:
    std::function<void()> onClose_;
    QList<MenuKeyboardItem> items_;
    std::optional<QString> selection_;
};

// A row that takes part in keyboard navigation publishes its items (one, or none to stay out).
class MenuKeyboardPublisher {
public:
    virtual ~MenuKeyboardPublisher() = default;
    virtual QList<MenuKeyboardItem> menuKeyboardItems() const = 0;
};

// Puts a widget holding menu rows under keyboard navigation: it takes focus when shown, gathers
// the items of the MenuKeyboardPublisher widgets inside it (visible ones, top to bottom), and
// answers the up and down arrows, Return and Escape; other keys go on to its parents.
class MenuKeyboardHost : public QObject {
    Q_OBJECT
public:
    MenuKeyboardHost(QWidget* container, std::function<void()> onClose);

    const MenuKeyboardNavigation& navigation() const { return navigation_; }
    std::optional<QString> selection() const { return navigation_.selection(); }
    // Gathers the rows' items now (also done before each key and after rows change).
    void refresh();
    // Called by rows whose items or visibility changed; gathers on the next turn of the loop.
    void scheduleRefresh();

    // The host of the nearest navigated container around `widget`, if any.
    static MenuKeyboardHost* around(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void repaintRows();

    QWidget* container_;
    MenuKeyboardNavigation navigation_;
    bool refreshScheduled_ = false;
};

// `menuKeyboardNavigation(onClose:)`: installs the host on `container` (owned by it).
MenuKeyboardHost* menuKeyboardNavigation(QWidget* container, std::function<void()> onClose);
// The selected id of the navigated container around `row`; none outside any.
std::optional<QString> menuKeyboardSelection(const QWidget* row);
// Rows call this when their items or visibility change.
void menuKeyboardItemsChanged(const QWidget* row);

}  // namespace quillory
