/*
 * Exercises making, editing, colouring and opening cards on a space through the real window code,
 * with a temporary library folder and a hand-driven clock. Before each test or data row, init()
 * builds a fresh library with one empty space; the test then calls ContentView directly or through
 * the canvas callbacks and checks the space, its saved copy, files on disk, analytics events and
 * editor state. Saving is judged by comparing the saved space with the current one, and events by
 * counting from a baseline in a log shared by the whole run. Animated steps happen when a test
 * advances the clock. The last test builds a real MainWindow on the same folder and saves pictures
 * of it.
 */
#include "WindowTestSupport.h"

#include "canvas/SpaceView.h"
#include "model/Files.h"
#include "model/note/NoteMarkdown.h"
#include "model/space/FolderGradient.h"
#include "platform/AppSettings.h"
#include "platform/Workspace.h"
#include "storage/FileAssetStorage.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "window/CardText.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/SpaceLevelCanvas.h"
#include "window/WindowLibrary.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

using test::card;

// The parse result is dereferenced unchecked, so the text must be one that Url::parse accepts.
// That includes ftp addresses, which parse here and are turned down later by the code under test.
Url url(const QString& text) { return *Url::parse(text); }

// Gathers the four numbers into one rectangle, so a single comparison covers position and size and
// a failure prints both frames.
QRectF frameOf(const SpacePlacement& placement) {
    return {placement.x, placement.y, placement.width, placement.height};
}

// Each call draws a new random id, so two notes made from the same markdown are still different
// notes.
Note noteWith(const QString& markdown) { return Note{uuid::random(), NoteMarkdown::parse(markdown)}; }

}  // namespace

// Qt Test finds the tests through the private slots: a new test has to be declared there to run,
// and a slot named like a test with _data added supplies its rows. init() and cleanup() run around
// each row, not once per test, so rows share no library, settings or view.
class CardCreateOpenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createNote_data();
    void createNote();
    void createCards_data();
    void createCards();
    void refusals_data();
    void refusals();
    void editText_data();
    void editText();
    void editStickyAndShape();
    void setCardColor_data();
    void setCardColor();
    void callbacksCarryTheLevel();
    void openingByKind();
    void recentCards();
    void noteSurfaceTokens();
    void folderTokens();
    void renameAndNote();
    void learnedBasics();
    void openNoteIsSavedFirst_data();
    void openNoteIsSavedFirst();
    void grabOfCreatedCards();

private:
    // A loaded library showing one empty space, saved through the real library actions.
    void makeView();
    QString path(const QString& relative) const { return QDir(folder_->path()).filePath(relative); }
    // Where the library keeps a note: Notes, then the id as text, then .md. One test reads this
    // file to see an edit stored, and puts a folder at the same path to make the save fail.
    QString noteFile(const QUuid& id) const { return path(QStringLiteral("Notes/") + uuid::text(id) + QStringLiteral(".md")); }
    // The pending events are shared by the whole run and grow from test to test, so everything
    // before the baseline is skipped. With 12 events at the start and 14 now, this returns the
    // last two.
    QList<QJsonObject> sentEvents() const { return AnalyticsClient::shared().pendingEvents().mid(eventsBefore_); }
    QStringList sentEventNames() const { return test::eventNamesSince(eventsBefore_); }
    // Created cards are appended, so the newest is the last. The list must not be empty, and a
    // reference kept from here should not be used once the space has changed.
    const SpacePlacement& lastCard() const { return view_->space().placements.last(); }
    // Compares whole spaces, so one card that is missing or differs in the saved copy makes this
    // false.
    bool isSaved() const { return view_->savedSpace() == view_->space(); }
    // A note already in the library, and its card on the space.
    SpacePlacement addNote(const Note& note);
    FileAsset importPicture();
    void advance(double seconds) { clock_->advance(seconds); }

    // Declared so that what is borrowed comes before its borrower: the view holds plain pointers
    // to the settings and clock, and the library works on the view. Members are destroyed in
    // reverse order, so a borrower goes first even where cleanup() did not run.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<ContentView> view_;
    std::unique_ptr<WindowLibrary> library_;
    // Length of the event log when counting began. Tests that import a picture set it again
    // afterwards, so events from the import stay out of their checks.
    qsizetype eventsBefore_ = 0;
};

// Runs once, before the first init(). The tests read events back from the pending list, so they
// cannot go on unless this setup succeeds.
void CardCreateOpenTest::initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

void CardCreateOpenTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // The settings file lives inside the temporary folder, so no test reads or changes the
    // settings of the person running it, and the file goes away with the folder.
    settings_ = std::make_unique<AppSettings>(path(QStringLiteral("settings.ini")));
    clock_ = std::make_unique<ManualClock>();
    // Taken before makeView(), so an event sent while the library loads would count as sent by the
    // test and upset the exact event lists checked later.
    eventsBefore_ = AnalyticsClient::shared().pendingEvents().size();
    makeView();
}

// Undoes the process-wide changes first, then frees the objects, borrowers before what they
// borrow: library, view, settings, folder. The opener and the current clock may point into a
// finished test, so leaving either in place would let the next one reach dead objects. The manual
// clock itself stays until init() replaces it, by which time the view using it is gone.
void CardCreateOpenTest::cleanup() {
    workspace::setOpener({});
    Appearance::current().setReduceMotion(false);
    KitClock::setCurrent(nullptr);
    library_.reset();
    view_.reset();
    settings_.reset();
    folder_.reset();
}

