#include "feedback/FeedbackIdea.h"

#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// A board of ten-word titles drawn from a small vocabulary, as real boards repeat their words.
QList<quillory::FeedbackIdea> board(int size) {
    static const QStringList vocabulary{
        "dark", "mode", "export", "notes", "sync", "across", "devices", "search", "tags", "folders",
        "canvas", "sticky", "colors", "shortcut", "keyboard", "markdown", "tables", "images", "pdf", "reader",
        "highlight", "comments", "share", "link", "backup", "calendar", "reminders", "templates", "fonts", "zoom"};
    QRandomGenerator random(7);
    QList<quillory::FeedbackIdea> ideas;
    ideas.reserve(size);
    for (int i = 0; i < size; ++i) {
        QStringList words;
        for (int w = 0; w < 10; ++w) words.append(vocabulary[int(random.bounded(vocabulary.size()))]);
        quillory::FeedbackIdea idea;
        idea.id = QUuid::createUuid();
        idea.title = words.join(u' ');
        idea.voteCount = random.bounded(100);
        ideas.append(idea);
    }
    return ideas;
}

// One keystroke of a new idea's title: the check runs over the whole board.
void similarIdeasPerKeystroke(benchmark::State& state) {
    const auto ideas = board(int(state.range(0)));
    const QString typed = QStringLiteral("Export notes to markd");
    for (auto _ : state) benchmark::DoNotOptimize(quillory::similarIdeas(typed, ideas, 3));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(similarIdeasPerKeystroke)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
