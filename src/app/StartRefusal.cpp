#include "app/StartRefusal.h"

#include "model/Log.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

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

bool askToOpenAnyway(const QString& sentence, bool showBox) {
    logLine(sentence);
    if (!showBox) return false;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillory"), sentence);
    box.setTextFormat(Qt::PlainText);
    QPushButton* open = box.addButton(QStringLiteral("Open Here"), QMessageBox::AcceptRole);
    QPushButton* quit = box.addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
    // Going on is the user's deliberate choice, never what Return or Escape does.
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    box.exec();
    return box.clickedButton() == open;
}

}  // namespace quillory
