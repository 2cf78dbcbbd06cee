#include "app/StartRefusal.h"

#include "model/Log.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace quillory {

bool isDisplayVisible() {
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != u"offscreen" && platform != u"minimal";
}

void tellStartRefused(const QString& sentence, bool showBox) {
    logLine(sentence);
    if (!showBox) return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillory"), sentence, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);  // the library's folder name is shown as it is
    box.exec();
}

}  // namespace quillory
