#include "support/real_pages.h"

#include "common/ascii.h"
#include "common/line_file.h"
#include "search/harvest/harvest.h"
#include "web/url_tools.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

namespace vestrel::test {
namespace {

const std::string kDataDir = std::string(VESTREL_TEST_DATA_DIR) + "/";

// Days since 1970 of "20220511", or of the first of January of the year a name ends with.
int DayOf(const std::string& captured, const std::string& name) {
    int year = 0, month = 1, day = 1;
    if (captured.size() >= 8) {
        year = std::atoi(captured.substr(0, 4).c_str());
        month = std::atoi(captured.substr(4, 2).c_str());
        day = std::atoi(captured.substr(6, 2).c_str());
    } else if (name.size() >= 4) {
        year = std::atoi(name.substr(name.size() - 4).c_str());
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(unsigned(month)),
                                           std::chrono::day(unsigned(day))};
    return int(std::chrono::sys_days(date).time_since_epoch().count());
}

bool IsAdClick(const std::string& key) {
    for (const char* click :
         {"bing.com/aclick", "google.com/aclk", "googleadservices.com/", "duckduckgo.com/y.js"}) {
        if (key.find(click) != std::string::npos) {
            return true;
        }
    }
    return false;
}

RealPage Load(const std::filesystem::path& html) {
    const nlohmann::json expected = nlohmann::json::parse(
        ReadFileBytes((html.parent_path() / (html.stem().string() + ".expected.json")).string()));
    RealPage page;
    page.Name = html.stem().string();
    const std::string stem = page.Name.substr(0, page.Name.find('_'));
    page.Engine = expected.value("engine", stem);
    // The three pages of tests/data/serp carry no base; their engines' own addresses.
    static const std::map<std::string, std::string> kBases = {
        {"bing", "https://www.bing.com"},
        {"brave", "https://search.brave.com"},
        {"zhwikipedia", "https://zh.wikipedia.org"}};
    page.Base = expected.contains("base") ? expected["base"].get<std::string>() : kBases.at(stem);
    page.Day = DayOf(expected.value("captured", std::string()), page.Name);
    for (const auto& result : expected["results"]) {
        page.Marked.push_back(result["url"].get<std::string>());
    }
    page.Page.Engine = page.Engine;
    page.Page.Phrase = expected.value("query", page.Name);
    page.Page.Links = HarvestPage(ReadFileBytes(html.string()), page.Base, &page.Page.Contexts);
    std::set<std::string> links;
    for (std::size_t n = 0; n < page.Page.Links.size(); ++n) {
        links.insert(Key(std::string(page.Page.Links[n])));
    }
    for (const std::string& url : page.Marked) {
        if (links.contains(Key(url))) {
            page.Findable.insert(Key(url));
        }
        if (IsAdClick(Key(url))) {
            page.AdClicks.insert(Key(url));
        }
    }
    return page;
}

// The pairs of marked results a measure learns from: the first two, the first and the last,
// two in the middle; each once.
std::vector<std::vector<std::string>> Pairs(const RealPage& page, bool organic) {
    std::vector<std::string> found;
    for (const std::string& url : page.Marked) {
        if (page.Findable.contains(Key(url)) && !(organic && page.AdClicks.contains(Key(url))) &&
            std::find_if(found.begin(), found.end(),
                         [&](const std::string& f) { return Key(f) == Key(url); }) == found.end()) {
            found.push_back(url);
        }
    }
    std::vector<std::vector<std::string>> pairs;
    if (found.size() < 2) {
        return pairs;
    }
    const std::size_t last = found.size() - 1;
    const std::size_t middle = found.size() / 2;
    for (const auto& [a, b] :
         {std::pair<std::size_t, std::size_t>{0, 1}, {0, last}, {middle - 1, middle}}) {
        std::vector<std::string> pair = {found[a], found[b]};
        if (a != b && std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) {
            pairs.push_back(std::move(pair));
        }
    }
    return pairs;
}

} // namespace

std::string Key(const std::string& address) {
    return AsciiLower(AdmittedAddress(address));
}

const std::vector<RealPage>& RealPages() {
    static const std::vector<RealPage> pages = [] {
        std::vector<RealPage> all;
        for (const char* folder : {"serp-dev", "serp"}) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(kDataDir + folder)) {
                if (entry.path().extension() == ".html") {
                    files.push_back(entry.path());
                }
            }
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                if (std::none_of(all.begin(), all.end(), [&](const RealPage& page) {
                        return page.Name == file.stem().string();
                    })) {
                    all.push_back(Load(file));
                }
            }
        }
        return all;
    }();
    return pages;
}

