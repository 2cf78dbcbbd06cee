#pragma once

#include "model/space/Space.h"
#include "platform/AnalyticsEvent.h"

#include <QList>

namespace quillory {

// The usage events that one change of the current space makes, in sending order: new cards,
// recoloured stickies, then cards that joined a pile. None when the two values are different
// spaces (switching spaces reports nothing here). Only kinds, colours and counts are read.
QList<AnalyticsEvent> spaceChangeEvents(const Space& old, const Space& now);

// Sends spaceChangeEvents; the main window calls it after every change of its current space.
void sendEventsForSpaceChange(const Space& old, const Space& now);

}  // namespace quillory
