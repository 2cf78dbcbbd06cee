#include "quicksticky/QuickStickySetting.h"

#include <QSettings>
#include <QVariant>

namespace quillory {

bool isQuickStickyEnabled(const QSettings& settings) {
    const QVariant value = settings.value(QLatin1StringView(quickStickyEnabledKey));
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // Written to an INI file, a Boolean reads back as text.
    return !(value.typeId() == QMetaType::QString && value.toString() == u"false");
}

}  // namespace quillory
