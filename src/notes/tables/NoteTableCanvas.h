#pragma once

#include "notes/tables/NoteTableLayout.h"
#include "notes/tables/NoteTableValues.h"

#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>

class QPainter;

namespace quillory {

class KitClock;

// Draws one measured table: header tint, grid, cell texts and markers, the rounded outline, the
// note selection's tint, the cell selection and a row or column drag, and the short slide of
// pictures that follows a move. It never takes the pointer: the views over it do. Colours are
// resolved at every paint, in the appearance of that moment.
class NoteTableCanvas : public QWidget {
    Q_OBJECT
public:
    struct State {
        std::optional<NoteTableCellPosition> editing;  // its text and marker are left to the cell editor
        std::optional<NoteTableSelection> selection;
        std::optional<NoteTableReorder> reordering;
        bool isInNoteSelection = false;
    };

    static constexpr double slideDuration = 0.3;

    // A slide present when the canvas is made already happened: it is never animated.
    NoteTableCanvas(std::shared_ptr<const NoteTableLayout> layout, const std::optional<NoteTableSlide>& slide,
                    QWidget* parent = nullptr);
    ~NoteTableCanvas() override;

    // The block's values on every update. A slide with a new id starts from the picture of what is
    // shown now, while the old layout is still held.
    void apply(std::shared_ptr<const NoteTableLayout> layout, const State& state,
               const std::optional<NoteTableSlide>& slide);

    const std::shared_ptr<const NoteTableLayout>& layout() const { return layout_; }
    const State& state() const { return state_; }
    std::optional<QUuid> lastSlide() const { return lastSlide_; }
    bool isSliding() const { return sliding_.has_value(); }

    // The table as drawn outside a slide, over the `exposed` part.
    static void draw(QPainter& painter, const State& state, const NoteTableLayout& layout, const QRectF& exposed);
    // The accent outline of a cell range: rounded (7.5) only at the table's own corners.
    static QPainterPath selectionPath(const NoteTableLayout& layout, int firstRow, int lastRow, int firstColumn,
                                      int lastColumn);
    // Both corners clamped into the table; none without a selection or for an empty table.
    static std::optional<NoteTableSelection> clampedSelection(const std::optional<NoteTableSelection>& selection,
                                                              const NoteTableLayout& layout);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Strip {
        QPixmap image;
        QRectF from;
        QRectF to;
    };
    struct Sliding {
        QList<Strip> strips;
        QPixmap before;
        double start = 0;
    };

    void startSlide(const NoteTableReorder& moved, const NoteTableLayout& next);
    void slideOn();
    void stopSlide();

    std::shared_ptr<const NoteTableLayout> layout_;
    State state_;
    std::optional<QUuid> lastSlide_;
    std::optional<Sliding> sliding_;
    QPointer<KitClock> clock_;
    bool holdingFrames_ = false;
};

}  // namespace quillory
