#pragma once

#include "model/space/Pasteboard.h"

namespace quillory {

// The system clipboard; use it on the main thread of a running GUI application.
class SystemPasteboard : public Pasteboard {
public:
    void clearContents() override;
    void setData(const QString& type, const QByteArray& bytes) override;
    std::optional<QByteArray> data(const QString& type) const override;
    QList<Url> urls(bool fileURLsOnly) const override;
    std::optional<QString> string() const override;
};

}  // namespace quillory
