#include "NoteWindowSupport.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteLayoutPacing.h"
#include "notes/editor/NoteTextView.h"
#include "model/note/NoteMarkdown.h"
#include "support/KitTestEnvironment.h"
#include "ui/kit/ScaleFade.h"

#include <QAbstractTextDocumentLayout>
#include <QScopedValueRollback>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <functional>
#include <set>
#include <memory>
#include <optional>

using namespace quillory;

namespace {

// A note long enough to go in over several turns while its content fades in.
QString longMarkdown(int parts = 400) {
    QString text;
    for (int i = 0; i < parts; ++i)
        text += QStringLiteral("## Part %1\n\nA paragraph of part %1 with **strong words** in it.\n\n- a point %1\n\n").arg(i);
    return text;
}

// A window over a library of one long note, its card on the canvas clicked as a user clicks it,
// on the kit's manual clock.
struct OpenedByClick {
    test::KitTestEnvironment kit;
    test::NoteWindow note;

    // A note of `parts` parts; 3,000 of them go in over many turns.
    bool open(int parts = 400) { return openMarkdown(longMarkdown(parts)); }
    bool openMarkdown(const QString& markdown) {
        note.settings = std::make_unique<AppSettings>(QDir(note.folder.path()).filePath(QStringLiteral("settings.ini")));
        note.settings->setHasCompletedOnboarding(true);
        MainWindowEnvironment environment;
        environment.content.libraryDirectory = note.folder.path();
        environment.content.settings = note.settings.get();
        environment.content.clock = &kit.clock;
        environment.content.account = note.account.get();
        note.window = std::make_unique<MainWindow>(std::move(environment));
        MainWindow& window = *note.window;
        window.resize(1000, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        ContentView& view = window.contentView();
        if (!QTest::qWaitFor([&] { return view.isStorageReady() && !view.isLoadingLibrary(); }, test::workWait))
            return false;
        const Note stored{uuid::random(), NoteMarkdown::parse(markdown)};
        view.setNotes({stored});
        Space space = view.space();
        const SpacePlacement placement = test::card({PlacedNote{stored.id}});
        space.placements.append(placement);
        view.setSpace(space);

        SpaceView& canvas = window.body().spaceLevel();
        auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
        if (!QTest::qWaitFor([&] { return layer.card(placement.id) && canvas.inputs().isReady && canvas.inputs().isVisible; }))
            return false;
        card = placement.id;
        return clickCard();
    }
    // Clicks the note's card on the canvas, as a user opens it.
    bool clickCard() {
        SpaceView& canvas = note.window->body().spaceLevel();
        auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
        if (!QTest::qWaitFor([&] { return layer.card(card) && canvas.inputs().isReady && canvas.inputs().isVisible; }))
            return false;
        const QPoint at = canvas.mapFromScene(layer.card(card)->sceneBoundingRect().center());
        QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, at);
        return QTest::qWaitFor([&] { return note.window->contentView().isShowingEditor(); });
    }
    QUuid card;
    MainWindow& window() { return *note.window; }
    // One frame of the kit's clock, painted.
    void frame() {
        kit.clock.advance(1.0 / 60);
        QCoreApplication::processEvents();
        note.window->repaint();
    }
    // Opens a note of `parts` parts and runs frames until its load is over: its text view then.
    NoteTextView* openAndLoad(int parts) {
        if (!open(parts)) return nullptr;
        for (int frame = 0; frame < 6000; ++frame) {
            this->frame();
            if (NoteTextView* view = text(); view && !view->controller()->isLoading()) return view;
        }
        return nullptr;
    }
    NoteTextView* text() {
        NoteSurface* surface = note.window->body().noteSlot();
        auto* editor = surface ? qobject_cast<NoteTextEditor*>(surface->editor()) : nullptr;
        return editor ? editor->controller().textView() : nullptr;
    }
};

// Calls `onText` once, with the first note text view that comes up, before it is first shown.
class FirstNoteText final : public QObject {
public:
    explicit FirstNoteText(std::function<void(NoteTextView&)> onText) : onText_(std::move(onText)) {
        qApp->installEventFilter(this);
    }
    ~FirstNoteText() override { qApp->removeEventFilter(this); }
    QPointer<NoteTextView> view;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Polished and shown only once made: the view is whole by then, its controller set.
        const QEvent::Type type = event->type();
        if (type != QEvent::PolishRequest && type != QEvent::Polish && type != QEvent::Show) return false;
        auto* text = qobject_cast<NoteTextView*>(watched);
        if (view || !text || !text->controller()) return false;
        view = text;
        onText_(*text);
        return false;
    }

private:
    std::function<void(NoteTextView&)> onText_;
};

