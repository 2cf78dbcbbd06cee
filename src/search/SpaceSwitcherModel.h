#pragma once

#include "model/space/SpaceEntry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace quillory {

class KitClock;
class Tween;

// What the space switcher knows and decides, free of widgets: the owner's inputs and callbacks,
// the panel's mode, hover, the rename in progress, the delayed close after a click and the row
// drag with its drop. The view draws this state and forwards input to it.
class SpaceSwitcherModel : public QObject {
    Q_OBJECT
public:
    struct Fields {
        QList<SpaceEntry> entries{};
        std::optional<QUuid> activeID{};
        bool isEnabled = true;
        bool isPresented = false;                  // the panel is open
        int arrivals = 0;                          // grows when cards arrive in another space
        std::function<void(bool)> setPresented{};  // the switcher opens and closes through it
        std::function<void(const QUuid&)> onSelect{};
        std::function<void()> onCreate{};
        std::function<void(const QUuid&, const QString&)> onRename{};      // typed name, unsanitised
        std::function<void(const QUuid&, const QString&)> onChangeIcon{};  // one of spaceIcons()
        std::function<void(const QUuid&, const QString&)> onChangeColor{}; // a SpaceTheme id
        std::function<void(const SpaceEntry&)> onDelete{};
        std::function<void(const SpaceEntry&)> onExport{};
        std::function<void(const QUuid&, const QUuid&)> onMove{};  // dragged id, id at the drop slot
    };

    struct Mode {
        enum class Kind { list, actions, icons, colors };
        Kind kind = Kind::list;
        QUuid id{};  // the space of actions, icons and colors

        static Mode list() { return {}; }
        static Mode actions(const QUuid& id) { return {Kind::actions, id}; }
        static Mode icons(const QUuid& id) { return {Kind::icons, id}; }
        static Mode colors(const QUuid& id) { return {Kind::colors, id}; }
        bool operator==(const Mode&) const = default;
    };

    // One menu row of the actions mode and of the pickers' back rows.
    struct MenuItem {
        QString title;
        QString symbol;
        bool isDimmed = false;
        std::function<void()> action{};
    };

    static constexpr double rowStep = 40;  // a 36-point row and 4 points of spacing
    static constexpr double closeDelay = 0.35;
    static constexpr double minimumDragDistance = 4;

    explicit SpaceSwitcherModel(Fields fields, QObject* parent = nullptr);
    ~SpaceSwitcherModel() override;

    const Fields& fields() const { return fields_; }
    // Takes the owner's inputs; a change of isPresented cancels the pending close and goes back
    // to the list, and closing drops a rename in progress without reporting it.
    void setFields(Fields fields);

    const Mode& mode() const { return mode_; }
    const std::optional<QString>& hovered() const { return hovered_; }
    const std::optional<QUuid>& renamingID() const { return renamingID_; }
    const QString& draftName() const { return draftName_; }
    const std::optional<QUuid>& draggingID() const { return draggingID_; }
    double dragOffset() const { return dragOffset_; }
    bool isClosePending() const { return closeTask_.has_value(); }
    // True while the drop settles: what changes then jumps instead of animating.
    bool isSettling() const { return settling_; }

    const SpaceEntry* entry(const QUuid& id) const;
    // The space of the current mode; none in the list or when that space is gone.
    const SpaceEntry* modeEntry() const;
    bool canDelete() const { return fields_.entries.size() >= 2; }
    // The rows of the actions mode, the back row first; empty when the space is gone. Their
    // actions act on this model.
    QList<MenuItem> actionItems();
    // The back row of the icon or colour picker; none in the other modes or when the space is gone.
    std::optional<MenuItem> pickerBackItem();

    // The shortcut named on the row at `index` ("Ctrl+1" … "Ctrl+9"): the first nine rows only.
    static std::optional<QString> shortcutLabel(int index);
    // The fill behind a space row: 0.14 while dragged, else 0.1 when hovered or chosen with the
    // keyboard, else none.
    double rowHighlight(const QUuid& id, const std::optional<QString>& keyboardSelection) const;

    // The slot the dragged row would drop into; none without a drag.
    std::optional<int> dropTargetIndex() const;
    // How far the row at `index` is moved while a row is dragged.
    double rowDisplacement(int index) const;

    // The pill.
    void togglePresented();
    // Asks the owner to open or close the panel.
    void setPresented(bool presented);
    // A click on a space row; `clickCount` 2 is the second click of a double click.
    void handleRowClick(const QUuid& id, int clickCount);
    // A secondary click on a space row, and the row's accessibility action "Actions".
    void rightClickRow(const QUuid& id);
    void showActions(const QUuid& id);
    void setMode(const Mode& mode);
    // Return on a highlighted space row.
    void selectFromKeyboard(const QUuid& id);
    void createSpace();
    void exportSpace(const QUuid& id);
    void deleteSpace(const QUuid& id);
    void chooseIcon(const QUuid& id, const QString& symbol);
    void chooseColor(const QUuid& id, const QString& themeID);

    void startRename(const QUuid& id);
    void setDraftName(const QString& text);
    // Return in the field, or the field losing focus: reports once, only while that rename runs.
    void commitRename(const QUuid& id);
    void cancelRename();

    void hoverEntered(const QString& key);
    void hoverLeft(const QString& key);

    // `translation`: the pointer's vertical travel since the press, once past the minimum distance.
    void dragChanged(const QUuid& id, double translation);
    void dragEnded(const QUuid& id);

    void scheduleClose();
    void cancelClose();

signals:
    void changed();
    // The rename field of that row should take the keyboard (sent on the turn after the start).
    void renameFocusRequested(const QUuid& id);

private:
    void presentedChanged();
    void finishDrop();
    void resetDrag();
    int indexOf(const QUuid& id) const;

    Fields fields_;
    KitClock& clock_;
    Mode mode_;
    std::optional<QString> hovered_;
    std::optional<QUuid> renamingID_;
    QString draftName_;
    std::optional<int> closeTask_;
    std::optional<QUuid> draggingID_;
    double dragOffset_ = 0;
    Tween* drop_ = nullptr;
    struct PendingDrop {
        QUuid id;
        int from = 0;
        int target = 0;
    };
    std::optional<PendingDrop> pendingDrop_;
    bool settling_ = false;
};

}  // namespace quillory
