/*
 * Reads the backend's address and key and the site root through configuredValue, with the build's
 * macros as the second argument, and passes addresses through isSecureServiceAddress before
 * returning them. A backend that fails the check gives no service at all, while a site root that
 * fails gives way to the built-in one.
 */
#include "platform/HostedService.h"

#include "model/Log.h"
#include "platform/ServiceAddress.h"

#ifndef QUILLORY_SERVICE_URL
#define QUILLORY_SERVICE_URL ""
#endif
#ifndef QUILLORY_SERVICE_KEY
#define QUILLORY_SERVICE_KEY ""
#endif
#ifndef QUILLORY_SITE_URL
#define QUILLORY_SITE_URL ""
#endif

namespace quillory {

std::optional<HostedService> configuredHostedService() {
    const QString address = configuredValue("QUILLORY_SERVICE_URL", QUILLORY_SERVICE_URL);
    const QString key = configuredValue("QUILLORY_SERVICE_KEY", QUILLORY_SERVICE_KEY);
    if (address.isEmpty() || key.isEmpty()) return std::nullopt;
    const QUrl url(address);
    if (!isSecureServiceAddress(url)) {
        // The key and every token would travel in the clear.
        static bool said = false;
        // std::exchange returns the old value, so the first refusal logs and later calls stay
        // silent.
        if (!std::exchange(said, true))
            logLine(QStringLiteral("Ignoring QUILLORY_SERVICE_URL: it must be https, or http on 127.0.0.1."));
        return std::nullopt;
    }
    return HostedService{url, key};
}

QUrl configuredSiteURL() {
    const QUrl configured(configuredValue("QUILLORY_SITE_URL", QUILLORY_SITE_URL));
    if (!configured.isEmpty() && isSecureServiceAddress(configured)) return configured;
    return QUrl(QStringLiteral("https://quillory.app"));
}

}  // namespace quillory
