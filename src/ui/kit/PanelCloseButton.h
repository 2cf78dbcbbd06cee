#pragma once

#include "ui/kit/GlassRoundButton.h"

#include <functional>

class QWidget;

namespace quillory {

// The small round "xmark" in the header of a panel or sidebar that Escape also closes.
GlassRoundButton* makePanelCloseButton(std::function<void()> close, QWidget* parent);

}  // namespace quillory
