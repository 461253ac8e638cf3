// Result pages captured from real engines: every result a person marked on a page becomes a row.
#include "search/search_run_fixture.h"
#include "support/serp_pages.h"
#include "web/url_tools.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <netdb.h>

namespace vestrel::test {
namespace {

const std::string kSerpDir = std::string(VESTREL_TEST_DATA_DIR) + "/serp/";

bool HostResolves(const std::string& host) {
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, nullptr, &found);
    if (found != nullptr) {
        ::freeaddrinfo(found);
    }
    return result == 0;
}

struct RealPage {
    std::string name;
    // Marked results on this host are relative links of the page: they join to the engine,
    // here the local server, and are compared by what follows the host.
    std::string ownHost;
};

class RealPagesTest : public SearchRunTest, public ::testing::WithParamInterface<RealPage> {};

TEST_P(RealPagesTest, EveryMarkedResultBecomesARow) {
    const RealPage& page = GetParam();
    const std::vector<std::string> marked =
        MarkedResults(ReadFileBytes(kSerpDir + page.name + ".expected.json"));
    ASSERT_FALSE(marked.empty());

    std::vector<std::string> expected;
    bool external = false;
    for (const std::string& url : marked) {
        if (!page.ownHost.empty() && url.starts_with(page.ownHost)) {
            expected.push_back(server.BaseUrl() + AdmittedAddress(url.substr(page.ownHost.size())));
        } else {
            expected.push_back(AdmittedAddress(url));
            external = true;
        }
    }
    // The probes of links to real hosts must fail, or a redirect would change the rows.
    if (external && HostResolves(ParseUrl(marked.front()).Host)) {
        GTEST_SKIP() << "host names resolve here: the probes would reach the real hosts";
    }

    server.Get("/serp", TestServer::Text(ReadFileBytes(kSerpDir + page.name + ".html")));
    WriteEngines({EngineLine("Captured", "/serp")});
    WriteExclusions({});
    const auto started = std::chrono::steady_clock::now();
    Go("query");
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);

    const std::vector<std::string> rows = RowUrls();
    size_t found = 0;
    for (const std::string& url : expected) {
        const bool listed = std::find(rows.begin(), rows.end(), url) != rows.end();
        EXPECT_TRUE(listed) << url;
        found += listed ? 1 : 0;
    }
    std::cout << "[ serp     ] " << page.name << ": " << found << " of " << expected.size()
              << " marked results became rows (" << rows.size() << " rows, "
              << Requested("HEAD").size() << " local probes, " << took.count() << " ms)\n";
    EXPECT_EQ(CacheFileCount(), 0u);
}

