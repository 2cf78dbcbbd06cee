/*
 * Builds the settings window: a tab bar above three pages, made in the constructor and shown one
 * at a time. The switches take their first values from the stored settings or from Updates and
 * write a change straight back, so there is no Apply step. The Account page follows the account's
 * state signal through followAccount instead. Changing tab or rows resizes the window, because its
 * layout fixes its size, and resizeEvent then has keepOnScreen pull it back onto the screen that
 * showOver remembered. The pages must exist before followAccount and fitSelectedTab first run.
 */
#include "app/SettingsWindow.h"

#include "account/Account.h"
#include "platform/HostedService.h"
#include "app/Updates.h"
#include "platform/AnalyticsEvent.h"
#include "platform/AppSettings.h"
#include "platform/MakerPages.h"
#include "platform/UsageAnalytics.h"
#include "quicksticky/QuickStickySetting.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QTabBar>
#include <QVBoxLayout>

namespace quillory {

namespace {

// An on/off switch in the accent colour, the look of a toggle in a settings form.
class SettingsSwitch : public QAbstractButton {
public:
    SettingsSwitch(const QString& title, const QString& tooltip, QWidget* parent = nullptr) : QAbstractButton(parent) {
        setCheckable(true);
        setAccessibleName(title);
        setToolTip(tooltip);
        setCursor(Qt::PointingHandCursor);
        // Keeps a row's layout from stretching the switch. sizeHint is virtual, but called from
        // this constructor it reaches this class's own version, so the size is 38 by 22.
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance& look = Appearance::current();
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor fill = isChecked() ? AppAccent() : look.primary(0.16);
        if (!isEnabled()) fill = withOpacity(fill, 0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        // With the inset of 1 the track is 36 by 20, so the knob is 16 across with 2 to spare
        // above and below. Off, it starts at 1 + 2 = 3; on, at 37 - 2 - 16 = 19, which leaves the
        // same 2 at the right end.
        const double knob = track.height() - 4;
        const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }
};

// A grouped-form section: rows on a rounded, faintly tinted panel.
class Section : public QWidget {
public:
    explicit Section(QWidget* parent = nullptr) : QWidget(parent), rows_(new QVBoxLayout(this)) {
        rows_->setContentsMargins(12, 4, 12, 4);
        rows_->setSpacing(0);
    }

    // A row with its title on the left and `control` on the right.
    QWidget* addRow(QWidget* title, QWidget* control) {
        // The row belongs to the section, and adding the title and control to its layout makes
        // them the row's children, so callers pass widgets without a parent and don't delete them.
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(title, 1);
        // A null control leaves the whole width to the title, as the notices about missing
        // services and the Sign Out row use it.
        if (control) layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
        row->setMinimumHeight(38);
        rows_->addWidget(row);
        return row;
    }
    QWidget* addRow(const QString& title, QWidget* control) { return addRow(rowLabel(title), control); }

