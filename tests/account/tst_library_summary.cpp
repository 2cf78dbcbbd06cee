/*
 * Checks how a library folder is counted into spaces, notes, files, bytes and things added per
 * day, and how an activity grid shows those days. The counting tests build a temporary folder
 * through Tree, count it and compare the summary. Some of them point HOME at such a folder,
 * because a count without an argument looks for the default library there. The grid tests pass in
 * a fixed today, calendar and locale, so their weeks, shades, labels and captions do not depend on
 * the day or machine of the run.
 */
#include "account/ActivityGrid.h"
#include "account/LibrarySummary.h"
#include "storage/FileAsset.h"
#include "support/KitTestEnvironment.h"
#include "ui/kit/Colors.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quillory;

namespace {

// A library folder to count, made file by file.
struct Tree {
    // Deletes the folder and all in it when the Tree goes out of scope, so each test starts from
    // an empty library.
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    void folder(const QString& name) const { QDir().mkpath(path(name)); }
    // Parent folders are made first, because opening a QFile for writing does not create them. A
    // failure ends the run: a failed QVERIFY would leave only this helper, and the test would go
    // on with a file missing.
    void file(const QString& name, const QByteArray& bytes = "x") const {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly)) qFatal("could not write a file of the tree");
        file.write(bytes);
    }
    LibrarySummary count() const { return LibrarySummary::count(dir.path()); }
};

// The bytes a file takes on disk, not its length: st_blocks counts units of 512 bytes, so 5000
// bytes stored in two blocks of 4096 give 16 units, 8192 bytes. lstat measures a link itself
// rather than its target. A failed call gives -1.
qint64 allocated(const QString& path) {
    struct stat status;
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_blocks) * 512 : -1;
}

const QLocale english(QLocale::English, QLocale::UnitedStates);

// A grid whose today is a Wednesday, its weeks starting on Sundays.
ActivityGrid::Fields gridFields(QMap<QDateTime, qint64> added = {}) {
    // September 16, 2026 lies in the week from Sunday, September 13. Twenty-five weeks before that
    // is March 22, so the 26 columns run from March 22 to September 19.
    return {.addedPerDay = std::move(added), .weekCount = 26, .today = QDate(2026, 9, 16), .calendar = QCalendar(),
            .locale = english};
}

// A week of seven days from `start`.
QList<QDate> week(QDate start) {
    QList<QDate> days;
    for (int d = 0; d < 7; ++d) days.append(start.addDays(d));
    return days;
}

}  // namespace

class LibrarySummaryTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, so that text formatted with a default QLocale comes out in
    // English on every machine.
    void initTestCase() { QLocale::setDefault(english); }

    void countsNotesAndFiles();
    void spacesFromTheIndex_data();
    void spacesFromTheIndex();
    void aRootNotFoundCountsNothing();
    void countingMakesNoFolder();
    void daysAndBytes();
    void importedFilesWithoutBirthTimes();

    void shadesAgainstTheBusiestDay();
    void monthLabels_data();
    void monthLabels();
    void pointerHoversTheDayUnderIt();
    void captions();
};

void LibrarySummaryTest::countsNotesAndFiles() {
    Tree tree;
    tree.file(QStringLiteral("Notes/a.md"));
    tree.file(QStringLiteral("Notes/b.MD"));
    tree.file(QStringLiteral("Notes/c.txt"));
    tree.folder(QStringLiteral("Notes/d.md"));
    tree.folder(QStringLiteral("Files/A"));
    tree.folder(QStringLiteral("Files/.staging-B"));
    tree.file(QStringLiteral("Files/loose.png"));
    // A link to a folder is no imported file.
    QVERIFY(QFile::link(tree.path(QStringLiteral("Files/A")), tree.path(QStringLiteral("Files/linked"))));
    const LibrarySummary summary = tree.count();
    // a.md and b.MD are the two: the ending counts in either case, while a text file and a folder
    // named like a note do not.
    QCOMPARE(summary.notes, 2);
    QCOMPARE(summary.files, 2);
    // No index was written, and a library that exists still has its one space.
    QCOMPARE(summary.spaces, 1);
}

