#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

// What one line from another start of the app asks the running one. Kept apart from the socket
// so that the reader of a peer's bytes stands alone (and is fuzzed alone).
namespace quillory::InstanceMessage {

inline constexpr QByteArrayView openPrefix = "open ";
inline constexpr QByteArrayView showMessage = "show";
inline constexpr QByteArrayView quickStickyMessage = "quick-sticky";
// The running app's answer once it has taken a request; a start that hears nothing else has
// handed nothing over.
inline constexpr QByteArrayView takenReply = "taken";

struct Show {};
struct QuickSticky {};
struct Open {
    QString link;  // a valid "quillory:" link, its text as sent
};
using Request = std::variant<Show, QuickSticky, Open>;

inline bool isAppLink(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"quillory";
}

// The request of one line (its end of line already taken off); none for anything else.
inline std::optional<Request> read(const QByteArray& line) {
    if (line == showMessage) return Show{};
    if (line == quickStickyMessage) return QuickSticky{};
    if (line.startsWith(openPrefix)) {
        QString link = QString::fromUtf8(line.sliced(openPrefix.size()));
        if (isAppLink(link)) return Open{std::move(link)};
    }
    return std::nullopt;
}

}  // namespace quillory::InstanceMessage
