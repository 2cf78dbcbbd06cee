#pragma once

#include "model/space/Pasteboard.h"

#include <QMimeData>
#include <memory>

namespace quillory {

// A pasteboard over MIME data of its own: what a drag carries, what goes to the clipboard, and
// what tests fill in. Its readers also serve the system clipboard.
class MimePasteboard : public Pasteboard {
public:
    MimePasteboard();
    explicit MimePasteboard(std::unique_ptr<QMimeData> data);

    QMimeData& mimeData() { return *data_; }
    const QMimeData& mimeData() const { return *data_; }

    void clearContents() override;
    void setData(const QString& type, const QByteArray& bytes) override;
    std::optional<QByteArray> data(const QString& type) const override;
    QList<Url> urls(bool fileURLsOnly) const override;
    std::optional<QString> string() const override;

    // The readers over any MIME data. An image that Qt holds as an image object (copied by a Qt
    // application) counts as PNG data.
    static std::optional<QByteArray> data(const QMimeData& data, const QString& type);
    static QList<Url> urls(const QMimeData& data, bool fileURLsOnly);
    static std::optional<QString> string(const QMimeData& data);

private:
    std::unique_ptr<QMimeData> data_;
};

}  // namespace quillory
