#pragma once

#include "canvas/SpaceViewCallbacks.h"
#include "canvas/SpaceViewInputs.h"

#include <QUuid>
#include <optional>

namespace quillory {

class ContentView;

// The canvas host: what the window hands the canvas of one level (the space's own level, or
// the inside of an open folder or board) and what it does with the canvas's reports.
namespace space_level {

SpaceViewInputs inputs(ContentView& view, const std::optional<QUuid>& container);
SpaceViewCallbacks callbacks(ContentView& view, const std::optional<QUuid>& container);
// Only the innermost open level takes pointer input, and only while nothing else is under way.
bool takesInput(const ContentView& view, const std::optional<QUuid>& container);

}  // namespace space_level

}  // namespace quillory
