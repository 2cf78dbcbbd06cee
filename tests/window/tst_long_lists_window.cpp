#include "CanvasDrop.h"
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Files.h"
#include "model/Uuid.h"
#include "search/SpaceSwitcher.h"
#include "storage/DeletedRecord.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/MenuRow.h"
#include "window/ImportSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace quillory;

namespace {

// Far more items than the stack has room for frames: a walk that takes a frame per item dies.
constexpr int longList = 50'000;

// A run over such a list is tens of thousands of steps on the window's thread and the pool's: a
// loaded machine takes minutes over it, and a passing wait ends as soon as the run has.
constexpr int longListWait = 5 * test::workWait;

// Writes the file the quickest way there is: tens of thousands of them are made for each case.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) return false;
    const bool written = ::write(file, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    return ::close(file) == 0 && written;
}

bool writePicture(const QString& path) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path, "PNG");
}

}  // namespace

// Long lists through the running window: a space of many cards exported from the switcher's
// menu, a folder of many files and a note of many picture references dropped on the canvas, a
// trash of many old deletions purged at the start. Nearly every item's step is ready at once.
class LongListsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exportsASpaceOfManyTextCards();
    void importsAFolderOfManyUnsupportedFiles();
    void importsANoteOfManyMissingPictures();
    void opensALibraryOfManyExpiredDeletions();

private:
    ContentView& view() { return window_->contentView(); }
    QString path(const QString& relative) const { return QDir(folder_->path()).filePath(relative); }
    QString libraryFolder() const { return path(QStringLiteral("Library")); }
    QString downloads() const { return path(QStringLiteral("Downloads")); }
    // Opens the window over the library of these spaces, the first one active.
    void openWindow(const QList<Space>& spaces);

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    ManualClock clock_;
    std::unique_ptr<MainWindow> window_;
};

void LongListsWindowTest::init() {
    KitClock::setCurrent(&clock_);
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    QVERIFY(QDir().mkpath(libraryFolder()));
    QVERIFY(QDir().mkpath(downloads()));
    settings_ = std::make_unique<AppSettings>(path(QStringLiteral("settings.ini")));
    settings_->setHasCompletedOnboarding(true);
}

void LongListsWindowTest::cleanup() {
    window_.reset();
    settings_.reset();
    folder_.reset();
    KitClock::setCurrent(nullptr);
}

void LongListsWindowTest::openWindow(const QList<Space>& spaces) {
    const SpaceStorage storage{libraryFolder()};
    SpaceIndex index;
    for (const Space& space : spaces) {
        index.entries.append(
            SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
        QVERIFY(storage.saveSpace(space, index.entries.last().file).has_value());
    }
    index.activeID = spaces.first().id;
    QVERIFY(storage.saveIndex(index).has_value());
    window_ = test::loadedWindow(libraryFolder(), *settings_, clock_, QSize(1000, 760), longListWait);
    QVERIFY(window_);
    view().setDownloadsFolderSource([folder = downloads()] { return std::optional(folder); });
}

// "Export to Downloads" on a space of many text cards writes one Markdown file for each card.
void LongListsWindowTest::exportsASpaceOfManyTextCards() {
    Space cards{uuid::random(), std::nullopt, QStringLiteral("Cards"), {}};
    cards.placements.reserve(longList);
    for (int i = 1; i <= longList; ++i)
        cards.placements.append(test::card({PlacedText{QStringLiteral("Card %1").arg(i)}}));
    openWindow({Space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}}, cards});

    SpaceSwitcher& switcher = *window_->body().switcher();
    QTest::mouseClick(switcher.pill(), Qt::LeftButton);
    clock_.advance(1);
    QTRY_VERIFY(view().isSwitcherOpen());
    QWidget* row = switcher.rowFor(cards.id);
    QVERIFY(row);
    QTest::mouseClick(row, Qt::RightButton, {}, row->rect().center());
    clock_.advance(1);
    MenuRow* exportRow = nullptr;
    for (MenuRow* menuRow : switcher.menuRows())
        if (menuRow->fields().title == QStringLiteral("Export to Downloads")) exportRow = menuRow;
    QVERIFY(exportRow);
    QTest::mouseClick(exportRow, Qt::LeftButton, {}, exportRow->rect().center());

    QTRY_VERIFY_WITH_TIMEOUT(view().exportNotice() || view().exportError(), longListWait);
    QCOMPARE(view().exportError(), std::optional<QString>());
    QCOMPARE(view().exportNotice()->message, QStringLiteral("Exported “Cards” to Downloads"));
    const QDir exported(downloads() + QStringLiteral("/Cards"));
    QCOMPARE(exported.entryList(QDir::Files).size(), longList);
    for (const int i : {1, longList / 2, longList}) {
        const QString name = QStringLiteral("Card %1").arg(i);
        QCOMPARE(files::read(exported.filePath(name + QStringLiteral(".md"))).value_or(QByteArray()),
                 (name + u'\n').toUtf8());
    }
}

