/*
 * Tests text and shape cards on the canvas, together with the inline editors for texts, shapes and
 * stickies. Some tests drive an editor alone and record what its callbacks receive. Others go
 * through EditCanvas, which opens a space, starts editing a card and collects the texts sent back
 * with the card's ID; they then check those texts and the view's editing and focus state. The
 * tests share one ManualClock, which init() installs and cleanup() removes.
 */
#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/InlineStickyEditor.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardActions.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceInlineEditorHost.h"
#include "canvas/cards/SpaceShapeCard.h"
#include "canvas/cards/SpaceTextCard.h"
#include "model/Text.h"
#include "model/space/FolderGradient.h"
#include "app/AppTestSupport.h"
#include "platform/AnalyticsClient.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonObject>
#include <QLineEdit>
#include <cmath>
#include <limits>

using namespace quillory;

namespace {

// A scale left out stays nullopt, which fontSize() expects to give the same size of 40 as a scale
// of zero or NaN.
SpacePlacement textPlacement(const QString& text, double width = 300, std::optional<double> scale = std::nullopt) {
    SpacePlacement placement;
    placement.id = uuid::random();
    placement.width = width;
    placement.height = 80;
    placement.textScale = scale;
    placement.content = PlacedContent{PlacedText{text}};
    return placement;
}

SpacePlacement shapePlacement(DiagramShapeKind kind, const QString& text, std::optional<QString> color = {}) {
    SpacePlacement placement;
    placement.id = uuid::random();
    placement.width = 200;
    placement.height = 100;
    placement.content = PlacedContent{DiagramShape{kind, text, color}};
    return placement;
}

SpacePlacement stickyPlacement(const QString& text) {
    SpacePlacement placement;
    placement.id = uuid::random();
    placement.width = 240;
    placement.height = 240;
    Sticky sticky;
    sticky.text = text;
    sticky.usesMarkdown = true;
    placement.content = PlacedContent{sticky};
    return placement;
}

// Sends the event straight to the widget, synchronously and with empty text. The repeat flag
// stands for a held key, which QTest::keyClick() has no argument for.
void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
    QCoreApplication::sendEvent(target, &event);
}

// The queue is shared between tests, so callers compare counts taken before and after rather than
// absolute numbers.
qsizetype pendingEvents() { return AnalyticsClient::shared().pendingEvents().size(); }

// A canvas with the card layer and a host that records what the editors send.
struct EditCanvas {
    test::Canvas canvas;
    // Borrowed: the view owns the layer once setCardLayer() has taken it, so the pointer holds as
    // long as canvas does.
    SpaceCanvasCardLayer* layer;
    QList<std::pair<QUuid, QString>> texts, shapes, stickies;

    EditCanvas() {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        // The callbacks capture this, so an EditCanvas must stay where it was built; in a copy
        // they would still write to the old object.
        callbacks.onEditText = [this](const QUuid& id, const QString& text) { texts.append({id, text}); };
        callbacks.onEditShape = [this](const QUuid& id, const QString& text) { shapes.append({id, text}); };
        callbacks.onEditSticky = [this](const QUuid& id, const QString& text) { stickies.append({id, text}); };
        canvas.view->setCallbacks(callbacks);
    }
    SpaceView& view() { return *canvas.view; }
    void open(const QList<SpacePlacement>& placements) {
        Space space;
        space.placements = placements;
        space.viewport = SpaceViewport{150, 150, 1};
        canvas.open(space);
    }
    // Activates the card, lets the canvas settle and then looks for the editor item on it. The
    // result can be null, so callers check it before they ask for the editor inside.
    InlineEditorItem* edit(const SpacePlacement& card) {
        activateCard(view(), card);
        canvas.settle();
        return inlineEditorOf(*layer->card(card.id));
    }
};

}  // namespace

