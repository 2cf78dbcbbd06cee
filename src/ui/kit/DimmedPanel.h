#pragma once

#include <QWidget>
#include <functional>

namespace quillory {

// A panel laid over a dimmed backdrop that fills the space offered to it. The panel sits by
// `alignment`, `inset` away from the edges; a single click on the backdrop runs onDismiss,
// clicks on the panel stay the panel's.
class DimmedPanel : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        Qt::Alignment alignment = Qt::AlignCenter;
        double inset = 0;
        std::function<void()> onDismiss{};
    };

    // Takes ownership of `panel`.
    DimmedPanel(Fields fields, QWidget* panel, QWidget* parent = nullptr);
    void setFields(Fields fields);
    QWidget* panel() const { return panel_; }
    QRect panelGeometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    Fields fields_;
    QWidget* panel_;
    bool pressedOnBackdrop_ = false;
};

}  // namespace quillory
