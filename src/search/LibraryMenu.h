#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace quillory {

class GlassRoundButton;
class MenuRow;
class PopoverShadowEffect;

// The round button at the bottom right that opens the library's menu: the account, the
// recently deleted items and signing out. Settings… stays in the application menu and the palette.
class LibraryMenu : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        bool isPresented = false;
        std::function<void(bool)> setPresented{};
        bool isEnabled = true;
        int recentlyDeletedCount = 0;  // shown beside "Recently Deleted"
        std::function<void()> onShowRecentlyDeleted{};
        QString accountName{};
        std::function<void()> onShowAccount{};
        std::function<void()> onSignOut{};
        // Set when there is no account to show or sign out of: the account and Sign Out rows are
        // disabled, with this sentence as their tool tip.
        QString accountUnavailable{};
    };

    explicit LibraryMenu(Fields fields, QWidget* parent = nullptr);
    ~LibraryMenu() override;

    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }
    void setDark(bool dark);
    bool isDark() const { return dark_; }

    // Closed: a round glass button. Presented: the rows panel above it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    GlassRoundButton* button() const { return button_; }
    // The presented rows, top to bottom: the account, Recently Deleted, Sign Out.
    QList<MenuRow*> rows() const { return rows_; }

    QWidget* panel() const { return panel_; }
    // The panel's shadow, drawn around the menu.
    PopoverShadowEffect* shadow() const { return shadow_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshRows();
    void presentedChanged();
    void placeChildren();
    void run(const std::function<void()> Fields::*action);
    QSize panelSize() const;

    Fields fields_;
    bool dark_ = false;
    GlassRoundButton* button_ = nullptr;
    QWidget* panel_ = nullptr;
    PopoverShadowEffect* shadow_ = nullptr;
    QWidget* divider_ = nullptr;
    QList<MenuRow*> rows_;
};

}  // namespace quillory