    // The label has no parent yet: the caller must hand it to addRow or a layout, which then owns
    // it.
    static QLabel* rowLabel(const QString& text) {
        auto* label = new QLabel(text);
        label->setFont(appBody());
        return label;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance& look = Appearance::current();
        painter.setPen(QPen(look.primary(0.08), 1));
        painter.setBrush(look.primary(0.035));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // Hairlines between rows.
        painter.setPen(QPen(look.primary(0.08), 1));
        // Starts at the second row, because a line is drawn along the top edge of a row to part it
        // from the one above. Hidden rows still count as layout items, so they have to be skipped
        // here. The added 0.5 centres the one-pixel pen on a pixel row, which keeps the line sharp
        // under antialiasing.
        for (int i = 1; i < rows_->count(); ++i) {
            const QWidget* row = rows_->itemAt(i)->widget();
            if (!row || !row->isVisible()) continue;
            const double y = row->geometry().top() + 0.5;
            painter.drawLine(QPointF(12, y), QPointF(width() - 12, y));
        }
    }

private:
    QVBoxLayout* rows_;
};

QLabel* footer(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(appCaption());
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Appearance::current().secondary());
    label->setPalette(palette);
    // The same 12 at the sides as the section's own margins, so that the footer's text lines up
    // with the row titles above it.
    label->setContentsMargins(12, 0, 12, 0);
    return label;
}

// A tab's page: its sections with their footers, as tall as they are.
QWidget* page(const QList<QWidget*>& parts) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(6);
    for (QWidget* part : parts) {
        // A footer sits 6 below its section, while a section that follows other parts gets 14
        // more, so it reads as a new group. The first section adds nothing to the page's top
        // margin. Parts are told apart by type: a plain widget is spaced like a footer.
        if (dynamic_cast<Section*>(part) && layout->count() > 0) layout->addSpacing(14);
        layout->addWidget(part);
    }
    return widget;
}

QIcon tabIcon(const QString& symbol) {
    // A symbol that isn't there gives an empty icon, and the tab then shows its title alone.
    return hasSymbol(symbol) ? symbolIcon(symbol, Appearance::current().primary(0.85)) : QIcon();
}

}  // namespace

// The account and the updates are kept by reference and have to outlive the window.
SettingsWindow::SettingsWindow(Account& account, Updates& updates, Environment environment, QWidget* parent)
    : QWidget(parent, Qt::Window), account_(account), updates_(updates), environment_(std::move(environment)) {
    // Settings passed in stay the caller's; without them the window makes and owns a set.
    // settings_ points at whichever is in use and must be set before the pages are made, since the
    // General and Privacy pages read their first values through it.
    if (!environment_.settings) ownSettings_ = std::make_unique<AppSettings>();
    settings_ = environment_.settings ? environment_.settings : ownSettings_.get();
    // The Privacy switch calls this without testing it, so it has to be filled in here. signOut
    // gets no such default and is tested at the click.
    if (!environment_.applyUsageDataPreference) environment_.applyUsageDataPreference = applyUsageDataPreference;

    setObjectName(QStringLiteral("settings"));
    // A tab bar over the selected page alone, so that the window is exactly as tall as that page.
    tabBar_ = new QTabBar;
    tabBar_->setDocumentMode(true);
    tabBar_->setDrawBase(false);
    tabBar_->setExpanding(false);
    struct Tab {
        QString title;
        QString symbol;
    };
    const QList<Tab> tabs{{QStringLiteral("General"), QStringLiteral("gearshape")},
                          {QStringLiteral("Account"), QStringLiteral("person.crop.circle")},
                          {QStringLiteral("Privacy"), QStringLiteral("hand.raised")}};
    for (const Tab& tab : tabs) tabBar_->addTab(tabIcon(tab.symbol), tab.title);
    // In the order of the tabs above: fitSelectedTab matches page and tab by index alone, so a new
    // tab needs its page at the same position.
    pages_ = {makeGeneralTab(), makeAccountTab(), makePrivacyTab()};

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    // The window takes exactly the layout's size hint and can't be resized by hand. This is what
    // makes it grow or shrink when another page is shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(tabBar_, 0, Qt::AlignHCenter);
    for (QWidget* page : pages_) {
        // One width for all pages, so that changing the tab changes only the window's height.
        page->setFixedWidth(fixedWidth);
        layout->addWidget(page);
    }

    // Connected only now because adding the first tab already emits currentChanged, at a time when
    // there are no pages to show.
    connect(tabBar_, &QTabBar::currentChanged, this, &SettingsWindow::fitSelectedTab);
    connect(&account_, &Account::stateChanged, this, &SettingsWindow::followAccount);
    followAccount();
    // Not covered by followAccount, which returns before its own call of this when there is no
    // account service. Without it all three pages would show at once.
    fitSelectedTab();
}

SettingsWindow::~SettingsWindow() = default;

