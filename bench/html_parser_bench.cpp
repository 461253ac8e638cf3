// Tokenizer throughput on result pages and on the runs that would expose quadratic work.
#include "web/html_parser.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace vestrel {
namespace {

// A result page of about `bytes` bytes: lines of markup as engines send them, with links,
// quoted attributes, entities, runs of blanks and a tag over two lines.
std::vector<std::string> ResultPage(std::size_t bytes) {
    std::vector<std::string> lines = {
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
        "<html><head><title>fish &amp; chips - Search</title></head>",
        "<body bgcolor=#ffffff text=#000000 link=#0000cc>"};
    std::size_t size = 0;
    for (std::size_t n = 0; size < bytes; ++n) {
        const std::string k = std::to_string(n);
        const std::string block[] = {
            "<div class=\"g\"><h3 class=r><a href=\"http://www.example" + k +
                ".com/menu/fish-and-chips.html?id=" + k +
                "&amp;ref=serp\" class=l onmousedown=\"return clk(this.href,'','','res','" + k +
                "','')\">Fish &amp; Chips &#150; the <b>best</b> in town</a></h3>",
            "<div class=\"s\">Fresh cod, haddock &amp; plaice&nbsp;&nbsp;fried to order.   Open "
            "daily &#8212; call &#x41;head.  &copy; 2009 Caf&eacute; " +
                k + " &lt;menu&gt;<br>",
            "<cite>www.example" + k + ".com/menu/</cite> - <a",
            "href=\"/search?q=cache:" + k + ":www.example" + k +
                ".com/\" class=fl>Cached</a> - <a href=/search?q=related&amp;start=" + k +
                " class=fl>Similar</a></div></div>",
            "",
        };
        for (const std::string& line : block) {
            size += line.size() + 2;
            lines.push_back(line);
        }
    }
    lines.push_back("</body></html>");
    return lines;
}

void Run(benchmark::State& state, const std::vector<std::string>& lines) {
    std::size_t bytes = 0;
    for (const std::string& line : lines) {
        bytes += line.size();
    }
    HtmlParser parser;
    parser.SourceLines = lines;
    // One page ahead of the timing: the window's tokenizer lives long, so its element list
    // keeps its capacity from page to page and the first growth is not the steady cost.
    parser.Parse();
    std::size_t elements = 0;
    for (auto _ : state) {
        // Clearing the last page's elements is part of every page's cost to the caller.
        parser.Elements.clear();
        parser.Parse();
        elements = parser.Elements.size();
        benchmark::DoNotOptimize(parser.Elements.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["elements"] = static_cast<double>(elements);
}

std::size_t Size(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0)) << 20;
}

void BM_ResultPage(benchmark::State& state) {
    Run(state, ResultPage(Size(state)));
}

// One line of megabytes of blanks in a text run: one blank after collapsing.
void BM_BlankRun(benchmark::State& state) {
    Run(state, {"a" + std::string(Size(state), ' ') + "b"});
}

// Blanks inside a tag: the attribute split drops them one by one.
void BM_BlankRunInTag(benchmark::State& state) {
    Run(state, {"<a" + std::string(Size(state), ' ') + "href=x>"});
}

// Every "&" restarts an entity that never ends.
void BM_AmpersandRun(benchmark::State& state) {
    Run(state, {std::string(Size(state), '&')});
}

// Every "&" is an entity ended at once by a blank, and looked up unmatched.
void BM_AmpersandBlankRun(benchmark::State& state) {
    std::string line;
    while (line.size() < Size(state)) {
        line += "& ";
    }
    Run(state, {line});
}

// Entities that decode, back to back.
void BM_EntityRun(benchmark::State& state) {
    std::string line;
    while (line.size() < Size(state)) {
        line += "&amp;&#65;&nbsp;";
    }
    Run(state, {line});
}

// A "<" inside a tag only disappears.
void BM_LessThanRun(benchmark::State& state) {
    Run(state, {std::string(Size(state), '<') + "a>"});
}

// Double quotes toggling all the way through one attribute.
void BM_QuoteRunInTag(benchmark::State& state) {
    std::string line = "<a href=";
    while (line.size() < Size(state)) {
        line += "\" ";
    }
    Run(state, {line + ">"});
}

// Stray ">" characters: one empty tag each.
void BM_GreaterThanRun(benchmark::State& state) {
    Run(state, {std::string(Size(state), '>')});
}

// Sizes in MB: 1, 4 and 16 side by side show whether the cost per byte stays flat.
void PageSizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ResultPage)->Apply(PageSizes);
BENCHMARK(BM_BlankRun)->Apply(PageSizes);
BENCHMARK(BM_BlankRunInTag)->Apply(PageSizes);
BENCHMARK(BM_AmpersandRun)->Apply(PageSizes);
BENCHMARK(BM_AmpersandBlankRun)->Apply(PageSizes);
BENCHMARK(BM_EntityRun)->Apply(PageSizes);
BENCHMARK(BM_LessThanRun)->Apply(PageSizes);
BENCHMARK(BM_QuoteRunInTag)->Apply(PageSizes);
BENCHMARK(BM_GreaterThanRun)->Apply(PageSizes);

} // namespace
} // namespace vestrel
