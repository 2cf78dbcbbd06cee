#pragma once

#include "model/space/SpacePlacement.h"

#include <QList>
#include <QObject>
#include <QWidget>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

namespace quillory {

class SpaceCardMenuPanel;
class SpaceView;

// The context menu of one card: its rows, the colour page, the "Send to" list of the other
// spaces, and the panel's place over the canvas.

struct SpaceCardMenuRow {
    QString title;
    QString symbol;
    std::optional<QString> trailingSymbol;
    std::function<void()> action;  // closes the menus first, except "Change Color" and "Send to"
};

inline constexpr double cardMenuWidth = 260;
inline constexpr double sendToWidth = 200;
inline constexpr double colorPageHalfHeight = 104;

// The targets of an action on `card`: the selection when it holds the card, else the card.
QSet<QUuid> cardMenuTargets(const SpaceView& view, const SpacePlacement& card);
// Among the targets, the notes and stickies, which export as Markdown.
QSet<QUuid> markdownExportIDs(const SpaceView& view, const SpacePlacement& card);
// The rows shown for `card`, in order; a row whose condition fails is absent.
QList<SpaceCardMenuRow> cardMenuRows(SpaceView& view, const SpacePlacement& card);
// The panel's height estimated from counts and flags, without measuring: rows × 40 + 12.
double cardMenuHeight(const SpaceView& view, const SpacePlacement& card);
// The panel's centre for the click point and the viewport, kept 12 points inside it.
QPointF cardMenuCenter(QPointF point, QSizeF viewportSize, double halfHeight);
// The "Send to" list opens to the left when 200 points 8 points right of the panel would come
// closer than 12 points to the right edge.
bool sendToOpensLeft(double centerX, double viewportWidth);
// The hover protocol of the "Send to" list for a new hovered row title.
void followHoveredMenuRow(SpaceView& view, const std::optional<QString>& title);
// The colour a card shows now: a sticky's, folder's or shape's; none otherwise or unset.
std::optional<QString> cardColor(const SpacePlacement& card);

// Keeps the card menu's panel over the canvas while `cardMenu` is set, rebuilding it when what
// it shows changes.
class SpaceCardMenuHost : public QObject {
    Q_OBJECT
public:
    explicit SpaceCardMenuHost(SpaceView& view);
    ~SpaceCardMenuHost() override;

    QWidget* panel() const;
    // The list of the other spaces beside the menu, while it shows.
    QWidget* sendToList() const;

private:
    void sync();
    void syncSendTo(const SpacePlacement& card);

    SpaceView& view_;
    QPointer<SpaceCardMenuPanel> panel_;
    QPointer<QWidget> sendTo_;
    QStringList shown_;  // what the panel was built for
    std::optional<QString> hovered_;
};

}  // namespace quillory
