// ExtractLinks throughput on multi-MB result pages: reading, tokenizing and joining, per byte.
#include "common/run_port.h"
#include "quiet_port.h"
#include "search/harvest.h"
#include "search/workbench.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// One result block in the shape real pages have: a few links of every kind among markup and
// text, on several lines.
std::string ResultBlock(int i) {
    const std::string n = std::to_string(i);
    return "<li class=\"b_algo\"><h2><a href=\"https://site" + n + ".example/path/page-" + n +
           ".html?a=1&amp;b=2\" h=\"ID=SERP," + n + "\">Result title number " + n +
           "</a></h2>\n<div class=\"b_caption\"><p>Snippet text with <strong>bold words</strong>"
           " &amp; an entity, about the phrase, result " +
           n + ".</p>\n<cite>site" + n +
           ".example</cite><a href='/url?q=%27x%27&amp;sa=U'>cached</a> <a href=\"//cdn.example/" +
           n + "\">cdn</a> <a href=\"rel/" + n + "\">rel</a> <a class=\"more\">more</a>" +
           "<a href=\"\">button</a></div></li>\n";
}

std::string SyntheticPage(size_t bytes) {
    std::string page = "<!DOCTYPE html>\n<html><head><title>results</title></head><body><ol>\n";
    for (int i = 0; page.size() < bytes; ++i) {
        page += ResultBlock(i);
        if (i % 20 == 0) {
            page += "<script>var x = 1 > 0 && y < 2; /* inline script */</script>\n";
        }
    }
    return page + "</ol></body></html>\n";
}

void BM_ExtractLinks(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "vestrel-bench-extract";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "page.html").string();
    const std::string page = SyntheticPage(size_t(state.range(0)) << 20);
    std::ofstream(path, std::ios::binary) << page;

    vestrel::bench::QuietPort port;
    vestrel::Workbench wb(port, vestrel::ProgramPaths((dir / "Vestrel").string()));
    wb.EngineBaseUrl = "https://engine.example";
    size_t links = 0;
    for (auto _ : state) {
        const std::vector<std::string> found = vestrel::ExtractLinks(wb, path);
        links = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
    state.counters["links"] = double(links);
    state.counters["links/s"] =
        benchmark::Counter(double(links) * double(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ExtractLinks)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