bool SettingsWindow::readQuickStickyEnabled(AppSettings& settings) {
    // The same reading of the key that QuilloryApp uses when its last window closes, so the switch
    // and that decision agree on what an unset key means.
    return isQuickStickyEnabled(settings.store());
}

QWidget* SettingsWindow::makeGeneralTab() {
    auto* notchSection = new Section;
    auto* quickSticky = new SettingsSwitch(
        QStringLiteral("Quick sticky at the top of the screen"),
        QStringLiteral("Write a sticky from any app by resting the pointer at the top centre of the screen"));
    quickSticky->setObjectName(QStringLiteral("quickStickyToggle"));
    // Set before the connection below, so that showing the stored value neither writes it again
    // nor announces a change.
    quickSticky->setChecked(readQuickStickyEnabled(*settings_));
    notchSection->addRow(QStringLiteral("Quick sticky at the top of the screen"), quickSticky);
    connect(quickSticky, &QAbstractButton::toggled, this, [this](bool enabled) {
        // Stored before the signal goes out, so that whoever answers it and reads the setting
        // finds the new value. QuilloryApp passes the signal on to the quick sticky.
        settings_->store().setValue(QLatin1StringView(quickStickyEnabledKey), enabled);
        emit quickStickyEnabledChanged(enabled);
    });

    auto* updating = new Section;
    auto* checkNow = new QPushButton(QStringLiteral("Check Now"));
    checkNow->setObjectName(QStringLiteral("checkNowButton"));
    auto* version = Section::rowLabel(Updates::versionText());
    version->setObjectName(QStringLiteral("versionLabel"));
    const auto quickStickyFooter = footer(QStringLiteral(
        "Rest the pointer at the top centre of the screen to write a sticky from any app. It’s waiting in the space "
        "you pick. Turn this off and Quillory leaves the top of the screen alone."));
    if (!updates_.isSetUp()) {
        // Nothing can look for a new version here: no promise of checks, and the greyed button
        // says why, as the account's entries do.
        auto* unavailable = Section::rowLabel(updatesNotSetUpSentence.toString());
        unavailable->setObjectName(QStringLiteral("updatesUnavailableLabel"));
        unavailable->setWordWrap(true);
        updating->addRow(unavailable, nullptr);
        checkNow->setEnabled(false);
        checkNow->setToolTip(updatesNotSetUpSentence.toString());
        updating->addRow(version, checkNow);
        return page({notchSection, quickStickyFooter, updating});
    }
    // Quillory installs nothing itself: what it can do unasked is look for a new version at launch.
    auto* automatic = new SettingsSwitch(QStringLiteral("Check for updates automatically"),
                                         QStringLiteral("Look for a new version each time Quillory starts"));
    automatic->setObjectName(QStringLiteral("automaticUpdatesToggle"));
    automatic->setChecked(updates_.automaticallyChecks());
    updating->addRow(QStringLiteral("Check for updates automatically"), automatic);
    connect(automatic, &QAbstractButton::toggled, &updates_, &Updates::setAutomaticallyChecks);
    connect(&updates_, &Updates::automaticallyChecksChanged, automatic, [automatic](bool checks) {
        // The switch and Updates follow each other. With its signals blocked, the switch takes
        // over a value from Updates without sending it back through toggled; it still repaints.
        const QSignalBlocker quiet(automatic);
        automatic->setChecked(checks);
    });

    checkNow->setToolTip(QStringLiteral("Check for a new version of Quillory"));
    // The signal below reports changes only, so the present state has to be read once here.
    checkNow->setEnabled(updates_.canCheck());
    connect(&updates_, &Updates::canCheckChanged, checkNow, &QWidget::setEnabled);
    connect(checkNow, &QPushButton::clicked, &updates_, &Updates::checkForUpdates);
    updating->addRow(version, checkNow);

    return page({notchSection, quickStickyFooter, updating,
                 footer(QStringLiteral("Quillory looks for a new version each time it starts and shows a notice when "
                                       "it finds one; turned off, it looks only when you press Check Now. It doesn’t "
                                       "download or install updates itself: you install the new version as you "
                                       "installed this one."))});
}

