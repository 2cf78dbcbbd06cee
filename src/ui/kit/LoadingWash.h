#pragma once

#include <QObject>
#include <QRectF>
#include <QWidget>
#include <optional>

class QPainter;

namespace quillory {

class KitClock;
class ProgressSpinner;
class Tween;

// The placeholder of media still loading: a faint wash that shows a small spinner only after
// it has been on screen for 0.3 s (a quicker load shows none), or a symbol at once. The caller
// sizes it and removes it when the media is there.
class LoadingWash : public QWidget {
    Q_OBJECT
public:
    explicit LoadingWash(std::optional<QString> symbol = std::nullopt, QWidget* parent = nullptr);
    ~LoadingWash() override;

    const std::optional<QString>& symbol() const { return symbol_; }
    bool isSlow() const { return slow_; }
    bool showsSpinner() const { return !symbol_ && slow_; }
    double spinnerOpacity() const;

    // The wash as this widget draws it, for views that paint it themselves (canvas cards):
    // the symbol when given, else the spinner at `spinnerOpacity`, stepping with `seconds`.
    static void paint(QPainter& painter, const QRectF& bounds, const std::optional<QString>& symbol,
                      double spinnerOpacity, double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void becomeSlow();

    std::optional<QString> symbol_;
    KitClock& clock_;
    Tween* spinnerFade_;
    ProgressSpinner* spinner_ = nullptr;
    int timer_ = 0;
    bool slow_ = false;
};

// The spinner of a wash that a view paints itself: while waiting it turns on after the wash's
// delay and fades in, animating on the kit clock's frames; `changed` asks for a repaint.
class WashSpinner : public QObject {
    Q_OBJECT
public:
    explicit WashSpinner(QObject* parent = nullptr);
    ~WashSpinner() override;

    void setWaiting(bool waiting);
    double opacity() const;
    double seconds() const;

signals:
    void changed();

private:
    void hold(bool held);

    KitClock& clock_;
    Tween* fade_;
    int timer_ = 0;
    bool waiting_ = false;
    bool held_ = false;
};

}  // namespace quillory
