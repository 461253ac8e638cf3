// Result rules: which links of an engine's page are its results, as one readable line of text.
//
// A rule is up to three alternatives separated by "|"; a link is a result when one of them holds.
// An alternative is one to three conditions separated by blanks; it holds when all of them do:
//   a.NAME    the link has class NAME
//   a[NAME]   the link has an attribute NAME
//   .NAME     the link is inside an element with class NAME
//   <TAG>     the link is inside a TAG element
//   a<TAG>    the link holds a TAG element (a result's title is often "a<h3>")
// A condition written with "!" in front holds where it would not ("!.ad-result": not inside an
// element of class ad-result); each alternative needs one without.
// For example "a.result-header", ".b_algo <h2>", "a[data-serp-pos] | .news-item" or
// ".result <h2> !.ad-result".
#pragma once

#include "common/errors.h"
#include "search/harvest/link_context.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

enum class ConditionKind { LinkClass, LinkAttribute, InsideClass, InsideTag, HeldTag };

// Whether a condition names a tag (in lower case), not a class or an attribute.
constexpr bool IsTagKind(ConditionKind kind) {
    return kind == ConditionKind::InsideTag || kind == ConditionKind::HeldTag;
}

// Class names as written (letter case counts); attribute and tag names in lower case.
struct RuleCondition {
    ConditionKind Kind = ConditionKind::LinkClass;
    std::string Name;
    bool Negated = false; // "!": the condition must not hold

    auto operator<=>(const RuleCondition&) const = default;
};

using RuleAlternative = std::vector<RuleCondition>;

struct ResultRule {
    static constexpr std::size_t kMaxAlternatives = 3;
    static constexpr std::size_t kMaxConditions = 3;

    std::vector<RuleAlternative> Alternatives;

    bool empty() const { return Alternatives.empty(); }
    bool operator==(const ResultRule&) const = default;
};

// A rule text that is not a rule; the message says what is wrong with it.
class RuleSyntaxError : public Error {
public:
    using Error::Error;
};

// Reads a rule's text. Blanks around the parts do not matter. Throws RuleSyntaxError.
ResultRule ParseResultRule(std::string_view text);
// The rule as one line, the form ParseResultRule reads back to the same rule.
std::string FormatResultRule(const ResultRule& rule);
std::string FormatCondition(const RuleCondition& condition);

// The element of a result that its snippet is read from: ".CLASS" or "<TAG>", the nearest
// element around the result's link that has it, and then up to two ".CLASS" conditions with "!"
// naming elements inside it whose text is no part of the snippet
// ("<li> !.mw-search-result-data").
struct ResultBlock {
    static constexpr std::size_t kMaxLeftOut = 2;

    RuleCondition Element;
    std::vector<RuleCondition> LeftOut;

    bool operator==(const ResultBlock&) const = default;
};

// Reads a result block; throws RuleSyntaxError.
ResultBlock ParseResultBlock(std::string_view text);
std::string FormatResultBlock(const ResultBlock& block);

// A rule resolved against one page's contexts: names the page does not hold match nothing.
class PageRule {
public:
    PageRule(const ResultRule& rule, const LinkContexts& contexts);

    // Whether the rule keeps entry n of the page.
    bool Matches(std::size_t n) const;
    // One flag per entry.
    std::vector<bool> MatchAll() const;

private:
    struct Resolved {
        ConditionKind Kind;
        uint32_t Id; // kNoString: the page has no such name
        bool Negated;
    };
    bool Holds(const Resolved& condition, std::size_t n) const;
    // Whether entry n's link meets the condition as written without its "!".
    bool Meets(const Resolved& condition, std::size_t n) const;

    const LinkContexts& contexts_;
    std::vector<std::vector<Resolved>> alternatives_;
};

} // namespace vestrel
