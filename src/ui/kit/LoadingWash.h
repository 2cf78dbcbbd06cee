#pragma once

#include <QWidget>
#include <optional>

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

}  // namespace quillory
