#pragma once

#include "platform/BasicsStep.h"

#include <QString>
#include <QStringView>
#include <set>

namespace quillory { struct Space; }

namespace quillory {

// A set of basics steps; iterates in the checklist's order.
using BasicsSteps = std::set<BasicsStep>;

// The steps named in the stored "learnedBasics" text: names split at ",", unknown ones dropped.
BasicsSteps learnedBasicsSteps(QStringView stored);
// The text stored for `steps`: their names in the checklist's order, joined by ",".
QString learnedBasicsText(const BasicsSteps& steps);

// The steps a change of the current space shows the user has learned: new cards by their kind,
// a card joining a pile, a colour set, changed or cleared. A switch to another space shows none.
BasicsSteps detectLearnedBasics(const Space& old, const Space& now);

}  // namespace quillory
