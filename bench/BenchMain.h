#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

namespace quillory::bench {

// Runs the benchmarks inside a widgets application, offscreen unless a platform is chosen;
// `setUp` runs once the application exists.
inline int runWithApplication(int argc, char** argv, const std::function<void()>& setUp = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (setUp) setUp();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace quillory::bench