// A missing, damaged or empty index falls back to one space, never to none. Only a filled array
// under "entries" changes the figure.
void LibrarySummaryTest::spacesFromTheIndex_data() {
    QTest::addColumn<QByteArray>("index");  // null: no index file
    QTest::addColumn<qint64>("spaces");
    QTest::newRow("no index") << QByteArray() << qint64(1);
    QTest::newRow("empty object") << QByteArray("{}") << qint64(1);
    QTest::newRow("no entries") << QByteArray(R"({"activeID":"x"})") << qint64(1);
    QTest::newRow("empty entries") << QByteArray(R"({"entries":[]})") << qint64(1);
    QTest::newRow("entries not an array") << QByteArray(R"({"entries":{"a":1}})") << qint64(1);
    QTest::newRow("not JSON") << QByteArray("{entries") << qint64(1);
    QTest::newRow("an array") << QByteArray("[1,2,3]") << qint64(1);
    // The figure is the length of the array: an object, a number and a string make three, whatever
    // the entries hold.
    QTest::newRow("three entries") << QByteArray(R"({"entries":[{},7,"x"]})") << qint64(3);
}

void LibrarySummaryTest::spacesFromTheIndex() {
    QFETCH(QByteArray, index);
    QFETCH(qint64, spaces);
    Tree tree;
    // Tests for null, not for empty: the null row stands for a missing file, while an empty but
    // non-null value would write an empty one.
    if (!index.isNull()) tree.file(QStringLiteral("spaces-index.json"), index);
    QCOMPARE(tree.count().spaces, spaces);
}

void LibrarySummaryTest::aRootNotFoundCountsNothing() {
    // The default root cannot be made where home is a plain file.
    Tree tree;
    tree.file(QStringLiteral("home"));
    // The count without an argument finds its root through HOME at the time of the call, so the
    // variable is changed only around that call.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(tree.path(QStringLiteral("home"))));
    const LibrarySummary summary = LibrarySummary::count();
    // Restored before the comparisons, since a failing QCOMPARE returns at once and would leave
    // the changed HOME to the tests that follow.
    qputenv("HOME", home);
    QCOMPARE(summary, LibrarySummary{});
    // Zero spaces is what tells a root not found from an empty library, which counts one.
    QCOMPARE(summary.spaces, 0);
    // The same holds when the error is handed in directly: it turns into an empty summary and is
    // not passed on.
    QCOMPARE(LibrarySummary::countRoot(std::unexpected(FileError{FileError::noSuchFile, QStringLiteral("gone")})),
             LibrarySummary{});
    // A root that is there but empty still holds its one space.
    Tree empty;
    // The leading 1 is the space. The bytes stay 0, so the disk blocks of the root folder itself
    // are not counted.
    QCOMPARE(empty.count(), (LibrarySummary{1, 0, 0, 0, {}}));
}

void LibrarySummaryTest::countingMakesNoFolder() {
    // A new user's home, where nothing of the application's exists yet.
    Tree home;
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.dir.path()));
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Guards the steps below: where the data path does not follow HOME, as with XDG_DATA_HOME set
    // on Linux, the test stops before it writes into a real library.
    QVERIFY(root.startsWith(home.dir.path()));
    const LibrarySummary summary = LibrarySummary::count();
    // Read now and checked later, because the next step makes the folder itself.
    const bool made = QFileInfo::exists(root);
    // Once there, it is the library counted.
    QDir().mkpath(QDir(root).filePath(QStringLiteral("Notes")));
    QFile note(QDir(root).filePath(QStringLiteral("Notes/a.md")));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.close();
    // The same call as before now finds the library, so the earlier miss was not remembered.
    const LibrarySummary there = LibrarySummary::count();
    qputenv("HOME", saved);
    QVERIFY(!made);
    QCOMPARE(summary, LibrarySummary{});
    QCOMPARE(there.notes, 1);
    QCOMPARE(there.spaces, 1);
}

