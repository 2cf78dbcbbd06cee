// Printing a long note: the printable view of about fifty pages of text, tables and pictures,
// and its PDF written to a temporary folder.
#include "BenchMain.h"
#include "model/note/NoteDocument.h"
#include "notes/editor/NotePrinting.h"
#include "notes/tables/InstalledNoteTables.h"

#include <QImage>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

// The first benchmark times building the print view, the second times writing a PDF from a view
// built once beforehand. Both start from the same LongNote, whose document refers to its picture
// by id while the pixels travel separately in a map. Both also use the same Letter paper, so their
// layouts are comparable.
NoteTable table(int index) {
    NoteTable made;
    made.header = {QStringLiteral("Item %1").arg(index), QStringLiteral("Count"), QStringLiteral("Note")};
    made.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::right, NoteTable::Alignment::none};
    for (int row = 0; row < 8; ++row)
        made.rows.append({QStringLiteral("Row %1").arg(row), QString::number(row * index), QStringLiteral("Kept as is")});
    return made.normalized();
}

// Per page roughly: a heading, paragraphs, a code block, and every other page a table or a picture.
struct LongNote {
    NoteDocument document;
    NotePrintPictures pictures;

    LongNote() {
        const QUuid picture = QUuid::createUuid();
        QImage image(1600, 900, QImage::Format_RGB32);
        // A new QImage of a given size holds uninitialized pixels, so it is filled before use.
        image.fill(QColor(90, 140, 200));
        // One entry serves all 25 image blocks, since they share this id.
        pictures.insert(picture, image);
        for (int page = 0; page < 50; ++page) {
            document.blocks.append(NoteBlock{NoteBlockKind::heading(2), {NoteRun{QStringLiteral("Section %1").arg(page), {}, {}}}});
            for (int i = 0; i < 6; ++i)
                document.blocks.append(NoteBlock{NoteBlockKind::paragraph(),
                                        {NoteRun{QStringLiteral("A paragraph of ordinary length that wraps over two lines "
                                                                "of the printed page, so the layout has real work to do."),
                                                 {}, {}}}});
            document.blocks.append(NoteBlock{NoteBlockKind::codeBlock(QStringLiteral("swift")),
                                    {NoteRun{QStringLiteral("let total = items.reduce(0, +)\nprint(total)"), {}, {}}}});
            if (page % 2 == 0) document.blocks.append(NoteBlock{NoteBlockKind::table(table(page)), {}});
            else document.blocks.append(NoteBlock{NoteBlockKind::image(picture), {}});
        }
    }
};

PrintInfo letter() {
    PrintInfo info;
    info.paper = QPageSize(QPageSize::Letter);
    return info;
}

void BM_NotePrintView(benchmark::State& state) {
    const LongNote note;
    for (auto _ : state) {
        // Declared inside the loop, so destroying the previous result is timed along with building
        // the next.
        const NotePrintView print = makeNotePrintView(note.document, note.pictures, {}, letter());
        benchmark::DoNotOptimize(print.view);
    }
}
BENCHMARK(BM_NotePrintView)->Unit(benchmark::kMillisecond);

void BM_NotePDF(benchmark::State& state) {
    const LongNote note;
    const NotePrintView print = makeNotePrintView(note.document, note.pictures, {}, letter());
    QTemporaryDir folder;
    int pages = 0;
    for (auto _ : state) {
        // Every pass writes to the same path, so the folder holds one PDF however many iterations
        // run; QTemporaryDir removes it at the end.
        benchmark::DoNotOptimize(writeNotePDF(folder.filePath(QStringLiteral("Long.pdf")), print));
        // Counting the pages through notePrintable is part of the timed work too. The last pass's
        // value is the one reported.
        pages = notePrintable(print).pageCount;
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_NotePDF)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithApplication(argc, argv, [] { InstalledNoteTables::install(); });
}
