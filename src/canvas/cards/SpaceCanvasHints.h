#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>

namespace quillory {

class PlayfulText;
class SpaceView;
class ToastSymbol;

// The line sets of the hints on an empty canvas.
enum class SpaceHintLines { morning, afternoon, evening, night, board, folder };
// 5 to 11 morning, 12 to 16 afternoon, 17 to 21 evening, any other hour night.
SpaceHintLines greetingLines(int hour);
QStringList hintLines(SpaceHintLines set);

// The hints' lines cycle only while nothing else goes on on the canvas.
bool canShowCanvasHints(const SpaceView& view);

// The hint of a space without cards: a greeting for the time of day over how to add things.
// Inside a folder or board: a tray over lines of that container's own.
class SpaceCanvasHint : public QWidget {
    Q_OBJECT
public:
    static constexpr int spaceWidth = 420;
    static constexpr int levelWidth = 320;

    explicit SpaceCanvasHint(QWidget* parent = nullptr);

    // Rebuilds the lines for the level (none: a space) at `hour`, on a light or dark backdrop.
    void follow(std::optional<bool> levelIsBoard, int hour, bool light, bool active);
    QStringList lines() const;
    QString instruction() const;
    PlayfulText* playfulText() const { return lines_; }
    ToastSymbol* symbol() const { return symbol_; }

    static QString instructionText();

private:
    ToastSymbol* symbol_;
    PlayfulText* lines_;
    QWidget* instruction_;
    std::optional<bool> shownLevel_;
    bool configured_ = false;
};

}  // namespace quillory