void LibrarySummaryTest::daysAndBytes() {
    Tree tree;
    tree.file(QStringLiteral("spaces-index.json"), R"({"entries":[{}]})");
    tree.file(QStringLiteral("Notes/today.md"), QByteArray(5000, 'n'));
    tree.file(QStringLiteral("Notes/old.md"));
    tree.folder(QStringLiteral("Files/F"));
    tree.file(QStringLiteral("Files/F/original.jpg"), QByteArray(70000, 'j'));
    tree.file(QStringLiteral(".hidden/deep/x.bin"), QByteArray(9000, 'h'));
    // Half an hour before midnight: the day is keyed by its local start, so 23:30 on January 2
    // must land on January 2.
    const QDateTime lastYear = QDateTime(QDate(2025, 1, 2), QTime(23, 30));
    QFile old(tree.path(QStringLiteral("Notes/old.md")));
    // The file was created a moment ago, so only its modification time can place it in last year.
    // QFile can set times only on an open file.
    QVERIFY(old.open(QIODevice::ReadWrite) && old.setFileTime(lastYear, QFileDevice::FileModificationTime));
    old.close();
    // Links are not followed: neither the big file outside nor a loop back to the root counts.
    QTemporaryDir outside;
    QFile big(outside.filePath(QStringLiteral("big")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // One mebibyte, far more than the tree's own files together, so following the link would show
    // clearly in the bytes.
    big.write(QByteArray(1 << 20, 'b'));
    big.close();
    QVERIFY(QFile::link(big.fileName(), tree.path(QStringLiteral("link-to-big"))));
    QVERIFY(QFile::link(tree.dir.path(), tree.path(QStringLiteral("Files/F/loop"))));

    const LibrarySummary summary = tree.count();
    const QDateTime today = QDate::currentDate().startOfDay();
    const bool birthTimes = QFileInfo(tree.path(QStringLiteral("Files/F"))).birthTime().isValid();
    QCOMPARE(summary.addedPerDay.value(today), birthTimes ? 2 : 1);
    QCOMPARE(summary.addedPerDay.value(lastYear.date().startOfDay()), 1);
    QCOMPARE(summary.addedPerDay.size(), 2);

    // The sum is over disk blocks of all five regular files, the index and the one in a hidden
    // folder included. Folders and links add nothing.
    qint64 expected = 0;
    for (const char* name : {"spaces-index.json", "Notes/today.md", "Notes/old.md", "Files/F/original.jpg",
                             ".hidden/deep/x.bin"})
        expected += allocated(tree.path(QString::fromLatin1(name)));
    // Keeps the next comparison meaningful: failed lookups add -1 each, and a file system that
    // reports no blocks would compare zero with zero.
    QVERIFY(expected > 0);
    QCOMPARE(summary.bytes, expected);
}

void LibrarySummaryTest::importedFilesWithoutBirthTimes() {
    // A file system that keeps no birth time: each imported file still gets its day.
    Tree tree;
    FileAsset recorded;
    recorded.id = QUuid::createUuid();
    recorded.originalName = QStringLiteral("tree.png");
    recorded.contentType = QString::fromUtf16(contenttypes::png);
    const QDateTime imported(QDate(2025, 3, 4), QTime(10, 0));
    recorded.importedAt = imported;
    tree.file(QStringLiteral("Files/A/") + QString::fromUtf16(FileAsset::metadataFileName), *recorded.encode());
    // One without a readable record: the folder's last change.
    tree.folder(QStringLiteral("Files/B"));
    tree.file(QStringLiteral("Files/B/") + QString::fromUtf16(FileAsset::metadataFileName), "{ not a record");
    const QDateTime changed(QDate(2025, 2, 1), QTime(8, 0));
    // The first time is the last access, the second the last change. They are set after the record
    // was written, because creating a file in the folder moves the folder's own change time to
    // now.
    const timespec times[2] = {{changed.toSecsSinceEpoch(), 0}, {changed.toSecsSinceEpoch(), 0}};
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(tree.path(QStringLiteral("Files/B"))).constData(), times, 0) == 0);

    // The function passed in replaces the lookup of birth times. An invalid date makes the
    // fallbacks run even on a file system that does keep them.
    const LibrarySummary summary =
        LibrarySummary::countRoot(tree.dir.path(), [](const QFileInfo&) { return QDateTime(); });
    QCOMPARE(summary.files, 2);
    // Folder A takes March 4 from its record's import time, and B takes February 1 from its last
    // change. Both are cut to the start of the day.
    QCOMPARE(summary.addedPerDay,
             (QMap<QDateTime, qint64>{{imported.date().startOfDay(), 1}, {changed.date().startOfDay(), 1}}));
    // Where the birth time is kept it comes first.
    const QDateTime born(QDate(2024, 12, 24), QTime(9, 0));
    const LibrarySummary kept = LibrarySummary::countRoot(tree.dir.path(), [born](const QFileInfo&) { return born; });
    // Both folders fall on December 24, although A has a readable record and B an older change
    // time.
    QCOMPARE(kept.addedPerDay, (QMap<QDateTime, qint64>{{born.date().startOfDay(), 2}}));
}