void CardCreateOpenTest::makeView() {
    ContentViewEnvironment environment;
    environment.libraryDirectory = folder_->path();
    environment.settings = settings_.get();
    environment.clock = clock_.get();
    // The environment carries bare pointers, so settings_ and clock_ must exist before this and
    // outlive the view.
    view_ = std::make_unique<ContentView>(std::move(environment));
    library_ = std::make_unique<WindowLibrary>(*view_, clock_.get());
    // QVERIFY returns from makeView() alone, not from its caller. This is harmless while
    // makeView() stays the last step of init(), as nothing there goes on to use a library that
    // failed to load.
    QVERIFY(test::loadOneSpace(*view_));
}

// Adds to the notes and cards already there, so it can be called repeatedly. The same space is set
// as current and as saved, which leaves isSaved() true afterwards. The note is handed to the view
// in memory, without a file being written here.
SpacePlacement CardCreateOpenTest::addNote(const Note& note) {
    view_->setNotes(view_->notes() + QList<Note>{note});
    const SpacePlacement placed = card({PlacedNote{note.id, NoteCardStyle::document}});
    Space space = view_->space();
    space.placements.append(placed);
    view_->setSpace(space);
    view_->setSavedSpace(space);
    return placed;
}

// Sends a real PNG through the import and waits for the result. QVERIFY cannot be used, since it
// returns without a value and this method returns an asset, so a failure ends the whole run
// through qFatal.
FileAsset CardCreateOpenTest::importPicture() {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString source = path(QStringLiteral("beach.png"));
    if (!picture.save(source)) qFatal("could not write a picture");
    QFuture<StorageResult<FileAsset>> imported = view_->importImage(source);
    // The import finishes asynchronously. qWaitFor keeps the event loop running meanwhile, which a
    // plain blocking wait would not, and the time limit is checked before result() is read.
    if (!QTest::qWaitFor([&] { return imported.isFinished(); }, test::workWait) || !imported.result())
        qFatal("could not import a picture");
    return *imported.result();
}

// MARK: Creating

void CardCreateOpenTest::createNote_data() {
    QTest::addColumn<NoteCardStyle>("style");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inFolder");
    QTest::addColumn<QRectF>("frame");
    // The point is the centre of the new card: a 340 by 420 document at 0, 0 starts at -170, -210.
    QTest::newRow("document at the origin") << NoteCardStyle::document << QPointF(0, 0) << false
                                            << QRectF(-170, -210, 340, 420);
    // The style decides the size. A 230 by 250 card around 100, 50 starts at 100 - 115 = -15 and
    // 50 - 125 = -75.
    QTest::newRow("sticky style in a folder") << NoteCardStyle::sticky << QPointF(100, 50) << true
                                              << QRectF(-15, -75, 230, 250);
    // Centring alone would give -29570, -23610. The corner is moved to the limits -29500, -23500
    // and the size is kept.
    QTest::newRow("clamped at the left and top") << NoteCardStyle::document << QPointF(-29400, -23400) << false
                                                 << QRectF(-29500, -23500, 340, 420);
}

void CardCreateOpenTest::createNote() {
    QFETCH(NoteCardStyle, style);
    QFETCH(QPointF, point);
    QFETCH(bool, inFolder);
    QFETCH(QRectF, frame);
    // The parent id belongs to no card on the space. Creating stores it as given, so the row needs
    // no real folder.
    const std::optional<QUuid> parent = inFolder ? std::optional(uuid::random()) : std::nullopt;

    view_->createNote(style, point, parent);

    // The reference stays good because nothing below changes the space again.
    const SpacePlacement& created = lastCard();
    QCOMPARE(frameOf(created), frame);
    QCOMPARE(created.parentID, parent);
    const Note& note = view_->note();
    QCOMPARE(created.content, (PlacedContent{PlacedNote{note.id, style}}));
    QCOMPARE(note.document.blocks.size(), 1);
    // A new note is not blank: it starts with one level 1 heading that already holds text.
    QCOMPARE(note.document.blocks[0].kind, NoteBlockKind::heading(1));
    QCOMPARE(note.document.blocks[0].plainText(), QStringLiteral("New Note"));
    // Saved at once: the note's file, the note in the library, the space with its card.
    QVERIFY(files::exists(noteFile(note.id)));
    QCOMPARE(view_->savedNote(), note);
    QCOMPARE(view_->notes().size(), 1);
    QVERIFY(isSaved());
    // The editor opens fully grown, with no card to grow from.
    QVERIFY(view_->isShowingEditor());
    QVERIFY(view_->showEditorContent());
    QVERIFY(view_->noteSurfaceExpanded());
    QCOMPARE(view_->noteSurfaceOpacity(), 1.0);
    QCOMPARE(view_->openedCard(), std::nullopt);
    QCOMPARE(view_->openedPlacement(), std::nullopt);
    // The opening must be the last event sent by the creation; one sent after it would make this
    // check read the wrong event.
    const QJsonObject opened = sentEvents().last();
    QCOMPARE(opened[u"event"].toString(), QStringLiteral("quillory_note_opened"));
    QCOMPARE(opened[u"properties"][u"is_new"].toBool(), true);
}

