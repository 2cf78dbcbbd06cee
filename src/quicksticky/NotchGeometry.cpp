/*
 * Chooses one screen and derives the panel's strip from the gap between its top areas or from
 * fallback sizes.
 */
#include "quicksticky/NotchGeometry.h"

#include <algorithm>

namespace quillory {

namespace {
constexpr double fallbackWidth = 190;
constexpr double fallbackHeight = 32;
}  // namespace

std::optional<NotchGeometry> NotchGeometry::compute(const QList<ScreenDescription>& screens) {
    if (screens.isEmpty()) return std::nullopt;
    const auto withInset = std::ranges::find_if(screens, [](const ScreenDescription& s) { return s.topInset > 0; });
    const ScreenDescription& screen = withInset != screens.end() ? *withInset : screens.front();

    const QRectF& frame = screen.frame;
    const double top = screen.topInset;
    // Areas ending at x 650 and starting at 850, with top edge 900 and inset 32, give x 650, y
    // 868, 200 by 32.
    const auto& left = screen.auxiliaryTopLeftArea;
    const auto& right = screen.auxiliaryTopRightArea;
    // QRectF's right() and bottom() are its maximum x and y; in these coordinates bottom() is the top edge.
    if (top > 0 && left && right && left->right() < right->left())
        return NotchGeometry{QRectF(left->right(), frame.bottom() - top, right->left() - left->right(), top), true};

    // Top edge 900 and visible top 875 give 25; with nothing reserved the fallback of 32 applies.
    double height = frame.bottom() - screen.visibleFrame.bottom();
    if (height <= 0) height = fallbackHeight;
    return NotchGeometry{QRectF(frame.center().x() - fallbackWidth / 2, frame.bottom() - height, fallbackWidth, height),
                         false};
}

}  // namespace quillory
