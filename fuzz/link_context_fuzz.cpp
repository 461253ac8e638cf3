// The harvest with link contexts over arbitrary page bytes: the same links as without, one
// context per link, every link's elements a finite chain no deeper than the element stack holds,
// and rules whose names come from the page itself matched without a failure.
#include "fuzz/fuzz_check.h"
#include "search/harvest/element_stack.h"
#include "search/harvest/harvest.h"
#include "search/harvest/link_context.h"
#include "search/rules/result_rule.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

const std::string kBase = "https://search.example.com";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    vestrel::LinkContexts contexts;
    const vestrel::LinkList with = vestrel::HarvestPage(page, kBase, &contexts);
    const vestrel::LinkList without = vestrel::HarvestPage(page, kBase);
    FUZZ_CHECK(with.size() == without.size());
    for (size_t n = 0; n < with.size(); ++n) {
        FUZZ_CHECK(with[n] == without[n]);
    }
    FUZZ_CHECK(contexts.size() == with.size());

    vestrel::ResultRule rule;
    const vestrel::StringPool& strings = contexts.Strings();
    for (size_t n = 0; n < contexts.size(); ++n) {
        const vestrel::ContextNode& link = contexts.Link(n);
        FUZZ_CHECK(strings[link.Tag] == "A");
        size_t depth = 0;
        for (const vestrel::ContextNode* node = contexts.Parent(link); node != nullptr;
             node = contexts.Parent(*node)) {
            FUZZ_CHECK(++depth <= vestrel::ElementStack::kMaxDepth);
            for (const uint32_t c : contexts.Classes(*node)) {
                FUZZ_CHECK(!strings[c].empty());
                if (rule.Alternatives.size() < 3 &&
                    strings[c].find('|') == std::string_view::npos) {
                    rule.Alternatives.push_back(
                        {{vestrel::ConditionKind::InsideClass, std::string(strings[c])}});
                }
            }
        }
        FUZZ_CHECK(!contexts.Describe(n).empty());
    }
    if (!rule.empty()) {
        const vestrel::PageRule onPage(rule, contexts);
        const std::vector<bool> keep = onPage.MatchAll();
        FUZZ_CHECK(keep.size() == with.size());
        FUZZ_CHECK(with.Selected(keep).size() <= with.size());
    }
    return 0;
}