void CardCreateOpenTest::createCards_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QRectF>("frame");
    // Measured with the same function the cards use, for empty text at the default width of 480,
    // so the expected height follows the measuring code and is no fixed number.
    const double textHeight = textCardHeightAtScale(QString(), 480, std::nullopt);
    QTest::newRow("sticky") << "sticky" << QPointF(0, 0) << QRectF(-115, -125, 230, 250);
    // Unlike notes and links, a sticky is not held at the left limit: -29400 - 115 = -29515 is
    // kept, although it lies beyond -29500.
    QTest::newRow("sticky beyond the left limit") << "sticky" << QPointF(-29400, 0) << QRectF(-29515, -125, 230, 250);
    QTest::newRow("text") << "text" << QPointF(0, 0) << QRectF(-240, -textHeight / 2, 480, textHeight);
    QTest::newRow("link") << "link" << QPointF(0, 0) << QRectF(-160, -110, 320, 220);
    // Here the limit applies on both axes: -29400 - 160 = -29560 becomes -29500, and -23450 - 110
    // = -23560 becomes -23500.
    QTest::newRow("link clamped") << "link" << QPointF(-29400, -23450) << QRectF(-29500, -23500, 320, 220);
    QTest::newRow("rectangle") << "rectangle" << QPointF(0, 0) << QRectF(-80, -50, 160, 100);
    // A diamond has the width of a rectangle but is 120 high, not 100, so the two shapes need
    // their own rows.
    QTest::newRow("diamond") << "diamond" << QPointF(0, 0) << QRectF(-80, -60, 160, 120);
    QTest::newRow("folder") << "folder" << QPointF(0, 0) << QRectF(-150, -120, 300, 240);
    QTest::newRow("board") << "board" << QPointF(0, 0) << QRectF(-180, -130, 360, 260);
}

void CardCreateOpenTest::createCards() {
    QFETCH(QString, kind);
    QFETCH(QPointF, point);
    QFETCH(QRectF, frame);
    const QUuid parent = uuid::random();
    std::optional<QUuid> id;
    if (kind == u"sticky") id = view_->createSticky(point, parent);
    if (kind == u"text") id = view_->createText(point, parent);
    // createLink() hands back no id, so this kind leaves id empty and is left out of the id check
    // below.
    if (kind == u"link") view_->createLink(url(QStringLiteral("https://example.com/a")), point, parent);
    if (kind == u"rectangle") id = view_->createShape(DiagramShapeKind::rectangle, point, parent);
    if (kind == u"diamond") id = view_->createShape(DiagramShapeKind::diamond, point, parent);
    if (kind == u"folder") id = view_->createContainer(SpaceContainerKind::folder, point, parent);
    if (kind == u"board") id = view_->createContainer(SpaceContainerKind::board, point, parent);

    QCOMPARE(view_->space().placements.size(), 1);
    const SpacePlacement& created = lastCard();
    if (kind != u"link") QCOMPARE(id, std::optional(created.id));
    QCOMPARE(frameOf(created), frame);
    QCOMPARE(created.parentID, std::optional(parent));
    QVERIFY(isSaved());
    // The checks below pick themselves by content type: as() gives null for other kinds, so each
    // row runs the ones that fit its card. A new sticky is empty, reads Markdown and has no
    // colour, while folders and boards start with a name.
    const PlacedContent& content = created.content;
    if (const auto* sticky = content.as<Sticky>()) {
        QCOMPARE(sticky->text, QString());
        QCOMPARE(sticky->usesMarkdown, std::optional(true));
        QCOMPARE(sticky->color, std::nullopt);
    }
    if (const auto* text = content.as<PlacedText>()) QCOMPARE(text->text, QString());
    if (const auto* shape = content.as<DiagramShape>()) QCOMPARE(shape->text, QString());
    if (const auto* folder = content.as<Folder>()) QCOMPARE(folder->name, QStringLiteral("Untitled"));
    if (const auto* board = content.as<Board>()) QCOMPARE(board->name, QStringLiteral("Untitled Board"));
}

void CardCreateOpenTest::refusals_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("created");
    for (const char* kind : {"note", "sticky", "text", "link", "shape", "folder", "board"}) {
        // Comparing through QByteArrayView looks at the characters; == between two plain C strings
        // would compare addresses. Notes and stickies can still be made during an import, the
        // other kinds cannot, and before loading nothing can.
        const bool allowed = kind == QByteArrayView("note") || kind == QByteArrayView("sticky");
        QTest::addRow("importing: %s", kind) << "importing" << kind << allowed;
        QTest::addRow("not loaded: %s", kind) << "notReady" << kind << false;
    }
    // For the link rows the condition column holds the address itself. These three show that a web
    // address without a user name is wanted, and that the case of the scheme does not matter.
    QTest::newRow("ftp link") << "ftp://example.com/file" << "link" << false;
    QTest::newRow("link with a user") << "https://user@example.com/" << "link" << false;
    QTest::newRow("link with an upper-case scheme") << "HTTPS://example.com/" << "link" << true;
}