// The widths at which a text view's first paragraph was laid out: each size the text's layout
// reports while that paragraph has lines counts the width it was laid out at.
struct FirstParagraphWidths {
    std::set<double> widths;
    FirstNoteText watch{[this](NoteTextView& text) {
        QTextDocument* document = text.document();
        const auto seen = [this, document] {
            const QTextLayout* first = document->firstBlock().layout();
            if (first && first->lineCount() > 0) widths.insert(document->pageSize().width());
        };
        QObject::connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, &watch, seen);
        QObject::connect(document->documentLayout(), &QAbstractTextDocumentLayout::update, &watch, seen);
    }};
};

// The characters each slice of a long note's load put in, in order.
struct SliceSizes {
    QList<int> added;
    FirstNoteText watch{[this](NoteTextView& text) {
        const auto slice = [this, view = QPointer<NoteTextView>(&text), before = std::make_shared<int>(-1)] {
            if (!view) return;
            const int now = view->document()->characterCount();
            if (*before >= 0) added.append(now - *before);
            *before = now;
        };
        slice();
        QObject::connect(text.controller(), &NoteEditorController::loadProgressed, &watch, slice);
    }};
};

// Whether a widget is drawn through a fade now: its own or one of its parents'.
bool fades(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (ScaleFadeEffect::of(widget)) return true;
    return false;
}

// The slices a long note's load put in, and those put in while its text was drawn through a fade.
struct SlicesWhileFading {
    int slices = 0;
    int whileFading = 0;
    FirstNoteText watch{[this](NoteTextView& text) {
        const auto slice = [this, view = QPointer<NoteTextView>(&text)] {
            ++slices;
            if (fades(view)) ++whileFading;
        };
        QObject::connect(text.controller(), &NoteEditorController::loadProgressed, &watch, slice);
        QObject::connect(text.controller(), &NoteEditorController::loadFinished, &watch, slice);
    }};
};

// The number of the first paragraph Qt has not laid out yet (the paragraph count once all are).
int firstNotLaidOut(const QTextDocument& text) {
    const QTextBlock first = NoteLayoutPacing::firstNotLaidOut(text);
    return first.isValid() ? first.blockNumber() : text.blockCount();
}

// The slices of a long note's load that went in after text not laid out yet: their turn laid that
// text out too (Qt lays a text out up to where it changes).
struct SlicesOntoLaidOutText {
    int slices = 0;
    int ontoTextNotLaidOut = 0;
    FirstNoteText watch{[this](NoteTextView& text) {
        QTextDocument* document = text.document();
        const auto change = [this, document, view = QPointer<NoteTextView>(&text)](int from, int removed, int added) {
            // Told before Qt lays the change out.
            if (!view || !view->controller()->isLoading() || added <= removed || from == 0) return;
            ++slices;
            if (!NoteLayoutPacing::isLaidOut(document->findBlock(from - 1))) ++ontoTextNotLaidOut;
        };
        QObject::connect(document, &QTextDocument::contentsChange, &watch, change);
    }};
};

// A processor clock for a long note's load whose slices cost what the test says: each slice's
// characters, as they go in, move it on by a cost a character, cheap and dear by turns (as a busy
// machine makes a slice's own work swing).
struct SwingingSliceCosts {
    static inline qint64 now = 0;
    static qint64 clock() { return now; }
    static constexpr qint64 cheap = 1'000;  // nanoseconds a character
    static constexpr qint64 dear = 3 * cheap;
    QList<double> seconds{0};  // what each slice cost, in order
    FirstNoteText watch{[this](NoteTextView& text) {
        const auto change = [this, view = QPointer<NoteTextView>(&text)](int from, int removed, int added) {
            if (!view || !view->controller()->isLoading() || added <= removed || from == 0) return;
            const qint64 cost = qint64(added - removed) * (seconds.size() % 2 ? cheap : dear);
            now += cost;
            seconds.last() += double(cost) / 1e9;
        };
        QObject::connect(text.document(), &QTextDocument::contentsChange, &watch, change);
        QObject::connect(text.controller(), &NoteEditorController::loadProgressed, &watch, [this] { seconds.append(0); });
    }};
};

