#include "search/run/profile_update.h"

#include "engines/result_profiles.h"

namespace vestrel {

std::string SaveEngineRules(const std::string& profilesPath, const std::string& title,
                            const ResultRule* results, const NextPageRule* next,
                            const ResultBlock* block) {
    ProfileRules rules;
    try {
        rules = ParseProfileRules(RuleTextFor(ReadProfiles(profilesPath), title));
    } catch (const RuleSyntaxError&) {
        // The line was broken before; what was learned now stands alone.
    }
    if (results != nullptr) {
        rules.Results = *results;
        // The block of the rule before may not be this one's.
        rules.Block = block == nullptr ? std::nullopt : std::optional<ResultBlock>(*block);
    }
    if (next != nullptr) {
        rules.Next = *next;
    }
    const std::string text = FormatProfileRules(rules);
    SaveProfiles(profilesPath, {EngineProfile{title, text}});
    return text;
}

} // namespace vestrel
