// Peak memory and time of the core's readers on hostile sizes: exclusion lists of many lines and
// of one enormous line, saved searches of one enormous address and of many rows, and learning a
// result rule on a page of 100,000 nested elements or of 1 MB class names. Each case runs once,
// in a child process of its own (see child_measure.h).
#include "child_measure.h"
#include "common/errors.h"
#include "documents/saved_search.h"
#include "exclusions/exclusion_filter.h"
#include "hostile_inputs.h"
#include "search/harvest/harvest.h"
#include "search/rules/rule_learner.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vestrel::bench;

std::vector<std::string> Addresses() {
    std::vector<std::string> addresses;
    for (int i = 0; i < 1000; ++i) {
        addresses.push_back("https://www.news-site" + std::to_string(i * 37) +
                            ".org/2023/05/17/a-rather-long-article-title-about-topic-" +
                            std::to_string(i) + "?utm_source=search&utm_medium=organic");
    }
    return addresses;
}

// The first answer reads the file and builds the filter: that is what is measured. The note
// gives the cost of each later answer and how many of the addresses were excluded.
std::string FilterWork(const std::string& path) {
    vestrel::ExclusionFilter filter(path);
    try {
        filter.IsAllowed("http://first.example/");
    } catch (const vestrel::Error& e) {
        return e.what();
    }
    const std::vector<std::string> addresses = Addresses();
    const auto start = std::chrono::steady_clock::now();
    int excluded = 0;
    for (int round = 0; round < 10; ++round) {
        for (const std::string& address : addresses) {
            excluded += filter.IsAllowed(address) ? 0 : 1;
        }
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    std::ostringstream note;
    note << "excluded " << excluded << " of " << 10 * addresses.size() << ", "
         << took.count() / double(10 * addresses.size()) << " us per later answer";
    return note.str();
}

std::string ReadWork(const std::string& path) {
    const vestrel::SearchFileReading reading = vestrel::ReadSearchFile(path);
    size_t longest = 0;
    for (const vestrel::ResultRow& row : reading.Document.Rows) {
        longest = std::max(longest, row.Url.size());
    }
    std::ostringstream note;
    note << reading.Document.Rows.size() << " rows, longest address " << longest << " bytes"
         << (reading.Failed() ? ", " + reading.ErrorMessage : std::string());
    return note.str();
}

// A list written a moment ago is compared byte by byte on every answer until its change time
// lies safely in the past; a user's list has long settled, and so must the measured one.
void LetTheFileSettle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void BM_ExclusionListOfLines(benchmark::State& state) {
    const std::string path = ExclusionListOf(size_t(state.range(0)) * kMegabyte);
    ReportChild(state, SizeInMb(path), LetTheFileSettle, [&path] { return FilterWork(path); });
}
BENCHMARK(BM_ExclusionListOfLines)
    ->Arg(100)
    ->Arg(64)
    ->Arg(16)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ExclusionListOfOneLine(benchmark::State& state) {
    const std::string path = ExclusionLineOf(size_t(state.range(0)) * kMegabyte);
    ReportChild(state, SizeInMb(path), LetTheFileSettle, [&path] { return FilterWork(path); });
}
BENCHMARK(BM_ExclusionListOfOneLine)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ExclusionListOfTwins(benchmark::State& state) {
    const std::string path = ExclusionTwinsOf(size_t(state.range(0)) * kMegabyte, 200);
    ReportChild(state, SizeInMb(path), LetTheFileSettle, [&path] { return FilterWork(path); });
}
BENCHMARK(BM_ExclusionListOfTwins)
    ->Arg(16)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SavedSearchWithOneAddress(benchmark::State& state) {
    const std::string path = SearchWithAddressOf(size_t(state.range(0)) * kMegabyte);
    ReportChild(
        state, SizeInMb(path), [] {}, [&path] { return ReadWork(path); });
}
BENCHMARK(BM_SavedSearchWithOneAddress)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SavedSearchOfRows(benchmark::State& state) {
    const std::string path = SearchOfRows(size_t(state.range(0)) * kMegabyte);
    ReportChild(
        state, SizeInMb(path), [] {}, [&path] { return ReadWork(path); });
}
BENCHMARK(BM_SavedSearchOfRows)
    ->Arg(100)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A result page of 1,000 results inside `depth` nested elements of 32 classes each, and inside
// one element of a class name of `classBytes`; two of them marked.
std::string LearnWork(std::size_t depth, std::size_t classBytes) {
    std::string page = "<html><body><div class='" + std::string(classBytes, 'x') + "'>";
    std::string classes;
    for (int c = 0; c < 32; ++c) {
        classes += "c" + std::to_string(c) + " ";
    }
    for (std::size_t k = 0; k < depth; ++k) {
        page += "<div class='" + classes + "d" + std::to_string(k) + "'>";
    }
    for (int r = 0; r < 1000; ++r) {
        page += "<div class='result'><h3><a class='t' href='https://r" + std::to_string(r) +
                ".example/'>r</a></h3><a href='https://cache.example/" + std::to_string(r) +
                "'>cached</a></div>";
    }
    page += "</body></html>";
    vestrel::KeptPage kept;
    kept.Links = vestrel::HarvestPage(page, "https://engine.example", &kept.Contexts);
    const vestrel::ProposedRule proposal =
        vestrel::LearnResultRule(kept, {"https://r1.example/", "https://r2.example/"});
    std::ostringstream note;
    note << page.size() / (1 << 20) << " MB page, rule \""
         << vestrel::FormatResultRule(proposal.Rule).substr(0, 40) << "\", keeps "
         << proposal.Kept.size() << " links";
    return note.str();
}

void BM_LearnOnDeepPage(benchmark::State& state) {
    ReportChild(
        state, 0, [] {}, [&state] { return LearnWork(std::size_t(state.range(0)), 0); });
}
BENCHMARK(BM_LearnOnDeepPage)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LearnWithHugeClassNames(benchmark::State& state) {
    ReportChild(
        state, 0, [] {}, [&state] { return LearnWork(0, std::size_t(state.range(0)) << 10); });
}
BENCHMARK(BM_LearnWithHugeClassNames)
    ->Arg(1024)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
