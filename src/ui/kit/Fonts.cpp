/*
 * Builds the kit's fonts from the application font, sized in pixels. The named styles go through
 * systemFont, and appDigits also passes through withMonospacedDigits, which measures the digits
 * before choosing a font.
 */
#include "ui/kit/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace quillory {

QFont systemFont(double size, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    // Pixel sizes are whole numbers, so 12.5 becomes 13.
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    font.setItalic(false);
    return font;
}

namespace {
bool hasTabularDigits(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    // Compares each digit's advance with that of zero, allowing for floating-point rounding; a
    // single mismatch decides.
    for (char digit = '1'; digit <= '9'; ++digit)
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), zero)) return false;
    return true;
}
}  // namespace

QFont monospacedFont(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

QFont withMonospacedDigits(const QFont& font) {
    if (hasTabularDigits(font)) return font;
    // pixelSize is -1 for a font sized in points, hence the second choice. The fallback carries
    // over only size and weight, so an italic is lost.
    return monospacedFont(font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF(), QFont::Weight(font.weight()));
}

QFont appTitle() { return systemFont(22, QFont::DemiBold); }
QFont appHeadline() { return systemFont(15, QFont::DemiBold); }
QFont appBody() { return systemFont(14); }
QFont appBodyMedium() { return systemFont(14, QFont::Medium); }
QFont appCaption() { return systemFont(12); }
QFont appBadge() { return systemFont(11, QFont::Medium); }
QFont appDigits() { return withMonospacedDigits(systemFont(12)); }
QFont appLarge() { return systemFont(16); }
QFont appDisplayLight() { return systemFont(32, QFont::Light); }
QFont appField() { return systemFont(18); }

}  // namespace quillory
