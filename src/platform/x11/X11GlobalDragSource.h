#pragma once

#include "platform/GlobalDragSource.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <cstdint>

struct xcb_connection_t;

namespace quillory {

// Watches drags over the X11 desktop from the side: XInput 2 raw button and motion events
// reach us whichever application holds the pointer, and XFixes tells when an application
// takes the drag selection ("XdndSelection"), whose offered types it lists in "XdndTypeList"
// (short lists are learnt by asking the selection, see `ownerChanged`). Drags that this application starts
// are not counted, so only other applications' drags are seen. Does nothing without an X11
// connection or without those extensions.
class X11GlobalDragSource final : public GlobalDragSource, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11GlobalDragSource(QObject* parent = nullptr);
    ~X11GlobalDragSource() override;

    bool isWatching() const { return connection_ != nullptr; }

    int changeCount() const override { return changeCount_; }
    bool holdsFile() const override { return holdsFile_; }
    QPointF pointerPosition() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool setUp(xcb_connection_t* connection);
    void ownerChanged(uint32_t owner, uint32_t time);
    void askNext();
    void typesArrived(const QList<uint32_t>& atoms);
    QStringList namesOf(const QList<uint32_t>& atoms);
    uint32_t atom(const char* name) const;

    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint32_t requestor_ = 0;
    uint8_t selectionNotifyEvent_ = 0;
    uint8_t inputOpcode_ = 0;
    uint32_t dragSelection_ = 0;
    uint32_t typeList_ = 0;
    uint32_t targets_ = 0;
    uint32_t answer_ = 0;
    uint32_t uriList_ = 0;
    uint32_t png_ = 0;
    // The targets still to ask the drag selection for, and the time of the owner change asked about.
    QList<uint32_t> probes_;
    uint32_t probeTime_ = 0;
    uint32_t ownBase_ = 0;
    uint32_t ownMask_ = 0;
    int changeCount_ = 0;
    bool holdsFile_ = false;
    bool leftDown_ = false;
    QHash<uint32_t, QString> names_;
};

}  // namespace quillory
