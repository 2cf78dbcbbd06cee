// The palette's search as the user types over a library whose bodies are many megabytes: each
// key's list, once every body was read, is the whole search of its query (rows, order, scores and
// snippets), however the search got there; a backspace back to a query shows its whole list at once;
// and the frame that first shows a row comes without building its miniature's card.
#include "BodyLibrary.h"
#include "search/SearchMatching.h"
#include "search/SearchPalette.h"
#include "search/SearchPaletteModel.h"
#include "support/ProcessWait.h"
#include "ui/kit/KitClock.h"

#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QTest>
#include <optional>

using namespace quillory;

namespace {

struct Shown {
    QString id;
    int score;
    QString snippet;
    bool operator==(const Shown&) const = default;
};

QList<Shown> shown(const SearchPaletteModel& model) {
    QList<Shown> list;
    for (const PaletteRow& row : model.rows())
        if (const SearchResult* result = row.result()) list.append({row.identity(), result->score, result->snippet});
    return list;
}

QList<Shown> whole(const QString& query, const QList<SearchEntry>& entries) {
    QList<Shown> list;
    for (const SearchResult& result : searchEntries(query, entries, SearchPaletteModel::resultLimit))
        list.append({uuid::text(result.entry.id), result.score, result.snippet});
    return list;
}

}  // namespace

class PaletteSearchLearningTest : public QObject {
    Q_OBJECT

private:
    std::optional<test::PaletteHost> host_;
    QList<SearchEntry> entries_ = test::library();

    SearchPalette* show() { return host_->show(entries_); }

    // Types `keys` into the field: "<" is a backspace, "^" the Home key.
    static void type(QLineEdit* field, const QString& keys) {
        for (const QChar c : keys) {
            if (c == u'<') QTest::keyClick(field, Qt::Key_Backspace);
            else if (c == u'^') QTest::keyClick(field, Qt::Key_Home);
            else QTest::keyClicks(field, QString(c));
        }
    }

private slots:
    void init() { host_.emplace(); }
    void cleanup() { host_.reset(); }

    // Every key is read to the end before the next: the list is then the whole search of the
    // field's query, with its scores and snippets, whether the words grew, shrank or changed at
    // their start, and whether they sit in titles or bodies.
    void everyKeyEndsAtTheWholeSearch_data() {
        QTest::addColumn<QString>("keys");
        QTest::newRow("a word growing") << QStringLiteral("planktonx");
        QTest::newRow("words added") << QStringLiteral("harvest plan plankton");
        QTest::newRow("a word cut back and on") << QStringLiteral("plankton<<<<<k harv<<<<<<<< zephyr");
        QTest::newRow("a word grown at its start") << QStringLiteral("lan^p^<");
        QTest::newRow("the same word twice") << QStringLiteral("plan plan");
        QTest::newRow("titles and a miss") << QStringLiteral("card 1 zzz<<<");
    }
    void everyKeyEndsAtTheWholeSearch() {
        QFETCH(QString, keys);
        SearchPalette* palette = show();
        QVERIFY(palette);
        const SearchPaletteModel& model = palette->model();
        for (const QChar c : keys) {
            type(palette->queryField(), QString(c));
            QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
            QCOMPARE(shown(model), whole(palette->query(), entries_));
        }
    }

    // Back to a query whose bodies were all read: its whole list is there with the key, no body
    // read again; and the search goes on from it as from any other.
    void backspaceShowsAWholeListAtOnce_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("back");
        QTest::newRow("a word") << QStringLiteral("harvest plan") << QStringLiteral("<<<<<");
        QTest::newRow("within a word") << QStringLiteral("plankt") << QStringLiteral("<<");
    }
    void backspaceShowsAWholeListAtOnce() {
        QFETCH(QString, typed);
        QFETCH(QString, back);
        SearchPalette* palette = show();
        QVERIFY(palette);
        const SearchPaletteModel& model = palette->model();
        for (const QChar c : typed) {
            type(palette->queryField(), QString(c));
            QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
        }
        for (const QChar c : back) {
            type(palette->queryField(), QString(c));
            QVERIFY(model.isSearchComplete());
            QCOMPARE(shown(model), whole(palette->query(), entries_));
        }
        type(palette->queryField(), QStringLiteral("o"));
        QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
        QCOMPARE(shown(model), whole(palette->query(), entries_));
    }

    // A result's miniature builds a live card: the frame that first shows the row (right after
    // the key) builds none, and the frames after it do, once a card.
    void aRowsMiniatureComesAfterItsFirstFrame() {
        SearchEntry card = test::foldedEntry(QStringLiteral("Plan with a picture"), QStringLiteral("plan body"));
        SpacePlacement placed;
        placed.id = uuid::random();
        placed.content = PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}};
        placed.width = 200;
        placed.height = 100;
        card.placement = placed;
        SearchPalette::Fields fields;
        fields.entries = {card};
        int built = 0;
        fields.thumbnail = [&built](const SearchEntry&) -> std::optional<CardPainter> {
            ++built;
            return CardPainter{[](QPainter& p, const QSizeF& size) { p.fillRect(QRectF(QPointF(), size), Qt::darkCyan); }};
        };
        SearchPalette* palette = host_->show(std::move(fields));
        QVERIFY(palette);
        QTest::keyClicks(palette->queryField(), QStringLiteral("plan"));
        QCOMPARE(palette->rowIdentifiers(), QStringList{uuid::text(card.id)});
        palette->list()->viewport()->repaint();
        QCOMPARE(built, 0);
        QTRY_COMPARE(built, 1);
        palette->list()->viewport()->repaint();
        QCOMPARE(built, 1);
    }
};

QTEST_MAIN(PaletteSearchLearningTest)
#include "tst_palette_search_learning.moc"