void CardCreateOpenTest::refusals() {
    QFETCH(QString, condition);
    QFETCH(QString, kind);
    QFETCH(bool, created);
    if (condition == u"importing") view_->setImportingFile(true);
    if (condition == u"notReady") view_->setStorageReady(false);
    // A colon tells an address from a named condition. "importing" and "notReady" contain none, so
    // they fall back to an ordinary web address and the state set above decides the outcome.
    const Url link = url(condition.contains(u':') ? condition : QStringLiteral("https://example.com/"));
    const QPointF point(10, 10);
    if (kind == u"note") view_->createNote(NoteCardStyle::document, point, std::nullopt);
    if (kind == u"sticky") view_->createSticky(point, std::nullopt);
    if (kind == u"text") view_->createText(point, std::nullopt);
    if (kind == u"link") view_->createLink(link, point, std::nullopt);
    if (kind == u"shape") view_->createShape(DiagramShapeKind::ellipse, point, std::nullopt);
    if (kind == u"folder") view_->createContainer(SpaceContainerKind::folder, point, std::nullopt);
    if (kind == u"board") view_->createContainer(SpaceContainerKind::board, point, std::nullopt);
    QCOMPARE(view_->space().placements.size(), created ? 1 : 0);
    // Of the kinds that may be created, a note opens the editor; a sticky made during an import
    // appears without it.
    QCOMPARE(view_->isShowingEditor(), created && kind == u"note");
}

// MARK: Editing

void CardCreateOpenTest::editText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");  // none: the card is gone
    QTest::addColumn<bool>("saves");
    const QString long600 = QString(300, u'a') + QString(300, u'b');
    QTest::newRow("white space only") << QStringLiteral(" \n\t ") << QString() << true;
    QTest::newRow("600 characters kept whole") << long600 << long600 << true;
    QTest::newRow("trimmed") << QStringLiteral("  Plan\n") << QStringLiteral("Plan") << true;
    // Trimming comes before the comparison with the old text, so this edit ends up as no change
    // and triggers no save.
    QTest::newRow("same text plus trailing spaces") << QStringLiteral("Title text   ") << QStringLiteral("Title text")
                                                    << false;
    // A flag takes four UTF-16 units, so a cut at 500 would fall after one unit of the first flag,
    // in the middle of a surrogate pair. The text is 499 + 400 * 8 = 3699 units long and must come
    // back whole.
    const QString flags = QString(499, u'x') + QStringLiteral("🇩🇪🇫🇷").repeated(400);
    QTest::newRow("past 500 characters kept whole") << flags << flags << true;
}

void CardCreateOpenTest::editText() {
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(bool, saves);
    SpacePlacement label = card({PlacedText{QStringLiteral("Title text")}});
    // A width and scale other than the defaults show that the edit measures the new height with
    // the card's own values and leaves its width alone.
    label.width = 300;
    label.textScale = 0.1;
    Space space = view_->space();
    space.placements = {label, card({Sticky{}}, std::nullopt, 600)};
    view_->setSpace(space);
    // An unsaved change elsewhere shows whether the edit saved.
    view_->setSavedSpace(Space{space.id, std::nullopt, space.name, {label}});

    view_->editText(label.id, text);

    // The saved copy started one card short, so true here means the edit stored the whole space,
    // the untouched sticky included, and false means nothing was stored.
    QCOMPARE(isSaved(), saves);
    QVERIFY(view_->deletedRecords().isEmpty());
    const auto& cards = view_->space().placements;
    // An empty expectation stands for removal: the label goes, the sticky stays, and no deletion
    // is recorded.
    if (stored.isEmpty()) {
        QCOMPARE(cards.size(), 1);
        QVERIFY(cards[0].id != label.id);
        return;
    }
    QCOMPARE(cards[0].content.as<PlacedText>()->text, stored);
    // Height is set to 0 on both sides because it may change with the text. Position and width may
    // not, and the height gets its own check below.
    QCOMPARE(QRectF(cards[0].x, cards[0].y, cards[0].width, 0), QRectF(label.x, label.y, 300, 0));
    // Without a change of text the card is not measured again, so it keeps whatever height it had.
    const double height = saves ? textCardHeightAtScale(stored, 300, 0.1) : label.height;
    QCOMPARE(cards[0].height, height);
}

void CardCreateOpenTest::editStickyAndShape() {
    Sticky plain;
    plain.text = QStringLiteral("milk");
    DiagramShape shape;
    shape.kind = DiagramShapeKind::ellipse;
    shape.text = QStringLiteral("step");
    shape.color = QStringLiteral("ocean");
    Space space = view_->space();
    space.placements = {card({plain}), card({shape}, std::nullopt, 400), card({PlacedText{QStringLiteral("t")}})};
    view_->setSpace(space);
    view_->setSavedSpace(space);
    // A function, not a stored reference, so each check reads the list as it is after the latest
    // edit.
    const auto& cards = [this]() -> const QList<SpacePlacement>& { return view_->space().placements; };

    // An empty sticky stays, and now reads Markdown; editing leaves storing to the autosave.
    view_->editSticky(space.placements[0].id, QString());
    QCOMPARE(cards()[0].content.as<Sticky>()->text, QString());
    QCOMPARE(cards()[0].content.as<Sticky>()->usesMarkdown, std::optional(true));
    QVERIFY(!isSaved());

    const QString long600(600, u'q');
    view_->editShapeText(space.placements[1].id, long600);
    // Shape text is cut to its first 500 characters, so 600 become 500. Text cards have no such
    // cut, as the editText rows show.
    QCOMPARE(cards()[1].content.as<DiagramShape>()->text, long600.left(500));
    // Clearing the text leaves an empty shape with its kind and colour, where clearing a text card
    // removes the card.
    view_->editShapeText(space.placements[1].id, QString());
    QCOMPARE(cards()[1].content.as<DiagramShape>()->text, QString());
    QCOMPARE(cards()[1].content.as<DiagramShape>()->kind, DiagramShapeKind::ellipse);
    QCOMPARE(cards()[1].content.as<DiagramShape>()->color, std::optional(QStringLiteral("ocean")));

    // Edits of another kind of card, or of no card, change nothing.
    const Space before = view_->space();
    // The three calls aim a sticky edit at a text card, a shape edit at an unknown id and a text
    // edit at a sticky. Comparing the whole space catches a change to any card.
    view_->editSticky(space.placements[2].id, QStringLiteral("x"));
    view_->editShapeText(uuid::random(), QStringLiteral("x"));
    view_->editText(space.placements[0].id, QStringLiteral("x"));
    QCOMPARE(view_->space(), before);
}