QWidget* SettingsWindow::makeAccountTab() {
    auto* section = new Section;
    // On this path signOutButton_ is not made, and followAccount takes that as the sign that there
    // are no account rows to fill.
    if (!account_.hasService()) {
        // Nobody can sign in here: an empty e-mail and a greyed Sign Out would only puzzle.
        auto* unavailable = Section::rowLabel(accountsNotSetUpSentence.toString());
        unavailable->setObjectName(QStringLiteral("accountsUnavailableLabel"));
        unavailable->setWordWrap(true);
        section->addRow(unavailable, nullptr);
        return page({section});
    }
    nameValue_ = new QLabel;
    nameValue_->setObjectName(QStringLiteral("nameValue"));
    nameValue_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The row is kept, not just the value, so that followAccount can hide the title along with an
    // empty name.
    nameRow_ = section->addRow(QStringLiteral("Name"), nameValue_);
    emailValue_ = new QLabel;
    emailValue_->setObjectName(QStringLiteral("emailValue"));
    emailValue_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    section->addRow(QStringLiteral("Email"), emailValue_);

    signOutButton_ = new QPushButton(QStringLiteral("Sign Out"));
    signOutButton_->setObjectName(QStringLiteral("signOutButton"));
    signOutButton_->setToolTip(QStringLiteral("Sign out of Quillory on this computer"));
    // addRow gives its title the whole width, which would stretch a bare button across the
    // section. The wrapper takes that width instead and holds the button at the left in its
    // natural size.
    auto* signOutRow = new QWidget;
    auto* signOutLayout = new QHBoxLayout(signOutRow);
    signOutLayout->setContentsMargins(0, 0, 0, 0);
    signOutLayout->addWidget(signOutButton_, 0, Qt::AlignLeft);
    section->addRow(signOutRow, nullptr);
    connect(signOutButton_, &QPushButton::clicked, this, [this] {
        // Sent at the click, before signing out is tried, so the event tells of the request and
        // not of its outcome.
        AnalyticsEvent::send(AnalyticsEvent::SignedOut{});
        // A failure is dropped: the rows change only when the session really ends.
        if (environment_.signOut) environment_.signOut();
    });

    return page({section, footer(QStringLiteral("Signing out keeps everything you’ve made on this computer. It’s all "
                                                "here again when you sign back in."))});
}

QWidget* SettingsWindow::makePrivacyTab() {
    auto* section = new Section;
    auto* share = new SettingsSwitch(QStringLiteral("Share usage data"),
                                     QStringLiteral("Tells us how Quillory gets used. Never what you write."));
    share->setObjectName(QStringLiteral("shareUsageToggle"));
    share->setChecked(settings_->sharesUsageData());
    section->addRow(QStringLiteral("Share usage data"), share);
    // Connected after the first value, so that opening the tab changes nothing.
    connect(share, &QAbstractButton::toggled, this, [this](bool shares) {
        // Stored first: the call below gets no argument, so the new choice must already be in the
        // settings when it runs.
        settings_->setSharesUsageData(shares);
        environment_.applyUsageDataPreference();
    });

    // Text and link go to the page as one part, which keeps them 8 apart. Not being a Section, it
    // sits close under the section above, as a footer does.
    auto* notes = new QWidget;
    auto* stack = new QVBoxLayout(notes);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(footer(QStringLiteral("Tells us how Quillory gets used, like when it opens, so we can make it "
                                           "better. Never what you write: no notes, names, files or links.")));
    // Both values go into a single arg call, which fills the markers in one pass. Chained calls
    // would search the inserted address too, and an encoded "%2F" in it would be taken for the
    // marker %2.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">Privacy Policy</a>")
                                .arg(makerpages::privacyPolicyURL().toString(QUrl::FullyEncoded), AppAccent().name()));
    link->setObjectName(QStringLiteral("privacyPolicyLink"));
    link->setFont(appCaption());
    link->setToolTip(QStringLiteral("Read the Privacy Policy in your browser"));
    link->setContentsMargins(12, 0, 12, 0);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setCursor(Qt::PointingHandCursor);
    // The label doesn't open links itself, so a click or key press ends up here. The address in
    // the markup only makes the text a link; openPrivacyPage decides what opens.
    connect(link, &QLabel::linkActivated, this, [] { makerpages::openPrivacyPage(); });
    stack->addWidget(link, 0, Qt::AlignLeft);

    return page({section, notes});
}

