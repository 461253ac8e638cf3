#include "search/rules/condition_cost.h"

#include "common/ascii.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace vestrel {

// How likely a name is to mean the same on the engine's other pages. A word of the markup's own
// ("b_algo", "result") is; a generated one (digits, a hash, a build's scoped suffix: "2NDle",
// "kCrYT"), a utility's ("fz-l", "td-hu", "Sr") or a place's ("first", "lst") is not.
double NameCost(std::string_view name) {
    static constexpr std::string_view kPlaces[] = {"first",   "last",     "fst",   "lst",
                                                   "odd",     "even",     "top",   "active",
                                                   "current", "selected", "hidden"};
    // A word any part of a page may be called: a title, a link, a box.
    static constexpr std::string_view kGeneric[] = {
        "title", "link",  "links",   "item",   "items", "text", "content", "container", "wrapper",
        "inner", "outer", "main",    "header", "row",   "col",  "box",     "card",      "list",
        "block", "body",  "section", "info",   "meta",  "left", "right",   "clearfix",  "options"};
    double cost = 0;
    if (std::find(std::begin(kGeneric), std::end(kGeneric), AsciiLower(name)) !=
        std::end(kGeneric)) {
        cost += 0.05;
    }
    if (std::count_if(name.begin(), name.end(), IsAsciiDigit) >= 2) {
        cost += 0.3;
    }
    std::size_t longestWord = 0;
    std::size_t parts = 0;
    bool hashed = false;
    for (std::size_t start = 0; start < name.size(); ++parts) {
        const std::size_t end = std::min(name.find_first_of("-_", start), name.size());
        const std::string_view part = name.substr(start, end - start);
        start = end + 1;
        if (std::find(std::begin(kPlaces), std::end(kPlaces), AsciiLower(part)) !=
            std::end(kPlaces)) {
            cost += 0.5;
        }
        std::size_t letters = 0;
        int caseTurns = 0;
        bool digit = false;
        for (std::size_t k = 0; k < part.size(); ++k) {
            digit = digit || IsAsciiDigit(part[k]);
            letters += IsAsciiLetter(part[k]) ? 1 : 0;
            if (k > 0 && IsAsciiLetter(part[k]) && IsAsciiLetter(part[k - 1]) &&
                (part[k] >= 'a') != (part[k - 1] >= 'a')) {
                ++caseTurns;
            }
        }
        // "kCrYT", "2NDle", "yuRUbf": short parts whose case turns twice or that mix digits.
        hashed = hashed || (part.size() >= 4 && part.size() <= 8 &&
                            (caseTurns >= 2 || (digit && letters > 0)));
        if (!digit && caseTurns < 2) {
            longestWord = std::max(longestWord, letters);
        }
    }
    if (hashed) {
        cost += 0.3;
    }
    // Made of short parts only: "td-hu", "fz-l", "va-bot" (a lone "r" or "g" may well be the
    // result's own name).
    if (parts >= 2 && longestWord <= 3) {
        cost += 0.25;
    }
    return cost;
}

// Whether a class names an advertisement: a part of it ("ad-result", "b_ad", "ads",
// "sponsored-link") says so.
bool NamesAnAd(std::string_view name) {
    static constexpr std::string_view kWords[] = {"ad",        "ads",     "advert",   "adverts",
                                                  "sponsored", "sponsor", "promoted", "commercial"};
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find_first_of("-_", start), name.size());
        const std::string part = AsciiLower(name.substr(start, end - start));
        if (std::find(std::begin(kWords), std::end(kWords), part) != std::end(kWords)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Tags that hold the whole page, or text that is no markup: no condition of a rule.
bool PageWideTag(std::string_view tag) {
    static constexpr std::string_view kTags[] = {"HTML",  "HEAD",     "BODY",     "SCRIPT",
                                                 "STYLE", "NOSCRIPT", "TEMPLATE", "IFRAME"};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// What a condition costs beyond what it keeps: names that may not hold elsewhere (NameCost),
// generic tags, and an element far around the link, likelier to hold other links there.
// `distance` counts the elements from the link out to the one that meets the condition (0 for
// the link's own). A heading is where a result's title stands, on every engine.
bool AnyLinkAttribute(std::string_view name) {
    static constexpr std::string_view kAnyLink[] = {
        "href",    "class",       "id",       "style", "target",         "rel",  "title", "name",
        "onclick", "onmousedown", "tabindex", "role",  "referrerpolicy", "lang", "dir"};
    return std::find(std::begin(kAnyLink), std::end(kAnyLink), AsciiLower(name)) !=
           std::end(kAnyLink);
}

bool IsHeading(std::string_view tag) {
    return tag.size() == 2 && (tag[0] == 'h' || tag[0] == 'H') && tag[1] >= '1' && tag[1] <= '6';
}

bool HighlightTag(std::string_view tag) {
    static constexpr std::string_view kTags[] = {"B", "EM", "STRONG", "MARK", "I", "U"};
    return std::find(std::begin(kTags), std::end(kTags), AsciiUpper(tag)) != std::end(kTags);
}

bool GenericTag(std::string_view tag) {
    static constexpr std::string_view kTags[] = {
        "DIV",   "SPAN", "LI", "UL", "OL",      "P",     "TD",     "TR",     "TABLE",
        "TBODY", "DL",   "DD", "DT", "SECTION", "NAV",   "FOOTER", "HEADER", "MAIN",
        "FORM",  "B",    "I",  "EM", "STRONG",  "SMALL", "CENTER", "FONT",   "LABEL"};
    return std::find(std::begin(kTags), std::end(kTags), AsciiUpper(tag)) != std::end(kTags);
}

double ConditionCost(ConditionKind kind, std::string_view name, std::size_t distance) {
    double cost = 0.004 * double(std::min<std::size_t>(distance, 20));
    switch (kind) {
    case ConditionKind::LinkClass:
        // A link's own classes are mostly its looks, which change more often than the names of
        // what holds it.
        return cost + 0.05 + NameCost(name);
    case ConditionKind::InsideClass:
        return cost + 0.02 + NameCost(name);
    case ConditionKind::LinkAttribute:
        return cost + 0.04 + (AnyLinkAttribute(name) ? 0.3 : 0) + NameCost(name);
    case ConditionKind::HeldTag:
        // A heading in the link is a result's title; words in bold are the phrase's, which
        // another phrase's results need not show.
        if (IsHeading(name)) {
            return cost + 0.03;
        }
        if (HighlightTag(name)) {
            return cost + 0.4;
        }
        return cost + (GenericTag(name) ? 0.2 : 0.15);
    case ConditionKind::InsideTag:
        break;
    }
    return cost + (IsHeading(name) ? 0.03 : 0.15);
}

} // namespace vestrel
