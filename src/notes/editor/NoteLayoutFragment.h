#pragma once

#include "notes/editor/NoteTextAttributes.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTextBlock>
#include <functional>
#include <optional>

class QPainter;

namespace quillory {

// The decorations of one laid-out paragraph: the box behind code, the bar beside quotes, the box
// and icon of callouts, and list markers. Qt draws the text; this draws what the text does not
// carry, boxes and bars under it, markers over it. Geometry is in the fragment's own space:
// origin at the top-left of the paragraph's frame (its margins included), y downwards, x from
// the container's leading edge.
class NoteLayoutFragment {
public:
    struct CodeBox {
        QRectF frame;
        bool roundsTop = true;
        bool roundsBottom = true;
        bool operator==(const CodeBox&) const = default;
    };
    struct Extent {
        double top = 0;
        double bottom = 0;
    };

    // A fragment over a laid-out paragraph of a text; the info is read from the paragraph.
    explicit NoteLayoutFragment(const QTextBlock& paragraph);

    NoteParagraphInfo info;
    // The number of the ordered-list paragraph starting at an offset, or none.
    std::function<std::optional<int>(int)> numberProvider = [](int) { return std::optional<int>(); };

    const QTextBlock& paragraph() const { return paragraph_; }
    // The paragraph's frame in text coordinates; empty when it is not laid out.
    QRectF frame() const { return frame_; }
    std::optional<int> startOffset() const;
    std::optional<double> firstBaseline() const;
    // The first line's leading x, where the text starts after its indent.
    double firstLineX() const;
    std::optional<Extent> lineExtent(const QFont& font) const;
    bool followsQuoteParagraph() const;

    std::optional<CodeBox> codeBlockBackgroundFrame() const;
    std::optional<QRectF> calloutFrame() const;
    // The frame grown by what the decorations draw outside it.
    QRectF renderingSurfaceBounds() const;

    // `origin` is where the fragment's frame lies in the painter's space.
    void drawUnderText(QPainter& painter, const QPointF& origin) const;
    void drawOverText(QPainter& painter, const QPointF& origin) const;

private:
    QTextBlock paragraph_;
    QRectF frame_;
    QPointF layoutOrigin_;   // the paragraph layout's origin in fragment space
    double containerWidth_ = 0;
};

// The system symbol of a callout kind, compared upper-cased; "info.circle" for any other kind.
QString calloutSymbolName(const QString& kind);
// The callout's icon in the accent colour of the current appearance, rasterised once per symbol
// and appearance at three times its size; none for an unknown symbol.
std::optional<QImage> calloutIconImage(const QString& kind);
// How many icons have been rasterised so far.
int calloutIconCacheCount();

}  // namespace quillory
