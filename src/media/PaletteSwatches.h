#pragma once

#include "model/space/ColorPalette.h"

#include <QList>
#include <QWidget>
#include <optional>

class QBoxLayout;

namespace quillory {

class KitClock;
class PressableButton;

// A file's main colours as round swatches in a row or a column. A click copies the colour's
// code ("#3A7BD5") as plain text and shows a checkmark on that swatch for 1.2 s.
class PaletteSwatches : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 40;
    static constexpr double checkmarkSeconds = 1.2;

    PaletteSwatches(QList<RGBColor> colors, Qt::Orientation axis, QWidget* parent = nullptr);
    ~PaletteSwatches() override;

    void setColors(QList<RGBColor> colors);
    const QList<RGBColor>& colors() const { return colors_; }
    const std::optional<QString>& copiedHex() const { return copiedHex_; }
    QList<PressableButton*> swatches() const { return swatches_; }

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void copy(const QString& hex);
    void cancelReset();

    KitClock& clock_;
    QList<RGBColor> colors_;
    Qt::Orientation axis_;
    QBoxLayout* layout_;
    QList<PressableButton*> swatches_;
    std::optional<QString> copiedHex_;
    int resetTask_ = 0;
};

}  // namespace quillory