bool SameMarkup(const RealPage& a, const RealPage& b) {
    return a.Engine == b.Engine && std::abs(a.Day - b.Day) <= 400;
}

std::set<std::string> KeptKeys(const ResultRule& rule, const KeptPage& page) {
    std::set<std::string> kept;
    const std::vector<bool> keeps = PageRule(rule, page.Contexts).MatchAll();
    for (std::size_t n = 0; n < keeps.size() && n < page.Links.size(); ++n) {
        const std::string key = Key(std::string(page.Links[n]));
        if (keeps[n] && !key.empty()) {
            kept.insert(key);
        }
    }
    return kept;
}

void Tally::Add(const std::set<std::string>& kept, const std::set<std::string>& results) {
    Kept += kept.size();
    Results += results.size();
    for (const std::string& key : kept) {
        Hits += results.contains(key) ? 1 : 0;
    }
}

std::vector<EngineMeasure> MeasureLearner(const LearnRule& learn, bool withOthers, bool organic) {
    const std::vector<RealPage>& pages = RealPages();
    // What a rule should keep of a page.
    const auto results = [organic](const RealPage& page) {
        if (!organic) {
            return page.Findable;
        }
        std::set<std::string> found;
        std::set_difference(page.Findable.begin(), page.Findable.end(), page.AdClicks.begin(),
                            page.AdClicks.end(), std::inserter(found, found.end()));
        return found;
    };
    std::vector<EngineMeasure> engines;
    const auto of = [&engines](const std::string& engine) -> EngineMeasure& {
        for (EngineMeasure& measure : engines) {
            if (measure.Engine == engine) {
                return measure;
            }
        }
        engines.push_back({engine});
        return engines.back();
    };
    for (const RealPage& page : pages) {
        EngineMeasure& measure = of(page.Engine);
        ++measure.Pages;
        std::vector<const KeptPage*> others;
        for (const RealPage& other : pages) {
            if (withOthers && &other != &page && other.Engine == page.Engine) {
                others.push_back(&other.Page);
            }
        }
        for (const std::vector<std::string>& pair : Pairs(page, organic)) {
            const ResultRule rule = learn(page.Page, pair, others);
            ++(rule.empty() ? measure.Refused : measure.Learned);
            if (!rule.empty() && KeptKeys(rule, page.Page).empty()) {
                ++measure.KeptNothing;
            }
            const std::set<std::string> taught = {Key(pair[0]), Key(pair[1])};
            std::set<std::string> rest;
            const std::set<std::string> own = results(page);
            std::set_difference(own.begin(), own.end(), taught.begin(), taught.end(),
                                std::inserter(rest, rest.end()));
            std::set<std::string> kept;
            for (const std::string& key : KeptKeys(rule, page.Page)) {
                if (!taught.contains(key)) {
                    kept.insert(key);
                }
            }
            measure.OwnPage.Add(kept, rest);
            for (const RealPage& other : pages) {
                if (&other == &page || other.Engine != page.Engine) {
                    continue;
                }
                (SameMarkup(page, other) ? measure.SameMarkup : measure.OtherMarkup)
                    .Add(KeptKeys(rule, other.Page), results(other));
            }
        }
    }
    EngineMeasure all{"all"};
    for (const EngineMeasure& measure : engines) {
        all.Pages += measure.Pages;
        all.Learned += measure.Learned;
        all.Refused += measure.Refused;
        all.KeptNothing += measure.KeptNothing;
        for (auto [sum, part] : {std::pair{&all.SameMarkup, &measure.SameMarkup},
                                 {&all.OtherMarkup, &measure.OtherMarkup},
                                 {&all.OwnPage, &measure.OwnPage}}) {
            sum->Kept += part->Kept;
            sum->Hits += part->Hits;
            sum->Results += part->Results;
        }
    }
    engines.push_back(all);
    return engines;
}

} // namespace vestrel::test
