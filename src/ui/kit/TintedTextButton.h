#pragma once

#include "ui/kit/PressableButton.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

namespace quillory {

// A text button of banners, toasts and links: its title in `font`, in the colour `tint` gives at
// each paint (so it follows the appearance), pressed to 0.94.
class TintedTextButton : public PressableButton {
    Q_OBJECT
public:
    TintedTextButton(const QString& title, QFont font, std::function<QColor()> tint, std::function<void()> action,
                     QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override;

private:
    std::function<QColor()> tint_;
};

}  // namespace quillory
