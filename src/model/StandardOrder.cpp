/*
 * Builds a collator for sorting names from the default locale at each call, so "Note 2" comes
 * before "Note 10", and offers a substring test.
 */
#include "model/StandardOrder.h"

#include <QLocale>

namespace quillory {

QCollator standardCollator() {
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

bool containsIgnoringCase(const QString& text, const QString& part) { return text.contains(part, Qt::CaseInsensitive); }

}  // namespace quillory
