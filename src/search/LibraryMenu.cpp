#include "search/LibraryMenu.h"

#include "ui/kit/PopoverChrome.h"

#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/MenuRow.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Symbols.h"

#include <QPainter>
#include <QPointer>

namespace quillory {

namespace {
constexpr double buttonSide = 36;  // a 28-point symbol frame with 4 points of glass around it
constexpr double panelWidth = 260;
constexpr double panelPadding = 8;
constexpr double panelLift = 44;
constexpr double rowHeight = 36;
constexpr double stackSpacing = 4;
constexpr double dividerHeight = 5;  // a hairline with 2 points above and below
// The panel grows out of the gear's corner.
constexpr double enteringScale = 0.96;
constexpr QPointF bottomTrailing(1, 1);

// The panel draws its own glass, so that its entry and exit scale and fade it whole.
class LibraryMenuPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintPopoverPanel(painter, rect());
    }
};

}  // namespace

LibraryMenu::LibraryMenu(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The gear presses in and does not lift under the pointer.
    button_ = new GlassRoundButton({.symbol = QStringLiteral("gearshape"),
                                    .label = tr("Settings"),
                                    .action = [this] {
                                        if (fields_.isEnabled && fields_.setPresented)
                                            fields_.setPresented(!fields_.isPresented);
                                    }},
                                   {.pressedScale = 0.94, .liftsOnHover = false}, this);
    panel_ = new LibraryMenuPanel(this);
    panel_->setObjectName(QStringLiteral("libraryMenuPanel"));
    shadow_ = new PopoverShadowEffect(panel_, this);
    setGraphicsEffect(shadow_);
    for (int index = 0; index < 3; ++index) rows_.append(new MenuRow({}, panel_));
    divider_ = new PopoverDivider(panel_);
    menuKeyboardNavigation(panel_, [this] {
        if (fields_.setPresented) fields_.setPresented(false);
    });
    connect(&Appearance::current(), &Appearance::changed, this, [this] { repaintTree(this); });
    refreshRows();
    button_->setEnabled(fields_.isEnabled);
    panel_->setVisible(fields_.isPresented);
    resize(sizeHint());
    placeChildren();
}

LibraryMenu::~LibraryMenu() = default;

void LibraryMenu::setFields(Fields fields) {
    const QSize before = sizeHint();
    const bool wasPresented = fields_.isPresented;
    fields_ = std::move(fields);
    button_->setEnabled(fields_.isEnabled);
    refreshRows();
    if (fields_.isPresented != wasPresented) presentedChanged();
    if (sizeHint() != before) updateGeometry();
    placeChildren();
}

void LibraryMenu::presentedChanged() {
    // The shadow outside the menu follows every step; once the panel is hidden the menu gives
    // its room back.
    const auto stepped = [menu = QPointer<LibraryMenu>(this)] {
        if (!menu) return;
        menu->shadow_->update();
        if (menu->panel_->isHidden()) menu->updateGeometry();
    };
    if (fields_.isPresented) {
        panel_->show();
        // Under reduced motion the panel is there at once; an exit still running is called off.
        if (!Appearance::current().reduceMotion())
            scale_fade::enter(panel_, enteringScale, bottomTrailing, appFade, stepped);
        else if (scale_fade::isLeaving(panel_))
            scale_fade::enter(panel_, 1, bottomTrailing, Animation{}, stepped);
    } else if (panel_->isVisible() && !scale_fade::isLeaving(panel_)) {
        // It fades out in place, also under reduced motion.
        scale_fade::leave(panel_, appQuick, scale_fade::AfterLeaving::hide, stepped);
    }
}

void LibraryMenu::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    repaintTree(this);
}

void LibraryMenu::run(const std::function<void()> Fields::*action) {
    // The panel closes first, so the action runs with the menu already on its way out.
    const std::function<void()> callback = fields_.*action;
    if (fields_.setPresented) fields_.setPresented(false);
    if (callback) callback();
}

void LibraryMenu::refreshRows() {
    const QString account = fields_.accountName.isEmpty() ? tr("Account") : fields_.accountName;
    std::optional<MenuRow::Trailing> count;
    if (fields_.recentlyDeletedCount > 0)
        count = MenuRow::Trailing::text(QString::number(fields_.recentlyDeletedCount));
    rows_[0]->setFields({.title = account,
                         .symbol = QStringLiteral("person.crop.circle"),
                         .trailing = MenuRow::Trailing::symbol(QStringLiteral("chevron.right")),
                         .action = [this] { run(&Fields::onShowAccount); }});
    rows_[1]->setFields({.title = tr("Recently Deleted"),
                         .symbol = QStringLiteral("trash"),
                         .trailing = count,
                         .action = [this] { run(&Fields::onShowRecentlyDeleted); }});
    rows_[2]->setFields({.title = tr("Sign Out"),
                         .symbol = QStringLiteral("rectangle.portrait.and.arrow.right"),
                         .action = [this] { run(&Fields::onSignOut); }});
    const bool accountAvailable = fields_.accountUnavailable.isEmpty();
    for (MenuRow* row : {rows_[0], rows_[2]}) {
        if (!accountAvailable) {
            MenuRow::Fields dimmed = row->fields();
            dimmed.isDimmed = true;
            row->setFields(std::move(dimmed));
        }
        row->setEnabled(accountAvailable);
        row->setToolTip(fields_.accountUnavailable);
    }
}

QSize LibraryMenu::panelSize() const {
    const double height = 2 * panelPadding + rows_.size() * rowHeight + rows_.size() * stackSpacing + dividerHeight;
    return QSize(int(panelWidth), int(height));
}

QSize LibraryMenu::sizeHint() const {
    const QSize button{int(buttonSide), int(buttonSide)};
    // A panel on its way out keeps its room until it is gone.
    if (!fields_.isPresented && panel_->isHidden()) return button;
    const QSize panel = panelSize();
    return QSize(std::max(button.width(), panel.width()), panel.height() + int(panelLift));
}

void LibraryMenu::placeChildren() {
    // Both sit on the bottom-right corner: the button there, the panel above it.
    button_->setGeometry(width() - int(buttonSide), height() - int(buttonSide), int(buttonSide), int(buttonSide));
    const QSize panel = panelSize();
    panel_->setGeometry(width() - panel.width(), height() - int(panelLift) - panel.height(), panel.width(),
                        panel.height());
    const int rowWidth = int(panelWidth - 2 * panelPadding);
    double y = panelPadding;
    for (int index = 0; index < rows_.size(); ++index) {
        if (index == 2) {
            divider_->setGeometry(int(panelPadding), int(y), rowWidth, int(dividerHeight));
            y += dividerHeight + stackSpacing;
        }
        rows_[index]->setGeometry(int(panelPadding), int(y), rowWidth, int(rowHeight));
        y += rowHeight + stackSpacing;
    }
    update();
}

void LibraryMenu::resizeEvent(QResizeEvent*) { placeChildren(); }

}  // namespace quillory
