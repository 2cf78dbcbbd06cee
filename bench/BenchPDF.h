#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QString>

namespace quillory::bench {

// Writes a PDF of `pages` pages (500 unless said) with a coloured block and about 1100
// characters of text on every page; `marker`, when given, is among them five times on every
// third page from the second (500 times in 300 pages).
inline void writeLongPDF(const QString& path, int pages = 500, const QString& marker = {}) {
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    painter.setFont(font);
    const QString words = QStringLiteral("Orchard quince harvest ledger rain cellar barrel ");
    for (int page = 0; page < pages; ++page) {
        if (page > 0) writer.newPage();
        painter.fillRect(QRectF(40, 40, 200, 60), QColor::fromHsv(page * 7 % 360, 120, 220));
        QString text = QStringLiteral("Page %1. ").arg(page + 1);
        int marked = 0;
        while (text.size() < 1100) {
            text += words;
            if (!marker.isEmpty() && page % 3 == 1 && marked < 5 && text.size() > 150 * (marked + 1)) {
                text += marker + u' ';
                ++marked;
            }
        }
        painter.drawText(QRectF(40, 120, 500, 600), Qt::TextWordWrap, text);
    }
}

}  // namespace quillory::bench
