/*
 * Runs the shipped exclusion list against sample addresses and checks which ones the filter lets
 * through. Both suites feed the same test: one holds addresses that must pass, the other those
 * that must be dropped. Several hosts appear in both, so an entry that is too broad fails the
 * first suite and one that is too narrow fails the second.
 */
#include "exclusions/exclusion_filter.h"

#include <gtest/gtest.h>
#include <string>

namespace vestrel {
namespace {

struct DefaultCase {
    std::string address;
    bool allowed;
};

class DefaultExclusions : public testing::TestWithParam<DefaultCase> {};

// The shipped list must keep the engines' own navigation out, and never an organic result,
// including one the engine wraps in a redirect link on its own host.
TEST_P(DefaultExclusions, KeepOrganicResultsAndDropEngineNavigation) {
    // The filter is loaded from the file anew for each case, so no case depends on another.
    ExclusionFilter filter(std::string(VESTREL_SOURCE_DIR) + "/data/exclude.lst");
    EXPECT_EQ(filter.IsAllowed(GetParam().address), GetParam().allowed) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Organic, DefaultExclusions,
    testing::Values(
        DefaultCase{"https://futurism.com/neoscope/meet-bv1-newest-covid-variant", true},
        DefaultCase{"https://github.com/hluk/CopyQ", true},
        DefaultCase{"https://zh.wikipedia.org/wiki/生日問題", true},
        DefaultCase{"https://en.wikipedia.org/wiki/Red_fox", true},
        DefaultCase{"https://www.microsoft.com/en-us/windows", true},
        DefaultCase{"https://brave.com/download/", true},
        DefaultCase{"https://blog.mojeek.com/2023/01/post.html", true},
        DefaultCase{"https://www.yahoo.com/news/some-story.html", true},
        DefaultCase{"https://duckduckgo.com/l/?uddg=https://example.org/page&rut=abc", true},
        DefaultCase{"https://r.search.yahoo.com/_ylt=Aw/RV=2/RE=1/RO=10/RU=https://example.org/"
                    "/RK=2/RS=x-",
                    true},
        DefaultCase{"https://www.bing.com/ck/a?!&&p=ab&u=a1aHR0cHM6Ly9leGFtcGxlLm9yZy8&ntb=1",
                    true}));

// The counterparts differ from the allowed addresses by subdomain, path or page prefix:
// "search.brave.com" against "brave.com/download/", "/y.js" against "/l/", "Special:" against
// "Red_fox". When an entry in the list changes, both suites have to be looked at together.
INSTANTIATE_TEST_SUITE_P(
    Navigation, DefaultExclusions,
    testing::Values(DefaultCase{"javascript:void(0);", false},
                    DefaultCase{"https://www.bing.com/search?q=Dan+Robitzski&first=11&FORM=PERE",
                                false},
                    DefaultCase{"https://www.bing.com/images/search?q=x&FORM=HDRSC2", false},
                    DefaultCase{"https://www.bing.com/?FORM=Z9FD1", false},
                    DefaultCase{"http://go.microsoft.com/fwlink/?LinkID=246338", false},
                    DefaultCase{"https://search.brave.com/search?q=CopyQ&offset=1", false},
                    DefaultCase{"https://cdn.search.brave.com/serp/v1/static/css/a.css", false},
                    DefaultCase{"https://html.duckduckgo.com/html/", false},
                    DefaultCase{"https://duckduckgo.com/y.js?ad_domain=shop.example&u3=x", false},
                    DefaultCase{"https://www.mojeek.com/search?q=fox&s=11", false},
                    DefaultCase{"https://zh.wikipedia.org/wiki/Special:随机页面", false},
                    DefaultCase{"https://zh.wikipedia.org/wiki/Wikipedia:首页", false},
                    DefaultCase{"https://en.wikipedia.org/w/index.php?search=fox&offset=20", false},
                    DefaultCase{"https://zh.wiktionary.org/wiki/Special:Search?search=prob", false},
                    DefaultCase{"https://search.yahoo.com/search;_ylt=A?p=fox&b=11", false},
                    DefaultCase{"https://images.search.yahoo.com/search/images?p=fox", false}));

} // namespace
} // namespace vestrel
