#pragma once

#include "model/space/SpaceEntry.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace quillory {

class MenuRow;

// The pill at the bottom left that names the space on screen and, when presented, lists every
// space above itself with a menu per space (rename, icon, colour, export, delete).
class SpaceSwitcher : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QList<SpaceEntry> entries{};
        std::optional<QUuid> activeID{};
        bool isEnabled = true;
        bool isPresented = false;                  // the list is open
        int arrivals = 0;                          // grows when cards arrive in another space
        std::function<void(bool)> setPresented{};  // the switcher asks to open or close through it
        std::function<void(const QUuid&)> onSelect{};
        std::function<void()> onCreate{};
        std::function<void(const QUuid&, const QString&)> onRename{};      // typed name, unsanitised
        std::function<void(const QUuid&, const QString&)> onChangeIcon{};  // one of spaceIcons()
        std::function<void(const QUuid&, const QString&)> onChangeColor{}; // a SpaceTheme id
        std::function<void(const SpaceEntry&)> onDelete{};
        std::function<void(const SpaceEntry&)> onExport{};
        std::function<void(const QUuid&, const QUuid&)> onMove{};  // dragged id, dropped-onto id
    };

    explicit SpaceSwitcher(Fields fields, QWidget* parent = nullptr);
    ~SpaceSwitcher() override;

    // Cheap when nothing shown changed; an inline rename in progress survives.
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }
    void setDark(bool dark);
    bool isDark() const { return dark_; }

    // Closed: the pill. Presented: the list panel above the pill.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The pill's rectangle in this widget, for tests and the window's hit testing.
    QRect pillRect() const;
    // The row of a space in the presented list, or none.
    MenuRow* rowFor(const QUuid& id) const;
    MenuRow* newSpaceRow() const { return newRow_; }
    // The menu of a space's row, built fresh (rename, icon, colour, export, delete).
    QMenu* makeMenu(const SpaceEntry& entry, QWidget* parent);
    // Starts the inline rename of a space's row; Return commits through onRename, Escape cancels.
    void beginRename(const QUuid& id);
    QLineEdit* renameEditor() const { return renameEditor_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct RowLayout;
    void rebuildRows();
    void relayout();
    void endRename(bool commit);
    const SpaceEntry* activeEntry() const;
    QString pillTitle() const;
    QString pillSymbol() const;
    QSize pillSize() const;
    QSize panelSize() const;
    void openMenu(const SpaceEntry& entry, const QPoint& globalPosition);
    void bounce();

    Fields fields_;
    bool dark_ = false;
    bool pressedPill_ = false;
    QWidget* panel_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QList<MenuRow*> entryRows_;
    MenuRow* newRow_ = nullptr;
    QLineEdit* renameEditor_ = nullptr;
    std::optional<QUuid> renaming_;
    double bounce_ = 0;  // 0..1, the arrival cue
    class QVariantAnimation* bounceAnimation_ = nullptr;
};

}  // namespace quillory
