/*
 * Decodes arbitrary bytes as a link preview and hands one that reads to the shared rewrite check.
 */
#include "fuzz/FuzzTarget.h"
#include "storage/LinkPreview.h"

using namespace quillory;

QUILLORY_FUZZ_TARGET(link_preview) {
    const auto preview = LinkPreview::decode(data);
    if (!preview) return;
    fuzz::checkRewrite("link_preview", *preview, [](const QByteArray& bytes) { return LinkPreview::decode(bytes); });
}
