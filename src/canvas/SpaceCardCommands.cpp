/*
 * Carries out Select All, Copy, Cut, Duplicate and Paste on the canvas and puts them on their
 * keys. Copy, cut, duplicate and paste hand the card work to the host's callbacks, while the
 * selection and focus are changed here through changeState. For duplicated and pasted cards the
 * host answers with the new ids, which then become the selection. Paste tries copied cards first
 * and turns to other pasteboard content only when there are none to use. The shortcut object keeps
 * one action per command, refreshes their enabled state whenever the view's state or inputs
 * change, and checks again before it runs one.
 */
#include "canvas/SpaceCardCommands.h"

#include "ui/kit/DroppedItems.h"
#include "canvas/SpaceView.h"
#include "model/Continuation.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/space/SpaceCardCopy.h"
#include "model/space/SpaceClipboard.h"
#include "model/space/SystemPasteboard.h"

#include <QAction>
#include <QKeySequence>
#include <cmath>

namespace quillory {

namespace {

// Cards from the pasteboard come from anywhere: at most this much of them is taken.
constexpr qsizetype pastedCardsByteLimit = 32 * 1024 * 1024;
// The count is known only after decoding, so this limit is tested later than the byte limit.
constexpr qsizetype pastedCardsLimit = 2000;
constexpr double pastedFrameLimit = 1e7;  // canvas points, on every coordinate and side

// Either one being set turns off all five shortcuts, Paste included, since isEnabled asks this
// before it looks at the command.
bool isBlocked(const SpaceView& view) {
    return view.state().editingTitleID || view.state().linkEntryPoint;
}

bool isLive(const SpaceView& view) { return view.inputs().isReady && view.inputs().isVisible; }

// A copy read from the pasteboard as far as it can be trusted: none when it is too large or a
// frame is unusable.
std::optional<SpaceCardCopy> trustedCopy(const Pasteboard& pasteboard) {
    // The size is tested on the raw bytes before readCards decodes them, so an oversized payload
    // costs no decoding. Exactly 32 MiB still passes; one byte more does not.
    const auto bytes = pasteboard.data(QString::fromUtf16(SpaceClipboard::cardsType));
    if (!bytes || bytes->size() > pastedCardsByteLimit) return std::nullopt;
    auto copy = SpaceClipboard::readCards(pasteboard);
    if (!copy || copy->placements.size() > pastedCardsLimit) return std::nullopt;
    // One unusable frame refuses the whole copy, not just its card, and paste then looks at the
    // other content. The finite test is needed beside the limit because NaN compares false with
    // everything and would slip past the magnitude check. Sides of zero are accepted.
    for (const SpacePlacement& p : copy->placements) {
        for (const double v : {p.x, p.y, p.width, p.height})
            if (!std::isfinite(v) || std::abs(v) > pastedFrameLimit) return std::nullopt;
        // A negative side would be saved as a card nobody can see or reach.
        if (p.width < 0 || p.height < 0) return std::nullopt;
    }
    return copy;  // the reader has refused links that are not web addresses
}

// The sticky has to exist before it can be filled, as its id comes from onCreateSticky. Without
// that callback, or when it returns no id, neither the text nor the selection is touched.
void pasteText(SpaceView& view, const QString& text, QPointF point) {
    const auto& calls = view.callbacks();
    const std::optional<QUuid> id = calls.onCreateSticky ? calls.onCreateSticky(point) : std::nullopt;
    if (!id) return;
    if (calls.onEditSticky) calls.onEditSticky(*id, pastedStickyText(text));
    view.changeState([&](SpaceViewState& s) {
        s.selectedIDs = {*id};
        s.isBuildingSelection = false;
    });
}

}  // namespace

// A selection hides the focused card even when that card is outside it: with A and B selected and
// C focused, the result is A and B.
QSet<QUuid> actionTargets(const SpaceView& view) {
    const SpaceViewState& s = view.state();
    if (!s.selectedIDs.isEmpty()) return s.selectedIDs;
    if (s.focusedPlacementID) return {*s.focusedPlacementID};
    return {};
}

// The early return keeps the old selection when nothing was made, and guards ids.last(), which
// needs a non-empty list. One new card leaves isBuildingSelection false; two or more set it.
void selectNewCards(SpaceView& view, const QList<QUuid>& ids) {
    if (ids.isEmpty()) return;
    view.clearSelection();
    view.changeState([&](SpaceViewState& s) {
        s.selectedIDs = QSet<QUuid>(ids.begin(), ids.end());
        s.isBuildingSelection = ids.size() > 1;
        s.focusedPlacementID = ids.last();
    });
}

// The lambda copies the canvas pointer rather than referring to a local, so it still holds a valid
// value if the answer comes after this function has returned.
void selectDuplicatesTask(SpaceView& view, const QSet<QUuid>& ids) {
    if (!view.callbacks().onDuplicate) return;
    SpaceView* canvas = &view;
    thenLaterOn(view.callbacks().onDuplicate(ids), canvas, [canvas](const QList<QUuid>& made) { selectNewCards(*canvas, made); });
}

// Focus goes to the last placement in the space's order. The shortcut is disabled for an empty
// space, but a direct call can still arrive with one, so last() is read only when there is a
// placement.
void selectAll(SpaceView& view) {
    const auto& placements = view.inputs().space.placements;
    QSet<QUuid> all;
    for (const SpacePlacement& p : placements) all.insert(p.id);
    view.changeState([&](SpaceViewState& s) {
        s.selectedIDs = all;
        s.isBuildingSelection = true;
        s.focusedPlacementID = placements.isEmpty() ? std::nullopt : std::optional(placements.last().id);
    });
}

void copyTargets(SpaceView& view) {
    if (view.callbacks().onCopy) view.callbacks().onCopy(actionTargets(view));
}

void cutTargets(SpaceView& view) {
    // The ids are copied out before the state changes below, which remove those same ids from the
    // selection and clear the focus; asked afterwards, actionTargets would no longer name them.
    const QSet<QUuid> ids = actionTargets(view);
    const SpaceViewState& s = view.state();
    // isEnabled does not look at resizing, so Ctrl+X in the middle of a resize is stopped here.
    if (ids.isEmpty() || s.editingTitleID || s.isResizing || s.resizeSession) return;
    // Hover, focus, selection and drag are let go before onCut runs, so the view state no longer
    // points at these cards when the host is told to take them.
    view.cardLayer().clearHover();
    view.changeState([&](SpaceViewState& state) {
        state.focusedPlacementID.reset();
        state.selectedIDs.subtract(ids);
    });
    view.resetCardDrag();
    if (view.callbacks().onCut) view.callbacks().onCut(ids);
}

// Takes ids from its caller rather than from the selection, so it tests readiness, visibility and
// title editing itself instead of relying on isEnabled.
void duplicateCards(SpaceView& view, const QSet<QUuid>& ids) {
    if (ids.isEmpty() || !isLive(view) || view.state().editingTitleID) return;
    selectDuplicatesTask(view, ids);
}

void paste(SpaceView& view, QSizeF viewportSize, const Pasteboard& pasteboard) {
    const QPointF point = view.worldPoint(QPointF(viewportSize.width() / 2, viewportSize.height() / 2));
    const auto& calls = view.callbacks();
    // Copied cards win over everything else on the pasteboard.
    if (const auto copy = trustedCopy(pasteboard)) {
        // A copy without bounds has nothing to centre and falls through to the other content. With
        // bounds the paste ends in this branch, even when the host has no onPasteCards.
        if (const auto bounds = copy->bounds()) {
            if (!calls.onPasteCards) return;
            // One offset serves the whole copy, so the cards keep their arrangement: bounds
            // centred on (100, 50) and a view centred on (400, 300) give an offset of (300, 250).
            const QSizeF offset(point.x() - bounds->center().x(), point.y() - bounds->center().y());
            SpaceView* canvas = &view;
            thenLaterOn(calls.onPasteCards(*copy, offset), canvas,
                        [canvas](const QList<QUuid>& made) { selectNewCards(*canvas, made); });
            return;
        }
    }
    const auto content = SpaceClipboard::read(pasteboard);
    if (!content) return;
    using Content = SpaceClipboard::Content;
    if (const auto* files = std::get_if<Content::Files>(&content->value)) {
        QList<QUrl> urls;
        for (const Url& url : files->urls) urls.append(QUrl::fromLocalFile(url.localPath()));
        if (calls.onDropFiles) calls.onDropFiles(urls, point, std::nullopt);
    } else if (const auto* image = std::get_if<Content::Image>(&content->value)) {
        // An image has no file of its own, so it is saved to a temporary one and takes the same
        // route as dropped files. The random six characters help to keep the names of successive
        // pastes apart. If saving fails, nothing is pasted.
        const QString name = QStringLiteral("Pasted Image %1.png").arg(uuid::text(uuid::random()).left(6));
        const auto file = savedTemporaryFile(image->png, name);
        if (file && calls.onDropFiles) calls.onDropFiles({*file}, point, std::nullopt);
    } else if (const auto* link = std::get_if<Content::Link>(&content->value)) {
        if (calls.onCreateLink) calls.onCreateLink(link->url, point);
    } else if (const auto* text = std::get_if<Content::Text>(&content->value)) {
        pasteText(view, text->text, point);
    }
}

QString pastedStickyText(const QString& text) {
    QString lines = text;
    // The pairs go first: replacing lone returns before them would turn "a\r\nb" into three lines
    // instead of two.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QChar(u'\r'), QChar(u'\n'));
    NoteDocument document;
    for (const QString& line : lines.split(QChar(u'\n'))) {
        // An empty line stays as a paragraph without runs, so "a\n\nb" becomes three paragraphs
        // and the gap is kept.
        NoteBlock block{NoteBlockKind::paragraph(), {}};
        if (!line.isEmpty()) block.runs.append(NoteRun{line, {}, std::nullopt});
        document.blocks.append(block);
    }
    return NoteMarkdown::markdown(document);
}

// ---- the shortcut buttons

SpaceShortcutButtons::SpaceShortcutButtons(SpaceView& view, PasteboardSource pasteboard)
    : QObject(&view), view_(view), pasteboard_(std::move(pasteboard)) {
    // The rows must follow the order of the Command enum, because titles and actions_ are both
    // indexed by the command's integer value.
    const std::pair<Command, const char*> keys[] = {{Command::selectAll, "Ctrl+A"},
                                                    {Command::copy, "Ctrl+C"},
                                                    {Command::cut, "Ctrl+X"},
                                                    {Command::duplicate, "Ctrl+D"},
                                                    {Command::paste, "Ctrl+V"}};
    const QString titles[] = {QStringLiteral("Select All"), QStringLiteral("Copy"), QStringLiteral("Cut"),
                              QStringLiteral("Duplicate"), QStringLiteral("Paste")};
    for (const auto& [command, key] : keys) {
        auto* action = new QAction(titles[int(command)], &view);
        action->setShortcut(QKeySequence(QLatin1StringView(key)));
        // The keys work wherever the focus is in the window, so disabling the action is what
        // leaves them to a field being edited.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, command] { run(command); });
        view.addAction(action);
        actions_.append(action);
    }
    connect(&view, &SpaceView::stateChanged, this, &SpaceShortcutButtons::sync);
    connect(&view, &SpaceView::inputsChanged, this, &SpaceShortcutButtons::sync);
    sync();
}

SpaceShortcutButtons::~SpaceShortcutButtons() = default;

QAction* SpaceShortcutButtons::action(Command command) const { return actions_[int(command)]; }

bool SpaceShortcutButtons::isEnabled(const SpaceView& view, Command command) {
    if (isBlocked(view) || !isLive(view)) return false;
    switch (command) {
    case Command::selectAll:
        return !view.inputs().space.placements.isEmpty();
    case Command::copy:
    case Command::cut:
    case Command::duplicate:
        return !actionTargets(view).isEmpty();
    // Enabled without looking at the clipboard; when it holds nothing usable, paste simply
    // returns.
    case Command::paste:
        return true;
    }
    return false;
}

void SpaceShortcutButtons::sync() {
    for (int i = 0; i < actions_.size(); ++i) actions_[i]->setEnabled(isEnabled(view_, Command(i)));
}

void SpaceShortcutButtons::run(Command command) {
    if (!isEnabled(view_, command)) return;  // the state may have moved on since the last sync
    switch (command) {
    case Command::selectAll:
        selectAll(view_);
        break;
    case Command::copy:
        copyTargets(view_);
        break;
    case Command::cut:
        cutTargets(view_);
        break;
    case Command::duplicate:
        duplicateCards(view_, actionTargets(view_));
        break;
    case Command::paste: {
        // A source that was set replaces the system clipboard altogether; if it returns null,
        // nothing is pasted.
        const std::unique_ptr<Pasteboard> pasteboard =
            pasteboard_ ? pasteboard_() : std::make_unique<SystemPasteboard>();
        if (pasteboard) paste(view_, view_.state().viewportSize, *pasteboard);
        break;
    }
    }
}

}  // namespace quillory