void CardCreateOpenTest::setCardColor_data() {
    QTest::addColumn<std::optional<QString>>("color");
    QTest::addColumn<std::optional<QString>>("expected");  // of the sticky, shape and folder
    const QString first = FolderGradient::presets().first().id;
    // An id that is not among the presets is ignored, so the old colour "was" stays. That differs
    // from no colour at all, which clears it.
    QTest::newRow("unknown colour") << std::optional(QStringLiteral("no-such-colour"))
                                    << std::optional(QStringLiteral("was"));
    QTest::newRow("none clears") << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("a preset") << std::optional(first) << std::optional(first);
}

void CardCreateOpenTest::setCardColor() {
    QFETCH(std::optional<QString>, color);
    QFETCH(std::optional<QString>, expected);
    Sticky sticky;
    sticky.color = QStringLiteral("was");
    DiagramShape shape;
    shape.color = QStringLiteral("was");
    Folder folder;
    folder.color = QStringLiteral("was");
    Board board;
    board.name = QStringLiteral("Plan");
    Space space = view_->space();
    space.placements = {card({sticky}), card({shape}), card({folder}), card({board})};
    view_->setSpace(space);
    // Starts with an id no card has, so the loop over ids must pass over it and still reach the
    // real cards after it.
    QList<QUuid> ids{uuid::random()};
    for (const SpacePlacement& placement : space.placements) ids.append(placement.id);

    view_->setCardColor(ids, color);

    const auto& cards = view_->space().placements;
    QCOMPARE(cards[0].content.as<Sticky>()->color, expected);
    QCOMPARE(cards[1].content.as<DiagramShape>()->color, expected);
    QCOMPARE(cards[2].content.as<Folder>()->color, expected);
    // The board's id is in the list as well, yet its placement must equal the one set before the
    // call.
    QCOMPARE(cards[3], space.placements[3]);
}

void CardCreateOpenTest::callbacksCarryTheLevel() {
    Space space = view_->space();
    const SpacePlacement board = card({Board{}});
    space.placements = {board};
    view_->setSpace(space);
    // The board's id is fixed when the callbacks are made. They take no parent afterwards, so the
    // level has to reach each created card from here.
    const SpaceViewCallbacks calls = spaceViewCallbacks(*view_, spaceLevelInputs(*view_, board.id));
    const QPointF point(0, 0);

    calls.onCreate(NoteCardStyle::sticky, point);
    QVERIFY(calls.onCreateSticky(point));
    QVERIFY(calls.onCreateText(point));
    calls.onCreateLink(url(QStringLiteral("https://example.com/")), point);
    QVERIFY(calls.onCreateShape(DiagramShapeKind::diamond, point));
    QVERIFY(calls.onCreateContainer(SpaceContainerKind::folder, point));
    // Leaves out the board at index 0. The result is a copy in creation order: note, sticky, text,
    // link, shape, folder. The edits below take ids from it, but its contents do not follow them,
    // so the results are read from the space one index higher.
    const QList<SpacePlacement> cards = view_->space().placements.mid(1);
    QCOMPARE(cards.size(), 6);
    for (const SpacePlacement& created : cards) QCOMPARE(created.parentID, std::optional(board.id));

    calls.onEditText(cards[2].id, QStringLiteral("Goals"));
    calls.onEditShape(cards[4].id, QStringLiteral("Start"));
    calls.onEditSticky(cards[1].id, QStringLiteral("milk"));
    calls.onChangeFolderColor({cards[5].id}, FolderGradient::presets().first().id);
    QCOMPARE(view_->space().placements[3].content.as<PlacedText>()->text, QStringLiteral("Goals"));
    QCOMPARE(view_->space().placements[5].content.as<DiagramShape>()->text, QStringLiteral("Start"));
    QCOMPARE(view_->space().placements[2].content.as<Sticky>()->text, QStringLiteral("milk"));
    QCOMPARE(view_->space().placements[6].content.as<Folder>()->color, FolderGradient::presets().first().id);

    // Only a file card's title renames something.
    QFuture<std::expected<void, QString>> renamed = calls.onRename(cards[2], QStringLiteral("New"));
    QVERIFY(renamed.isFinished());
    QVERIFY(renamed.result().has_value());
}

