/*
 * Decides which service addresses may be used, joins paths to a base address and picks configured
 * values. The functions keep no state.
 */
#include "platform/ServiceAddress.h"

#include <QHostAddress>

namespace quillory {

bool isSecureServiceAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == u"https") return true;
    // Any scheme other than http and https is refused, even for a local host.
    if (url.scheme() != u"http") return false;
    // Plain http is only safe where no network carries it.
    return url.host() == u"localhost" || QHostAddress(url.host()).isLoopback();
}

// Slashes are trimmed on both sides of the joint and one is put back: "/v1/" with "/notes" gives
// "/v1/notes", and an empty path with "terms" gives "/terms". Empty segments leave one slash at
// the end. QUrl takes the path in decoded form here, so a percent sign in `segments` stands for
// itself.
QUrl appendingPath(const QUrl& base, const QString& segments) {
    QUrl url = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    QString path = url.path();
    while (path.endsWith(u'/')) path.chop(1);
    QString tail = segments;
    while (tail.startsWith(u'/')) tail.remove(0, 1);
    url.setPath(path + u'/' + tail);
    return url;
}

QString configuredValue(const char* variable, const char* built) {
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromUtf8(built) : value;
}

}  // namespace quillory
