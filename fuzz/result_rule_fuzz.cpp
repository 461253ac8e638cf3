// Result rule texts (profiles.lst lines, the engine dialog's field): any text either is no rule
// (a RuleSyntaxError, nothing else) or a rule of one to three alternatives of one or two
// conditions, whose written form reads back to the same rule; as an engine's profile it is
// either its rules (a result rule, a next-page rule after "; next", or both) or a problem told.
#include "engines/result_profiles.h"
#include "fuzz/fuzz_check.h"
#include "search/rules/result_rule.h"
#include "search/run/results_only.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const vestrel::ResultRule rule = vestrel::ParseResultRule(text);
        FUZZ_CHECK(!rule.Alternatives.empty());
        FUZZ_CHECK(rule.Alternatives.size() <= vestrel::ResultRule::kMaxAlternatives);
        for (const vestrel::RuleAlternative& alternative : rule.Alternatives) {
            FUZZ_CHECK(!alternative.empty());
            FUZZ_CHECK(alternative.size() <= vestrel::ResultRule::kMaxConditions);
            for (const vestrel::RuleCondition& condition : alternative) {
                FUZZ_CHECK(!condition.Name.empty());
            }
        }
        FUZZ_CHECK(vestrel::ParseResultRule(vestrel::FormatResultRule(rule)) == rule);
    } catch (const vestrel::RuleSyntaxError&) {
    }
    // The same bytes as a profile line of every engine title: its rules, or a problem told.
    const vestrel::EngineRules rules({{"T", text}});
    try {
        const vestrel::ProfileRules profile = vestrel::ParseProfileRules(text);
        FUZZ_CHECK(rules.ProblemOf("T").empty());
        FUZZ_CHECK((rules.For("T") == nullptr) == profile.Results.empty());
        FUZZ_CHECK((rules.NextFor("T") == nullptr) == !profile.Next.has_value());
        const vestrel::ProfileRules again =
            vestrel::ParseProfileRules(vestrel::FormatProfileRules(profile));
        FUZZ_CHECK(again.Results == profile.Results && again.Next == profile.Next);
    } catch (const vestrel::RuleSyntaxError&) {
        FUZZ_CHECK(rules.For("T") == nullptr && rules.NextFor("T") == nullptr);
        FUZZ_CHECK(!rules.ProblemOf("T").empty());
    }
    return 0;
}
