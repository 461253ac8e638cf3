/*
 * Turns the written form of result rules and result blocks into conditions and back, and tests a
 * page's links against a rule. Rule text is cut at "|" into alternatives and each of these at
 * blanks into conditions; a block goes through the same parser and is then held to a narrower
 * form. Text that doesn't fit ends in a RuleSyntaxError. For matching, PageRule first looks up
 * each condition's name among the page's strings, so that testing a link compares ids and not
 * text.
 */
#include "search/rules/result_rule.h"

#include "common/ascii.h"

#include <algorithm>

namespace vestrel {
namespace {

// Line breaks don't count as blanks: one inside a rule stays part of its word, where tag and
// attribute names refuse it.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Keeps empty parts, so there is always at least one: "a.x|" gives "a.x" and "". ParseResultRule
// relies on this to refuse a stray "|". The views point into `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t pos = 0;;) {
        const std::size_t end = text.find(separator, pos);
        parts.push_back(text.substr(pos, end == std::string_view::npos ? end : end - pos));
        if (end == std::string_view::npos) {
            return parts;
        }
        pos = end + 1;
    }
}

// Unlike Split, drops empty pieces: a run of blanks separates as one does, and a blank text gives
// no words.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t pos = 0; pos < text.size();) {
        while (pos < text.size() && IsBlank(text[pos])) {
            ++pos;
        }
        std::size_t end = pos;
        while (end < text.size() && !IsBlank(text[end])) {
            ++end;
        }
        if (end > pos) {
            words.push_back(text.substr(pos, end - pos));
        }
        pos = end;
    }
    return words;
}

bool IsTagName(std::string_view name) {
    return !name.empty() && IsAsciiLetter(name.front()) &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '_' || c == ':' ||
                      c == '.';
           });
}

// The cast matters where char is signed: bytes of non-ASCII letters would be negative there and be
// refused along with the control characters.
bool IsAttributeName(std::string_view name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return c == '"' || c == '\'' || c == '<' || c == '>' || c == '/' || c == '=' || c == '[' ||
               c == ']' || static_cast<unsigned char>(c) <= ' ';
    });
}

// Reads one word, already free of blanks and "|". The forms that start with "a" are told apart by
// the second character, so a bare "a" or "abc" fits none and throws.
RuleCondition ParseCondition(std::string_view word) {
    const auto unknown = [word] {
        return RuleSyntaxError("The rule condition \"" + std::string(word) +
                               "\" is none of a.CLASS, a[ATTRIBUTE], .CLASS, <TAG> and a<TAG>, "
                               "with or without \"!\" in front");
    };
    if (word.starts_with('!')) {
        // Only one "!" is allowed, so this calls itself once at most: "!.ad" is read as ".ad" and
        // then negated, while "!" and "!!.ad" throw.
        RuleCondition negated =
            word.size() > 1 && word[1] != '!' ? ParseCondition(word.substr(1)) : throw unknown();
        negated.Negated = true;
        return negated;
    }
    const bool onLink =
        word.size() > 1 && (word[0] == 'a' || word[0] == 'A') && (word[1] == '.' || word[1] == '[');
    if (onLink && word[1] == '.') {
        if (word.size() == 2) {
            throw unknown();
        }
        // A class is all that follows the first dot, in the case it was written: "a.b.c" asks for
        // the single class "b.c", not for two classes.
        return {ConditionKind::LinkClass, std::string(word.substr(2))};
    }
    if (onLink) {
        // For "a[data-pos]" (11 characters) this takes 8 from the third on, "data-pos". For a lone
        // "a[" the length wraps around to a huge value, which substr cuts to an empty name, and
        // the test below refuses it.
        const std::string_view name = word.substr(2, word.size() - 3);
        if (!word.ends_with(']') || !IsAttributeName(name)) {
            throw unknown();
        }
        return {ConditionKind::LinkAttribute, AsciiLower(name)};
    }
    if (word.starts_with('.')) {
        if (word.size() == 1) {
            throw unknown();
        }
        return {ConditionKind::InsideClass, std::string(word.substr(1))};
    }
    // The size test rules out "a<>"; the shortest that passes is "a<b>", whose name is 4 - 3 = 1
    // character long.
    if (word.size() > 3 && (word[0] == 'a' || word[0] == 'A') && word[1] == '<' &&
        word.ends_with('>') && IsTagName(word.substr(2, word.size() - 3))) {
        return {ConditionKind::HeldTag, AsciiLower(word.substr(2, word.size() - 3))};
    }
    if (word.starts_with('<') && word.ends_with('>') && word.size() > 2 &&
        IsTagName(word.substr(1, word.size() - 2))) {
        return {ConditionKind::InsideTag, AsciiLower(word.substr(1, word.size() - 2))};
    }
    throw unknown();
}

} // namespace

