#pragma once

#include "onboarding/OnboardingStory.h"

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <array>

class QPainter;

namespace quillory {

class Tween;

// The five example cards beside the story's lines: scattered and slightly turned while loose,
// two straight columns once aligned; a card shows only while pinned.
class MissionCards : public QWidget {
    Q_OBJECT
public:
    // A card's place in the s × s square, as fractions of s, and its turn in degrees.
    struct Placement {
        double x, y, width, angle;
    };
    static Placement placement(MissionCard card, bool aligned);
    // The square the cards live in: the largest square centred in `bounds`.
    static QRectF square(const QRectF& bounds);
    // The height of `card`'s face at `width` (a missing picture has none).
    static double faceHeight(MissionCard card, double width, const QImage& picture);
    static void paintFace(QPainter& painter, MissionCard card, const QRectF& rect, const QImage& picture);
    // The demo picture of the picture card, read once per process (null when missing).
    static const QImage& palmsPicture();
    // The page the reference card stands for; the card shows its host.
    static constexpr const char* referencePage = "https://en.wikipedia.org/wiki/Rayleigh_scattering";

    explicit MissionCards(QWidget* parent = nullptr);
    ~MissionCards() override;

    void setPinned(const MissionCardSet& pinned);
    void setAligned(bool aligned);
    void setPicture(const QImage& picture);

    // What is drawn now for `card`: its frame before turning (in this widget), turn, scale and
    // opacity, mid-motion values included.
    struct Look {
        QRectF frame;
        double angle = 0;
        double scale = 1;
        double opacity = 0;
    };
    Look look(MissionCard card) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<Tween*, 5> pins_{};
    Tween* alignment_;
    MissionCardSet pinned_;
    bool aligned_ = false;
    QImage picture_;
};

}  // namespace quillory
