#pragma once

#include "model/space/SpaceEntry.h"
#include "quicksticky/QuickStickyModel.h"

#include <QMenu>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QMimeData;
class QPlainTextEdit;

namespace quillory {

class PlayfulText;
class Tween;
struct Animation;

// Everything the notch panel draws: one black shape hanging from the top edge of the screen
// that changes with the model's phase (the bare notch, the peek row, the writing card, the
// confirmation row, the drop card), always in the dark look. It owns no data: every action is
// one call on the model, and it repaints from the model's change signals. Main thread only.
class QuickStickyView : public QWidget {
    Q_OBJECT
public:
    using Phase = QuickStickyModel::Phase;

    static constexpr double openWidth = 440;
    static constexpr double openHeight = 200;
    static constexpr double idleExtra = 42;
    static constexpr double peekExtra = 102;
    static constexpr double savedWingCap = 240;
    static constexpr double savedWingMargin = 47;
    static constexpr double savedMinimumExtra = 210;
    static constexpr double bounceDuration = 0.4;

    QuickStickyView(QuickStickyModel& model, QSizeF notchSize, QWidget* parent = nullptr);
    ~QuickStickyView() override;

    // The shape's size in each phase, for a notch of `notch`.
    static QSizeF panelSize(Phase phase, QSizeF notch, bool canSave, bool isDropTargeted,
                            const std::optional<SpaceEntry>& savedSpace);
    // The confirmation row's width: two equal wings, each wide enough for the name (capped),
    // around the notch.
    static double savedWidth(double notchWidth, const std::optional<SpaceEntry>& savedSpace);
    static double bottomRadius(Phase phase);
    // Square top corners, the bottom two rounded by `radius`, at the origin.
    static QPainterPath panelShape(QSizeF size, double radius);
    // The symbol a space shows here; the default one for an unknown icon or no space.
    static QString spaceSymbol(const std::optional<SpaceEntry>& space);
    // The text of the Save button: Ctrl with Return as this desktop writes it.
    static QString saveShortcutText();

    QSizeF notchSize() const { return notch_; }
    // Where the shape is drawn now (mid-motion included), and where it is heading.
    QRectF shapeRect() const;
    QRectF targetShapeRect() const;
    double displayedRadius() const;

    // The view's own state: whether the editor has the keyboard and how often the saved row
    // appeared.
    bool isWriting() const;
    int arrivals() const { return arrivals_; }

    QPlainTextEdit* editor() const { return editor_; }
    PlayfulText* placeholder() const { return placeholder_; }
    QWidget* plusButton() const { return plusButton_; }
    QWidget* saveButton() const { return saveButton_; }
    QWidget* picker() const { return picker_; }
    // Built afresh each time the picker opens; none before.
    QMenu* spaceMenu() const { return menu_; }
    void openSpaceMenu();

    // What a drop of `data` does: false when refused; true once the files are on their way
    // to the model (handed over on the next turn of the event loop).
    bool handleDrop(const QMimeData& data);

    // The space menu opened (true) or closed (false).
    std::function<void(bool)> onMenuTracking;
    // The drawn shape moved or changed size, in the view's coordinates.
    std::function<void(const QPainterPath&)> onShapeChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    Animation phaseAnimation() const;
    bool reduceMotion() const;
    void phaseChanged(Phase phase);
    // Moves the shape to the phase's size and corners with `animation`, or at once when not `animated`.
    void animateShape(const Animation& animation, bool animated = true);
    void bounce(Tween* tween);
    static double bounceScale(const Tween* tween);
    void layoutChildren();
    void updateChildren();
    bool handleEditorKey(QKeyEvent* event);
    QRectF openContentRect() const;
    QRectF editorAreaRect() const;

    void paintPhase(QPainter& painter, Phase phase, double presence);
    void paintIdleDot(QPainter& painter, double presence);
    void paintPeekRow(QPainter& painter, double presence);
    void paintSavedRow(QPainter& painter, double presence);
    void paintDropCard(QPainter& painter, double presence);
    void paintShrinkingText(QPainter& painter);

    QuickStickyModel& model_;
    QSizeF notch_;
    Phase shownPhase_;
    Phase leavingPhase_;
    Tween* width_;
    Tween* height_;
    Tween* radius_;
    Tween* transition_;  // 0 → 1 as the new phase's content comes in and the old one leaves
    Tween* sending_;     // 0 → 1 as the text shrinks into the notch
    Tween* idleDot_;     // presence of the idle dot
    Tween* targeted_;    // 0 → 1 as the drop card grows under a hovering drag
    Tween* savedBounce_; // 0 → 1 once per arrival of the saved row: its symbol bounces
    Tween* badgeBounce_; // 0 → 1 at each change of the drop target: the arrow bounces
    int arrivals_ = 0;
    QPixmap sentText_;

    QWidget* openContent_;
    QPlainTextEdit* editor_;
    PlayfulText* placeholder_;
    QWidget* picker_;
    QWidget* saveButton_;
    QWidget* plusButton_;
    QPointer<QMenu> menu_;
};

}  // namespace quillory
