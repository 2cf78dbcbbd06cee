/*
 * Holds the process's one picker pointer; whoever installs a picker must keep it alive.
 */
#include "platform/SharePicker.h"

namespace quillory {

namespace {
SharePicker* installedPicker = nullptr;
}  // namespace

SharePicker* SharePicker::installed() { return installedPicker; }

void SharePicker::install(SharePicker* picker) { installedPicker = picker; }

}  // namespace quillory