// Gives a rule whose alternatives each hold at least one condition that isn't negated. The order
// of alternatives and conditions is kept, which ParseResultBlock depends on.
ResultRule ParseResultRule(std::string_view text) {
    if (Trimmed(text).empty()) {
        throw RuleSyntaxError("The rule is empty");
    }
    const std::vector<std::string_view> parts = Split(text, '|');
    if (parts.size() > ResultRule::kMaxAlternatives) {
        throw RuleSyntaxError("A rule has at most three alternatives, separated by \"|\"");
    }
    ResultRule rule;
    for (const std::string_view part : parts) {
        const std::vector<std::string_view> words = Words(part);
        if (words.empty() || words.size() > ResultRule::kMaxConditions) {
            throw RuleSyntaxError("Each alternative of a rule has one to three conditions, not \"" +
                                  std::string(Trimmed(part)) + "\"");
        }
        RuleAlternative& alternative = rule.Alternatives.emplace_back();
        for (const std::string_view word : words) {
            alternative.push_back(ParseCondition(word));
        }
        // "!.ad" alone would keep every link that is no ad: a rule names what it keeps.
        if (std::all_of(alternative.begin(), alternative.end(),
                        [](const RuleCondition& condition) { return condition.Negated; })) {
            throw RuleSyntaxError("Each alternative of a rule needs a condition without \"!\", "
                                  "not \"" +
                                  std::string(Trimmed(part)) + "\"");
        }
    }
    return rule;
}

// Writes what ParseCondition reads, so the two must change together. Text parsed and written again
// may differ in case: "A<H3>" comes back as "a<h3>".
std::string FormatCondition(const RuleCondition& condition) {
    const std::string no = condition.Negated ? "!" : "";
    switch (condition.Kind) {
    case ConditionKind::LinkClass:
        return no + "a." + condition.Name;
    case ConditionKind::LinkAttribute:
        return no + "a[" + condition.Name + "]";
    case ConditionKind::InsideClass:
        return no + "." + condition.Name;
    case ConditionKind::InsideTag:
        return no + "<" + condition.Name + ">";
    case ConditionKind::HeldTag:
        return no + "a<" + condition.Name + ">";
    }
    return {};
}

std::string FormatResultRule(const ResultRule& rule) {
    std::string text;
    for (const RuleAlternative& alternative : rule.Alternatives) {
        if (!text.empty()) {
            text += " | ";
        }
        for (std::size_t k = 0; k < alternative.size(); ++k) {
            text += (k > 0 ? " " : "") + FormatCondition(alternative[k]);
        }
    }
    return text;
}

// Takes for example ".hit !.date !.size": the first condition becomes the element, the other two
// what is left out of it. The limit of two comes from the rule parser's limit on conditions per
// alternative.
ResultBlock ParseResultBlock(std::string_view text) {
    text = Trimmed(text);
    const auto wrong = [text] {
        return RuleSyntaxError("The result block \"" + std::string(text) +
                               "\" is not .CLASS or <TAG>, followed by up to two !.CLASS");
    };
    ResultRule rule;
    // The parser's own message speaks of rules and alternatives, so it is replaced by one that
    // describes a block.
    try {
        rule = ParseResultRule(text);
    } catch (const RuleSyntaxError&) {
        throw wrong();
    }
    if (rule.Alternatives.size() != 1) {
        throw wrong();
    }
    ResultBlock block;
    const RuleAlternative& conditions = rule.Alternatives.front();
    for (std::size_t k = 0; k < conditions.size(); ++k) {
        const RuleCondition& condition = conditions[k];
        // The position decides the role: ".hit .date" fails for its second condition, which lacks
        // the "!", and "!.date .hit" for its first, which has one.
        const bool element = k == 0 && !condition.Negated &&
                             (condition.Kind == ConditionKind::InsideClass ||
                              condition.Kind == ConditionKind::InsideTag);
        const bool leftOut =
            k > 0 && condition.Negated && condition.Kind == ConditionKind::InsideClass;
        if (!element && !leftOut) {
            throw wrong();
        }
        if (element) {
            block.Element = condition;
        } else {
            block.LeftOut.push_back(condition);
        }
    }
    return block;
}

