/*
 * Holds the state behind the space switcher and turns clicks, hovers, drags and renames into calls
 * on the owner's callbacks. The list, the active space and the open state belong to the owner: a
 * request goes out through a callback in fields_, and the result comes back through setFields.
 * Mode, hover, rename and drag are kept here, and the changed signal tells the view to read them
 * again. A click that closes the panel waits on a clock task, while a released row glides to its
 * slot on a tween before the move is reported.
 */
#include "search/SpaceSwitcherModel.h"

#include "model/Uuid.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/KeyNames.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Tween.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace quillory {

// The clock is fetched once and kept, so a task id in closeTask_ goes back to the clock that
// issued it.
SpaceSwitcherModel::SpaceSwitcherModel(Fields fields, QObject* parent)
    : QObject(parent), fields_(std::move(fields)), clock_(KitClock::current()) {
    drop_ = new Tween(0, this);
    connect(drop_, &Tween::valueChanged, this, [this] {
        // Values that arrive without a pending drop, such as the one from the jump in dragEnded,
        // must not overwrite the offset of a live drag.
        if (!pendingDrop_) return;
        dragOffset_ = drop_->value();
        if (!drop_->isRunning()) finishDrop();
        else emit changed();
    });
}

SpaceSwitcherModel::~SpaceSwitcherModel() { cancelClose(); }

void SpaceSwitcherModel::setFields(Fields fields) {
    const bool presentedChanged = fields.isPresented != fields_.isPresented;
    fields_ = std::move(fields);
    // Runs after the assignment because the method reads the new isPresented; the local flag hides
    // its name, hence this->.
    if (presentedChanged) this->presentedChanged();
    emit changed();
}

void SpaceSwitcherModel::presentedChanged() {
    cancelClose();
    mode_ = Mode::list();
    // Closing drops a rename in progress without reporting it.
    if (!fields_.isPresented) renamingID_.reset();
}

int SpaceSwitcherModel::indexOf(const QUuid& id) const {
    for (int index = 0; index < fields_.entries.size(); ++index)
        if (fields_.entries[index].id == id) return index;
    return -1;
}

const SpaceEntry* SpaceSwitcherModel::entry(const QUuid& id) const {
    const int index = indexOf(id);
    // Points into fields_.entries, so it is valid only until setFields replaces the list.
    return index < 0 ? nullptr : &fields_.entries[index];
}

const SpaceEntry* SpaceSwitcherModel::modeEntry() const {
    return mode_.kind == Mode::Kind::list ? nullptr : entry(mode_.id);
}

QList<SpaceSwitcherModel::MenuItem> SpaceSwitcherModel::actionItems() {
    if (mode_.kind != Mode::Kind::actions) return {};
    const SpaceEntry* shown = modeEntry();
    if (!shown) return {};
    // The actions run later, when the entry pointer may no longer be valid, so they capture the id
    // by value.
    const QUuid id = shown->id;
    return {
        {shown->name, QStringLiteral("chevron.left"), false, [this] { setMode(Mode::list()); }},
        {tr("Rename"), QStringLiteral("pencil"), false, [this, id] { startRename(id); }},
        {tr("Change Icon"), QStringLiteral("face.smiling"), false, [this, id] { setMode(Mode::icons(id)); }},
        {tr("Change Color"), QStringLiteral("paintpalette"), false, [this, id] { setMode(Mode::colors(id)); }},
        {tr("Export to Downloads"), QStringLiteral("square.and.arrow.up"), false, [this, id] { exportSpace(id); }},
        {tr("Delete…"), QStringLiteral("trash"), !canDelete(), [this, id] { deleteSpace(id); }},
    };
}

std::optional<SpaceSwitcherModel::MenuItem> SpaceSwitcherModel::pickerBackItem() {
    const bool icons = mode_.kind == Mode::Kind::icons;
    if (!icons && mode_.kind != Mode::Kind::colors) return std::nullopt;
    if (!modeEntry()) return std::nullopt;
    const QUuid id = mode_.id;
    return MenuItem{icons ? tr("Icon") : tr("Color"), QStringLiteral("chevron.left"), false,
                    [this, id] { setMode(Mode::actions(id)); }};
}

std::optional<QString> SpaceSwitcherModel::shortcutLabel(int index) {
    if (index < 0 || index >= 9) return std::nullopt;
    // Qt's digit keys are consecutive: index 0 gives Key_1 and index 8 gives Key_9.
    return shortcutText(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + index)));
}

