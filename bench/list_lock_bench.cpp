// What the list lock costs on a single `exclude add`: the locked read-change-write against the
// same read-change-write without the lock, on lists of growing length.
#include "common/line_file.h"
#include "common/list_lock.h"
#include "exclusions/exclusion_file.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class BenchList {
public:
    explicit BenchList(int64_t entries) {
        std::string tmpl = (fs::temp_directory_path() / "vestrel-lock-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        folder_ = tmpl;
        Reset(entries);
    }
    ~BenchList() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    void Reset(int64_t entries) const {
        std::vector<std::string> lines;
        for (int64_t i = 0; i < entries; ++i) {
            lines.push_back("tracker" + std::to_string(i) + ".example.com");
        }
        vestrel::WriteLines(Path(), lines);
    }
    std::string Path() const { return (folder_ / "exclude.lst").string(); }

private:
    fs::path folder_;
};

// `exclude add` as it runs: the lock held from the read to the write.
void BM_AppendExclusionLocked(benchmark::State& state) {
    const BenchList list(state.range(0));
    for (auto _ : state) {
        vestrel::AppendExclusion(list.Path(), "ads.example");
        state.PauseTiming();
        list.Reset(state.range(0));
        state.ResumeTiming();
    }
}

// The same read, append and write without the lock.
void BM_AppendExclusionUnlocked(benchmark::State& state) {
    const BenchList list(state.range(0));
    for (auto _ : state) {
        std::vector<std::string> entries = vestrel::ReadLines(list.Path());
        entries.push_back("ads.example");
        vestrel::WriteLines(list.Path(), entries);
        state.PauseTiming();
        list.Reset(state.range(0));
        state.ResumeTiming();
    }
}

// The lock alone: open the lock file, take it, let it go.
void BM_ListLockAlone(benchmark::State& state) {
    const BenchList list(0);
    for (auto _ : state) {
        const vestrel::ListLock lock(list.Path());
        benchmark::DoNotOptimize(&lock);
    }
}

BENCHMARK(BM_AppendExclusionLocked)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendExclusionUnlocked)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListLockAlone)->Unit(benchmark::kMicrosecond);

} // namespace