void LibrarySummaryTest::shadesAgainstTheBusiestDay() {
    test::KitTestEnvironment kit;
    // The busiest day lies before the grid; the first eleven days of the last full week hold 0 to 10.
    QMap<QDateTime, qint64> added{{QDate(2025, 1, 1).startOfDay(), 10}};
    const QDate first(2026, 9, 1);
    // Zero gets no entry in the map, so the first day checks a date the map does not know.
    for (int count = 0; count <= 10; ++count)
        if (count) added.insert(first.addDays(count).startOfDay(), count);
    ActivityGrid grid(gridFields(added));
    QCOMPARE(ActivityGrid::maxCount(added), 10);
    // The shade is the day's share of the busiest one in quarters, rounded up. With 10 as the
    // most, 2 gives 0.8 and level 1, 3 gives 1.2 and level 2, and 8 gives 3.2 and level 4.
    const int levels[] = {0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4};
    for (int count = 0; count <= 10; ++count)
        QCOMPARE(grid.level(first.addDays(count)), std::optional<int>(levels[count]));
    QCOMPARE(grid.shade(first), Appearance::current().primary(0.1));
    QCOMPARE(grid.shade(first.addDays(10)).alphaF(), AppAccent().alphaF());
    // An empty map gives 1 rather than 0, so a share of the busiest day can still be worked out.
    QCOMPARE(ActivityGrid::maxCount({}), 1);

    // The last week holds today's Wednesday and three clear days after it.
    const QList<QDate> last = grid.weeks().last();
    QCOMPARE(last.first(), QDate(2026, 9, 13));
    QCOMPARE(last.size(), 7);
    QCOMPARE(grid.weeks().size(), 26);
    QCOMPARE(grid.level(QDate(2026, 9, 16)), std::optional<int>(0));
    // Thursday to Saturday lie after today. They have no level at all and stay transparent, unlike
    // a past day without additions, which has level 0 and a faint shade.
    for (int d = 4; d < 7; ++d) {
        QCOMPARE(grid.level(last[d]), std::nullopt);
        QCOMPARE(grid.shade(last[d]), QColor(Qt::transparent));
    }
    // Weeks start on the locale's first day: Monday in Germany.
    QCOMPARE(ActivityGrid::weeks(QDate(2026, 9, 16), 2, Qt::Monday).last().first(), QDate(2026, 9, 14));
    QCOMPARE(ActivityGrid::weeks(QDate(2026, 9, 16), 0, Qt::Monday).size(), 0);
}

// Labels need at least three columns between them, and the last two columns get none. So a first
// of the month in column 2 yields to the label in column 0, while one in column 3 keeps its own.
void LibrarySummaryTest::monthLabels_data() {
    QTest::addColumn<QList<int>>("firsts");  // columns whose week holds the first of a month
    QTest::addColumn<QList<int>>("columns");
    QTest::newRow("0 and 2") << QList<int>{0, 2} << QList<int>{0};
    QTest::newRow("0 and 3") << QList<int>{0, 3} << QList<int>{0, 3};
    QTest::newRow("last two columns") << QList<int>{4, 5} << QList<int>{};
    QTest::newRow("none") << QList<int>{} << QList<int>{};
}

void LibrarySummaryTest::monthLabels() {
    QFETCH(QList<int>, firsts);
    QFETCH(QList<int>, columns);
    QList<QList<QDate>> weeks;
    // Column i stands for month i + 1. A week from the 1st holds the first of its month, while one
    // from the 10th ends on the 16th and holds none.
    for (int i = 0; i < 6; ++i) weeks.append(week(firsts.contains(i) ? QDate(2026, i + 1, 1) : QDate(2026, i + 1, 10)));
    const auto labels = ActivityGrid::monthLabels(weeks, QCalendar(), english);
    QList<int> found;
    for (const auto& label : labels) found.append(label.column);
    QCOMPARE(found, columns);
    if (!labels.isEmpty()) QCOMPARE(labels.first().title, QStringLiteral("Jan"));
}

