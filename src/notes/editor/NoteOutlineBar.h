#pragma once

#include "notes/editor/NoteOutline.h"
#include "ui/kit/AnimationCurves.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace quillory {

class NoteOutlineBar;
class Tween;

// One heading's row of the outline bar: a clear strip the full width of the bar that takes the
// pointer, with a short capsule at its leading edge.
class NoteOutlineTick : public QAbstractButton {
    Q_OBJECT
public:
    NoteOutlineTick(NoteOutlineBar& bar, int position, QWidget* parent);

    int position() const { return position_; }
    const NoteOutlineEntry& entry() const;
    bool isActive() const;
    // The capsule as drawn now, in the row's coordinates.
    double tickWidth() const;
    QColor tickColor() const;
    // Moves the capsule towards its look; at once when `animated` is false.
    void setLook(double width, bool primary, const Animation& animation, bool animated);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    NoteOutlineBar& bar_;
    int position_;
    Tween* width_;
    Tween* primary_;  // 0: the secondary colour at 0.55, 1: the primary colour
};

// The floating preview beside a hovered tick: the heading's title and the start of its section on
// glass. It never takes the pointer.
class NoteOutlinePreviewBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr double bubbleWidth = 300;
    static constexpr double horizontalPadding = 16;
    static constexpr double verticalPadding = 12;
    static constexpr double cornerRadius = 12;
    // Room around the glass for its shadow (radius 24, 12 down).
    static constexpr double shadowMargin = 24;
    static constexpr double shadowDrop = 12;

    NoteOutlinePreviewBubble(const QString& title, const QString& preview, QWidget* parent);

    const QString& title() const { return title_; }
    const QString& preview() const { return preview_; }
    // The lines drawn: at most two of the title, then at most three of the preview.
    const QStringList& titleLines() const { return titleLines_; }
    const QStringList& previewLines() const { return previewLines_; }
    // The glass, in the bubble's coordinates.
    QRectF glassRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString preview_;
    QStringList titleLines_;
    QStringList previewLines_;
};

// The column of heading ticks at the editor's leading edge: one per heading that fits, the one in
// view longer and darker; hovering magnifies a tick and its neighbours and shows a preview, and a
// click scrolls the note to the heading.
class NoteOutlineBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double barWidth = 44;
    static constexpr double tickHeight = 2;
    static constexpr double widestRow = 18;
    static constexpr double bubbleOffset = 48;  // from the row's leading edge
    static constexpr double bubbleEntryScale = 0.96;
    static inline const QString hint = QStringLiteral("Scrolls to this heading");

    struct Fields {
        QList<NoteOutlineEntry> entries;
        std::optional<int> activeIndex;
        std::function<QString(const NoteOutlineEntry&)> preview;
        std::function<void(int)> onSelect;
    };

    // One tick per 8 pt of height.
    static int capacity(double height);
    // 18 pt apart when there is room, closer otherwise.
    static double rowHeight(double height, qsizetype shown);
    // The position of the last shown entry at or before `activeIndex`, so a heading thinned away
    // is stood for by the nearest shown one above it.
    static std::optional<int> activePosition(const QList<NoteOutlineEntry>& shown, std::optional<int> activeIndex);
    static double baseWidth(int level);
    static double tickWidth(int level, int position, std::optional<int> hovered, std::optional<int> active);
    static bool isPrimary(int position, std::optional<int> hovered, std::optional<int> active);

    // The preview bubble is a child of `bubbleHost` (the editor), so that it floats over the text.
    NoteOutlineBar(Fields fields, QWidget* bubbleHost, QWidget* parent);
    ~NoteOutlineBar() override;

    // New entries or a new active heading; the hover stays unless its tick went.
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    const QList<NoteOutlineEntry>& shownEntries() const { return shown_; }
    std::optional<int> hoveredPosition() const { return hovered_; }
    std::optional<int> activePosition() const { return activePosition(shown_, fields_.activeIndex); }
    const QList<NoteOutlineTick*>& ticks() const { return ticks_; }
    NoteOutlinePreviewBubble* bubble() const { return bubble_; }

    // Keyed by position: a late leave of another row never clears the hover of the new one.
    void rowEntered(int position);
    void rowLeft(int position);
    void select(int position);
    // The bar is on its way out: the hover ends and the preview fades with it.
    void dismissPreview();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void restyle(bool hoverChanged);
    void showBubble();
    void dropBubble();

    Fields fields_;
    QPointer<QWidget> bubbleHost_;
    QList<NoteOutlineEntry> shown_;
    QList<NoteOutlineTick*> ticks_;
    std::optional<int> hovered_;
    std::optional<int> lastActive_;
    QPointer<NoteOutlinePreviewBubble> bubble_;
};

}  // namespace quillory
