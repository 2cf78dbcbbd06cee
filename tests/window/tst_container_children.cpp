#include "MainWindowFixture.h"
#include "UndoTestSupport.h"

#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "support/TestSupport.h"
#include "window/SpaceCardViews.h"

#include <QTest>

using namespace quillory;

namespace {

using test::card;
using test::folderCard;

SpacePlacement stickyCard(const QString& text, std::optional<QUuid> parent, double x) {
    Sticky sticky;
    sticky.text = text;
    return card({sticky}, parent, x);
}

SpacePlacement boardCard(const QString& name) { return card({Board{name, std::nullopt, {}}}); }

// What a folder or board card must show: its children in the space's order, found by a walk
// over every card.
QList<SpacePlacement> childrenIn(const Space& space, const QUuid& id) {
    QList<SpacePlacement> children;
    for (const SpacePlacement& placement : space.placements)
        if (placement.parentID == id) children.append(placement);
    return children;
}

}  // namespace

// Folder and board cards in the window show the children they hold after every kind of edit
// of the space: cards added, moved in, out and about, deleted, and those edits undone.
class ContainerChildrenTest : public QObject, test::MainWindowFixture {
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void cardsShowTheirChildrenAfterEdits();
    void aChangeDeepInsideReachesTheContainersAbove();

private:
    // What the canvas shows on the card of `id` (none while it has no card).
    const SpaceCardContent* shown(const QUuid& id) {
        auto& layer = static_cast<SpaceCanvasCardLayer&>(body().spaceLevel().cardLayer());
        SpaceCardView* view = layer.card(id);
        if (!view) return nullptr;
        const auto* item = dynamic_cast<SpaceCardContentItem*>(view->chrome().content());
        return item ? &item->content() : nullptr;
    }
    // Whether the folder's card shows its count and its last children, the last one first.
    bool folderShowsItsChildren(const QUuid& id) {
        const SpaceCardContent* content = shown(id);
        const auto* folder = content ? content->as<SpaceCardContent::FolderCard>() : nullptr;
        if (!folder) return false;
        const QList<SpacePlacement> children = childrenIn(view().space(), id);
        QList<QUuid> expected, previews;
        for (qsizetype i = children.size() - 1; i >= 0 && expected.size() < 5; --i) expected.append(children[i].id);
        for (const auto& preview : folder->previews) previews.append(preview.id);
        return folder->itemCount == children.size() && previews == expected;
    }
    // Whether the board's card shows its count and every child where it lies.
    bool boardShowsItsChildren(const QUuid& id) {
        const SpaceCardContent* content = shown(id);
        const auto* board = content ? content->as<SpaceCardContent::BoardCard>() : nullptr;
        if (!board) return false;
        const QList<SpacePlacement> children = childrenIn(view().space(), id);
        if (board->itemCount != children.size() || board->elements.size() != children.size()) return false;
        for (qsizetype i = 0; i < children.size(); ++i) {
            const SpacePlacement& child = children[i];
            if (board->elements[i].frame != QRectF(child.x, child.y, child.width, child.height)) return false;
        }
        return true;
    }
    qsizetype childCount(const QUuid& id) { return childrenIn(view().space(), id).size(); }
    void undo() {
        UndoHistory& history = view().undo();
        const qsizetype before = history.redoStack().size();
        history.registry().undo();
        QTRY_COMPARE(history.redoStack().size(), before + 1);
    }
};