// A processor clock on which each reading takes the time a load's slice aims at: whatever a
// slice puts in first has used all of it by the time it asks.
struct DearPieces {
    static inline qint64 now = 0;
    static qint64 clock() { return now += qint64(NoteEditorController::loadSliceTime * 1e9); }
};

}  // namespace

// A note opened from its card: the frames of its content's fade draw one picture of the editor
// over and over, not fresh picture memory each frame (whose first touch cost more than the
// drawing), and the fade still passes through its middle.
class NoteOpeningFramesTest : public QObject {
    Q_OBJECT
private slots:
    void contentFadeDrawsIntoOnePicture() {
        OpenedByClick opened;
        QVERIFY(opened.open());
        MainWindow& window = opened.window();
        // Frame by frame on the kit's clock until the content stands.
        int fadingFrames = 0;
        int midFlight = 0;
        const ScaleFadeEffect* fade = nullptr;
        NoteSurface* surface = nullptr;
        for (int frame = 0; frame < 120; ++frame) {
            opened.frame();
            surface = window.body().noteSlot();
            QWidget* editor = surface ? surface->editor() : nullptr;
            const ScaleFadeEffect* now = ScaleFadeEffect::of(editor);
            if (!now) {
                if (fadingFrames > 0) break;  // it stands, drawn plainly
                continue;
            }
            QVERIFY(!fade || now == fade);  // one fade from start to end
            fade = now;
            ++fadingFrames;
            if (now->opacity() > 0.2 && now->opacity() < 0.8) ++midFlight;
            QVERIFY2(now->picturesMade() <= 1, qPrintable(QStringLiteral("%1 pictures in %2 frames")
                                                              .arg(now->picturesMade())
                                                              .arg(fadingFrames)));
        }
        QVERIFY(fadingFrames >= 4);
        QVERIFY(midFlight >= 1);
        QVERIFY(surface && surface->editor() && surface->editor()->isVisible());
        QVERIFY(!ScaleFadeEffect::of(surface->editor()));
    }

    // The first screen of a long note is laid out once, at the width it keeps: the editor's side
    // margins are in place before its text is first laid out, not a turn after.
    void firstTextIsLaidOutAtOneWidth() {
        FirstParagraphWidths widths;
        OpenedByClick opened;
        QVERIFY(opened.open(3000));
        bool wentInSlices = false;
        for (int frame = 0; frame < 3000; ++frame) {
            opened.frame();
            NoteTextView* text = opened.text();
            wentInSlices = wentInSlices || (text && text->controller()->isLoading());
            if (text && !text->controller()->isLoading() && !ScaleFadeEffect::of(opened.window().body().noteSlot()->editor()))
                break;
        }
        NoteTextView* text = opened.text();
        QVERIFY(text && widths.watch.view == text);
        QVERIFY(wentInSlices);
        QVERIFY(!text->controller()->isLoading());
        QVERIFY2(widths.widths.size() == 1, qPrintable(QStringLiteral("laid out at %1 widths").arg(widths.widths.size())));
        QCOMPARE(*widths.widths.begin(), text->document()->pageSize().width());
    }

    // A long note's first screen fades in alone: the rest of it goes in once the fade is over,
    // never in the turns that draw the whole editor for a frame of it.
    void noSliceGoesInWhileTheTextFadesIn() {
        SlicesWhileFading slices;
        OpenedByClick opened;
        QVERIFY(opened.open(3000));
        int fadingFrames = 0;
        for (int frame = 0; frame < 3000; ++frame) {
            opened.frame();
            NoteTextView* text = opened.text();
            if (text && fades(text)) ++fadingFrames;
            if (text && !text->controller()->isLoading() && !fades(text)) break;
        }
        NoteTextView* text = opened.text();
        QVERIFY(text && slices.watch.view == text);
        QVERIFY(!text->controller()->isLoading());
        QVERIFY(fadingFrames >= 4);
        QVERIFY(slices.slices >= 2);
        QCOMPARE(slices.whileFading, 0);
    }

