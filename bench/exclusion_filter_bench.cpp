// Cost per link of the exclusion test when the file has not changed, and of taking in a change.
#include "common/line_file.h"
#include "exclusions/exclusion_filter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class BenchFolder {
public:
    BenchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "vestrel-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        path_ = tmpl;
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Host and path entries of the kind users add: ad and tracker hosts, site sections.
std::vector<std::string> Entries(int count) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
        case 0:
            entries.push_back("ads" + std::to_string(i) + ".tracker-network.net");
            break;
        case 1:
            entries.push_back("www.shop" + std::to_string(i) + ".com/");
            break;
        case 2:
            entries.push_back("news-site" + std::to_string(i) + ".org/sponsored/");
            break;
        default:
            entries.push_back("cdn" + std::to_string(i) + ".example.com/redirect?");
            break;
        }
    }
    return entries;
}

// Result links as a page gives them; a few are excluded, most pass through the whole address.
std::vector<std::string> Addresses(int entryCount) {
    std::vector<std::string> addresses;
    for (int i = 0; i < 64; ++i) {
        addresses.push_back("https://www.news-site" + std::to_string(i * 37) +
                            ".org/2023/05/17/a-rather-long-article-title-about-topic-" +
                            std::to_string(i) + "?utm_source=search&utm_medium=organic");
        addresses.push_back("https://en.wikipedia.org/wiki/Article_" + std::to_string(i));
    }
    if (entryCount > 0) {
        addresses.push_back("https://www.shop1.com/item/5");
    }
    return addresses;
}

// Waits until the file's change time lies safely in the past, as it does in a user's run, so
// every call measures the unchanged-file path.
void LetTheFileSettle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

void BM_IsAllowedUnchangedFile(benchmark::State& state) {
    const int entryCount = int(state.range(0));
    BenchFolder folder;
    const std::string path = folder.File("exclude.lst");
    vestrel::WriteLines(path, Entries(entryCount));
    LetTheFileSettle();
    vestrel::ExclusionFilter filter(path);
    const std::vector<std::string> addresses = Addresses(entryCount);
    size_t i = 0;
    size_t excluded = 0;
    filter.IsAllowed(addresses[0]);
    for (auto _ : state) {
        const bool allowed = filter.IsAllowed(addresses[i]);
        excluded += allowed ? 0 : 1;
        benchmark::DoNotOptimize(allowed);
        i = (i + 1) % addresses.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["excluded"] = double(excluded);
}
BENCHMARK(BM_IsAllowedUnchangedFile)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The first answer after a change: read the file and build the matcher again.
void BM_IsAllowedAfterChange(benchmark::State& state) {
    const int entryCount = int(state.range(0));
    BenchFolder folder;
    const std::string path = folder.File("exclude.lst");
    vestrel::WriteLines(path, Entries(entryCount));
    LetTheFileSettle();
    const std::string address = Addresses(entryCount)[0];
    for (auto _ : state) {
        vestrel::ExclusionFilter filter(path);
        benchmark::DoNotOptimize(filter.IsAllowed(address));
    }
}
BENCHMARK(BM_IsAllowedAfterChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