void ContainerChildrenTest::cardsShowTheirChildrenAfterEdits() {
    const SpacePlacement folder = folderCard(QStringLiteral("Folder"));
    SpacePlacement board = boardCard(QStringLiteral("Board"));
    board.x = 400;
    const SpacePlacement inFolder = stickyCard(QStringLiteral("one"), folder.id, 10);
    const SpacePlacement inFolderToo = stickyCard(QStringLiteral("two"), folder.id, 300);
    const SpacePlacement onBoard = stickyCard(QStringLiteral("three"), board.id, 20);
    const SpacePlacement loose = stickyCard(QStringLiteral("four"), std::nullopt, 800);
    makeWindow(1, {folder, board, inFolder, inFolderToo, onBoard, loose});
    showAndLoad();
    const auto bothShowTheirChildren = [&] {
        return folderShowsItsChildren(folder.id) && boardShowsItsChildren(board.id);
    };
    QTRY_VERIFY(bothShowTheirChildren());
    QCOMPARE(childCount(folder.id), 2);

    // A card made inside the folder.
    const std::optional<QUuid> made = view().createSticky(QPointF(50, 50), folder.id);
    QVERIFY(made);
    QCOMPARE(childCount(folder.id), 3);
    QTRY_VERIFY(bothShowTheirChildren());

    // A card moved in from the top level, one moved from the board to the folder, one moved out.
    view().moveIntoFolder({loose.id}, folder.id);
    QCOMPARE(childCount(folder.id), 4);
    QTRY_VERIFY(bothShowTheirChildren());
    view().moveIntoFolder({onBoard.id}, folder.id);
    QCOMPARE(childCount(board.id), 0);
    QTRY_VERIFY(bothShowTheirChildren());
    view().moveOutOfContainer({inFolder.id}, folder.id);
    QCOMPARE(childCount(folder.id), 4);
    QTRY_VERIFY(bothShowTheirChildren());

    // Undoing the moves, last first: the board holds its card again, in its old place.
    undo();
    QCOMPARE(childCount(folder.id), 5);
    QTRY_VERIFY(bothShowTheirChildren());
    undo();
    QCOMPARE(childCount(board.id), 1);
    QTRY_VERIFY(bothShowTheirChildren());

    // A card moved about on the board: the board draws it where it went, the count unchanged.
    SpacePlacement moved = *std::ranges::find(view().space().placements, onBoard.id, &SpacePlacement::id);
    view().updateFrames({{moved.id, SpaceFrame{moved.x + 60, moved.y + 30, moved.width, moved.height, std::nullopt}}});
    QCOMPARE(std::ranges::find(view().space().placements, onBoard.id, &SpacePlacement::id)->x, moved.x + 60);
    QTRY_VERIFY(bothShowTheirChildren());

    // Deleted cards leave their folder; the undo brings them back.
    const qsizetype before = childCount(folder.id);
    (void)view().deletePlacements({inFolderToo.id, *made}, true);
    QTRY_COMPARE(childCount(folder.id), before - 2);
    QTRY_VERIFY(bothShowTheirChildren());
    undo();
    QTRY_COMPARE(childCount(folder.id), before);
    QTRY_VERIFY(bothShowTheirChildren());

    // A folder deleted with its cards, and brought back.
    (void)view().deletePlacements({folder.id}, true);
    QTRY_VERIFY(!shown(folder.id));
    undo();
    QTRY_COMPARE(childCount(folder.id), before);
    QTRY_VERIFY(bothShowTheirChildren());
}

// An edit of a card two levels down, with the rest of the space left as it was: the folder that
// holds it and the folder above that both show it as it is now.
void ContainerChildrenTest::aChangeDeepInsideReachesTheContainersAbove() {
    const SpacePlacement outer = folderCard(QStringLiteral("Outer"));
    SpacePlacement inner = folderCard(QStringLiteral("Inner"));
    inner.parentID = outer.id;
    SpacePlacement board = boardCard(QStringLiteral("Board"));
    board.x = 400;
    board.parentID = outer.id;
    const SpacePlacement deep = stickyCard(QStringLiteral("before"), inner.id, 10);
    const SpacePlacement onBoard = stickyCard(QStringLiteral("on the board"), board.id, 20);
    const SpacePlacement loose = stickyCard(QStringLiteral("loose"), std::nullopt, 800);
    makeWindow(1, {outer, inner, board, deep, onBoard, loose});
    showAndLoad();
    QTRY_VERIFY(folderShowsItsChildren(outer.id));

    // What the outer folder's miniature of the inner folder shows of the sticky.
    const auto deepTextShown = [&]() -> QString {
        const SpaceCardContent* content = shown(outer.id);
        const auto* folder = content ? content->as<SpaceCardContent::FolderCard>() : nullptr;
        if (!folder) return {};
        for (const auto& preview : folder->previews) {
            const auto* innerFolder = preview.id == inner.id ? preview.content->as<SpaceCardContent::FolderCard>()
                                                             : nullptr;
            if (!innerFolder || innerFolder->previews.isEmpty()) continue;
            const auto* sticky = innerFolder->previews.first().content->as<SpaceCardContent::StickyCard>();
            if (sticky) return sticky->sticky.text;
        }
        return {};
    };
    QTRY_COMPARE(deepTextShown(), QStringLiteral("before"));
    view().editSticky(deep.id, QStringLiteral("after"));
    QTRY_COMPARE(deepTextShown(), QStringLiteral("after"));

    // A card moved on a board inside the folder: the board draws it where it went.
    const SpacePlacement moved = onBoard;
    view().updateFrames({{moved.id, SpaceFrame{moved.x + 45, moved.y, moved.width, moved.height, std::nullopt}}});
    const auto boardCardX = [&]() -> double {
        const SpaceCardContent* content = shown(outer.id);
        const auto* folder = content ? content->as<SpaceCardContent::FolderCard>() : nullptr;
        for (const auto& preview : folder ? folder->previews : QList<SpaceCardContent::FolderPreview>{})
            if (const auto* drawn = preview.id == board.id ? preview.content->as<SpaceCardContent::BoardCard>() : nullptr)
                return drawn->elements.size() == 1 ? drawn->elements.first().frame.x() : -1;
        return -1;
    };
    QTRY_COMPARE(boardCardX(), moved.x + 45);
}

QUILLORY_TEST_MAIN(ContainerChildrenTest)
#include "tst_container_children.moc"
