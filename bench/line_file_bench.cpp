// Reading line files: the bytes alone, and the bytes split into lines, for saved searches of
// growing length (the harvest and Open read every file this way).
#include "common/line_file.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Owns a fresh temporary folder with one generated file in it: the constructor writes the file and
// the destructor deletes the folder, so a benchmark must keep the object alive for as long as it
// reads Path().
class BenchFile {
public:
    explicit BenchFile(int64_t rows) {
        std::string tmpl = (fs::temp_directory_path() / "vestrel-bench-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so it needs a writable buffer, and tmpl names the
        // real folder only after the call.
        if (::mkdtemp(tmpl.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        folder_ = tmpl;
        // Six lines come before the rows, the last holding rows - 1: for 1000 rows it is "999" and
        // 1006 lines are written.
        std::vector<std::string> lines = {"red fox",   "",           "SingleTrue",
                                          "WholeTrue", "AutoVFalse", std::to_string(rows - 1)};
        for (int64_t i = 0; i < rows; ++i) {
            lines.push_back("Engine " + std::to_string(i % 7) + "@red fox@https://site" +
                            std::to_string(i) + ".example.com/articles/page" + std::to_string(i) +
                            ".html@Pending");
        }
        vestrel::WriteLines(Path(), lines);
        size_ = int64_t(fs::file_size(Path()));
    }
    ~BenchFile() {
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string Path() const { return (folder_ / "search.vsrk").string(); }
    int64_t Size() const { return size_; }

private:
    fs::path folder_;
    int64_t size_ = 0;
};

void ReadFileBytes(benchmark::State& state) {
    const BenchFile file(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vestrel::ReadFileBytes(file.Path()));
    }
    // Each iteration reads the whole file once, so iterations times the size on disk is the total.
    state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(ReadFileBytes)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void ReadLines(benchmark::State& state) {
    const BenchFile file(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vestrel::ReadLines(file.Path()));
    }
    state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(ReadLines)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace
