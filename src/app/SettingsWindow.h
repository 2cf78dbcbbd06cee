#pragma once

#include "quicksticky/QuickStickySetting.h"

#include <QList>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QTabBar;

namespace quillory {

class Account;
class AppSettings;
class Updates;

// The settings window: General (the quick sticky at the top of the screen, the check for updates
// at launch, the version and a manual check), Account (who is signed in, signing out) and Privacy
// (sharing usage data).
// Every control acts at once; values come live from the settings, `Updates` and `Account`.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 460;
    static constexpr const char* quickStickyEnabledKey = quillory::quickStickyEnabledKey;

    struct Environment {
        AppSettings* settings = nullptr;           // none: the application's own
        std::function<void()> signOut;             // ends this machine's session; required
        std::function<void()> applyUsageDataPreference;  // none: the usage-analytics client's
    };

    SettingsWindow(Account& account, Updates& updates, Environment environment, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // "quickStickyEnabled": absent or anything but a Boolean counts as on.
    static bool readQuickStickyEnabled(AppSettings& settings);

    // Selecting a tab shows its page.
    QTabBar& tabBar() { return *tabBar_; }

    // Shows the window whole on the screen of `anchor` (the main window): over it the first time,
    // where it was left after that. Growing with a taller tab keeps it whole on that screen.
    void showOver(const QWidget* anchor);

signals:
    // The General tab's first toggle wrote "quickStickyEnabled".
    void quickStickyEnabledChanged(bool enabled);

private:
    QWidget* makeGeneralTab();
    QWidget* makeAccountTab();
    QWidget* makePrivacyTab();
    void followAccount();
    void fitSelectedTab();
    void keepOnScreen();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:

    Account& account_;
    Updates& updates_;
    Environment environment_;
    std::unique_ptr<AppSettings> ownSettings_;
    AppSettings* settings_ = nullptr;
    QTabBar* tabBar_ = nullptr;
    QList<QWidget*> pages_;
    QWidget* nameRow_ = nullptr;
    QLabel* nameValue_ = nullptr;
    QLabel* emailValue_ = nullptr;
    QPushButton* signOutButton_ = nullptr;
    QPointer<QScreen> screen_;
    bool placed_ = false;
};

}  // namespace quillory
