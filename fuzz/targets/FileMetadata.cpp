/*
 * Decodes arbitrary bytes as a file asset and checks that an accepted one survives rewriting.
 */
#include "fuzz/FuzzTarget.h"
#include "storage/FileAsset.h"

using namespace quillory;

QUILLORY_FUZZ_TARGET(file_metadata) {
    const auto asset = FileAsset::decode(data);
    // Refused input is no finding.
    if (!asset) return;
    (void)asset->displayName();
    fuzz::checkRewrite("file_metadata", *asset, [](const QByteArray& bytes) { return FileAsset::decode(bytes); });
}