class TextShapeCardsTest : public QObject {
    Q_OBJECT

private:
    ManualClock clock_;

private slots:
    void initTestCase() { test::captureEvents(); }
    void init() { KitClock::setCurrent(&clock_); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void fontSize_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<std::optional<double>>("scale");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("padding");
        // The size is width times scale, so 300 × 0.1 = 30, but at least 8, where 300 × 0.01 would
        // give 3. No scale, zero and NaN fall back to 40. The padding is a fifth of the size: 8 /
        // 5 = 1.6.
        QTest::newRow("no scale") << 300.0 << std::optional<double>() << 40.0 << 8.0;
        QTest::newRow("0.1") << 300.0 << std::optional<double>(0.1) << 30.0 << 6.0;
        QTest::newRow("floor") << 300.0 << std::optional<double>(0.01) << 8.0 << 1.6;
        QTest::newRow("zero") << 300.0 << std::optional<double>(0.0) << 40.0 << 8.0;
        QTest::newRow("NaN") << 300.0 << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << 40.0 << 8.0;
    }
    void fontSize() {
        QFETCH(double, width);
        QFETCH(std::optional<double>, scale);
        const double size = textCardFontSize(textPlacement(QStringLiteral("x"), width, scale));
        QTEST(size, "size");
        QTEST(textCardPadding(size), "padding");
    }

    void textEditorKeys() {
        QList<std::optional<QString>> results;
        // The result is an optional: a value is the draft to commit, nullopt means that the edit
        // was cancelled.
        InlineTextEditor editor(QStringLiteral("Hello"), 300, 40, [&](const auto& text) { results.append(text); });
        QCOMPARE(editor.accessibleName(), QStringLiteral("Title text"));
        press(&editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(&editor, QStringLiteral("world"));
        QCOMPARE(editor.draft(), QStringLiteral("Hello\nworld"));
        press(&editor, Qt::Key_Return);
        // A held Return key goes on repeating; after the first press has committed, the repeats
        // must not commit again.
        press(&editor, Qt::Key_Return, {}, true);
        press(&editor, Qt::Key_Return, {}, true);
        QCOMPARE(results, (QList<std::optional<QString>>{QStringLiteral("Hello\nworld")}));
    }

    void textEditorEscapeGivesNothing() {
        QList<std::optional<QString>> results;
        // Focus moves between widgets of an active window, so a real one is shown; the line edit
        // is there to take the focus away.
        QWidget window;
        auto* editor = new InlineTextEditor(QStringLiteral("Hello"), 300, 40,
                                            [&](const auto& text) { results.append(text); }, &window);
        auto* other = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCoreApplication::sendPostedEvents();  // the editor takes the focus a turn after it appears
        QVERIFY(editor->hasFocus());
        // The draft now differs from the stored text, so a wrong commit would show up as "Hello!"
        // instead of nullopt.
        QTest::keyClicks(editor, QStringLiteral("!"));
        press(editor, Qt::Key_Escape);
        other->setFocus(Qt::MouseFocusReason);  // the later loss of focus calls nothing
        QCOMPARE(results, (QList<std::optional<QString>>{std::nullopt}));
    }

    void textEditorFocusLossCommits() {
        QList<std::optional<QString>> results;
        QWidget window;
        // The window owns the editor, and the test needs no pointer to it, since moving the focus
        // is what ends the edit.
        new InlineTextEditor(QString(), 300, 40, [&](const auto& text) { results.append(text); }, &window);
        auto* other = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCoreApplication::sendPostedEvents();
        other->setFocus(Qt::MouseFocusReason);
        QCOMPARE(results, (QList<std::optional<QString>>{QString()}));  // an empty draft commits ""
    }

    void textEditorKeepsAllTyping_data() {
        QTest::addColumn<QString>("unit");
        QTest::newRow("letters") << QStringLiteral("a");
        // One family is 3 emoji of 2 UTF-16 units each plus 2 joiners: 8 units, but one grapheme,
        // so 800 of them take 6400 units. A limit counted in units or code points could cut the
        // text and split a cluster.
        QTest::newRow("family emoji (ZWJ)") << QStringLiteral("👨‍👩‍👧");
        QTest::newRow("combining mark") << QStringLiteral("e\u0301");
    }
    void textEditorKeepsAllTyping() {
        QFETCH(QString, unit);
        InlineTextEditor editor(QString(), 300, 40, {});
        editor.insertPlainText(unit.repeated(800));
        QCOMPARE(text::graphemeCount(editor.draft()), 800);
        QCOMPARE(editor.draft(), unit.repeated(800));
        // Opening a long stored text shortens nothing.
        InlineTextEditor opened(unit.repeated(600), 300, 40, {});
        QCOMPARE(opened.draft(), unit.repeated(600));
    }

    void hostTextFinish_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<QString>>("result");
        QTest::addColumn<QStringList>("sent");
        // The columns are the stored text, what the editor returned (nullopt for a cancel) and the
        // texts that must be sent. A changed text is sent, an unchanged or cancelled one isn't. An
        // empty stored text that stays empty still sends "", whether committed or cancelled.
        QTest::newRow("commit") << "Hi" << std::optional<QString>("Hi there") << QStringList{"Hi there"};
        QTest::newRow("commit empty") << "Hi" << std::optional<QString>("") << QStringList{""};
        QTest::newRow("commit unchanged") << "Hi" << std::optional<QString>("Hi") << QStringList{};
        QTest::newRow("new card committed empty") << "" << std::optional<QString>("") << QStringList{""};
        QTest::newRow("cancel on empty") << "" << std::optional<QString>() << QStringList{""};
        QTest::newRow("cancel on text") << "Hi" << std::optional<QString>() << QStringList{};
    }
    void hostTextFinish() {
        QFETCH(QString, stored);
        QFETCH(std::optional<QString>, result);
        EditCanvas c;
        const SpacePlacement card = textPlacement(stored);
        c.open({card});
        // textEditorFinished() is called here without an open editor, so the editing state it must
        // clear is set by hand.
        c.view().changeState([&](SpaceViewState& s) { s.editingTitleID = card.id; });
        textEditorFinished(c.view(), card, result);
        QStringList sent;
        for (const auto& [id, text] : c.texts) {
            QCOMPARE(id, card.id);
            sent << text;
        }
        QTEST(sent, "sent");
        c.canvas.settle();
        QVERIFY(!c.view().state().editingTitleID);
        QCOMPARE(c.view().state().focusedPlacementID, std::optional<QUuid>(card.id));
    }

