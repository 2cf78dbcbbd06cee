#pragma once

#include "model/space/SpaceEntry.h"
#include "quicksticky/TimedStep.h"
#include "storage/SpaceStorage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

namespace quillory {

class KitClock;

// The notch sticky's state: which of its six phases it shows, the text being written, the space
// it goes to, and the timed steps between phases (one waiting at a time, on the kit's clock).
// The view and the controller call its operations; it hands finished stickies and dropped files
// over through `submit` and `submitFiles`. Main thread only.
class QuickStickyModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, peek, open, sending, saved, dropZone };
    Q_ENUM(Phase)

    static constexpr double peekToOpen = 0.45;
    static constexpr double collapseAfterExit = 0.7;
    static constexpr double leaveDropZoneDelay = 0.2;
    static constexpr double sendingToSaved = 0.3;
    static constexpr double savedToIdle = 1.8;

    using Submit = std::function<bool(const QuickStickyDraft&)>;
    using SubmitFiles = std::function<bool(const QList<QUrl>&, const std::optional<QUuid>&)>;

    // Timed steps run on `clock`; none: the kit's current clock.
    explicit QuickStickyModel(KitClock* clock = nullptr, QObject* parent = nullptr);

    Phase phase() const { return phase_; }
    // Stores and notifies only on a change, then tells `onPhaseChange`.
    void setPhase(Phase phase);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    const std::optional<QUuid>& spaceID() const { return spaceID_; }
    void setSpaceID(const std::optional<QUuid>& id);
    bool isPicking() const { return isPicking_; }
    void setPicking(bool picking);
    const QList<SpaceEntry>& spaces() const { return spaces_; }
    const std::optional<QUuid>& activeSpaceID() const { return activeSpaceID_; }
    const std::optional<SpaceEntry>& savedSpace() const { return savedSpace_; }
    bool isDropTargeted() const { return isDropTargeted_; }
    bool didAddFiles() const { return didAddFiles_; }

    // Not observed.
    Submit submit = [](const QuickStickyDraft&) { return false; };
    SubmitFiles submitFiles = [](const QList<QUrl>&, const std::optional<QUuid>&) { return false; };
    std::function<void(Phase)> onPhaseChange;
    bool isDragUnderway = false;
    bool isReceivingDrop = false;

    // Text left once white space and newlines are trimmed from both ends.
    bool canSave() const;
    // The chosen space, else the active one, else the first; none without spaces.
    std::optional<SpaceEntry> targetSpace() const;
    // Drops are offered only at rest, peeking or already as a drop zone.
    bool acceptsFiles() const;

    void updateSpaces(const QList<SpaceEntry>& spaces, const std::optional<QUuid>& activeID);
    void pointerEntered();
    void pointerExited();
    void open();
    void collapse();
    void send();
    void showSaved();
    void finish();
    // `number` counts from 1, as the digit keys do.
    void chooseSpace(int number);
    void fileDragMoved(bool near);
    void setDropTargeted(bool targeted);
    void leaveDropZone();
    void receiveFiles(const QList<QUrl>& files);

    // Replaces the step waiting, if any.
    void schedule(double seconds, void (QuickStickyModel::*action)());
    void cancelPending() { pending_.cancel(); }
    bool hasPendingStep() const { return pending_.isPending(); }

signals:
    void phaseChanged(QuickStickyModel::Phase phase);
    void textChanged(const QString& text);
    void spaceIDChanged();
    void isPickingChanged(bool picking);
    void spacesChanged();
    void activeSpaceIDChanged();
    void savedSpaceChanged();
    void isDropTargetedChanged(bool targeted);
    void didAddFilesChanged(bool didAddFiles);

private:
    void setSpaces(const QList<SpaceEntry>& spaces);
    void setActiveSpaceID(const std::optional<QUuid>& id);
    void setSavedSpace(const std::optional<SpaceEntry>& space);
    void setDropTargetedValue(bool targeted);
    void setDidAddFiles(bool didAddFiles);

    Phase phase_ = Phase::idle;
    QString text_;
    std::optional<QUuid> spaceID_;
    bool isPicking_ = false;
    QList<SpaceEntry> spaces_;
    std::optional<QUuid> activeSpaceID_;
    std::optional<SpaceEntry> savedSpace_;
    bool isDropTargeted_ = false;
    bool didAddFiles_ = false;
    TimedStep pending_;
};

}  // namespace quillory
