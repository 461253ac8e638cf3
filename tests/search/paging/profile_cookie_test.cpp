// The cookies a profile line names for its engine ("; cookie NAME=VALUE"): read beside the
// other parts, written back as read, and refused when they are no NAME=VALUE.
#include "search/paging/next_page_rule.h"
#include "search/rules/result_rule.h"
#include "search/run/results_only.h"

#include <gtest/gtest.h>

namespace vestrel {
namespace {

TEST(ProfileCookie, CookiesAreReadBesideTheRulesAndWrittenBackAsRead) {
    const ProfileRules rules =
        ParseProfileRules(".g <h3> ; next a.next ; cookie CONSENT=YES+ ; cookie SOCS=CAI");
    EXPECT_EQ(rules.Cookies, (std::vector<std::string>{"CONSENT=YES+", "SOCS=CAI"}));
    ASSERT_TRUE(rules.Next.has_value());
    EXPECT_EQ(ParseProfileRules(FormatProfileRules(rules)).Cookies, rules.Cookies);

    const ProfileRules alone = ParseProfileRules("; cookie CONSENT=YES+");
    EXPECT_TRUE(alone.Results.empty());
    EXPECT_EQ(alone.Cookies, std::vector<std::string>{"CONSENT=YES+"});

    const EngineRules engines(
        {{"Google", ".g <h3> ; cookie A=1 ; cookie B=2"}, {"Bing", ".b_algo <h2>"}});
    EXPECT_EQ(engines.CookiesFor("Google"), "A=1; B=2");
    EXPECT_EQ(engines.CookiesFor("Bing"), "");
    EXPECT_EQ(engines.CookiesFor("Yahoo"), "");
}

TEST(ProfileCookie, ACookieThatIsNoNameAndValueIsRefused) {
    for (const char* text :
         {"; cookie", "; cookie CONSENT", "; cookie =YES", "; cookie A B=1", "; cookie A,B=1"}) {
        EXPECT_THROW(ParseProfileRules(text), RuleSyntaxError) << text;
    }
}

} // namespace
} // namespace vestrel