    void longTextCardSurvivesOpening() {
        EditCanvas c;
        const QString long600 = QString(600, u'x');
        const SpacePlacement card = textPlacement(long600, 600);
        c.open({card});
        c.view().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.view().window()));
        InlineEditorItem* item = c.edit(card);
        QVERIFY(item && item->textEditor());
        // Closing may delete the editor, so it is held by a QPointer, which then turns null. The
        // check after settling accepts either a deleted or a finished editor.
        const QPointer<InlineTextEditor> editor = item->textEditor();
        QCOMPARE(editor->draft().size(), 600);
        QVERIFY(editor->hasFocus());
        c.view().scene()->setFocusItem(nullptr, Qt::MouseFocusReason);  // clicked away: the unchanged draft commits
        c.canvas.settle();
        QVERIFY(!editor || editor->isFinished());
        QVERIFY(c.texts.isEmpty());
        QVERIFY(!c.view().state().editingTitleID);
        QVERIFY(!inlineEditorOf(*c.layer->card(card.id)));
    }

    void stickyHostSessions() {
        EditCanvas c;
        const SpacePlacement first = stickyPlacement(QStringLiteral("one"));
        const SpacePlacement second = stickyPlacement(QStringLiteral("two"));
        c.open({first, second});

        qsizetype before = pendingEvents();
        InlineEditorItem* item = c.edit(first);
        QVERIFY(item && item->stickyEditor());
        QTest::keyClick(item->stickyEditor()->textView(), Qt::Key_X);
        clock_.advance(0.3);
        // The key has been saved 0.3 s later: the x lands after "one", and the text goes out with
        // a closing line break that the stored one lacked.
        QCOMPARE(c.stickies, (QList<std::pair<QUuid, QString>>{{first.id, QStringLiteral("onex\n")}}));
        stickyEditorFinished(c.view(), first);
        stickyEditorFinished(c.view(), first);  // twice: harmless, one event
        c.canvas.settle();
        QVERIFY(!c.view().state().editingTitleID);
        QCOMPARE(c.view().state().focusedPlacementID, std::optional<QUuid>(first.id));
        QCOMPARE(pendingEvents(), before + 1);
        QCOMPARE(AnalyticsClient::shared().pendingEvents().constLast()[u"event"].toString(),
                 QStringLiteral("quillory_sticky_edited"));

        // Opened and finished without a change: nothing to report.
        before = pendingEvents();
        item = c.edit(second);
        QVERIFY(item && item->stickyEditor());
        QTest::keyClick(item->stickyEditor()->textView(), Qt::Key_Escape);
        c.canvas.settle();
        QVERIFY(!c.view().state().editingTitleID);
        QCOMPARE(pendingEvents(), before);
    }

    void outlineGeometry() {
        // The radius is a third of the shorter side, at most 20: 45 / 3 = 15 and 30 / 3 = 10,
        // while 200 / 3 is about 67 and is cut to 20.
        QCOMPARE(DiagramOutline::cornerRadius(QRectF(0, 0, 300, 45)), 15.0);
        QCOMPARE(DiagramOutline::cornerRadius(QRectF(1, 1, 298, 43)), 43.0 / 3);
        QCOMPARE(DiagramOutline::cornerRadius(QRectF(0, 0, 200, 200)), 20.0);
        QCOMPARE(DiagramOutline::cornerRadius(QRectF(0, 0, 30, 30)), 10.0);
        QCOMPARE(DiagramOutline::labelArea(DiagramShapeKind::diamond, QSizeF(200, 100)).size(), QSizeF(100, 56));
        // The last argument insets the outline: 1 off each side turns 200 by 100 into 198 by 98 at
        // (1, 1).
        QCOMPARE(DiagramOutline::path(DiagramShapeKind::ellipse, QRectF(0, 0, 200, 100), 1).boundingRect(),
                 QRectF(1, 1, 198, 98));
        QCOMPARE(diagramShapeGlyphSize(DiagramShapeKind::rectangle), QSizeF(26, 18));
        QCOMPARE(diagramShapeGlyphSize(DiagramShapeKind::diamond), QSizeF(26, 22));
    }

    void shapeColors() {
        // An ID that names no preset counts as no colour: the shape gets the neutral fill and a
        // fully transparent shadow.
        const DiagramShapeColors unknown = DiagramShapeColors::of(DiagramShape{{}, {}, QStringLiteral("no-such")});
        QVERIFY(!unknown.isColored);
        QCOMPARE(unknown.shadow.alpha(), 0);
        QCOMPARE(unknown.start, Appearance::current().primary(0.08));
        const DiagramShapeColors coloured =
            DiagramShapeColors::of(DiagramShape{{}, {}, FolderGradient::presets().constFirst().id});
        QVERIFY(coloured.isColored);
        QCOMPARE(coloured.label, QColor(Qt::white));
    }

    void labelShrinksToHalf() {
        const QFont font = diagramLabelFont();
        QCOMPARE(fittedLabelFont(QStringLiteral("Hi"), font, QSizeF(200, 100)).pixelSize(), font.pixelSize());
        // Four hundred letters are far too many for 60 by 20, so this presses the size towards its
        // lower limit, half of the full size. The integer division below rounds an odd size down.
        const QFont small = fittedLabelFont(QString(400, u'w'), font, QSizeF(60, 20));
        QVERIFY(small.pixelSize() >= font.pixelSize() / 2 && small.pixelSize() < font.pixelSize());
    }

    void shapeEditorKeys() {
        QStringList texts;
        int finished = 0;
        QWidget window;
        auto* editor = new InlineShapeEditor(DiagramShape{DiagramShapeKind::ellipse, QStringLiteral("A"), {}},
                                             QSizeF(200, 100), [&](const QString& t) { texts << t; },
                                             [&] { ++finished; }, &window);
        auto* other = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(editor->accessibleName(), QStringLiteral("Shape text"));
        QTest::keyClicks(editor, QStringLiteral("bc"));
        QCOMPARE(texts, (QStringList{"Ab", "Abc"}));  // every keystroke
        press(editor, Qt::Key_Escape);
        QCOMPARE(editor->toPlainText(), QStringLiteral("Abc"));  // Escape keeps the text
        press(editor, Qt::Key_Return);
        other->setFocus(Qt::MouseFocusReason);
        // Escape, Return and the loss of focus each report once. Unlike the text editor, this one
        // reports again after it has finished, so the callback must bear repeated calls.
        QCOMPARE(finished, 3);
    }

    void hostShapeEditing() {
        EditCanvas c;
        const SpacePlacement card = shapePlacement(DiagramShapeKind::roundedRectangle, QStringLiteral("Go"));
        c.open({card});
        InlineEditorItem* item = c.edit(card);
        QVERIFY(item && item->shapeEditor());
        QTest::keyClicks(item->shapeEditor(), QStringLiteral("!"));
        QCOMPARE(c.shapes, (QList<std::pair<QUuid, QString>>{{card.id, QStringLiteral("Go!")}}));
        press(item->shapeEditor(), Qt::Key_Return);
        c.canvas.settle();
        QVERIFY(!c.view().state().editingTitleID);
        QCOMPARE(c.view().state().focusedPlacementID, std::optional<QUuid>(card.id));
        QVERIFY(!inlineEditorOf(*c.layer->card(card.id)));
    }

    void grabs() {
        QGraphicsScene scene;
        scene.setBackgroundBrush(QColor(0xE9, 0xE6, 0xDF));
        double x = 20;
        const QString gradient = FolderGradient::presets().at(2).id;
        // One column per shape kind, plain above coloured. Cards 160 wide every 180 points leave
        // gaps of 20; rows at 20 and 140 leave 30 between cards 90 high.
        for (DiagramShapeKind kind : diagramShapeKinds) {
            for (bool coloured : {false, true}) {
                auto* card = new SpaceShapeCard(
                    DiagramShape{kind, QStringLiteral("Decide on the venue for the offsite"),
                                 coloured ? std::optional<QString>(gradient) : std::nullopt});
                card->resize(160, 90);
                card->setPos(x, coloured ? 140 : 20);
                scene.addItem(card);
            }
            x += 180;
        }
        auto* text = new SpaceTextCard(QStringLiteral("Project Quillory"), 40);
        text->resize(420, 64);
        text->setPos(20, 260);
        scene.addItem(text);
        QGraphicsView view(&scene);
        view.setSceneRect(0, 0, 760, 360);
        view.resize(780, 380);
        view.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!test::saveGrab(view, QStringLiteral("text_shape_cards")).isEmpty());

        // The editors are plain widgets, so they can be grabbed in a host widget without a scene
        // or a canvas.
        QWidget host;
        host.resize(440, 220);
        auto* editor = new InlineTextEditor(QStringLiteral("Project\nQuillory"), 420, 40, {}, &host);
        auto* shape = new InlineShapeEditor(DiagramShape{DiagramShapeKind::diamond, QStringLiteral("Ship it?"), {}},
                                            QSizeF(200, 100), {}, {}, &host);
        shape->move(220, 110);
        editor->move(0, 0);
        QVERIFY(!test::saveGrab(host, QStringLiteral("text_shape_editors")).isEmpty());
    }
};

QUILLORY_TEST_MAIN(TextShapeCardsTest)
#include "tst_text_shape_cards.moc"