// A dropped folder of many files of no kind the library takes, with one picture among them:
// every file is counted, and the picture arrives in the folder's card.
void LongListsWindowTest::importsAFolderOfManyUnsupportedFiles() {
    openWindow({Space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}}});
    const QString many = path(QStringLiteral("Many"));
    QVERIFY(QDir().mkpath(many));
    for (int i = 1; i <= longList; ++i) QVERIFY(writeBytes(many + QStringLiteral("/item %1.dat").arg(i), {}));
    // In the middle of the list: the walk waits for the store there and goes on after.
    QVERIFY(writePicture(many + QStringLiteral("/item %1.png").arg(longList / 2)));

    test::dropOnCanvas(*window_, {many}, longListWait);
    QCOMPARE(view().importError(), std::optional(ImportSupport::skippedSentence(longList)));
    QCOMPARE(view().importSummary(), std::optional(QStringLiteral("Imported 1 file, 1 folder")));
    const QList<SpacePlacement>& placements = view().space().placements;
    QCOMPARE(placements.size(), 2);
    const auto folder =
        std::ranges::find_if(placements, [](const SpacePlacement& p) { return p.content.as<Folder>(); });
    QVERIFY(folder != placements.end());
    const auto picture =
        std::ranges::find_if(placements, [](const SpacePlacement& p) { return p.content.as<PlacedFile>(); });
    QVERIFY(picture != placements.end());
    QCOMPARE(picture->parentID, std::optional(folder->id));
}

// A dropped Markdown file whose many picture references lead nowhere, with one that leads to a
// picture at its end: the note arrives, and only the last reference becomes a picture.
void LongListsWindowTest::importsANoteOfManyMissingPictures() {
    openWindow({Space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}}});
    QByteArray text = "# Gallery\n\n";
    text.reserve(longList * 32);
    for (int i = 1; i <= longList; ++i) text += "![](gone/picture-" + QByteArray::number(i) + ".png)\n\n";
    text += "![Last](last.png)\n";
    const QString note = path(QStringLiteral("Notes/Gallery.md"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("Notes"))));
    QVERIFY(writeBytes(note, text));
    QVERIFY(writePicture(path(QStringLiteral("Notes/last.png"))));

    test::dropOnCanvas(*window_, {note}, longListWait);
    QCOMPARE(view().importError(), std::optional<QString>());
    QCOMPARE(view().importSummary(), std::optional(QStringLiteral("Imported 1 note, with 1 picture from the notes")));
    QCOMPARE(view().notes().size(), 1);
    QCOMPARE(view().fileAssets().size(), 1);
    const NoteDocument& document = view().notes().first().document;
    QCOMPARE(document.imageFileIDs(), QSet<QUuid>{view().fileAssets().keys().first()});
    const auto* last = document.blocks.last().kind.as<NoteBlockKind::Image>();
    QVERIFY(last);
    QCOMPARE(last->fileID(), view().fileAssets().keys().first());
}

// Opening a library whose trash holds many deletions past their thirty days, and one still
// kept: the old ones are purged one after another as the library loads, the kept one is listed.
void LongListsWindowTest::opensALibraryOfManyExpiredDeletions() {
    // Where the library keeps its deletion records: Trash/Records/<UUID>.json.
    const QString records = libraryFolder() + QStringLiteral("/Trash/Records");
    QVERIFY(QDir().mkpath(records));
    const QDateTime now = clock_.now();
    const auto record = [&](const QString& title, const QDateTime& deletedAt) {
        const DeletedRecord made = DeletedRecord::makeCardRecord(test::card({PlacedText{title}}), uuid::random(),
                                                                 QStringLiteral("Desk"), {}, {}, deletedAt);
        const auto bytes = made.encode();
        return bytes && writeBytes(records + u'/' + uuid::text(made.id) + QStringLiteral(".json"), *bytes);
    };
    for (int i = 1; i <= longList; ++i) QVERIFY(record(QStringLiteral("Old %1").arg(i), now.addDays(-40)));
    QVERIFY(record(QStringLiteral("Kept"), now.addDays(-2)));

    openWindow({Space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}}});
    QCOMPARE(view().deletedRecords().size(), 1);
    QCOMPARE(view().deletedRecords().first().title, QStringLiteral("Kept"));
    QCOMPARE(QDir(records).entryList(QDir::Files).size(), 1);
}

QUILLORY_TEST_MAIN(LongListsWindowTest)
#include "tst_long_lists_window.moc"