    // A long note's text is laid out in turns of its own: none of it while its content fades in
    // (each frame of the fade draws the whole editor), and each slice of its load goes in onto
    // text laid out already, so that its turn lays out only what it puts in.
    void theTextIsLaidOutInTurnsOfItsOwn() {
        // A first part longer than a turn lays out, so its layout would run into the fade.
        const QScopedValueRollback firstPart(NoteEditorController::firstLoadCharacters, qsizetype(160 * 1024));
        SlicesOntoLaidOutText slices;
        OpenedByClick opened;
        QVERIFY(opened.open(3000));
        int fadingFrames = 0;
        int laidOutWhileFading = 0;
        std::optional<int> fadeStart;
        int paragraphsAtFadeStart = 0;
        std::optional<int> frontier;
        for (int frame = 0; frame < 3000; ++frame) {
            opened.frame();
            NoteTextView* text = opened.text();
            if (text && fades(text)) {
                ++fadingFrames;
                const int now = firstNotLaidOut(*text->document());
                if (!fadeStart) {
                    fadeStart = now;
                    paragraphsAtFadeStart = text->document()->blockCount();
                }
                if (frontier) laidOutWhileFading += now - *frontier;
                frontier = now;
            }
            if (text && !text->controller()->isLoading() && !fades(text)) break;
        }
        NoteTextView* text = opened.text();
        QVERIFY(text && slices.watch.view == text);
        QVERIFY(!text->controller()->isLoading());
        QVERIFY(fadingFrames >= 4);
        // The fade began with text still to lay out.
        QVERIFY(fadeStart && *fadeStart < paragraphsAtFadeStart);
        QVERIFY2(laidOutWhileFading == 0, qPrintable(QStringLiteral("%1 paragraphs laid out in %2 frames of the fade")
                                                         .arg(laidOutWhileFading)
                                                         .arg(fadingFrames)));
        QVERIFY(slices.slices >= 2);
        QCOMPARE(slices.ontoTextNotLaidOut, 0);
    }

    // A second opening draws its fade into the picture memory the first one wrote: fresh memory
    // took a third of the first frame's time.
    void aSecondOpeningMakesNoFreshPicture() {
        OpenedByClick opened;
        QVERIFY(opened.open());
        MainWindow& window = opened.window();
        // The content's fade of one opening, frame by frame until the content stands: the
        // pictures its effect made memory for.
        const auto fadeIn = [&]() -> std::optional<int> {
            int made = -1;
            for (int frame = 0; frame < 120; ++frame) {
                opened.frame();
                NoteSurface* surface = window.body().noteSlot();
                const ScaleFadeEffect* fade = ScaleFadeEffect::of(surface ? surface->editor() : nullptr);
                if (fade) made = fade->picturesMade();
                else if (made >= 0) return made;
            }
            return std::nullopt;
        };
        const std::optional<int> first = fadeIn();
        // The first may find memory kept from an opening before it in this process, or not.
        QVERIFY(first.has_value() && *first <= 1);
        window.contentView().closeNote();
        for (int frame = 0; frame < 240 && window.body().noteSlot(); ++frame) opened.frame();
        QVERIFY(!window.body().noteSlot());
        QVERIFY(opened.clickCard());
        const std::optional<int> second = fadeIn();
        QVERIFY(second.has_value());
        QCOMPARE(*second, 0);
    }