// One captured page checked against its rows written out by hand: the page's own links joined
// to the engine, "&amp;" read as "&", the UTF-8 escapes of its titles decoded, the escapes of
// reserved characters ("%3A", "%3D", "%26") kept, each address listed once. Links to other hosts
// are excluded, so no probe leaves this machine.
TEST_F(SearchRunTest, TheChineseWikipediaPageGivesExactlyTheseRows) {
    server.Get("/serp", TestServer::Text(ReadFileBytes(kSerpDir + "zhwikipedia_prob_2018.html")));
    WriteEngines({EngineLine("Captured", "/serp")});
    WriteExclusions({"wikipedia.org", "wikimedia", "mediawiki.org", "wikiversity.org",
                     "wikibooks.org", "wiktionary.org", "creativecommons.org"});
    Go("prob");

    const std::vector<std::string> paths = {
        "/#mw-head",
        "/#p-search",
        "/w/index.php?title=Special:搜索&profile=default&search=prob&fulltext=1",
        "/w/index.php?title=Special:搜索&profile=images&search=prob&fulltext=1",
        "/w/index.php?title=Special:搜索&profile=all&search=prob&fulltext=1",
        "/w/index.php?title=Special:搜索&profile=advanced&search=prob&fulltext=1",
        "/w/index.php?title=Special:搜索&search=prix&fulltext=1&profile=default",
        "/w/index.php?title=Prob&action=edit&redlink=1",
        "/wiki/西可早熟禾",
        "/wiki/埃尔米特多项式",
        "/wiki/M/M/1",
        "/wiki/糙早熟禾",
        "/wiki/生日問題",
        "/wiki/瑪麗·戴莉",
        "/wiki/额尔齐斯河",
        "/wiki/毘舍離",
        "/wiki/Kriesha_Chu_(韓國歌手)",
        "/wiki/拜仁慕尼黑_(篮球)",
        "/wiki/宇宙暴脹",
        "/wiki/Flow_Blow",
        "/wiki/砂石狸藻",
        "/wiki/波莱尔－坎泰利引理",
        "/wiki/维特比算法",
        "/wiki/WZebra",
        "/wiki/篮球联邦联赛",
        "/wiki/正交矩阵",
        "/wiki/置換",
        "/wiki/古布立吞語",
        "/w/index.php?title=Special:搜索&limit=20&offset=20&profile=default&search=prob",
        "/w/index.php?title=Special:搜索&limit=20&offset=0&profile=default&search=prob",
        "/w/index.php?title=Special:搜索&limit=50&offset=0&profile=default&search=prob",
        "/w/index.php?title=Special:搜索&limit=100&offset=0&profile=default&search=prob",
        "/w/index.php?title=Special:搜索&limit=250&offset=0&profile=default&search=prob",
        "/w/index.php?title=Special:搜索&limit=500&offset=0&profile=default&search=prob",
        "/wiki/Special:我的讨论页",
        "/wiki/Special:我的贡献",
        "/w/"
        "index.php?title=Special:创建账户&returnto=Special%3A搜索&returntoquery=search%3Dprob%"
        "26profile%3Ddefault%26fulltext%3D1",
        "/w/"
        "index.php?title=Special:用户登录&returnto=Special%3A搜索&returntoquery=search%3Dprob%"
        "26profile%3Ddefault%26fulltext%3D1",
        "/w/index.php?search=prob&title=Special%3A搜索&profile=default&fulltext=1",
        "/wiki/Wikipedia:首页",
        "/wiki/Wikipedia:分类索引",
        "/wiki/Portal:特色內容",
        "/wiki/Portal:新聞動態",
        "/wiki/Special:最近更改",
        "/wiki/Special:随机页面",
        "/wiki/Help:目录",
        "/wiki/Wikipedia:社群首页",
        "/wiki/Wikipedia:方針與指引",
        "/wiki/Wikipedia:互助客栈",
        "/wiki/Wikipedia:知识问答",
        "/wiki/Wikipedia:字词转换",
        "/wiki/Wikipedia:IRC聊天频道",
        "/wiki/Wikipedia:联络我们",
        "/wiki/Wikipedia:关于",
        "/wiki/Project:上传",
        "/wiki/Special:特殊页面",
        "/w/index.php?title=Special:搜索&search=prob&profile=default&fulltext=1&printable=yes",
        "/wiki/Wikipedia:免责声明",
    };
    EXPECT_EQ(RowUrls(), Urls(paths));
    // The probe asked for what the row holds, escaped again for the request line.
    std::vector<std::string> targets;
    for (const SeenRequest& request : server.Requests()) {
        targets.push_back(request.target);
    }
    const std::string signUp =
        "/w/index.php?title=Special:%E5%88%9B%E5%BB%BA%E8%B4%A6%E6%88%B7&returnto=Special%3A%E6%90%"
        "9C%E7%B4%A2&returntoquery=search%3Dprob%26profile%3Ddefault%26fulltext%3D1";
    EXPECT_NE(std::find(targets.begin(), targets.end(), signUp), targets.end());
}

INSTANTIATE_TEST_SUITE_P(
    Captured, RealPagesTest,
    ::testing::Values(RealPage{"bing_dan-robitzski_2022", ""}, RealPage{"brave_copyq_2022", ""},
                      RealPage{"zhwikipedia_prob_2018", "https://zh.wikipedia.org"}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace vestrel::test
