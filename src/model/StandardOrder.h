#pragma once

#include <QCollator>
#include <QString>

namespace quillory {

// The order people expect of names in lists (the file manager's order): letters without regard
// to case, runs of digits by their value, in the user's language. Under the C locale, which
// compares code units, English collation stands in.
QCollator standardCollator();

// Whether `text` holds `part`, ignoring case only: an unaccented letter does not find its
// accented form.
bool containsIgnoringCase(const QString& text, const QString& part);

}  // namespace quillory
