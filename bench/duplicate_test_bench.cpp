// Cost per link of the duplicate test as the result list grows: it must not grow with it.
#include "common/result_list.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

std::string Address(int i) {
    return "https://www.site" + std::to_string(i % 997) + ".com/section/" + std::to_string(i) +
           "/an-article-title-of-usual-length?ref=search";
}

void BM_ContainsUrlIgnoringCase(benchmark::State& state) {
    const int rows = int(state.range(0));
    vestrel::ResultList list;
    for (int i = 0; i < rows; ++i) {
        list.Append(vestrel::ResultRow{"Engine", "phrase", Address(i), "Pending", 0});
    }
    // Half of the probes are listed (in other letter case), half are new links.
    std::vector<std::string> probes;
    for (int i = 0; i < 256; ++i) {
        std::string listed = Address((i * 7919) % rows);
        listed.replace(0, 12, "HTTPS://WWW.");
        probes.push_back(listed);
        probes.push_back(Address(rows + i));
    }
    size_t i = 0;
    size_t found = 0;
    for (auto _ : state) {
        const bool hit = list.ContainsUrlIgnoringCase(probes[i]);
        found += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
        i = (i + 1) % probes.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["found"] = double(found);
}
BENCHMARK(BM_ContainsUrlIgnoringCase)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
