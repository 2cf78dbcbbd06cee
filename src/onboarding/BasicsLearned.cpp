#include "onboarding/BasicsLearned.h"

#include <QStringList>

namespace quillory {

BasicsSteps learnedBasicsSteps(QStringView stored) {
    BasicsSteps steps;
    for (const QStringView name : stored.split(u',')) {
        if (const auto step = fromRawValue<BasicsStep>(name)) steps.insert(*step);
    }
    return steps;
}

QString learnedBasicsText(const BasicsSteps& steps) {
    QStringList names;
    for (const BasicsStep step : steps) names.append(rawValue(step));
    return names.join(u',');
}

}  // namespace quillory
