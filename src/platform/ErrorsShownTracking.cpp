/*
 * Reduces the window's five values to flags and compares them with the flags of the previous call,
 * so that only a change from off to on sends an event. The constructor stores its flags without
 * sending.
 */
#include "platform/ErrorsShownTracking.h"

#include "platform/AnalyticsEvent.h"

namespace quillory {

ErrorsShownTracking::ErrorsShownTracking() : ErrorsShownTracking(Values{}) {}

ErrorsShownTracking::ErrorsShownTracking(const Values& initial) : flags_(flagsOf(initial)) {}

ErrorsShownTracking::Flags ErrorsShownTracking::flagsOf(const Values& values) {
    return {values.importError.has_value(), values.exportError.has_value(), values.openError.has_value(),
            values.saveFailed, values.libraryWarning};
}

void ErrorsShownTracking::update(const Values& values) {
    const Flags now = flagsOf(values);
    using Area = AnalyticsEvent::ErrorArea;
    const auto report = [](bool before, bool after, Area area) {
        // A new message in an error that is already set sends nothing; the value must first be
        // seen empty.
        if (after && !before) AnalyticsEvent::send(AnalyticsEvent::ErrorShown{area});
    };
    report(flags_.importError, now.importError, Area::import);
    report(flags_.exportError, now.exportError, Area::export_);
    report(flags_.openError, now.openError, Area::open);
    report(flags_.saveFailed, now.saveFailed, Area::save);
    report(flags_.libraryWarning, now.libraryWarning, Area::library);
    // Stored last, since the reports above compare against the old flags.
    flags_ = now;
}

}  // namespace quillory
