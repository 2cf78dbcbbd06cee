#pragma once

#include <QObject>

namespace quillory {

class SpaceView;
class SpaceZoomBar;

// The canvas's side of the zoom bar: builds the bar in the canvas's bottom-leading corner, keeps
// it open or closed and its show-all button enabled as the canvas's state says, and turns its
// requests into camera moves: the slider zooms about the centre of the canvas, actual size and
// show all fly.
class SpaceZoomBarHost : public QObject {
    Q_OBJECT
public:
    static constexpr double inset = 24;

    explicit SpaceZoomBarHost(SpaceView& view);

    SpaceZoomBar& bar() const { return *bar_; }
    // The show-all button may act: ready, and no editor, resize or card gesture running.
    bool isFitEnabled() const;

    void zoomBarOnZoom(double scale);
    void zoomBarOnFit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void place();

    SpaceView& view_;
    SpaceZoomBar* bar_;
};

}  // namespace quillory
