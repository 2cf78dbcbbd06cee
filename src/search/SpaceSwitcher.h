#pragma once

#include "model/space/SpaceEntry.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QMenu;

namespace quillory {

class KitClock;
class MenuRow;
class SpaceSwitcherRow;
class Tween;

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

    // The pill's rectangle in this widget.
    QRect pillRect() const;
    // The presented list's row of a space, or none.
    QAbstractButton* rowFor(const QUuid& id) const;
    // The "New Space" row.
    MenuRow* newSpaceRow() const { return newRow_; }
    // The actions of one space (rename, icon, colour, export, delete), as a menu made fresh.
    QMenu* makeMenu(const SpaceEntry& entry, QWidget* parent);
    // Starts the inline rename of a space's row; Return or leaving the field commits through
    // onRename, Escape cancels.
    void beginRename(const QUuid& id);
    // The field of the rename in progress, or none.
    QLineEdit* renameEditor() const;
    const std::optional<QUuid>& renamingID() const { return renamingID_; }
    // The symbol shown for an entry: its icon when it is one of spaceIcons(), else the default.
    static QString symbolFor(const SpaceEntry* entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SpaceSwitcherRow;
    void syncRows();
    void placeChildren();
    void presentedChanged();
    void rowClicked(const SpaceEntry& entry);
    void rowDoubleClicked(const SpaceEntry& entry);
    void rowMenuRequested(const SpaceEntry& entry, const QPoint& globalPosition);
    void commitRename(const QUuid& id, const QString& text);
    void cancelRename();
    void scheduleClose();
    void cancelClose();
    void setPresented(bool presented);
    QSize panelSize() const;

    Fields fields_;
    bool dark_ = false;
    KitClock& clock_;
    QAbstractButton* pill_ = nullptr;
    QWidget* panel_ = nullptr;
    QList<SpaceSwitcherRow*> rows_;
    QWidget* divider_ = nullptr;
    MenuRow* newRow_ = nullptr;
    std::optional<QUuid> renamingID_;
    std::optional<int> closeTask_;
    Tween* bounce_ = nullptr;
    Tween* chevron_ = nullptr;
};

}  // namespace quillory
