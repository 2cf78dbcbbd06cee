#pragma once

// A library whose bodies are many megabytes, more than the palette reads at once: filler lines
// with a few words put in, some of them in titles too.
#include "FoldedEntries.h"
#include "model/Uuid.h"
#include "search/SearchMatching.h"
#include "search/SearchPalette.h"
#include "ui/kit/KitClock.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>
#include <memory>

namespace quillory::test {

inline const QStringList filler{QStringLiteral("meadow"), QStringLiteral("orbit"), QStringLiteral("ledger"),
                         QStringLiteral("canyon"), QStringLiteral("willow"), QStringLiteral("zephyr"),
                         QStringLiteral("pottery"), QStringLiteral("thunder")};

// A body of about `length` characters of filler lines, with `words` put in at random places.
inline QString body(QRandomGenerator& random, qsizetype length, const QStringList& words) {
    QString text;
    while (text.size() < length) {
        for (int i = 0; i < 12; ++i) text += filler[random.bounded(int(filler.size()))] + u' ';
        text += u'\n';
    }
    for (const QString& word : words) {
        const qsizetype at = text.indexOf(u'\n', random.bounded(int(text.size() - 1)));
        text.insert(at < 0 ? text.size() : at, u' ' + word);
    }
    return text;
}

// About 4 MB of bodies: a few titles with the words, more bodies with them, spaces among the cards.
inline QList<SearchEntry> library() {
    QRandomGenerator random(99);
    QList<SearchEntry> entries;
    for (int i = 0; i < 240; ++i) {
        QStringList words;
        if (i % 3 == 0) words.append(QStringLiteral("harvest"));
        if (i % 5 == 0) words.append(QStringLiteral("Plan"));
        if (i % 7 == 0) words.append(QStringLiteral("plankton"));
        const QString title = i % 11 == 0   ? QStringLiteral("Harvest plan %1").arg(i)
                              : i % 13 == 0 ? QStringLiteral("Planning %1").arg(i)
                                            : QStringLiteral("Card %1").arg(i);
        entries.append(foldedEntry(title, body(random, 16'000, words),
                                         i % 17 == 0 ? SearchEntry::Kind::space : SearchEntry::Kind::card));
    }
    return entries;
}

inline QStringList identities(const QList<SearchResult>& results) {
    QStringList ids;
    for (const SearchResult& result : results) ids.append(uuid::text(result.entry.id));
    return ids;
}

// A palette shown in a window of its own, on a manual clock, for one test function.
class PaletteHost {
public:
    PaletteHost() { KitClock::setCurrent(&clock_); }
    ~PaletteHost() {
        host_.reset();
        KitClock::setCurrent(nullptr);
    }

    // The palette over `entries` and `commands`, its field focused; none when the window did not
    // come up.
    SearchPalette* show(const QList<SearchEntry>& entries, const QList<PaletteCommand>& commands = {}) {
        SearchPalette::Fields fields;
        fields.entries = entries;
        fields.commands = commands;
        return show(std::move(fields));
    }
    SearchPalette* show(SearchPalette::Fields fields) {
        host_ = std::make_unique<QWidget>();
        host_->resize(600, 520);
        auto* palette = new SearchPalette(std::move(fields), host_.get(), [](const AnalyticsEvent&) {});
        palette->setGeometry(20, 20, SearchPalette::width, 480);
        host_->show();
        host_->activateWindow();
        if (!QTest::qWaitForWindowActive(host_.get())) return nullptr;
        QCoreApplication::processEvents();
        palette->queryField()->setFocus();
        return palette;
    }

private:
    ManualClock clock_;
    std::unique_ptr<QWidget> host_;
};

}  // namespace quillory::test
