// ExtractLinks on multi-MB pages: throughput on result pages (reading, tokenizing, joining) and
// the peak heap of pages made to be costly: runs of "<", bare tags, one link repeated.
#include "common/run_port.h"
#include "quiet_port.h"
#include "search/harvest/harvest.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <new>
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
    // The harvest pumps as a search's does.
    const auto keepGoing = [&port] {
        port.ProcessMessages();
        return true;
    };
    size_t links = 0;
    for (auto _ : state) {
        const auto found = vestrel::ExtractLinks(path, "https://engine.example", keepGoing);
        links = found.size();
        benchmark::DoNotOptimize(&found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
    state.counters["links"] = double(links);
    state.counters["links/s"] =
        benchmark::Counter(double(links) * double(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ExtractLinks)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Heap in use, counted through the global allocation functions of this program, and the most
// it reached since the last reset: what a page costs in memory beside its own bytes.
std::atomic<size_t> heapInUse{0};
std::atomic<size_t> heapPeak{0};

void CountAllocation(void* block) {
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    const size_t now = heapInUse += malloc_usable_size(block);
    size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}

void CountRelease(void* block) {
    if (block != nullptr) {
        heapInUse -= malloc_usable_size(block);
    }
}

} // namespace

void* operator new(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    CountAllocation(block);
    return block;
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* block) noexcept {
    CountRelease(block);
    std::free(block);
}
void operator delete[](void* block) noexcept {
    operator delete(block);
}
void operator delete(void* block, size_t) noexcept {
    operator delete(block);
}
void operator delete[](void* block, size_t) noexcept {
    operator delete(block);
}

namespace {

// The harvest of one page, `head` and then `unit` repeated to the size in MB: time per
// byte, and the heap it needed at its peak as a multiple of the page's size.
void RunPage(benchmark::State& state, const std::string& head, const std::string& unit) {
    const auto dir = std::filesystem::temp_directory_path() / "vestrel-bench-extract-memory";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "page.html").string();
    const size_t bytes = size_t(state.range(0)) << 20;
    {
        std::string page = head;
        page.reserve(bytes + unit.size());
        while (page.size() < bytes) {
            page += unit;
        }
        std::ofstream(path, std::ios::binary) << page;
    }

    vestrel::bench::QuietPort port;
    // The harvest pumps as a search's does.
    const auto keepGoing = [&port] {
        port.ProcessMessages();
        return true;
    };
    size_t links = 0;
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = heapInUse.load();
        heapPeak = before;
        {
            const auto found = vestrel::ExtractLinks(path, "https://engine.example", keepGoing);
            links = found.size();
            benchmark::DoNotOptimize(&found);
        }
        peak = std::max(peak, heapPeak.load() - before);
    }
    const auto size = std::filesystem::file_size(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.counters["links"] = double(links);
    state.counters["peak_MB"] = double(peak) / double(1 << 20);
    state.counters["peak/page"] = double(peak) / double(size);
    std::filesystem::remove_all(dir);
}

// A run of "<" on one line: every one but the first only disappears inside the tag it opens.
void BM_LessThanPage(benchmark::State& state) {
    RunPage(state, "", "<<<<<<<<<<<<<<<<");
}

// One "<" per line.
void BM_LessThanLinesPage(benchmark::State& state) {
    RunPage(state, "", "<\n");
}

// Bare "A" tags: one element, and one entry, per three bytes.
void BM_BareTagPage(benchmark::State& state) {
    RunPage(state, "", "<a>");
}

// One long link, then bare "A" tags that each repeat it.
void BM_RepeatedLinkPage(benchmark::State& state) {
    RunPage(state, "<a href=/" + std::string(4096, 'x') + ">", "<a>");
}

BENCHMARK(BM_LessThanPage)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LessThanLinesPage)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTagPage)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatedLinkPage)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
