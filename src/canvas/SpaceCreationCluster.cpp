/*
 * Shows the + button in the canvas's corner and builds, places and removes the menu above it. A
 * press only changes the view state through toggleCreationMenu; the resulting stateChanged signal
 * brings control to sync, which makes the button and menu match that state. Because of this, the
 * menu also follows when something else opens or closes it. Resizing the view only moves the two.
 */
#include "canvas/SpaceCreationCluster.h"

#include "canvas/SpaceCanvasMenus.h"
#include "canvas/SpaceCreationMenu.h"
#include "canvas/SpaceView.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QEvent>
#include <QPainter>

namespace quillory {

namespace {

constexpr int side = 36;
constexpr double plusPointSize = 16;
// The menu grows out of the button's corner: from 96 % about its panel's bottom-trailing corner.
constexpr double menuEntryScale = 0.96;

// The + on a glass circle, turned into an × while the menu is open.
class PlusButton final : public PressableButton {
public:
    explicit PlusButton(QWidget* parent) : PressableButton({0.96}, parent), turn_(new Tween(0, this)) {
        connect(turn_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Add to space"));
    }
    void setOpen(bool open) {
        // sync calls this on every state or input change, so an unchanged value must not restart
        // the turn.
        if (open == open_) return;
        open_ = open;
        setAccessibleName(open ? QStringLiteral("Close creation menu") : QStringLiteral("Add to space"));
        turn_->moveTo(open ? 45 : 0, appFade, !Appearance::current().reduceMotion());
        update();
    }
    double turn() const { return turn_->value(); }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        GlassLook look;
        look.interactive = true;
        paintGlass(painter, rect, rect.width() / 2, look);
        painter.save();
        // The origin moves to the button's centre so that the plus turns about its own middle; the
        // box is shifted back by the same amount to lie around that origin.
        painter.translate(rect.center());
        painter.rotate(turn_->value());
        const QRectF box = rect.translated(-rect.center());
        paintSymbol(painter, box, QStringLiteral("plus"), plusPointSize, Appearance::current().primary(),
                    QFont::Medium);
        painter.restore();
    }

private:
    bool open_ = true;  // set closed below, so the accessible name is written once
    Tween* turn_;
};

}  // namespace

SpaceCreationCluster::SpaceCreationCluster(SpaceView& view)
    : QObject(&view), view_(view), button_(new PlusButton(&view)) {
    auto* plus = static_cast<PlusButton*>(button_);
    plus->setOpen(false);
    plus->setAction([this] { toggleCreationMenu(view_); });
    connect(&view, &SpaceView::stateChanged, this, &SpaceCreationCluster::sync);
    connect(&view, &SpaceView::inputsChanged, this, &SpaceCreationCluster::sync);
    view.installEventFilter(this);
    button_->show();
    sync();
}

// The menu is a child of the view, not of this object, so it has to be deleted here. If the view
// has already destroyed it, the QPointer is null and the delete does nothing.
SpaceCreationCluster::~SpaceCreationCluster() { delete menu_; }

SpaceCreationMenu* SpaceCreationCluster::menu() const { return menu_; }

double SpaceCreationCluster::plusTurn() const { return static_cast<PlusButton*>(button_)->turn(); }

void SpaceCreationCluster::sync() {
    const SpaceViewState& s = view_.state();
    static_cast<PlusButton*>(button_)->setOpen(s.isCreationMenuPresented);
    button_->setEnabled(view_.inputs().isReady && !s.editingTitleID);
    const bool isBoard = view_.inputs().folder && view_.inputs().folder->isBoard;
    const bool animated = !Appearance::current().reduceMotion();
    // The shape row is decided when the menu is constructed, so a change between board and folder
    // needs a new panel rather than an update.
    if (menu_ && (!s.isCreationMenuPresented || menuIsBoard_ != isBoard)) {
        // A row's action may close the menu from inside the panel, so it leaves later.
        if (animated) {
            scale_fade::leave(menu_, appQuick);
        } else {
            menu_->hide();
            menu_->deleteLater();
        }
        // Cleared at once, although the old panel may still be fading, so that the code below can
        // build its replacement in the same pass.
        menu_ = nullptr;
    }
    const bool entering = s.isCreationMenuPresented && !menu_;
    if (entering) {
        menu_ = new SpaceCreationMenu(view_, isBoard, &view_);
        menuIsBoard_ = isBoard;
        menu_->show();
    }
    place();
    if (entering && animated) {
        // Runs after place(), which has given the menu its final size. The corner is passed as a
        // fraction of that size; the + 1 is there because QRect's right and bottom name the last
        // pixel inside, not the edge.
        const QRect glass = menu_->panelRect();
        const QPointF corner(double(glass.right() + 1) / menu_->width(), double(glass.bottom() + 1) / menu_->height());
        scale_fade::enter(menu_, menuEntryScale, corner, appFade);
    }
}

void SpaceCreationCluster::place() {
    // In a view of 800 by 600 the corner is (776, 576), the button's top left is (740, 540), and
    // the glass ends at x 776 and y 528.
    const QPoint corner(view_.width() - int(inset), view_.height() - int(inset));
    button_->move(corner - QPoint(side, side));
    button_->raise();
    if (!menu_) return;
    // The panel's glass (inside its shadow margin) ends at the button's trailing edge, 12 above it.
    menu_->adjustSize();
    const QRect glass = menu_->panelRect();
    menu_->move(corner.x() - glass.right() - 1, button_->y() - int(spacing) - glass.bottom() - 1);
    menu_->raise();
}

// Returns false so that the view still handles its own resize.
bool SpaceCreationCluster::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &view_ && event->type() == QEvent::Resize) place();
    return false;
}

}  // namespace quillory
