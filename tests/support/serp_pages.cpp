/*
 * Loads saved search result pages from the test data folder, pairs each with the result addresses
 * annotated in its JSON file, and turns a page into the kept form that rules are learned from.
 * LoadSerpPage reads both files; CapturedPages and CraftedPageOf supply its arguments, and
 * Harvested takes the loaded page on to HarvestPage.
 */
#include "support/serp_pages.h"

#include "common/line_file.h"
#include "search/harvest/harvest.h"

namespace vestrel::test {

namespace {

const std::string kSerpDir = std::string(VESTREL_TEST_DATA_DIR) + "/serp/";

} // namespace

// Scans characters instead of building a JSON tree, so it relies on the file's nesting: root
// object at depth 1, "results" array at 2, each result object at 3. In
// {"results":[{"url":"a","x":{"url":"b"}}]} only a is returned, since b sits at depth 4.
std::vector<std::string> MarkedResults(const std::string& json) {
    std::vector<std::string> urls;
    int depth = 0;
    std::string lastKey;
    bool inResults = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
            if (depth < 2) {
                inResults = false;
            }
        } else if (c == '"') {
            std::string text;
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                // The backslash is dropped and the next character kept, so \/ gives / and an
                // escaped quote does not end the string.
                if (json[i] == '\\' && i + 1 < json.size()) {
                    ++i;
                }
                text += json[i];
            }
            const size_t next = json.find_first_not_of(" \t\r\n", i + 1);
            // A string followed by a colon is a key; any other is a value belonging to lastKey.
            if (next != std::string::npos && json[next] == ':') {
                lastKey = text;
                if (depth == 1 && text == "results") {
                    inResults = true;
                }
            } else if (inResults && depth == 3 && lastKey == "url") {
                urls.push_back(text);
            }
        }
    }
    return urls;
}

SerpPage LoadSerpPage(const std::string& name, const std::string& engine, const std::string& base,
                      const std::string& phrase) {
    return {name,
            engine,
            base,
            phrase,
            ReadFileBytes(kSerpDir + name + ".html"),
            MarkedResults(ReadFileBytes(kSerpDir + name + ".expected.json"))};
}

std::vector<SerpPage> CapturedPages() {
    return {
        LoadSerpPage("bing_dan-robitzski_2022", "Bing", "https://www.bing.com", "Dan Robitzski"),
        LoadSerpPage("brave_copyq_2022", "Brave Search", "https://search.brave.com", "CopyQ"),
        LoadSerpPage("zhwikipedia_prob_2018", "Wikipedia", "https://zh.wikipedia.org", "prob")};
}

SerpPage CraftedPageOf(const SerpPage& captured) {
    // The part before the first underscore picks the crafted file: "brave_copyq_2022" gives
    // "crafted/brave_second".
    const std::string stem = captured.Name.substr(0, captured.Name.find('_'));
    const std::string phrase = stem == "zhwikipedia" ? "matrix" : "Ada Lovelace";
    return LoadSerpPage("crafted/" + stem + "_second", captured.Engine, captured.Base, phrase);
}

KeptPage Harvested(const SerpPage& page) {
    KeptPage kept;
    kept.Engine = page.Engine;
    kept.Phrase = page.Phrase;
    kept.Links = HarvestPage(page.Html, page.Base, &kept.Contexts);
    return kept;
}

} // namespace vestrel::test
