// Filling the engine picker from engine lists of growing length: the time per line must stay
// flat. The real main window on the offscreen platform, its engine list in a temporary folder.
#include "common/line_file.h"
#include "gui/common/text_bytes.h"
#include "gui/window/main_window.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> EngineLines(int64_t count) {
    std::vector<std::string> lines;
    lines.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        lines.push_back("Engine " + std::to_string(i) + ",https://search" + std::to_string(i) +
                        ".example.com/find?q=,@");
    }
    return lines;
}

void LoadEngineList(benchmark::State& state) {
    QTemporaryDir folder;
    const std::string programFile = vestrel::ToBytes(folder.path() + "/Vestrel");
    vestrel::WriteLines(programFile + ".lst", EngineLines(state.range(0)));
    vestrel::TfrmVestrel window(vestrel::ToQString(programFile));
    for (auto _ : state) {
        window.LoadEngineList();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ns_per_line"] =
        benchmark::Counter(double(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(LoadEngineList)
    ->Arg(40'000)
    ->Arg(160'000)
    ->Arg(640'000)
    ->Arg(2'500'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
