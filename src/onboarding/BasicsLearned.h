#pragma once

#include "platform/BasicsStep.h"

#include <QString>
#include <QStringView>
#include <set>

namespace quillory {

// A set of basics steps; iterates in the checklist's order.
using BasicsSteps = std::set<BasicsStep>;

// The steps named in the stored "learnedBasics" text: names split at ",", unknown ones dropped.
BasicsSteps learnedBasicsSteps(QStringView stored);
// The text stored for `steps`: their names in the checklist's order, joined by ",".
QString learnedBasicsText(const BasicsSteps& steps);

}  // namespace quillory