// MARK: Opening

void CardCreateOpenTest::openingByKind() {
    QList<QUrl> opened;
    // The opener writes to a local list by reference and stays installed until cleanup(), so
    // nothing may open an address between the end of this test and that point.
    workspace::setOpener([&](const QUrl& address) {
        opened.append(address);
        return true;
    });
    const FileAsset picture = importPicture();
    // Moves the baseline past the import, so the exact event checks below see what opening cards
    // sends.
    eventsBefore_ = AnalyticsClient::shared().pendingEvents().size();
    const SpaceCardGeometry geometry{QRectF(10, 10, 200, 150), 1};

    // Nothing to open, and links other than web links are ignored.
    for (const PlacedContent& content : {PlacedContent{Sticky{}}, PlacedContent{PlacedText{QStringLiteral("t")}},
                                         PlacedContent{DiagramShape{}},
                                         PlacedContent{PlacedLink{url(QStringLiteral("ftp://example.com/"))}}})
        view_->openCard(card(content), geometry);
    // A web link goes to the opener, but it counts neither as a recent card nor as an event, as
    // the next checks show.
    view_->openCard(card({PlacedLink{url(QStringLiteral("https://example.com/page"))}}), geometry);
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/page"))});
    QCOMPARE(view_->recentCardsSaved(), QString());
    QVERIFY(sentEvents().isEmpty());

    // A missing file or note keeps its card and says so, recording nothing.
    view_->openCard(card({PlacedFile{uuid::random()}}), geometry);
    QCOMPARE(view_->unavailableContentMessage(),
             std::optional(QStringLiteral("This file could not be found. Its placement has been preserved.")));
    view_->openCard(card({PlacedNote{uuid::random(), NoteCardStyle::document}}), geometry);
    QCOMPARE(view_->unavailableContentMessage(),
             std::optional(QStringLiteral("This note could not be found. Its placement has been preserved.")));
    QCOMPARE(view_->recentCardsSaved(), QString());
    QVERIFY(!view_->isShowingEditor());

    // The card is not on the space. Opening works from the placement passed in and needs just the
    // file it names to be in the library.
    const SpacePlacement fileCard = card({PlacedFile{picture.id}});
    view_->openCard(fileCard, geometry);
    QCOMPARE(view_->openedFile(), std::optional(picture));
    QCOMPARE(view_->openedFileCard(), std::optional(geometry));
    QCOMPARE(view_->recentCardsSaved(), uuid::text(fileCard.id));
    QCOMPARE(sentEventNames(), QStringList{QStringLiteral("quillory_media_opened")});
    QCOMPARE(sentEvents().last()[u"properties"][u"type"].toString(), QStringLiteral("image"));

    // Before the library is loaded nothing opens.
    view_->closeMediaViewer();
    view_->setStorageReady(false);
    view_->openCard(fileCard, geometry);
    QCOMPARE(view_->openedFile(), std::nullopt);
}

void CardCreateOpenTest::recentCards() {
    Appearance::current().setReduceMotion(true);
    QList<SpacePlacement> cards;
    for (int i = 0; i < 10; ++i) {
        const SpacePlacement folder = test::folderCard(QString::number(i));
        Space space = view_->space();
        space.placements.append(folder);
        view_->setSpace(space);
        view_->openCard(folder, std::nullopt);
        // Newest first, matching the saved order: cards[0] is folder 9 and cards[9] is folder 0.
        cards.prepend(folder);
    }
    QStringList expected;
    // Ten folders are opened but eight ids are kept, so folders 1 and 0 have dropped off the end.
    for (const SpacePlacement& placement : cards.first(8)) expected.append(uuid::text(placement.id));
    QCOMPARE(view_->recentCardsSaved(), expected.join(u','));
    // The saved ids are in upper case, so code that compares them as text must use the same form.
    QCOMPARE(expected.first(), expected.first().toUpper());

    // Opening a listed card again moves it to the front.
    view_->openCard(cards[5], std::nullopt);
    // cards[5] is folder 4. Its id moves instead of being added twice, giving 4, 9, 8, 7, 6, 5, 3,
    // 2 and still eight entries.
    expected.move(5, 0);
    QCOMPARE(view_->recentCardsSaved(), expected.join(u','));
}

void CardCreateOpenTest::noteSurfaceTokens() {
    const Note note = noteWith(QStringLiteral("# Trip\n\nPack"));
    const SpacePlacement placed = addNote(note);
    const SpaceCardGeometry geometry{QRectF(40, 40, 240, 160), 1};

    // The animated opening grows from the card a moment later.
    view_->openCard(placed, geometry);
    QCOMPARE(view_->note(), note);
    QCOMPARE(view_->openedCard(), std::optional(geometry));
    QCOMPARE(view_->noteSurfaceOpacity(), 0.0);
    QVERIFY(view_->isShowingEditor() && !view_->noteSurfaceExpanded() && !view_->showEditorContent());
    advance(1);
    QVERIFY(view_->noteSurfaceExpanded() && view_->showEditorContent());
    QCOMPARE(view_->noteSurfaceOpacity(), 1.0);
    QCOMPARE(view_->recentCardsSaved(), uuid::text(placed.id));

    // Closing within the first 30 ms wins over the opening's late steps.
    view_->closeNote();
    // Lets the closing finish, so the next opening starts from rest and its early steps are not
    // mixed with leftovers.
    advance(2);
    view_->openCard(placed, geometry);
    // 10 ms is before the opening's delayed step. The two seconds after closing give that step
    // ample time to fire, and it must not expand the surface again.
    advance(0.01);
    view_->closeNote();
    advance(2);
    QVERIFY(!view_->isShowingEditor() && !view_->noteSurfaceExpanded() && !view_->showEditorContent());
    QCOMPARE(view_->noteSurfaceOpacity(), 1.0);
    QCOMPARE(view_->openedPlacement(), std::nullopt);

    // Without a usable geometry the editor shows at once.
    view_->openCard(placed, SpaceCardGeometry{QRectF(0, 0, 0, 100), 1});
    QVERIFY(view_->isShowingEditor() && view_->noteSurfaceExpanded() && view_->showEditorContent());
    QCOMPARE(view_->openedCard(), std::nullopt);
}

