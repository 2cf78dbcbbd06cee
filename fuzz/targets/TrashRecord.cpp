#include "fuzz/FuzzTarget.h"
#include "storage/DeletedRecord.h"

using namespace quillory;

QUILLORY_FUZZ_TARGET(trash_record) {
    const auto record = DeletedRecord::decode(data);
    if (!record) return;
    // What the Recently Deleted list asks of every record it shows.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    (void)record->daysLeft(now);
    (void)record->isExpired(now);
    (void)record->canExport();
    fuzz::checkRewrite("trash_record", *record, [](const QByteArray& bytes) { return DeletedRecord::decode(bytes); });
}
