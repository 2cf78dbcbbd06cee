// Opening the palette over many notes: its entries are made once, where they stay, and the notes
// are read where the window holds them. The bytes the opening asks the allocator for off the
// window's thread are counted, from the click until the entries are ready, and held to a bound
// per card that a second copy of the entries, a copy of every note or copies of every title
// each break.
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "search/SearchEntry.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstddef>
#include <pthread.h>

// Every allocation of the process goes through these, so that the test sees what Qt's own
// containers ask for as well (they call malloc, not operator new). Left out under the
// sanitizers, which keep the allocator to themselves.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define QUILLORY_COUNTS_ALLOCATIONS 1
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}
#endif

namespace {

std::atomic_bool counting{false};
std::atomic<long long> countedBytes{0};
pthread_t windowThread;
// Allocations made on this thread while counting here.
thread_local bool countingHere = false;
thread_local long long countedHere = 0;

inline void count(size_t bytes) {
    if (countingHere) ++countedHere;
    if (counting.load(std::memory_order_relaxed) && !pthread_equal(pthread_self(), windowThread))
        countedBytes.fetch_add((long long)bytes, std::memory_order_relaxed);
}

}  // namespace

#ifdef QUILLORY_COUNTS_ALLOCATIONS
extern "C" {
void* malloc(size_t size) {
    count(size);
    return __libc_malloc(size);
}
void* calloc(size_t items, size_t size) {
    count(items * size);
    return __libc_calloc(items, size);
}
void* realloc(void* memory, size_t size) {
    count(size);
    return __libc_realloc(memory, size);
}
void* memalign(size_t alignment, size_t size) {
    count(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    count(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    count(size);
    void* memory = __libc_memalign(alignment, size);
    if (!memory) return 12;  // ENOMEM
    *out = memory;
    return 0;
}
void free(void* memory) { __libc_free(memory); }
}
#endif

using namespace quillory;

namespace {

constexpr int noteCount = 1'000;

// A note as people write them: a heading of a long line, then a few short lines.
QString noteText(int i) {
    QString text = QStringLiteral("# Field notes on the orchard's quince harvest and the garden design, week %1, "
                                  "with the budget review and the letters still to answer before the fair\n\n")
                       .arg(i);
    text += QStringLiteral("Pick the late quinces.\nWrite to the nursery.\n");
    return text;
}

// A note whose lines change between plain lines, accented ones and small tables many times over:
// its folded body is made of many pieces, the plain lines read where the note holds them, the
// others folded.
QString mixedNoteText(int i) {
    QString text = QStringLiteral("# Mixed note %1\n\n").arg(i);
    for (int line = 0; line < 24; ++line) {
        text += QStringLiteral("Plain orchard line %1 of note %2\n\n").arg(line).arg(i);
        text += QStringLiteral("Café crème à Zürich, Straße %1\n\n").arg(line);
        text += QStringLiteral("| Town | Year |\n|---|---|\n| Geneva%1 | %2 |\n\n").arg(line).arg(i);
    }
    return text;
}

}  // namespace

class PaletteOpeningMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        windowThread = pthread_self();
        QVERIFY(test::keepAnalyticsEvents());
    }

    void theEntriesAreMadeOnceFromTheNotesWhereTheyAre() {
#ifndef QUILLORY_COUNTS_ALLOCATIONS
        QSKIP("the allocations are not counted under a sanitizer");
#endif
        test::OnboardedLibrary library;

        QVERIFY(test::writeOneSpaceOfNotes(library.path(), noteCount, noteText));

        auto window = test::loadedWindow(library.path(), library.settings, library.clock, QSize(900, 640));
        QVERIFY(window);
        QCOMPARE(window->contentView().notes().size(), noteCount);

        countedBytes = 0;
        counting = true;
        SearchPalette* palette = test::openSearchPalette(*window);
        counting = false;
        QVERIFY(palette);
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("417")).size(), 1);

        // An entry, its title made once and folded once, and the build's shared room take about
        // 1,200 bytes a card here; entries made apart and joined after, a copy of every note and
        // three copies of each title took 2,200.
        const double perCard = double(countedBytes.load()) / noteCount;
        qInfo("bytes asked for off the window's thread at the opening, a card: %.0f", perCard);
        QVERIFY2(perCard < 1600, qPrintable(QString::number(perCard)));

        window.reset();
    }

    // Each body is folded into one block of memory at its size, whatever its pieces: made in room
    // kept from one body to the next, not in lists that grow with every line and are trimmed after.
    // The notes are those the window read; their bodies are folded here, where the allocations of
    // this thread alone are counted.
    void eachBodyIsFoldedIntoOneBlock() {
#ifndef QUILLORY_COUNTS_ALLOCATIONS
        QSKIP("the allocations are not counted under a sanitizer");
#endif
        test::OnboardedLibrary library;
        constexpr int mixedCount = 200;
        QVERIFY(test::writeOneSpaceOfNotes(library.path(), mixedCount, mixedNoteText));
        auto window = test::loadedWindow(library.path(), library.settings, library.clock, QSize(900, 640));
        QVERIFY(window);
        const QList<Note> notes = window->contentView().notes();
        QCOMPARE(notes.size(), mixedCount);

        // A first pass makes this thread's room.
        for (const Note& note : notes) (void)SearchBody::lines(note.document.blocks).searchable();
        qsizetype pieces = 0;
        countedHere = 0;
        countingHere = true;
        for (const Note& note : notes) {
            const SearchableBody folded = SearchBody::lines(note.document.blocks).searchable();
            pieces += folded.heldBytes() > 0 ? 1 : 0;
        }
        countingHere = false;
        QCOMPARE(pieces, qsizetype(mixedCount));  // every body holds folded bytes of its own
        // One block a body; the pieces, bytes and tables' text grown line by line took about 15, and
        // each accented word folded on its own about 7 more.
        QCOMPARE(countedHere, (long long)mixedCount);

        // The window's palette finds what those bodies hold.
        SearchPalette* palette = test::openSearchPalette(*window);
        QVERIFY(palette);
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("GENEVA23 orchard 117")),
                 QStringList{QStringLiteral("Mixed note 117")});
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("CREME zurich strasse 7 geneva7 117")),
                 QStringList{QStringLiteral("Mixed note 117")});
        window.reset();
    }
};

QUILLORY_TEST_MAIN(PaletteOpeningMemoryTest)
#include "tst_palette_opening_memory.moc"
