#pragma once

#include "ui/kit/DemoArt.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace quillory {

class KitClock;
class Tween;

// The five faces of the demo cards behind the sign-in screen.
struct PhotoCard {
    DemoArt art;
    std::optional<QString> caption;
    double width = 0;   // the picture's size
    double height = 0;
};
struct StickyCard {
    QString gradient;  // a folder gradient preset's id; none matches: gray
    QString title;
    QString note;
    double width = 0;  // outer width
};
struct ChecklistCard {
    QString title;
    QStringList items;
    int ticked = 0;  // the first `ticked` items are done
};
struct DocumentCard {
    QString name;
    QString detail;
    // The page preview's lines, as fractions of its width.
    static constexpr std::array<double, 4> lineWidths{1.0, 0.8, 0.95, 0.6};
};
struct LinkCard {
    QString title;
    QString host;
};
using SignInCardFace = std::variant<PhotoCard, StickyCard, ChecklistCard, DocumentCard, LinkCard>;

// One card of the backdrop: its centre as fractions of the backdrop, its resting tilt in degrees
// (clockwise), its parallax travel in points and the narrowest backdrop that shows it.
struct SignInCard {
    double x = 0;
    double y = 0;
    double tilt = 0;
    double depth = 0;
    double minimumWindowWidth = 0;
    SignInCardFace content;
};

// The ten cards, back to front, made once for the process.
const std::vector<SignInCard>& signInCards();

// Where a card is drawn. `landed` and `flown` run from 0 to 1 as the cards come in and as they
// fly out; the pointer is mapped to -1 ... 1 on each axis.
struct SignInCardPlacement {
    bool shown = false;
    QPointF centre;      // the resting centre, before the offset
    QPointF offset;
    double rotation = 0;  // degrees, clockwise, the tilt included
    double opacity = 0;
};
SignInCardPlacement placeSignInCard(const SignInCard& card, QSizeF size, QPointF pointer, double landed,
                                    double flown, bool reduceMotion);

// The face's size in points, without its shadow.
QSizeF signInCardFaceSize(const SignInCardFace& face);
// Draws the face with its top-left corner at the origin. False when a picture it needs is not
// there (its faint frame is drawn instead).
bool paintSignInCardFace(QPainter& painter, const SignInCardFace& face);

// The decorative backdrop of the sign-in screen: the ten cards, which land one after another,
// drift against the pointer and fly outward when the screen leaves. Takes no input.
class SignInCards : public QWidget {
    Q_OBJECT
public:
    static constexpr double landingStagger = 0.06;
    static constexpr double leavingStagger = 0.015;

    explicit SignInCards(QWidget* parent = nullptr);
    ~SignInCards() override;

    QPointF pointer() const { return pointer_; }
    void setPointer(QPointF pointer);
    bool hasLanded() const { return hasLanded_; }
    void setHasLanded(bool landed);
    bool isLeaving() const { return isLeaving_; }
    void setLeaving(bool leaving);

    // The card as drawn now, mid-motion values included.
    SignInCardPlacement placement(int index) const;
    double landedProgress(int index) const;
    double flownProgress(int index) const;
    // How many faces are kept drawn (a face with a missing picture is drawn afresh each time).
    int cachedFaces() const { return int(faces_.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void moveCards(std::vector<Tween*>& tweens, std::vector<int>& pending, bool on, double stagger);
    QPixmap face(int index, qreal devicePixelRatio, bool* complete);

    KitClock& clock_;
    QPointF pointer_;
    bool hasLanded_ = false;
    bool isLeaving_ = false;
    Tween* pointerX_;
    Tween* pointerY_;
    std::vector<Tween*> landed_;
    std::vector<Tween*> flown_;
    std::vector<int> landingStarts_;
    std::vector<int> leavingStarts_;
    QHash<QString, QPixmap> faces_;
};

}  // namespace quillory
