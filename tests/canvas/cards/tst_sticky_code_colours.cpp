/*
 * Paints a resting sticky with Swift code and checks that three of its tokens take the colours
 * NoteCodeHighlighter gives for the light look. The card goes into a scene, shown by a view inside
 * a main window; the grabbed viewport is scanned and the pixels of each token colour are gathered
 * into a bounding box. The boxes must be filled and lie in the order of the source line. init()
 * has to force the light look before the card is painted, since the wanted colours are asked for
 * with dark set to false.
 */
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "model/Uuid.h"
#include "notes/editor/NoteCodeHighlighter.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>

using namespace quillory;

// A resting sticky on the canvas colours its code lines with the note editor's highlighter.
class StickyCodeColoursTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Appearance::current().setDarkOverride(false); }
    void cleanup() { Appearance::current().setDarkOverride(std::nullopt); }

    void swiftLineOnTheCanvas() {
        SpacePlacement placement;
        placement.id = uuid::random();
        placement.width = 320;
        placement.height = 200;
        Sticky sticky;
        sticky.text = QStringLiteral("Snippet\n\n```swift\nlet   x = 1   // note\n```\n");
        sticky.usesMarkdown = true;
        placement.content = PlacedContent{sticky};

        QGraphicsScene scene;
        scene.setBackgroundBrush(Qt::white);
        auto* chrome = new SpaceCard(placement, 1);
        chrome->setPos(20, 20);
        chrome->setContent(new SpaceStickyCard(sticky, placement.id));
        scene.addItem(chrome);
        // Below a menu bar, as the main window holds the canvas.
        QMainWindow window;
        // A menu bar in the system's own place, as on macOS, would take no room in the window, and
        // the view would not sit below it.
        window.menuBar()->setNativeMenuBar(false);
        window.menuBar()->addMenu(QStringLiteral("File"));
        auto* view = new QGraphicsView(&scene);
        window.setCentralWidget(view);
        view->setSceneRect(0, 0, 360, 240);
        window.resize(380, 290);
        // Aliased text, so that glyph pixels take the token colour exactly.
        view->setRenderHints({});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = test::grabInWindow(*view->viewport()).convertToFormat(QImage::Format_RGB32);
        image.save(test::outputFolder() + QStringLiteral("/sticky_code_colours.png"));

        const QRgb keyword = NoteCodeHighlighter::color(NoteCodeHighlighter::Token::keyword, false).rgb();
        const QRgb comment = NoteCodeHighlighter::color(NoteCodeHighlighter::Token::comment, false).rgb();
        const QRgb number = NoteCodeHighlighter::color(NoteCodeHighlighter::Token::number, false).rgb();
        QCOMPARE(QColor(keyword).name(), QStringLiteral("#9b2393"));
        QCOMPARE(QColor(comment).name(), QStringLiteral("#5d6c79"));
        QRect keywordBox, commentBox, numberBox;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The top byte of an RGB32 pixel carries no alpha, while QColor::rgb() returns
                // 0xFF there, so it is set before comparing.
                const QRgb pixel = line[x] | 0xFF000000;
                // Each hit grows the box by one pixel; uniting with the empty start box gives just
                // that pixel.
                if (pixel == keyword) keywordBox |= QRect(x, y, 1, 1);
                if (pixel == comment) commentBox |= QRect(x, y, 1, 1);
                if (pixel == number) numberBox |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!keywordBox.isEmpty());
        QVERIFY(!commentBox.isEmpty());
        QVERIFY(!numberBox.isEmpty());
        // «let», then «1», then «// note» along one line.
        QVERIFY(keywordBox.right() < numberBox.left());
        QVERIFY(numberBox.right() < commentBox.left());
        // The strip spans the full width over the comment's rows, so this fails if the keyword was
        // painted on another line.
        QVERIFY(keywordBox.intersects(QRect(0, commentBox.top(), image.width(), commentBox.height())));
    }
};

QUILLORY_TEST_MAIN(StickyCodeColoursTest)
#include "tst_sticky_code_colours.moc"