void LibrarySummaryTest::pointerHoversTheDayUnderIt() {
    test::KitTestEnvironment kit;
    ActivityGrid grid(gridFields({{QDate(2026, 9, 15).startOfDay(), 3}}));
    // Wider than the 258 the grid asks for, which leaves room on the right to point beside the
    // cells.
    grid.resize(grid.sizeHint().expandedTo(QSize(300, 0)));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // Columns and rows repeat every 10 pixels: x 25 falls in column 2 and y 15 in row 1.
    QTest::mouseMove(&grid, QPoint(25, 15));
    QCOMPARE(grid.hoveredDay(), std::optional<QDate>(grid.weeks()[2][1]));
    QTest::mouseMove(&grid, QPoint(265, 15));
    QCOMPARE(grid.hoveredDay(), std::nullopt);
    // The grid ends with its last cells: the points right of and below them hover nothing.
    QCOMPARE(grid.sizeHint().width(), 258);
    QTest::mouseMove(&grid, QPoint(257, 15));
    QCOMPARE(grid.hoveredDay(), std::optional<QDate>(grid.weeks()[25][1]));
    QTest::mouseMove(&grid, QPoint(258, 15));
    QCOMPARE(grid.hoveredDay(), std::nullopt);
    // Seven rows of 10 without the gap after the last give a height of 68, so y 67 is the last one
    // that hits. The width follows likewise: 26 times 10 less 2 is 258.
    QTest::mouseMove(&grid, QPoint(25, 67));
    QCOMPARE(grid.hoveredDay(), std::optional<QDate>(grid.weeks()[2][6]));
    QTest::mouseMove(&grid, QPoint(25, 68));
    QCOMPARE(grid.hoveredDay(), std::nullopt);
    // Today's column: Tuesday hovers, Thursday after today does not.
    const int last = int(grid.weeks().size()) - 1;
    QTest::mouseMove(&grid, QPoint(last * 10 + 4, 2 * 10 + 4));
    QCOMPARE(grid.hoveredDay(), std::optional<QDate>(QDate(2026, 9, 15)));
    QCOMPARE(grid.caption(), QStringLiteral("Tuesday, Sep 15 · 3 added"));
    test::saveGrab(grid, QStringLiteral("activity-grid-hovered"));
    QTest::mouseMove(&grid, QPoint(last * 10 + 4, 4 * 10 + 4));
    QCOMPARE(grid.hoveredDay(), std::nullopt);
    QTest::mouseMove(&grid, QPoint(last * 10 + 4, 1 * 10 + 4));
    QCOMPARE(grid.caption(), QStringLiteral("Monday, Sep 14 · Nothing added"));
    // Assistive technology hears the period, also while a day is hovered.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(element);
    QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Activity"));
    // The pointer still rests on Monday, whose caption reads "Nothing added", yet the value gives
    // the total of the period.
    QCOMPARE(element->text(QAccessible::Value), QStringLiteral("3 things added in the last six months"));
    QCOMPARE(element->childCount(), 0);
}

void LibrarySummaryTest::captions() {
    test::KitTestEnvironment kit;
    ActivityGrid grid(gridFields());
    QCOMPARE(grid.caption(), QStringLiteral("0 things added in the last six months"));
    // Only the days shown count towards the period.
    grid.setFields(gridFields({{QDate(2026, 9, 16).startOfDay(), 1}, {QDate(2024, 1, 1).startOfDay(), 5}}));
    // The five things of January 2024 lie before the first column and are left out. The one left
    // takes the singular.
    QCOMPARE(grid.caption(), QStringLiteral("1 thing added in the last six months"));
    // The columns begin on March 22, after the first of March, so the labels run from April to
    // September.
    QCOMPARE(grid.monthLabels().size(), 6);
    QCOMPARE(grid.monthLabels().first().title, QStringLiteral("Apr"));
}

QUILLORY_TEST_MAIN(LibrarySummaryTest)
#include "tst_library_summary.moc"
