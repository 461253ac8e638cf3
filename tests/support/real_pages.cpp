/*
 * Loads saved result pages with their annotations and measures how well learned rules find the
 * marked results and their texts. RealPages reads the pages once, and the measures work on that
 * shared list. MeasureLearner teaches a rule from pairs of marked results and tallies the links it
 * keeps on its own page and on others of the engine. MeasureLearnedTexts teaches from one pair per
 * page and compares titles and snippets through MeasureTexts. Addresses are compared by Key
 * throughout, and each measure ends with a row named "all" that sums the engines.
 */
#include "support/real_pages.h"

#include "common/ascii.h"
#include "common/line_file.h"
#include "search/harvest/harvest.h"
#include "search/harvest/page_text.h"
#include "search/rules/result_texts.h"
#include "web/same_result.h"
#include "web/url_tools.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

namespace vestrel::test {
namespace {

// Ends with a slash because folder names are appended directly.
const std::string kDataDir = std::string(VESTREL_TEST_DATA_DIR) + "/";

// Days since 1970 of "20220511", or of the first of January of the year a name ends with.
int DayOf(const std::string& captured, const std::string& name) {
    // Month and day stay at 1 when only a year is known.
    int year = 0, month = 1, day = 1;
    if (captured.size() >= 8) {
        year = std::atoi(captured.substr(0, 4).c_str());
        month = std::atoi(captured.substr(4, 2).c_str());
        day = std::atoi(captured.substr(6, 2).c_str());
    } else if (name.size() >= 4) {
        // Takes the last four characters as the year; atoi gives 0 when they do not begin with a
        // number.
        year = std::atoi(name.substr(name.size() - 4).c_str());
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(unsigned(month)),
                                           std::chrono::day(unsigned(day))};
    // "20220511" gives 19123: 18,993 days up to 1 January 2022 and 130 more.
    return int(std::chrono::sys_days(date).time_since_epoch().count());
}

// Expects a lower-cased address, as Key makes it, and finds the pattern anywhere in it.
bool IsAdClick(const std::string& key) {
    for (const char* click :
         {"bing.com/aclick", "google.com/aclk", "googleadservices.com/", "duckduckgo.com/y.js"}) {
        if (key.find(click) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The annotation's text as a page shows it: "<em>" and other tags removed, the references
// of markup characters read.
std::string WithoutTags(const std::string& text) {
    std::string out;
    bool inTag = false;
    // A ">" outside a tag is kept as text, while a "<" that is never closed drops all that follows
    // it.
    for (const char c : text) {
        if (c == '<') {
            inTag = true;
        } else if (c == '>' && inTag) {
            inTag = false;
        } else if (!inTag) {
            out += c;
        }
    }
    // References are read after the tags are gone, so an escaped "&lt;b&gt;" survives as the text
    // "<b>". The ampersand comes last: "&amp;lt;" then becomes "&lt;" and is not read a second
    // time.
    for (const auto& [reference, character] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                               {"&gt;", ">"},
                                               {"&quot;", "\""},
                                               {"&#39;", "'"},
                                               {"&amp;", "&"}}) {
        // The search goes on behind the inserted character, so a new "&" is not joined with what
        // follows it into another reference.
        for (std::size_t at = out.find(reference); at != std::string::npos;
             at = out.find(reference, at + character.size())) {
            out.replace(at, reference.size(), character);
        }
    }
    return out;
}

// Needs "<stem>.expected.json" beside the page. Marked, Titles and Snippets grow together, so one
// index means the same result in all three.
RealPage Load(const std::filesystem::path& html) {
    const nlohmann::json expected = nlohmann::json::parse(
        ReadFileBytes((html.parent_path() / (html.stem().string() + ".expected.json")).string()));
    RealPage page;
    page.Name = html.stem().string();
    // The part of the name before the first underscore, or the whole name when there is none.
    const std::string stem = page.Name.substr(0, page.Name.find('_'));
    page.Engine = expected.value("engine", stem);
    // The three pages of tests/data/serp carry no base; their engines' own addresses.
    static const std::map<std::string, std::string> kBases = {
        {"bing", "https://www.bing.com"},
        {"brave", "https://search.brave.com"},
        {"zhwikipedia", "https://zh.wikipedia.org"}};
    // A page without a base whose stem is not in the table throws here, which stops the load
    // instead of measuring against a wrong address.
    page.Base = expected.contains("base") ? expected["base"].get<std::string>() : kBases.at(stem);
    page.Day = DayOf(expected.value("captured", std::string()), page.Name);
    for (const auto& result : expected["results"]) {
        page.Marked.push_back(result["url"].get<std::string>());
        // The null default treats a missing title like one that is null or not a string: each
        // gives an empty title.
        page.Titles.push_back(result.value("title", nlohmann::json()).is_string()
                                  ? WithoutTags(result["title"].get<std::string>())
                                  : std::string());
        // No snippet is kept apart from an empty one, because MeasureTexts judges only the
        // snippets that were annotated.
        page.Snippets.push_back(
            result.value("snippet", nlohmann::json()).is_string()
                ? std::optional(WithoutTags(result["snippet"].get<std::string>()))
                : std::nullopt);
    }
    page.Page.Engine = page.Engine;
    page.Page.Phrase = expected.value("query", page.Name);
    page.Page.Links = HarvestPage(ReadFileBytes(html.string()), page.Base, &page.Page.Contexts);
    std::set<std::string> links;
    for (std::size_t n = 0; n < page.Page.Links.size(); ++n) {
        // Harvested links go through Key like the marked ones, so both sides compare in the same
        // form.
        links.insert(Key(std::string(page.Page.Links[n])));
    }
    for (const std::string& url : page.Marked) {
        // Only marked results that the harvest also found count as findable; a result missing from
        // the links is not held against a rule, which could not keep it.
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
    // Findable results in page order, one per key; with `organic` set, ad clicks are left out.
    std::vector<std::string> found;
    for (const std::string& url : page.Marked) {
        if (page.Findable.contains(Key(url)) && !(organic && page.AdClicks.contains(Key(url))) &&
            std::find_if(found.begin(), found.end(),
                         [&](const std::string& f) { return Key(f) == Key(url); }) == found.end()) {
            found.push_back(url);
        }
    }
    std::vector<std::vector<std::string>> pairs;
    // A rule is taught from two results, so a page with fewer gives no pairs.
    if (found.size() < 2) {
        return pairs;
    }
    const std::size_t last = found.size() - 1;
    const std::size_t middle = found.size() / 2;
    // Five results give the pairs 0-1, 0-4 and 1-2. With three, the middle pair is 0-1 again and
    // is dropped, and with two all three are the same, so one remains.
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

// Lower-casing the whole address makes addresses that differ only in case equal. KeptKeys leaves
// out an address whose key is empty.
std::string Key(const std::string& address) {
    return AsciiLower(AdmittedAddress(address));
}

const std::vector<RealPage>& RealPages() {
    // Filled on the first call and never changed afterwards. The measures depend on this, as they
    // hold pointers into the list and tell pages apart by their place in it.
    static const std::vector<RealPage> pages = [] {
        std::vector<RealPage> all;
        // "serp-dev" is read first, so its page wins when both folders hold one of the same name.
        for (const char* folder : {"serp-dev", "serp"}) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(kDataDir + folder)) {
                if (entry.path().extension() == ".html") {
                    files.push_back(entry.path());
                }
            }
            // A directory is listed in no fixed order; sorting gives the same page order, and with
            // it the same measures, on each run.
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
    // Pages dated by year alone stand at 1 January: 2021 and 2022 are 365 days apart and count as
    // the same markup, 2020 and 2022 are 731 apart and do not.
    return a.Engine == b.Engine && std::abs(a.Day - b.Day) <= 400;
}

std::set<std::string> KeptKeys(const ResultRule& rule, const KeptPage& page) {
    std::set<std::string> kept;
    const std::vector<bool> keeps = PageRule(rule, page.Contexts).MatchAll();
    // Bounded by both lists, so a difference in their lengths cannot read past either.
    for (std::size_t n = 0; n < keeps.size() && n < page.Links.size(); ++n) {
        const std::string key = Key(std::string(page.Links[n]));
        // Being a set, the result counts a link that the page repeats only once.
        if (keeps[n] && !key.empty()) {
            kept.insert(key);
        }
    }
    return kept;
}

// Hits are the kept keys that are also results. Hits over Kept is then the precision and Hits over
// Results the recall, summed over the pages added.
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
        // set_difference needs both ranges sorted, which std::set provides.
        std::set_difference(page.Findable.begin(), page.Findable.end(), page.AdClicks.begin(),
                            page.AdClicks.end(), std::inserter(found, found.end()));
        return found;
    };
    std::vector<EngineMeasure> engines;
    // Finds the engine's row or appends it, so rows stand in the order the engines first appear.
    // Appending may move the vector, so a returned reference holds only until the next call with a
    // new engine.
    const auto of = [&engines](const std::string& engine) -> EngineMeasure& {
        for (EngineMeasure& measure : engines) {
            if (measure.Engine == engine) {
                return measure;
            }
        }
        EngineMeasure& added = engines.emplace_back();
        added.Engine = engine;
        return added;
    };
    for (const RealPage& page : pages) {
        EngineMeasure& measure = of(page.Engine);
        ++measure.Pages;
        std::vector<const KeptPage*> others;
        for (const RealPage& other : pages) {
            // The learner is given the other pages of the engine whatever their date, not just
            // those of the same markup.
            if (withOthers && &other != &page && other.Engine == page.Engine) {
                others.push_back(&other.Page);
            }
        }
        for (const std::vector<std::string>& pair : Pairs(page, organic)) {
            const ResultRule rule = learn(page.Page, pair, others);
            // An empty rule means that the learner refused. It still goes through the tallies
            // below, so the results of those pages count in Results either way.
            ++(rule.empty() ? measure.Refused : measure.Learned);
            // Counts rules that were learned but do not keep even one link of the page they came
            // from.
            if (!rule.empty() && KeptKeys(rule, page.Page).empty()) {
                ++measure.KeptNothing;
            }
            // The two taught results are taken out of both the kept and the wanted side, so
            // OwnPage shows only what the rule finds beyond its examples.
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
                // Other pages count in full, and an address that was taught is not taken out
                // there.
                if (&other == &page || other.Engine != page.Engine) {
                    continue;
                }
                (SameMarkup(page, other) ? measure.SameMarkup : measure.OtherMarkup)
                    .Add(KeptKeys(rule, other.Page), results(other));
            }
        }
    }
    // Summed in a separate object and appended after the loop, so the total does not add itself.
    EngineMeasure all;
    all.Engine = "all";
    for (const EngineMeasure& measure : engines) {
        all.Pages += measure.Pages;
        all.Learned += measure.Learned;
        all.Refused += measure.Refused;
        all.KeptNothing += measure.KeptNothing;
        // Pairs each total with the engine's matching tally by pointer, so the three sums share
        // one body.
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

std::string ComparableText(const std::string& text) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A run of white space becomes one space, and none is written at the start.
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else if (text.compare(k, 2, "\xC2\xA0") == 0) {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
            ++k;
        } else if (text.compare(k, 3, "\xE2\x80\xA6") == 0) {
            // The ellipsis character is three bytes and becomes three dots, so both ways of
            // writing it compare equal.
            out += "...";
            k += 2;
        } else {
            out += char(c);
        }
    }
    // Runs are already one space long, so at most one is removed.
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // Ends the word being collected; does nothing when two separators follow each other.
    const auto flush = [&] {
        if (!word.empty()) {
            words.push_back(AsciiLower(word));
            word.clear();
        }
    };
    // The branches move `k` themselves, by one byte or by a whole character.
    for (std::size_t k = 0; k < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (IsAsciiLetter(char(c)) || IsAsciiDigit(char(c))) {
            word += char(c);
            ++k;
            continue;
        }
        flush();
        if (c < 0x80) {
            ++k;
            continue;
        }
        // The lead byte gives the length of a UTF-8 character. Each character beyond ASCII is a
        // word by itself, so Chinese text, written without spaces, is compared character by
        // character; a stray continuation byte counts as one.
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // Keeps a character cut off at the end inside the text.
        length = std::min(length, text.size() - k);
        const std::string character = text.substr(k, length);
        // Punctuation of the general block (dashes, quotes, the ellipsis) is no word.
        if (!character.starts_with("\xE2\x80") && character != "\xC2\xA0" &&
            character != "\xC2\xB7") {
            words.push_back(character);
        }
        k += length;
    }
    // The last word has no separator behind it.
    flush();
    return words;
}

} // namespace

double WordF1(const std::string& found, const std::string& annotated) {
    const std::vector<std::string> a = Words(found);
    const std::vector<std::string> b = Words(annotated);
    if (a.empty() || b.empty()) {
        // Two texts without words agree fully, while one against none scores zero; this also keeps
        // the divisions below from a zero size.
        return a.empty() && b.empty() ? 1.0 : 0.0;
    }
    std::map<std::string, int> counts;
    for (const std::string& word : b) {
        ++counts[word];
    }
    std::size_t common = 0;
    for (const std::string& word : a) {
        // Each annotated word can be matched only as often as it occurs, so repeating a word in
        // the found text gains nothing. A word the annotation lacks starts at zero.
        if (int& left = counts[word]; left > 0) {
            --left;
            ++common;
        }
    }
    const double precision = double(common) / double(a.size());
    const double recall = double(common) / double(b.size());
    // Three found words and four annotated with two in common give 2/3 and 1/2, so about 0.57.
    // Without a common word the formula would divide zero by zero.
    return common == 0 ? 0.0 : 2 * precision * recall / (precision + recall);
}

// A field added to TextTally must be added here too, or the sums leave it out.
void TextTally::Add(const TextTally& other) {
    Pages += other.Pages;
    OrderedPages += other.OrderedPages;
    Results += other.Results;
    Titles += other.Titles;
    Snippets += other.Snippets;
    GoodSnippets += other.GoodSnippets;
}

TextTally MeasureTexts(const RealPage& page, const ResultRule& rule, const ResultBlock* block,
                       std::string* trace) {
    const KeptPage& kept = page.Page;
    std::vector<bool> keep = PageRule(rule, kept.Contexts).MatchAll();
    // Gives each link a flag: missing ones become false, and the loop below can index links and
    // flags alike.
    keep.resize(kept.Links.size());
    const std::vector<ResultText> texts = ReadResultTexts(kept.Links, &kept.Contexts, keep, block);
    // Ranks as a search gives them: among the kept links, one per result.
    std::map<std::string, int> ranks;
    std::map<std::string, std::size_t> firstEntry;
    for (std::size_t n = 0; n < keep.size(); ++n) {
        const std::string address = AdmittedAddress(kept.Links[n]);
        if (!keep[n] || address.empty()) {
            continue;
        }
        // The next rank is one more than the results known so far, and emplace leaves a known
        // result at its first rank: kept links A, B, A, C rank A 1, B 2 and C 3.
        const int next = int(ranks.size()) + 1;
        ranks.emplace(SameResultKey(address), next);
        // Remembers the first kept link of each address, whose texts are compared below.
        firstEntry.emplace(Key(address), n);
    }
    TextTally tally;
    tally.Pages = 1;
    int lastRank = 0;
    bool ordered = true;
    std::set<std::string> seen;
    for (std::size_t k = 0; k < page.Marked.size(); ++k) {
        const std::string key = Key(page.Marked[k]);
        const auto entry = firstEntry.find(key);
        // Marked results that the rule does not keep, and repeated ones, are passed over; the text
        // figures cover only results that were found.
        if (entry == firstEntry.end() || !seen.insert(key).second) {
            continue;
        }
        // Cannot fail: each link in `firstEntry` had its rank entered in the same step.
        const int rank = ranks.at(SameResultKey(AdmittedAddress(kept.Links[entry->second])));
        // Ranks must rise strictly in the order of the annotation, so two marked results that
        // share one rank also break it.
        ordered = ordered && rank > lastRank;
        lastRank = std::max(lastRank, rank);
        ++tally.Results;
        const ResultText& text = texts[entry->second];
        // Where a page shows the address inside the title link, the annotation has it in front
        // of the title: a title without it is the title.
        const std::string title = ComparableText(text.Title);
        const std::string annotated = ComparableText(page.Titles[k]);
        // An empty title is right only when the annotated one is empty too; otherwise it would
        // match the end of any text.
        const bool titleRight =
            title == annotated ||
            (!title.empty() && annotated.ends_with(title) &&
             IsShownAddress(annotated.substr(0, annotated.size() - title.size())));
        tally.Titles += titleRight ? 1 : 0;
        // A result without an annotated snippet stays right and is left out of the snippet counts.
        bool snippetRight = true;
        if (page.Snippets[k]) {
            ++tally.Snippets;
            // Four fifths by WordF1 is enough, so small differences in the cut of a snippet do not
            // count as errors.
            snippetRight = WordF1(text.Snippet, *page.Snippets[k]) >= 0.8;
            tally.GoodSnippets += snippetRight ? 1 : 0;
        }
        if (trace != nullptr && (!titleRight || !snippetRight)) {
            *trace += page.Name + " #" + std::to_string(k + 1) + "\n  title  [" + text.Title +
                      "]\n  wanted [" + page.Titles[k] + "]\n  snippet [" + text.Snippet +
                      "]\n  wanted  [" + page.Snippets[k].value_or("(none)") + "]\n";
        }
    }
    // A page on which no marked result was found counts as ordered.
    tally.OrderedPages = ordered ? 1 : 0;
    return tally;
}

std::vector<LearnedTexts> MeasureLearnedTexts(const LearnRuleAndBlock& learn, std::string* trace) {
    const std::vector<RealPage>& pages = RealPages();
    std::vector<LearnedTexts> engines;
    // The last page of each engine by name that has another page of its markup.
    std::map<std::string, const RealPage*> heldOut;
    for (const RealPage& page : pages) {
        const bool paired = std::any_of(pages.begin(), pages.end(), [&](const RealPage& other) {
            return &other != &page && SameMarkup(page, other);
        });
        // The lookup makes a null entry for an engine none of whose pages has a partner; nothing
        // is held out there and all its pages may teach.
        const RealPage*& last = heldOut[page.Engine];
        if (paired && (last == nullptr || last->Name < page.Name)) {
            last = &page;
        }
    }
    for (const RealPage& page : pages) {
        const RealPage* held = heldOut[page.Engine];
        if (held == &page) {
            // The held-out page never teaches, and it is also kept out of the pages handed to the
            // learner below, so its figures come from a page the rule has not seen.
            continue;
        }
        std::vector<std::string> marked;
        for (const std::string& url : page.Marked) {
            // Takes the first two findable results with different keys.
            if (page.Findable.contains(Key(url)) && marked.size() < 2 &&
                (marked.empty() || Key(marked[0]) != Key(url))) {
                marked.push_back(url);
            }
        }
        if (marked.size() < 2) {
            continue;
        }
        std::vector<const KeptPage*> others;
        for (const RealPage& other : pages) {
            if (&other != &page && &other != held && other.Engine == page.Engine) {
                others.push_back(&other.Page);
            }
        }
        const auto [rule, block] = learn(page.Page, marked, others);
        if (rule.empty()) {
            // Refused rules are neither counted nor measured, unlike in MeasureLearner.
            continue;
        }
        auto measure = std::find_if(engines.begin(), engines.end(),
                                    [&](const LearnedTexts& m) { return m.Engine == page.Engine; });
        if (measure == engines.end()) {
            engines.emplace_back().Engine = page.Engine;
            // Appending may move the rows and invalidate the iterator, so it is taken anew.
            measure = engines.end() - 1;
        }
        ++measure->Learned;
        const ResultBlock* b = block ? &*block : nullptr;
        if (trace != nullptr) {
            *trace += "== " + page.Name + ": " + FormatResultRule(rule) + " ; block " +
                      (b ? FormatResultBlock(*b) : std::string("-")) + "\n";
        }
        // The two taught results are included here.
        const TextTally own = MeasureTexts(page, rule, b, trace);
        measure->Own.Add(own);
        measure->OwnByPage[page.Name].Add(own);
        for (const RealPage& other : pages) {
            // Only pages of the same markup are measured. The held-out page goes to HeldOut and
            // the rest to Others, while OthersByPage takes both.
            if (&other != &page && other.Engine == page.Engine && SameMarkup(page, other)) {
                const TextTally tally = MeasureTexts(other, rule, b, trace);
                (&other == held ? measure->HeldOut : measure->Others).Add(tally);
                measure->OthersByPage[other.Name].Add(tally);
            }
        }
    }
    LearnedTexts all;
    all.Engine = "all";
    for (const LearnedTexts& m : engines) {
        // Only the totals are summed; the figures by page stay with their engine.
        all.Learned += m.Learned;
        all.Own.Add(m.Own);
        all.Others.Add(m.Others);
        all.HeldOut.Add(m.HeldOut);
    }
    engines.push_back(all);
    return engines;
}

} // namespace vestrel::test
