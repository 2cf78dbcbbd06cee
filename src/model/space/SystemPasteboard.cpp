/*
 * Puts the application's clipboard behind the Pasteboard interface. Reads fetch the current MIME
 * data afresh and leave its interpretation to MimePasteboard, while each write replaces the whole
 * clipboard object.
 */
#include "model/space/SystemPasteboard.h"

#include "model/space/MimePasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillory {

namespace {

const QMimeData* current() { return QGuiApplication::clipboard()->mimeData(); }

}  // namespace

void SystemPasteboard::clearContents() { QGuiApplication::clipboard()->clear(); }

void SystemPasteboard::setData(const QString& type, const QByteArray& bytes) {
    // The clipboard takes whole MIME data objects: carry over what is there, then add the type.
    auto data = std::make_unique<QMimeData>();
    // Copied before the hand-over below, because the clipboard owns the old object and may delete
    // it once it is replaced.
    if (const QMimeData* old = current())
        for (const QString& format : old->formats()) data->setData(format, old->data(format));
    // Set after the copying, so the new bytes win over an old entry of the same type.
    data->setData(type, bytes);
    // The clipboard takes ownership, hence the release.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

std::optional<QByteArray> SystemPasteboard::data(const QString& type) const {
    const QMimeData* data = current();
    return data ? MimePasteboard::data(*data, type) : std::nullopt;
}

QList<Url> SystemPasteboard::urls(bool fileURLsOnly) const {
    const QMimeData* data = current();
    return data ? MimePasteboard::urls(*data, fileURLsOnly) : QList<Url>();
}

std::optional<QString> SystemPasteboard::string() const {
    const QMimeData* data = current();
    return data ? MimePasteboard::string(*data) : std::nullopt;
}

}  // namespace quillory