void CardCreateOpenTest::folderTokens() {
    const SpacePlacement folder = test::folderCard(QStringLiteral("Trip"));
    Space space = view_->space();
    space.placements = {folder};
    view_->setSpace(space);

    view_->openFolderLevel(folder.id);
    // Opening the level that is already open must not stack it twice, or one close would leave a
    // copy behind.
    view_->openFolderLevel(folder.id);
    QCOMPARE(view_->openFolderIDs(), QList<QUuid>{folder.id});
    // Closing before the level is revealed does nothing.
    view_->closeFolderLevel();
    advance(1);
    QCOMPARE(view_->openFolderIDs(), QList<QUuid>{folder.id});
    QVERIFY(view_->revealedFolderIDs().contains(folder.id));
    // The same call that was ignored above works now that the level is revealed; the level leaves
    // the list after the clock has moved on.
    view_->closeFolderLevel();
    advance(1);
    QVERIFY(view_->openFolderIDs().isEmpty());
}

// MARK: Files and learned basics

void CardCreateOpenTest::renameAndNote() {
    const FileAsset picture = importPicture();
    view_->setOpenedFile(picture);
    eventsBefore_ = AnalyticsClient::shared().pendingEvents().size();
    const auto finish = [](const QFuture<StorageResult<void>>& future) {
        // Waits with the event loop running, so results delivered through it can arrive.
        return QTest::qWaitFor([&] { return future.isFinished(); }, test::workWait) ? future.result()
                                                                          : StorageResult<void>();
    };

    // The store's thread may answer before the call returns: the flag is seen through its changes.
    QSignalSpy renaming(view_.get(), &ContentView::isRenamingFileChanged);
    QFuture<StorageResult<void>> refused = view_->renameFile(picture.id, QStringLiteral("Two\nlines"));
    // The flag is certain to have gone on by now, but may be off again already, so one or two
    // changes are both right here. The exact count has to wait until the rename has finished.
    QVERIFY(renaming.count() >= 1);
    const StorageResult<void> failure = finish(refused);
    QCOMPARE(renaming.count(), 2);  // on during the rename, then off
    QVERIFY(!failure);
    QCOMPARE(failure.error().assetError(), std::optional<AssetError>(AssetError::invalidName));
    QVERIFY(!view_->isRenamingFile());
    QCOMPARE(view_->fileAssets()[picture.id].customName, std::nullopt);

    QVERIFY(finish(view_->renameFile(picture.id, QStringLiteral("Beach.png"))));
    QVERIFY(!view_->isRenamingFile());
    // The extension is taken off: "Beach.png" for a .png file is stored as "Beach". The opened
    // file is a separate copy, so it has to pick up the new name as well.
    QCOMPARE(view_->fileAssets()[picture.id].customName, std::optional(QStringLiteral("Beach")));
    QCOMPARE(view_->openedFile()->customName, std::optional(QStringLiteral("Beach")));

    // A blank note stores nothing and teaches nothing; the first written one teaches once.
    QVERIFY(finish(view_->setFileNote(picture.id, QStringLiteral("  \n "))));
    QCOMPARE(view_->fileAssets()[picture.id].note, std::nullopt);
    QVERIFY(sentEvents().isEmpty());
    QVERIFY(finish(view_->setFileNote(picture.id, QStringLiteral(" Sunset "))));
    QVERIFY(finish(view_->setFileNote(picture.id, QStringLiteral("Dusk"))));
    QCOMPARE(view_->openedFile()->note, std::optional(QStringLiteral("Dusk")));
    // Two written notes give one event, because the step counts as learned after the first.
    QCOMPARE(sentEventNames(), QStringList{QStringLiteral("quillory_checklist_step_done")});
    QCOMPARE(sentEvents().first()[u"properties"][u"step"].toString(), QStringLiteral("imageNote"));
}

void CardCreateOpenTest::learnedBasics() {
    view_->markBasicsStepsDone({BasicsStep::sticky, BasicsStep::note});
    // The steps are passed as sticky, note but saved as "note,sticky", so the saved text does not
    // follow the order of the call. Each newly learned step sends its own event, and repeating one
    // sends none.
    QCOMPARE(view_->learnedBasicsSaved(), QStringLiteral("note,sticky"));
    QCOMPARE(sentEventNames(), QStringList(2, QStringLiteral("quillory_checklist_step_done")));
    view_->markBasicsStepsDone({BasicsStep::note});
    QCOMPARE(sentEvents().size(), 2);
}

