// The captured result pages of tests/data/serp with the results a person marked on each, and
// the crafted second pages of the same markup under tests/data/serp/crafted.
#pragma once

#include "search/harvest/run_pages.h"

#include <string>
#include <vector>

namespace vestrel::test {

// The "url" strings of the objects in the top-level "results" array of an expected-results
// file: a small scan of JSON strings and nesting, enough for these files.
std::vector<std::string> MarkedResults(const std::string& json);

struct SerpPage {
    std::string Name;   // the file name without ".html", under tests/data/serp
    std::string Engine; // the title of the default engine whose page it is
    std::string Base;   // the engine's base address, which relative links join
    std::string Phrase;
    std::string Html;
    std::vector<std::string> Marked; // the marked results, in rank order
};

// Reads tests/data/serp/<name>.html and <name>.expected.json.
SerpPage LoadSerpPage(const std::string& name, const std::string& engine, const std::string& base,
                      const std::string& phrase);

// The captured pages, one per engine: Bing, Brave Search, Wikipedia (zh).
std::vector<SerpPage> CapturedPages();
// The crafted second page of the same engine as the captured one (same markup, other phrase,
// other results): not a capture, made for checks across pages.
SerpPage CraftedPageOf(const SerpPage& captured);

// The page harvested with its contexts, as a search run keeps it.
KeptPage Harvested(const SerpPage& page);

} // namespace vestrel::test
