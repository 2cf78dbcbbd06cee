#pragma once

#include <QObject>
#include <QPointF>
#include <QStringList>

namespace quillory {

// The left button and the drag data of every application on the desktop, as far as the system
// lets one application watch them. The change count grows each time another application starts
// offering drag data; comparing counts tells a new drag from an old one in constant time.
class GlobalDragSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int changeCount() const = 0;
    // Whether the drag data last counted holds a file or an image.
    virtual bool holdsFile() const = 0;
    // The pointer in desktop points with y growing upward (see DesktopCoordinates.h).
    virtual QPointF pointerPosition() const = 0;

signals:
    void buttonDown();
    void dragged();
    void buttonUp();
};

// True when one of the offered types is a file URL list or an image; other names are skipped.
bool offersFileOrImage(const QStringList& mimeTypes);

}  // namespace quillory
