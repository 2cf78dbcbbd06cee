#pragma once

#include "search/SpaceSwitcherModel.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLineEdit;

namespace quillory {

class MenuRow;
class PopoverShadowEffect;
class SpaceSwitcherPanel;
class SpaceSwitcherRow;
class Tween;

// The pill at the bottom left that names the space on screen and, when presented, the panel
// above it: every space with "New Space" below, or one space's actions, icon picker or colour
// picker. Rows are dragged to reorder spaces. What it decides lives in SpaceSwitcherModel.
class SpaceSwitcher : public QWidget {
    Q_OBJECT
public:
    using Fields = SpaceSwitcherModel::Fields;
    using Mode = SpaceSwitcherModel::Mode;

    explicit SpaceSwitcher(Fields fields, QWidget* parent = nullptr);
    ~SpaceSwitcher() override;

    // Cheap when nothing shown changed; a rename in progress survives.
    void setFields(Fields fields);
    const Fields& fields() const { return model_->fields(); }
    const SpaceSwitcherModel& model() const { return *model_; }
    void setDark(bool dark);
    bool isDark() const { return dark_; }

    // Closed: the pill. Presented: the panel above the pill.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The pill's rectangle in this widget.
    QRect pillRect() const;
    QAbstractButton* pill() const { return pill_; }
    // The symbol the pill shows, and how far its chevron has turned (0 closed, 1 open).
    QString pillSymbol() const;
    double chevronTurn() const;
    // The row of a space in the list, or none.
    QWidget* rowFor(const QUuid& id) const;
    // The "New Space" row.
    MenuRow* newSpaceRow() const { return newRow_; }
    // The menu rows of the actions mode, or the picker's back row, top to bottom.
    QList<MenuRow*> menuRows() const;
    // The cells of the icon or colour picker, in order.
    QList<QAbstractButton*> pickerCells() const;
    // The field of the rename in progress, or none.
    QLineEdit* renameEditor() const;
    const std::optional<QUuid>& renamingID() const { return model_->renamingID(); }
    // The symbol shown for an entry: its icon when it is one of spaceIcons(), else the default.
    static QString symbolFor(const SpaceEntry* entry);
    // The panel, and its shadow drawn around the switcher.
    QWidget* panel() const;
    PopoverShadowEffect* shadow() const { return shadow_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SpaceSwitcherRow;
    friend class SpaceSwitcherPanel;
    void sync();
    void syncOnce();
    void syncRows();
    void rebuildModePage();
    void placeChildren();
    void placeRows();
    void presentedChanged(bool animated);
    QSize panelSize() const;

    SpaceSwitcherModel* model_;
    bool dark_ = false;
    bool wasPresented_ = false;
    bool constructing_ = false;
    bool destroying_ = false;
    bool syncing_ = false;
    bool resync_ = false;
    int arrivals_ = 0;
    QAbstractButton* pill_ = nullptr;
    SpaceSwitcherPanel* panel_ = nullptr;
    PopoverShadowEffect* shadow_ = nullptr;
    QList<SpaceSwitcherRow*> rows_;
    QWidget* divider_ = nullptr;
    MenuRow* newRow_ = nullptr;
    QWidget* modePage_ = nullptr;
    struct PageKey {
        Mode mode;
        std::optional<SpaceEntry> entry;
        bool canDelete = false;
        bool operator==(const PageKey&) const = default;
    };
    std::optional<PageKey> pageKey_;
    Tween* bounce_ = nullptr;
    Tween* chevron_ = nullptr;
};

}  // namespace quillory
