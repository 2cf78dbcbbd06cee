/*
 * Writes whole libraries to disk for the benches: Markdown notes, spaces of placed cards and the
 * index that lists them. Both generators draw from a random generator with a fixed seed, so the
 * order of the draws decides the content, and one draw more or less changes what follows it. A
 * folder that holds its marker file is returned as it is, so a change to the generating code shows
 * only once the old folder is gone or another name is used.
 */
#pragma once

// The generated library of the library benches: realistic notes spread over many spaces, made
// once and kept in $QUILLORY_BENCH_LIBRARIES (default: a folder in the temporary folder).
#include "model/Uuid.h"
#include "model/space/Space.h"
#include "model/space/SpaceIndex.h"
#include "storage/SpaceStorage.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

namespace quillory::bench {

// Each piece but the last ends with a space, or the words at the join would run together. A double
// space would give an empty word, and `sentence` reads the first letter of whatever it draws.
inline const QStringList words = QStringLiteral(
    "the a of to and in that is for it as with was on be by this are from or have an they which one you "
    "were her all she there would their we him been has when who will more no if out so said what up its "
    "about into than them can only other new some could time these two may then do first any my now such "
    "like our over man me even most made after also did many before must through back years where much your "
    "way well down should because each just those people how too little state good very make world still "
    "own see men work long get here between both life being under never day same another know while last "
    "might us great old year off come since against go came right used take three project meeting design "
    "garden letter recipe chapter budget travel idea question answer draft review notes reading summary")
                              .split(u' ');

inline QString sentence(QRandomGenerator& random) {
    // From 6 to 19 words.
    const int count = 6 + int(random.bounded(14));
    QString text;
    for (int i = 0; i < count; ++i) {
        QString word = words[random.bounded(words.size())];
        if (i == 0) word[0] = word[0].toUpper();
        if (i) text += u' ';
        // Each further draw is made only when the one before it failed, so a word gets at most one
        // kind of markup: one in 40 is emphasised, about one in 60 of the rest is strong, then one
        // in 80 of what remains becomes a link.
        if (random.bounded(40) == 0) word = u'*' + word + u'*';
        else if (random.bounded(60) == 0) word = QStringLiteral("**") + word + QStringLiteral("**");
        else if (random.bounded(80) == 0) word = u'[' + word + QStringLiteral("](https://example.com/") + word + u')';
        text += word;
    }
    return text + u'.';
}

// A note as people write them: a title, paragraphs, now and then a list, a task list, a quote,
// a code block or a small table; from a line to a few kilobytes.
inline QString noteText(QRandomGenerator& random, int number) {
    // The full stop is cut off so that the number can end the title.
    QString text = QStringLiteral("# ") + sentence(random).chopped(1) + QStringLiteral(" %1\n\n").arg(number);
    // The inner draw picks the range of the outer one: one note in four has 1 to 24 blocks, the
    // others 1 to 8.
    const int blocks = 1 + int(random.bounded(random.bounded(4) == 0 ? 24 : 8));
    for (int b = 0; b < blocks; ++b) {
        // Lists take two of the twelve values and paragraphs the five from 7 to 11; the other
        // kinds have one each.
        switch (random.bounded(12)) {
        case 0:
        case 1:
            // `n` is drawn once, in the loop's first part, so the length (2 to 6 items) stays
            // fixed while the sentences draw from the same generator.
            for (int i = 0, n = 2 + int(random.bounded(5)); i < n; ++i) text += QStringLiteral("- ") + sentence(random) + u'\n';
            break;
        case 2:
            for (int i = 0, n = 2 + int(random.bounded(4)); i < n; ++i)
                text += (random.bounded(2) ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + sentence(random) + u'\n';
            break;
        case 3: text += QStringLiteral("> ") + sentence(random) + u'\n'; break;
        case 4: text += QStringLiteral("## ") + sentence(random).chopped(1) + u'\n'; break;
        case 5:
            text += QStringLiteral("```\nlet x = %1\nprint(x * 2)\n```\n").arg(random.bounded(1000));
            break;
        case 6:
            text += QStringLiteral("| Item | Count |\n| --- | --- |\n");
            for (int i = 0, n = 2 + int(random.bounded(4)); i < n; ++i)
                text += QStringLiteral("| %1 | %2 |\n").arg(words[random.bounded(words.size())]).arg(random.bounded(100));
            break;
        default:
            for (int i = 0, n = 1 + int(random.bounded(6)); i < n; ++i) text += sentence(random) + u' ';
            text += u'\n';
        }
        // The blank line ends the block; without it, a paragraph after a quote or a list item
        // would be read as its continuation.
        text += u'\n';
    }
    return text;
}

inline Sticky sticky(const QString& text) {
    Sticky sticky;
    sticky.text = text;
    return sticky;
}

// Puts card `i` on a grid of 60 columns with 40 points between neighbours: card 61 is in column 1
// of row 1, at x 280 and y 220.
template <class Content>
inline SpacePlacement placed(Content content, int i) {
    SpacePlacement placement;
    placement.content.value = std::move(content);
    placement.x = 280 * (i % 60);
    placement.y = 220 * (i / 60);
    placement.width = 240;
    placement.height = 180;
    return placement;
}

inline QUuid generatedID(QRandomGenerator& random) {
    QByteArray bytes(16, '\0');
    // Four 32-bit values fill the 16 bytes that fromRfc4122 needs. The bits stay as drawn, with no
    // UUID version set.
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    return QUuid::fromRfc4122(bytes);
}

inline QString libraryFolder(const QString& name) {
    // A variable that is set but empty counts as unset.
    const QString base = qEnvironmentVariableIsEmpty("QUILLORY_BENCH_LIBRARIES")
                             ? QDir::tempPath() + QStringLiteral("/quillory-bench-libraries")
                             : qEnvironmentVariable("QUILLORY_BENCH_LIBRARIES");
    return base + u'/' + name;
}

// A library of `notes` notes spread over `spaces` spaces as note cards, with a sticky beside
// every fourth; the first space is the active one. Written once, then reused; the marker file
// is written last, so a generation cut short is made again.
inline QString generatedLibrary(int notes, int spaces, const QString& name = {}) {
    // A given `name` replaces the counts in the path, so one name must stay with one pair of
    // counts, or the library made first is returned for the other pair too.
    const QString folder = libraryFolder(name.isEmpty() ? QStringLiteral("notes-%1-spaces-%2").arg(notes).arg(spaces) : name);
    const QString marker = folder + QStringLiteral("/.generated");
    if (QFile::exists(marker)) return folder;
    // What an interrupted run left behind goes first, so that its notes do not mix with the new
    // ones.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/Notes"));
    QRandomGenerator random(59);
    QList<QUuid> ids;
    ids.reserve(notes);
    for (int i = 0; i < notes; ++i) {
        // Ids from the generator, so every generation is the same library.
        const QUuid id = generatedID(random);
        // Kept by note number, because the spaces below refer to the notes by these ids.
        ids.append(id);
        QFile file(folder + QStringLiteral("/Notes/") + uuid::text(id) + QStringLiteral(".md"));
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the generated library");
        file.write(noteText(random, i).toUtf8());
    }
    const SpaceStorage storage{folder};
    SpaceIndex index;
    for (int s = 0; s < spaces; ++s) {
        Space space{generatedID(random), std::nullopt,
                    QStringLiteral("Space %1").arg(s), {}};
        // Counts cards, not notes, so a sticky takes the grid place after its note and pushes the
        // next note one further.
        int i = 0;
        // Deals the notes out in turn: with 10 notes and 3 spaces, space 1 gets notes 1, 4 and 7,
        // and a sticky after note 4 makes four cards.
        for (int n = s; n < notes; n += spaces) {
            space.placements.append(placed(PlacedNote{ids[n], NoteCardStyle::document}, i++));
            if (n % 4 == 0) space.placements.append(placed(sticky(sentence(random)), i++));
        }
        const SpaceEntry entry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt};
        if (!storage.saveSpace(space, entry.file)) qFatal("cannot write a space");
        index.entries.append(entry);
    }
    // Needs at least one entry, so `spaces` must be 1 or more.
    index.activeID = index.entries.first().id;
    if (!storage.saveIndex(index)) qFatal("cannot write the space list");
    // Opening the file for writing creates it; it stays empty, since only its existence is
    // checked.
    QFile done(marker);
    if (!done.open(QIODevice::WriteOnly)) qFatal("cannot mark the library");
    return folder;
}

// One space of `cards` cards in rows of 60, a fifth of them note cards (with their notes), the
// rest stickies, as the library's only space; kept in the folder `name` (default
// "space-<cards>-cards").
inline QString generatedLargeSpace(int cards, const QString& name = {}) {
    const QString folder = libraryFolder(name.isEmpty() ? QStringLiteral("space-%1-cards").arg(cards) : name);
    const QString marker = folder + QStringLiteral("/.generated");
    if (QFile::exists(marker)) return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/Notes"));
    QRandomGenerator random(10);
    // Unlike in `generatedLibrary`, the ids here are new at each generation; only the texts and
    // the layout repeat with the seed.
    Space space{uuid::random(), std::nullopt, QStringLiteral("Large"), {}};
    // `i` is the card's grid place and also the number in a note's title: of 10 cards, 0 and 5 are
    // notes and the rest stickies.
    for (int i = 0; i < cards; ++i) {
        if (i % 5 == 0) {
            const QUuid id = uuid::random();
            QFile file(folder + QStringLiteral("/Notes/") + uuid::text(id) + QStringLiteral(".md"));
            if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the generated library");
            file.write(noteText(random, i).toUtf8());
            space.placements.append(placed(PlacedNote{id, NoteCardStyle::document}, i));
        } else {
            space.placements.append(placed(sticky(sentence(random)), i));
        }
    }
    const SpaceStorage storage{folder};
    SpaceIndex index;
    index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
    index.activeID = space.id;
    // The index is saved only after its space was, and a failure of either ends the program before
    // the marker is made.
    if (!storage.saveSpace(space, index.entries.first().file) || !storage.saveIndex(index)) qFatal("cannot write a space");
    QFile done(marker);
    if (!done.open(QIODevice::WriteOnly)) qFatal("cannot mark the library");
    return folder;
}

}  // namespace quillory::bench
