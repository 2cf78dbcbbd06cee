#pragma once

#include <QString>
#include <QUrl>

namespace quillory {

// An address our clients may send keys and tokens to: https, or plain http on this machine's
// loopback only.
bool isSecureServiceAddress(const QUrl& url);

// `base` with path segments appended (a missing or extra slash between them does not matter);
// the query and fragment are dropped. Unlike `QUrl::resolved`, the last segment of `base` stays.
QUrl appendingPath(const QUrl& base, const QString& segments);

// A value the build may bake in (configure-time cache entries), overridden by the environment
// variable of the same name when that is set and not empty.
QString configuredValue(const char* variable, const char* built);

}  // namespace quillory