    // A long note of short paragraphs opens with what fills its first screen: each paragraph
    // takes a line at least, and the open's turn puts in no more of them than fill the tallest
    // screen, where prose would need many more characters to fill it.
    void aNoteOfShortParagraphsOpensWithAScreenOfThem() {
        QString markdown;
        for (int i = 0; i < 12000; ++i) markdown += QStringLiteral("- point %1\n").arg(i);
        int paragraphsAtOpen = 0;
        FirstNoteText watch{[&](NoteTextView& text) { paragraphsAtOpen = text.document()->blockCount(); }};
        OpenedByClick opened;
        QVERIFY(opened.openMarkdown(markdown));
        NoteTextView* text = nullptr;
        for (int frame = 0; frame < 6000 && !text; ++frame) {
            opened.frame();
            if (NoteTextView* shown = opened.text(); shown && !shown->controller()->isLoading()) text = shown;
        }
        QVERIFY(text && watch.view == text);
        QVERIFY(paragraphsAtOpen > 0);
        QVERIFY2(paragraphsAtOpen <= NoteEditorController::firstLoadParagraphs,
                 qPrintable(QStringLiteral("%1 paragraphs in the open's turn").arg(paragraphsAtOpen)));
        // Still a screen full: the last paragraph of the first part ends below the view's bottom.
        const QTextBlock last = text->document()->findBlockByNumber(paragraphsAtOpen - 1);
        const QRectF bounds = text->document()->documentLayout()->blockBoundingRect(last);
        QVERIFY2(bounds.bottom() > text->viewport()->height(),
                 qPrintable(QStringLiteral("the first part ends at %1 in a view %2 high").arg(bounds.bottom()).arg(text->viewport()->height())));
    }

    // Each slice is sized by what the last few cost a character: once a slice ran over the time
    // aimed at, a cheaper one after it does not make the next as large as its own cost allows,
    // which the next dear one would run over by as much again.
    void aSliceThatRanOverKeepsTheNextOnesSmall() {
        const QScopedValueRollback clock(NoteEditorController::loadSliceClock, &SwingingSliceCosts::clock);
        SwingingSliceCosts costs;
        OpenedByClick opened;
        NoteTextView* text = opened.openAndLoad(3000);
        QVERIFY(text && costs.watch.view == text);
        const double aim = NoteEditorController::loadSliceTime;
        // A slice ends at the end of a paragraph: a little room for the last one's characters.
        const double most = 1.1 * aim;
        const auto firstOver = std::ranges::find_if(costs.seconds, [most](double s) { return s > most; });
        QVERIFY(firstOver != costs.seconds.end());
        const qsizetype over = firstOver - costs.seconds.begin();
        QVERIFY(costs.seconds.size() - over >= 8);
        for (qsizetype i = over + 1; i < costs.seconds.size(); ++i)
            QVERIFY2(costs.seconds[i] <= most, qPrintable(QStringLiteral("slice %1 took %2 ms, aimed at %3 ms")
                                                                   .arg(i)
                                                                   .arg(costs.seconds[i] * 1e3)
                                                                   .arg(aim * 1e3)));
    }

    // A slice goes in piece by piece, each styled and laid out, and stops once it has used its
    // time: a table or a picture costs many times its characters.
    void aSliceStopsOnceItsPiecesUsedItsTime() {
        const QScopedValueRollback clock(NoteEditorController::loadSliceClock, &DearPieces::clock);
        SliceSizes sizes;
        OpenedByClick opened;
        NoteTextView* text = opened.openAndLoad(1500);
        QVERIFY(text && sizes.watch.view == text);
        // A piece ends at the end of a paragraph: one more paragraph's room.
        constexpr int paragraph = 80;
        for (qsizetype i = 0; i < sizes.added.size(); ++i)
            QVERIFY2(sizes.added[i] <= NoteEditorController::loadPieceCharacters + paragraph,
                     qPrintable(QStringLiteral("slice %1: %2 characters").arg(i).arg(sizes.added[i])));
        QVERIFY(sizes.added.size() >= 8);
    }

    // Each slice is sized from the work the one before it took: one that went fast (its text
    // laid out in an earlier turn, the machine idle for once) never lets the next grow more
    // than twofold, so no turn takes many times the time aimed at.
    void aSliceAtMostDoublesTheOneBefore() {
        SliceSizes sizes;
        OpenedByClick opened;
        NoteTextView* text = opened.openAndLoad(6000);
        QVERIFY(text);
        QVERIFY(sizes.added.size() >= 3);
        // A slice ends at the end of a paragraph: one more paragraph's room.
        constexpr int paragraph = 80;
        for (qsizetype i = 1; i < sizes.added.size(); ++i)
            QVERIFY2(sizes.added[i] <= 2 * sizes.added[i - 1] + paragraph,
                     qPrintable(QStringLiteral("slice %1: %2 characters after %3").arg(i).arg(sizes.added[i]).arg(sizes.added[i - 1])));
    }
};

QUILLORY_TEST_MAIN(NoteOpeningFramesTest)
#include "tst_note_opening_frames.moc"
