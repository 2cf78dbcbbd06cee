#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

namespace quillory::uuid {

// A new random (version 4) identifier.
QUuid random();
// How many `random` has made in this process so far: reading stored records makes none.
quint64 randomMade();

// Reads exactly the canonical 36-character 8-4-4-4-12 form, in either letter case.
// Braces, surrounding spaces and the nil-looking garbage QUuid would accept are refused.
std::optional<QUuid> parse(QStringView text);

// Canonical upper-case text without braces, the only form we ever write.
QString text(const QUuid& id);
// The same 36 characters written into `out` as ASCII bytes.
void writeText(const QUuid& id, char* out);

}  // namespace quillory::uuid
