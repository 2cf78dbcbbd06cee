#pragma once

#include "model/space/SpaceSnapGuide.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSizeF>
#include <functional>

namespace quillory {

// The running card drag: how far the dragged cards have moved (canvas points, after snapping)
// and the snap guides of the current snap. Written on every pointer event, so each setter
// compares first and notifies only on a real change.
class SpaceCardDrag : public QObject {
    Q_OBJECT
public:
    explicit SpaceCardDrag(QObject* parent = nullptr) : QObject(parent) {}

    QSizeF translation() const { return translation_; }
    const QList<SpaceSnapGuide>& guides() const { return guides_; }
    // The last non-empty guides, kept after the snap ends so that the guides can fade out.
    const QList<SpaceSnapGuide>& lastGuides() const { return lastGuides_; }

    void setTranslation(QSizeF translation);
    // A non-empty list also becomes the last guides.
    void setGuides(const QList<SpaceSnapGuide>& guides);
    void setLastGuides(const QList<SpaceSnapGuide>& guides);
    // The drag's end: zero translation and no guides; the last guides stay so that they fade out.
    void reset();

signals:
    void translationChanged();
    void guidesChanged();
    void lastGuidesChanged();

private:
    QSizeF translation_{0, 0};
    QList<SpaceSnapGuide> guides_;
    QList<SpaceSnapGuide> lastGuides_;
};

// Moves one card by the live drag translation while it is dragged. It follows the translation
// only while dragging, so cards that are not dragged never hear of it.
class SpaceCardDragOffset : public QObject {
    Q_OBJECT
public:
    // `apply` receives the offset to draw the card at: the translation, or zero.
    SpaceCardDragOffset(SpaceCardDrag& drag, std::function<void(QSizeF)> apply, QObject* parent = nullptr);

    bool isDragging() const { return isDragging_; }
    void setDragging(bool dragging);
    QSizeF offset() const { return isDragging_ ? drag_.translation() : QSizeF(0, 0); }

private:
    SpaceCardDrag& drag_;
    std::function<void(QSizeF)> apply_;
    bool isDragging_ = false;
    QMetaObject::Connection connection_;
};

}  // namespace quillory