void SettingsWindow::followAccount() {
    if (!signOutButton_) return;
    const Account::State& state = account_.state();
    const bool signedIn = state.kind == Account::State::Kind::signedIn;
    // Signed in without a name, the row goes away; signed out, it goes too, while the Email row
    // stays with an empty value.
    nameRow_->setVisible(signedIn && !state.name.isEmpty());
    nameValue_->setText(signedIn ? state.name : QString());
    emailValue_->setText(signedIn ? state.email : QString());
    signOutButton_->setEnabled(signedIn && !state.email.isEmpty());
    // Showing or hiding the name row changes the page's height, and the window has to follow.
    fitSelectedTab();
}

void SettingsWindow::showOver(const QWidget* anchor) {
    screen_ = anchor ? anchor->screen() : screen();
    // Brings the size up to date before it is used: the placing below reads width() and height(),
    // which a pending layout change would leave stale.
    if (layout()) layout()->activate();
    if (!placed_ && anchor) {
        // Over the window it was opened from, centred across it, a third of the way down.
        const QRect over = anchor->frameGeometry();
        // For an anchor 900 tall with its top at 100 and a window 600 tall, the top lands at 100 +
        // 300 / 3 = 200. A window taller than the anchor starts level with its top.
        move(over.center().x() - width() / 2, over.top() + std::max(0, (over.height() - height()) / 3));
        // Placed once: later showings keep the position where the user left the window. Without an
        // anchor this stays false, so the first showing over a window still places it.
        placed_ = true;
    }
    keepOnScreen();
    show();
    // The frame is known once the window is shown: measured with it, it may have to move.
    keepOnScreen();
}

void SettingsWindow::keepOnScreen() {
    // No screen is known until showOver has run, and there is nothing to keep to before that.
    if (!screen_) return;
    const QRect area = screen_->availableGeometry();
    // Before its first showing the frame is not known yet: room for a usual title bar.
    QMargins frame(8, 32, 8, 8);
    if (isVisible() && frameGeometry() != geometry())
        frame = QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    const QSize outer = size().grownBy(frame);
    // `move` places the frame's corner; a window larger than the screen keeps its top-left corner on it.
    const int x = std::max(area.left(), std::min(pos().x(), area.right() + 1 - outer.width()));
    // QRect's bottom() is the last row inside, hence the + 1. On an area of rows 0 to 1079, a
    // window 600 tall with the assumed frame is 640 outside, so y is at most 1080 - 640 = 440 and
    // a window at 500 moves up to it. At 1200 outside the limit would be -120, and the outer max
    // returns 0.
    const int y = std::max(area.top(), std::min(pos().y(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != pos()) move(x, y);
}

void SettingsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A taller page makes the window grow downwards, perhaps past the edge of the screen. While it
    // is hidden showOver does the placing.
    if (isVisible()) keepOnScreen();
}

void SettingsWindow::fitSelectedTab() {
    const int selected = tabBar_->currentIndex();
    // Hidden pages take no room in the layout.
    for (int i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(i == selected);
    setWindowTitle(tabBar_->tabText(selected));
    // Applies the new size at once instead of at the next turn of the event loop, so a caller can
    // measure the window right after.
    if (layout()) layout()->activate();
}

}  // namespace quillory
