// Opening the feedback panel on a long board and switching its tabs: the rows are made as they
// come into view, so both cost about the same for 2,000 ideas as for 30.
#include "BenchMain.h"
#include "account/Account.h"
#include "feedback/FeedbackBoard.h"
#include "feedback/FeedbackPanel.h"

#include <QApplication>
#include <QUuid>
#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

// Ids are random, but the other fields follow from the index and a fixed start date, so the
// board's content does not depend on the day it is run.
QList<FeedbackIdea> ideas(int count) {
    QList<FeedbackIdea> made;
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        FeedbackIdea idea;
        idea.id = QUuid::createUuid();
        idea.title = QStringLiteral("Idea number %1 about notes and spaces").arg(i);
        idea.body = i % 2 ? QStringLiteral("Some details that run over a line or two of the row.") : QString();
        idea.status = FeedbackIdea::Status(i % 4);
        if (idea.status == FeedbackIdea::Status::shipped) idea.shippedAt = start.addDays(i % 300);
        // 7919 shares no factor with 2000, so 2,000 ideas get 2,000 different counts in scattered
        // order: 0, 1919, 1838 and so on.
        idea.voteCount = (i * 7919) % 2000;
        idea.createdAt = start.addSecs(i * 60);
        made.append(idea);
    }
    return made;
}

// The board is filled once, outside the timing. Each iteration covers the panel's construction,
// showing, one pass of pending events and its destruction at the end of the loop body.
void BM_OpenPanel(benchmark::State& state) {
    Account account;
    // Declared after the account it points to and before the panel that uses it, so destruction
    // runs in the reverse, valid order.
    FeedbackBoard board(&account);
    board.setIdeas(ideas(int(state.range(0))));
    board.setHasLoaded(true);
    for (auto _ : state) {
        FeedbackPanel panel(board);
        panel.resize(panel.sizeHint());
        panel.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(panel.listRows().size());
    }
}
BENCHMARK(BM_OpenPanel)->Arg(30)->Arg(2000)->Unit(benchmark::kMillisecond);

// One panel is reused here, so its construction and first showing stay out of the figure.
void BM_SwitchTabs(benchmark::State& state) {
    Account account;
    FeedbackBoard board(&account);
    board.setIdeas(ideas(int(state.range(0))));
    board.setHasLoaded(true);
    FeedbackPanel panel(board);
    panel.resize(panel.sizeHint());
    panel.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // One iteration is three switches, so divide the reported time by three for a single one.
        // Ending on top makes later iterations start from the same tab.
        for (FeedbackTab tab : {FeedbackTab::new_, FeedbackTab::shipped, FeedbackTab::top}) {
            panel.setTab(tab);
            // Handles the events each switch has queued before the next one, so their cost is
            // counted per tab instead of being merged.
            QCoreApplication::processEvents();
        }
    }
}
BENCHMARK(BM_SwitchTabs)->Arg(30)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

// The panel is a widget and needs an application object, hence this main in place of
// BENCHMARK_MAIN.
int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
