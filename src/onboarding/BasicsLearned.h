#pragma once

#include "platform/BasicsStep.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <set>

namespace quillory { struct Space; }

namespace quillory {

// A set of basics steps; iterates in the checklist's order.
using BasicsSteps = std::set<BasicsStep>;

// How many steps there are: the checklist's denominator and its test for completion.
inline constexpr int basicsStepCount = int(RawValues<BasicsStep>::values.size());

// The texts of a step's checklist row. The detail marks bold parts with "**"; key names in it
// and in the hint are this platform's.
QString stepTitle(BasicsStep step);
QString stepDetail(BasicsStep step);
// The shortcut shown at the end of the row; only note, search and space have one.
std::optional<QString> stepShortcutHint(BasicsStep step);

// The steps named in the stored "learnedBasics" text: names split at ",", empty pieces and
// names of no step dropped, no trimming, case-sensitive.
BasicsSteps learnedSet(QStringView stored);
// The text stored for `steps`: their names in the checklist's order, joined by ",".
QString learnedString(const BasicsSteps& steps);

// The steps a change of the current space shows the user has learned: new cards by their kind,
// a card joining a pile, a colour set, changed or cleared. A switch to another space shows none.
BasicsSteps detectLearned(const Space& old, const Space& now);

}  // namespace quillory