double SpaceSwitcherModel::rowHighlight(const QUuid& id, const std::optional<QString>& keyboardSelection) const {
    if (draggingID_ == id) return 0.14;
    // Hover and keyboard selection are compared as text, so a space row has to report its hover
    // with this same uuid::text form.
    const QString key = uuid::text(id);
    return hovered_ == key || keyboardSelection == key ? 0.1 : 0;
}

std::optional<int> SpaceSwitcherModel::dropTargetIndex() const {
    if (!draggingID_) return std::nullopt;
    const int from = indexOf(*draggingID_);
    if (from < 0) return std::nullopt;
    // Halves round away from zero, for upward drags too.
    const long steps = std::lround(dragOffset_ / rowStep);
    const long last = long(fields_.entries.size()) - 1;
    // With four rows and the drag starting at index 1, an offset of 100 is 2.5 steps, rounded to
    // 3; slot 4 is then clamped to 3. An offset of -60 rounds to -2 and clamps to slot 0.
    return int(std::clamp(long(from) + steps, 0L, last));
}

double SpaceSwitcherModel::rowDisplacement(int index) const {
    const auto target = dropTargetIndex();
    if (!target) return 0;
    const int from = indexOf(*draggingID_);
    if (index == from) return dragOffset_;
    // Rows between the old and the new slot shift one step to fill the gap. Dragging from 1 to 3
    // moves rows 2 and 3 by -40; dragging from 3 to 1 moves rows 1 and 2 by +40.
    if (from < index && index <= *target) return -rowStep;
    if (*target <= index && index < from) return rowStep;
    return 0;
}

void SpaceSwitcherModel::setPresented(bool presented) {
    // Called through a copy, because the owner may answer with setFields, which replaces the
    // stored function while it is still running. The other callbacks are copied for the same
    // reason. isPresented itself changes only in setFields.
    const auto setter = fields_.setPresented;
    if (setter) setter(presented);
}

void SpaceSwitcherModel::togglePresented() {
    if (fields_.isEnabled) setPresented(!fields_.isPresented);
}

void SpaceSwitcherModel::handleRowClick(const QUuid& id, int clickCount) {
    // Clicks on the row being renamed neither select it nor schedule a close.
    if (renamingID_ == id) return;
    if (clickCount > 1) {
        // The first click already selected the space and scheduled the close; keep the panel.
        cancelClose();
        startRename(id);
        return;
    }
    if (fields_.activeID != id) {
        const auto select = fields_.onSelect;
        if (select) select(id);
    }
    scheduleClose();
}

void SpaceSwitcherModel::rightClickRow(const QUuid& id) {
    if (!fields_.isPresented || mode_.kind != Mode::Kind::list || renamingID_) return;
    cancelClose();
    setMode(Mode::actions(id));
}

void SpaceSwitcherModel::showActions(const QUuid& id) { setMode(Mode::actions(id)); }

void SpaceSwitcherModel::setMode(const Mode& mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    emit changed();
}

void SpaceSwitcherModel::selectFromKeyboard(const QUuid& id) {
    if (fields_.activeID != id) {
        const auto select = fields_.onSelect;
        if (select) select(id);
    }
    setPresented(false);
}

void SpaceSwitcherModel::createSpace() {
    const auto create = fields_.onCreate;
    setPresented(false);
    if (create) create();
}

void SpaceSwitcherModel::exportSpace(const QUuid& id) {
    const SpaceEntry* found = entry(id);
    if (!found) return;
    // The entry and the callback are copied before closing, since setPresented can lead to
    // setFields and leave the pointer dangling.
    const SpaceEntry exported = *found;
    const auto onExport = fields_.onExport;
    setPresented(false);
    if (onExport) onExport(exported);
}

void SpaceSwitcherModel::deleteSpace(const QUuid& id) {
    const SpaceEntry* found = entry(id);
    // The last space is never offered for deletion.
    if (!found || !canDelete()) return;
    const SpaceEntry deleted = *found;
    const auto onDelete = fields_.onDelete;
    setPresented(false);
    if (onDelete) onDelete(deleted);
}

void SpaceSwitcherModel::chooseIcon(const QUuid& id, const QString& symbol) {
    const auto change = fields_.onChangeIcon;
    if (change) change(id, symbol);
    setMode(Mode::list());
}

void SpaceSwitcherModel::chooseColor(const QUuid& id, const QString& themeID) {
    const auto change = fields_.onChangeColor;
    if (change) change(id, themeID);
    setMode(Mode::list());
}

