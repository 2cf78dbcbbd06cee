/*
 * Builds the panel of creation actions, and the glass panel class it stands on. SpaceMenuPanel
 * supplies the margin for the shadow, the vertical stack and the painting; SpaceCreationMenu fills
 * the stack with rows, led by a line of shape buttons on a board. A click runs one of the canvas
 * menu functions with the viewport size read at that moment. Hover is kept in the view state as a
 * title rather than in the buttons.
 */
#include "canvas/SpaceCreationMenu.h"

#include "canvas/SpaceCanvasMenus.h"
#include "ui/kit/SpaceRightClickReader.h"
#include "canvas/SpaceView.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/MenuRow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <array>

namespace quillory {

namespace {

constexpr double panelRadius = 20;

// One shape button of the board's creation menu: the outline of its kind, a soft fill under
// the pointer. It stays out of the keyboard navigation.
class ShapeButton : public QAbstractButton {
public:
    ShapeButton(SpaceView& view, DiagramShapeKind kind, QString name, QWidget* parent)
        : QAbstractButton(parent), view_(view), kind_(kind), name_(std::move(name)) {
        setToolTip(name_);
        setAccessibleName(name_);
        // Makes Qt repaint the button when the pointer enters or leaves, which is when the fill
        // has to appear or go.
        setAttribute(Qt::WA_Hover);
        setFixedHeight(36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // One title in the view state stands for the highlighted entry, so naming this button replaces
    // whichever entry was named before. Names must therefore differ within a menu, or two entries
    // would light up together.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        view_.changeState([&](SpaceViewState& s) { s.hoveredCreationTitle = name_; });
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        view_.changeState([](SpaceViewState& s) { s.hoveredCreationTitle.reset(); });
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance& look = Appearance::current();
        const QRectF bounds = QRectF(rect());
        if (isDown() || view_.state().hoveredCreationTitle == name_)
            painter.fillPath(continuousRoundedRect(bounds, 12), look.primary(isDown() ? 0.14 : 0.1));
        // Pressed, the glyph shrinks to 0.94 like the kit's pressable buttons.
        const double scale = isDown() ? 0.94 : 1.0;
        // The size and the shift to the centre use the same scale, so the glyph shrinks about its
        // middle: 26 by 18 at rest, 24.44 by 16.92 while pressed.
        const QRectF glyph = QRectF(0, 0, 26 * scale, 18 * scale).translated(bounds.center() - QPointF(13, 9) * scale);
        painter.setPen(QPen(look.primary(0.75), 1.5));
        switch (kind_) {
        case DiagramShapeKind::rectangle: painter.drawRect(glyph); break;
        case DiagramShapeKind::roundedRectangle: painter.drawRoundedRect(glyph, 5, 5); break;
        case DiagramShapeKind::ellipse: painter.drawEllipse(glyph); break;
        case DiagramShapeKind::diamond:
            // The corners are the midpoints of the glyph box's four sides, in order around it.
            painter.drawPolygon(QPolygonF({QPointF(glyph.center().x(), glyph.top()), QPointF(glyph.right(), glyph.center().y()),
                                           QPointF(glyph.center().x(), glyph.bottom()), QPointF(glyph.left(), glyph.center().y())}));
            break;
        }
    }

private:
    SpaceView& view_;
    DiagramShapeKind kind_;
    QString name_;
};

}  // namespace

// The given width is that of the visible glass. The widget is wider by the shadow margin on both
// sides, and the layout's inset adds 8 more so that the rows stay clear of the glass edge.
SpaceMenuPanel::SpaceMenuPanel(int panelWidth, QWidget* parent) : QWidget(parent) {
    stack_ = new QVBoxLayout(this);
    stack_->setSpacing(4);
    const int inset = shadowMargin + 8;
    stack_->setContentsMargins(inset, inset, inset, inset);
    setFixedWidth(panelWidth + 2 * shadowMargin);
    setAttribute(Qt::WA_TranslucentBackground);
    setProperty(SpaceRightClickReader::keepsRightClicks, true);
    // Its glass reads what lies behind it from its first paint on, a fade's first frame included.
    new GlassBackdrop(*this);
}

// Code that lines the panel up with something else should use this rectangle, as the widget's own
// edges include the shadow margin.
QRect SpaceMenuPanel::panelRect() const {
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

// The size is settled first because the top left is worked out from it: 200 by 101 centred on
// (300, 200) gives (200, 149.5), rounded to (200, 150). The margin is equal on all sides, so the
// glass is centred too.
void SpaceMenuPanel::placeCenter(QPointF center) {
    adjustSize();
    move(QPointF(center - QPointF(width(), height()) / 2).toPoint());
}

void SpaceMenuPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassLook look;
    look.tint = Appearance::current().windowBackground();
    look.tintOpacity = 0.4;
    look.shadow = true;
    // Painting only within panelRect leaves the margin free for the shadow, which would otherwise
    // be cut off at the widget's edge.
    paintGlass(painter, QRectF(panelRect()), panelRadius, look);
}

SpaceCreationMenu::SpaceCreationMenu(SpaceView& view, bool isBoard, QWidget* parent)
    : SpaceMenuPanel(panelWidth, parent) {
    setAccessibleName(QStringLiteral("Add to space"));
    // Every action measures the viewport when it runs, as the host reports it.
    auto size = [&view] { return view.state().viewportSize; };
    if (isBoard) {
        auto* shapes = new QHBoxLayout;
        shapes->setSpacing(4);
        const std::array<std::pair<DiagramShapeKind, QString>, 4> kinds{{
            {DiagramShapeKind::rectangle, QStringLiteral("Rectangle")},
            {DiagramShapeKind::roundedRectangle, QStringLiteral("Rounded rectangle")},
            {DiagramShapeKind::ellipse, QStringLiteral("Ellipse")},
            {DiagramShapeKind::diamond, QStringLiteral("Diamond")},
        }};
        for (const auto& [kind, name] : kinds) {
            auto* button = new ShapeButton(view, kind, name, this);
            // The click comes long after the constructor has returned, so the size reader and the
            // kind are captured by value. Only the view is held by reference, and it must outlive
            // the menu.
            connect(button, &QAbstractButton::clicked, this, [&view, size, kind] { createShape(view, size(), kind); });
            shapes->addWidget(button);
        }
        stack()->addLayout(shapes);
    }
    // This helper may capture everything by reference because it is used only during construction;
    // the actions passed to it are kept for later and must not refer to locals.
    const auto row = [&](const QString& title, const QString& symbol, std::function<void()> action) {
        stack()->addWidget(canvasMenuRow(view, title, symbol, std::nullopt, std::move(action), this));
    };
    row(QStringLiteral("Note"), QStringLiteral("note.text"), [&view, size] { createNote(view, size(), NoteCardStyle::document); });
    row(QStringLiteral("Sticky"), QStringLiteral("note"), [&view, size] { createSticky(view, size()); });
    row(QStringLiteral("Text"), QStringLiteral("textformat"), [&view, size] { createText(view, size()); });
    row(QStringLiteral("Import…"), QStringLiteral("square.and.arrow.down"), [&view, size] { startImport(view, size()); });
    row(QStringLiteral("Link"), QStringLiteral("link"), [&view, size] { openLinkEntry(view, size()); });
    row(QStringLiteral("Folder"), QStringLiteral("folder"),
        [&view, size] { createContainer(view, size(), SpaceContainerKind::folder); });
    row(QStringLiteral("Board"), QStringLiteral("point.3.connected.trianglepath.dotted"),
        [&view, size] { createContainer(view, size(), SpaceContainerKind::board); });
    menuKeyboardNavigation(this, [&view] { view.closeMenus(); });
    // The width is already fixed, so this sets the height from the rows now in the stack.
    adjustSize();
}

}  // namespace quillory
