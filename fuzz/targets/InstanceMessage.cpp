#include "app/InstanceMessage.h"
#include "fuzz/FuzzTarget.h"

using namespace quillory;

// Whatever a peer sends on the instance socket: the first line (as the channel reads it, at most
// 8 KB and trimmed) is either a request or nothing, and a link it hands on is always one of ours.
QUILLORY_FUZZ_TARGET(instance_message) {
    constexpr qsizetype maximumMessageSize = 8 * 1024;
    const qsizetype end = data.indexOf('\n');
    const QByteArray line = data.first(std::min(end < 0 ? data.size() : end + 1, maximumMessageSize + 1)).trimmed();
    const auto request = InstanceMessage::read(line);
    if (!request) return;
    if (const auto* open = std::get_if<InstanceMessage::Open>(&*request)) {
        QUILLORY_FUZZ_CHECK("instance_message", InstanceMessage::isAppLink(open->link));
        QUILLORY_FUZZ_CHECK("instance_message", line.startsWith(InstanceMessage::openPrefix));
    }
}