// MARK: The open note is kept

void CardCreateOpenTest::openNoteIsSavedFirst_data() {
    QTest::addColumn<bool>("byCreating");
    QTest::addColumn<bool>("saveFails");
    // Crosses both ways of leaving a note with both save results, which makes four rows.
    for (const bool fails : {false, true}) {
        const char* outcome = fails ? "save fails" : "saved";
        QTest::addRow("creating a note, %s", outcome) << true << fails;
        QTest::addRow("opening another note, %s", outcome) << false << fails;
    }
}

void CardCreateOpenTest::openNoteIsSavedFirst() {
    QFETCH(bool, byCreating);
    QFETCH(bool, saveFails);
    Appearance::current().setReduceMotion(true);
    const Note first = noteWith(QStringLiteral("# First"));
    const SpacePlacement firstCard = addNote(first);
    const SpacePlacement secondCard = addNote(noteWith(QStringLiteral("# Second")));
    view_->openCard(firstCard, std::nullopt);
    // The edit is still in the editor, not yet handed to the window.
    Note edited = first;
    edited.document = NoteMarkdown::parse(QStringLiteral("# First\n\nLast words"));
    // Stands in for the editor handing over its text when the window asks for it. The id check
    // keeps a late call, made after the switch, from putting the old note back over the new one.
    library_->setEditorFlush([this, edited] {
        if (view_->note().id == edited.id) view_->setNote(edited);
    });
    // A folder where the note's file goes makes its save fail.
    if (saveFails) QVERIFY(QDir().mkpath(noteFile(first.id)));
    // Counted before the action: when the save fails, creating a note must stop before its card is
    // added.
    const qsizetype cards = view_->space().placements.size();

    if (byCreating) view_->createNote(NoteCardStyle::document, {0, 0}, std::nullopt);
    else view_->openCard(secondCard, std::nullopt);

    if (saveFails) {
        // Nothing replaces the note whose edit could not be stored.
        QCOMPARE(view_->note(), edited);
        QCOMPARE(view_->space().placements.size(), cards);
        QVERIFY(view_->saveFailed());
        return;
    }
    QVERIFY(view_->note().id != first.id);
    // The text is read from disk because the view already shows another note. Finding the last
    // words proves the edit was handed over before the save and the save came before the switch.
    const auto written = files::read(noteFile(first.id));
    QVERIFY(written);
    QVERIFY(written->contains("Last words"));
}

// MARK: In the window

void CardCreateOpenTest::grabOfCreatedCards() {
    // The clock and the settings are in place before the window is built. The window borrows both,
    // and as a local object it is destroyed before cleanup() frees the settings.
    KitClock::setCurrent(clock_.get());
    settings_->setHasCompletedOnboarding(true);
    MainWindowEnvironment environment;
    environment.content.libraryDirectory = folder_->path();
    environment.content.settings = settings_.get();
    environment.content.clock = clock_.get();
    MainWindow window(std::move(environment));
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ContentView& view = window.contentView();
    // This window loads the library by itself and asynchronously. Cards cannot be created until
    // storage is ready, so the callbacks below would be refused without this wait.
    QVERIFY(QTest::qWaitFor([&] { return view.isStorageReady() && !view.isLoadingLibrary(); }, test::workWait));

    const auto canvas = window.findChild<SpaceView*>();
    QVERIFY(canvas);
    // No parent id means the top level of the space, so the new cards show on the canvas that is
    // in view.
    const SpaceViewCallbacks calls = spaceViewCallbacks(view, spaceLevelInputs(view, std::nullopt));
    const auto sticky = calls.onCreateSticky({-250, -120});
    QVERIFY(sticky);
    calls.onEditSticky(*sticky, QStringLiteral("Buy milk"));
    const auto label = calls.onCreateText({150, -260});
    calls.onEditText(*label, QStringLiteral("Weekend plan"));
    const auto shape = calls.onCreateShape(DiagramShapeKind::diamond, {200, -60});
    calls.onEditShape(*shape, QStringLiteral("Decide"));
    const auto folder = calls.onCreateContainer(SpaceContainerKind::folder, {-250, 200});
    // Index 2 needs at least three presets. The sticky is passed along with the folder, as one
    // colour change can cover several kinds of card.
    calls.onChangeFolderColor({*folder, *sticky}, FolderGradient::presets()[2].id);
    calls.onCreateContainer(SpaceContainerKind::board, {180, 200});
    calls.onCreateLink(url(QStringLiteral("https://example.com/trip")), {-560, 40});
    QCOMPARE(view.space().placements.size(), 6);
    // Two kinds of time are needed before the picture: the manual clock carries animations to
    // their end, and the real wait lets the event loop repaint the window.
    clock_->advance(1);
    QTest::qWait(50);
    test::saveGrab(window, QStringLiteral("created-cards"));

    calls.onCreate(NoteCardStyle::document, {0, 0});
    clock_->advance(1);
    QTRY_VERIFY_WITH_TIMEOUT(view.isShowingEditor(), test::workWait);
    test::saveGrab(window, QStringLiteral("created-note"));
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it; without that the slots and meta-object would be missing when linking.
QUILLORY_TEST_MAIN(CardCreateOpenTest)
#include "tst_card_create_open.moc"