std::string FormatResultBlock(const ResultBlock& block) {
    std::string text = FormatCondition(block.Element);
    for (const RuleCondition& condition : block.LeftOut) {
        text += " " + FormatCondition(condition);
    }
    return text;
}

PageRule::PageRule(const ResultRule& rule, const LinkContexts& contexts) : contexts_(contexts) {
    const StringPool& strings = contexts.Strings();
    for (const RuleAlternative& alternative : rule.Alternatives) {
        std::vector<Resolved>& resolved = alternatives_.emplace_back();
        for (const RuleCondition& condition : alternative) {
            // The page keeps tag names upper-cased and attribute names lower-cased.
            const std::string name =
                IsTagKind(condition.Kind) ? AsciiUpper(condition.Name) : condition.Name;
            // The id belongs to this page's strings, so a PageRule can't be used for the links of
            // another page.
            resolved.push_back({condition.Kind, strings.Find(name), condition.Negated});
        }
    }
}

// The inequality flips the answer for a negated condition and leaves it alone otherwise.
bool PageRule::Holds(const Resolved& condition, std::size_t n) const {
    return Meets(condition, n) != condition.Negated;
}

// Tests the condition as if it had no "!"; Holds applies that.
bool PageRule::Meets(const Resolved& condition, std::size_t n) const {
    // A name the page doesn't have is met by no link. Its negation therefore holds for all of
    // them: "!.ad" drops nothing on a page without that class.
    if (condition.Id == kNoString) {
        return false;
    }
    const ContextNode& link = contexts_.Link(n);
    const auto has = [&condition](std::span<const uint32_t> names) {
        return std::find(names.begin(), names.end(), condition.Id) != names.end();
    };
    switch (condition.Kind) {
    case ConditionKind::LinkClass:
        return has(contexts_.Classes(link));
    case ConditionKind::LinkAttribute:
        return has(contexts_.Attributes(link));
    case ConditionKind::HeldTag:
        return has(contexts_.Held(n));
    case ConditionKind::InsideClass:
    case ConditionKind::InsideTag:
        // Starts at the parent, so the link's own classes and tag don't count here: ".x" isn't met
        // by a link that has the class x itself, only by one inside such an element.
        for (const ContextNode* node = contexts_.Parent(link); node != nullptr;
             node = contexts_.Parent(*node)) {
            if (condition.Kind == ConditionKind::InsideTag ? node->Tag == condition.Id
                                                           : has(contexts_.Classes(*node))) {
                return true;
            }
        }
        return false;
    }
    return false;
}

// One alternative is enough, but all its conditions must hold. Each is tested on its own, so in
// ".x .y" the two classes may sit on different elements around the link, in either order.
bool PageRule::Matches(std::size_t n) const {
    return std::any_of(alternatives_.begin(), alternatives_.end(), [&](const auto& alternative) {
        return std::all_of(alternative.begin(), alternative.end(),
                           [&](const Resolved& condition) { return Holds(condition, n); });
    });
}

// The flag at index n answers for the page's link entry n, so the result lines up with the entries
// of the contexts.
std::vector<bool> PageRule::MatchAll() const {
    std::vector<bool> flags(contexts_.size());
    for (std::size_t n = 0; n < flags.size(); ++n) {
        flags[n] = Matches(n);
    }
    return flags;
}

} // namespace vestrel
