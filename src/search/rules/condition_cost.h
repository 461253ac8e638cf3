// What a result rule's condition is worth beyond the links it keeps on the page it was learned
// from: how likely it is to mean the same on the engine's other pages, and which names say
// "advertisement".
#pragma once

#include "search/rules/result_rule.h"

#include <cstddef>
#include <string_view>

namespace vestrel {

// How likely a name is to mean the same on the engine's other pages, as a cost: 0 for a word of
// the markup's own ("b_algo", "result"), more for a generic word ("title"), a generated name
// (digits, a hash, a build's scoped suffix: "2NDle", "kCrYT"), a utility's ("fz-l", "td-hu")
// or a place's ("first", "lst").
double NameCost(std::string_view name);

// Whether a class names an advertisement: a part of it ("ad-result", "b_ad", "ads",
// "sponsored-link") says so.
bool NamesAnAd(std::string_view name);

// Tags that hold the whole page, or text that is no markup (upper-cased, as pages keep them):
// no condition of a rule.
bool PageWideTag(std::string_view tag);

// Attributes any link may carry ("href", "class"...): they say nothing of what it is, where
// "data-serp-pos" does.
bool AnyLinkAttribute(std::string_view name);

// Tags any part of any page is made of (upper-cased): <div>, <li>, <td>... A heading is none.
bool GenericTag(std::string_view tag);

// <h1> to <h6>, in either case.
bool IsHeading(std::string_view tag);

// Tags that mark words of running text (<b>, <em>...): on a result page, the phrase's words.
bool HighlightTag(std::string_view tag);

// What a condition costs beyond what it keeps: NameCost, generic tags and attributes any link may
// carry, and an element far around the link, likelier to hold other links there. `distance`
// counts the elements from the link out to the one that meets the condition (0 for the link's
// own). A heading is where a result's title stands, on every engine: around the link or in it.
double ConditionCost(ConditionKind kind, std::string_view name, std::size_t distance);

} // namespace vestrel