void SpaceSwitcherModel::startRename(const QUuid& id) {
    const SpaceEntry* renamed = entry(id);
    if (!renamed) return;
    draftName_ = renamed->name;
    // Set directly instead of through setMode, so that one changed signal covers the mode, the
    // draft and the rename together.
    mode_ = Mode::list();
    renamingID_ = id;
    emit changed();
    // The field exists only once the list shows it; focus it on the next turn.
    QTimer::singleShot(0, this, [this, id] {
        // The rename may have ended or moved to another space before this turn comes.
        if (renamingID_ == id) emit renameFocusRequested(id);
    });
}

// Emits nothing; the text is kept for commitRename to report.
void SpaceSwitcherModel::setDraftName(const QString& text) { draftName_ = text; }

void SpaceSwitcherModel::commitRename(const QUuid& id) {
    if (renamingID_ != id) return;
    // Cleared before anything is sent, so if the signal makes the field lose focus, the second
    // commit finds no rename and returns.
    renamingID_.reset();
    emit changed();
    const auto rename = fields_.onRename;
    if (rename) rename(id, draftName_);
}

void SpaceSwitcherModel::cancelRename() {
    if (!renamingID_) return;
    renamingID_.reset();
    emit changed();
}

void SpaceSwitcherModel::hoverEntered(const QString& key) {
    if (hovered_ == key) return;
    hovered_ = key;
    emit changed();
}

void SpaceSwitcherModel::hoverLeft(const QString& key) {
    // A newer hover stays.
    if (hovered_ != key) return;
    hovered_.reset();
    emit changed();
}

void SpaceSwitcherModel::dragChanged(const QUuid& id, double translation) {
    if (pendingDrop_) return;
    // The first call claims the drag for its row, and calls for other rows are ignored until it
    // ends. A pending close is dropped so the panel stays open under the pointer.
    if (!draggingID_) {
        cancelClose();
        draggingID_ = id;
        HapticPerformer::current().perform(HapticPattern::generic);
    }
    if (draggingID_ != id) return;
    const auto before = dropTargetIndex();
    dragOffset_ = translation;
    // One tick per slot crossed: with 40-point steps the target first changes at an offset of 20.
    if (dropTargetIndex() != before) HapticPerformer::current().perform(HapticPattern::alignment);
    emit changed();
}

void SpaceSwitcherModel::dragEnded(const QUuid& id) {
    if (pendingDrop_) return;
    const auto target = dropTargetIndex();
    // There is also no target when the dragged space has left the list; the drag then ends without
    // a move.
    if (draggingID_ != id || !target) {
        resetDrag();
        return;
    }
    const PendingDrop drop{id, indexOf(id), *target};
    // The offset at which the row sits exactly in its new slot: from 1 to 3 it is 80.
    const double settled = (drop.target - drop.from) * rowStep;
    if (Appearance::current().reduceMotion() || dragOffset_ == settled) {
        // finishDrop dereferences pendingDrop_, so it has to be set first even when nothing
        // animates.
        pendingDrop_ = drop;
        dragOffset_ = settled;
        finishDrop();
        return;
    }
    drop_->jumpTo(dragOffset_);  // before the drop is pending, so this step is not taken as its end
    pendingDrop_ = drop;
    drop_->animateTo(settled, appHoverSpring);
}

void SpaceSwitcherModel::finishDrop() {
    const PendingDrop drop = *pendingDrop_;
    pendingDrop_.reset();
    // Nothing that follows animates: the rows take their new order where they already are.
    settling_ = true;
    // The list can shrink while the row glides, so the slot is checked again before its id is
    // read. A drop on the row's own slot reports nothing.
    if (drop.target != drop.from && drop.target < fields_.entries.size()) {
        const QUuid onto = fields_.entries[drop.target].id;
        const auto move = fields_.onMove;
        if (move) move(drop.id, onto);
    }
    // Still inside settling_, so views handling this changed signal see isSettling() as true.
    resetDrag();
    settling_ = false;
}

void SpaceSwitcherModel::resetDrag() {
    draggingID_.reset();
    dragOffset_ = 0;
    emit changed();
}

void SpaceSwitcherModel::scheduleClose() {
    // Keeps at most one close pending; a further click restarts the delay.
    cancelClose();
    closeTask_ = clock_.after(closeDelay, this, [this] {
        // The task has fired, so its id is forgotten before setPresented can lead to cancelClose.
        closeTask_.reset();
        // A rename begun during the delay keeps the panel open.
        if (!renamingID_) setPresented(false);
    });
}

void SpaceSwitcherModel::cancelClose() {
    if (closeTask_) clock_.cancel(*closeTask_);
    closeTask_.reset();
}

}  // namespace quillory
