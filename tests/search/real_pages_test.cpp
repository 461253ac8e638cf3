// Result pages captured from real engines: every result a person marked on a page becomes a row.
#include "search_run_fixture.h"
#include "web/url_tools.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <netdb.h>

namespace vestrel::test {
namespace {

const std::string kSerpDir = std::string(VESTREL_TEST_DATA_DIR) + "/serp/";

// The "url" strings of the objects in the top-level "results" array of an expected-results
// file: a small scan of JSON strings and nesting, enough for these files.
std::vector<std::string> MarkedResults(const std::string& json) {
    std::vector<std::string> urls;
    int depth = 0;
    std::string lastKey;
    bool inResults = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
            if (depth < 2) {
                inResults = false;
            }
        } else if (c == '"') {
            std::string text;
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\' && i + 1 < json.size()) {
                    ++i;
                }
                text += json[i];
            }
            const size_t next = json.find_first_not_of(" \t\r\n", i + 1);
            if (next != std::string::npos && json[next] == ':') {
                lastKey = text;
                if (depth == 1 && text == "results") {
                    inResults = true;
                }
            } else if (inResults && depth == 3 && lastKey == "url") {
                urls.push_back(text);
            }
        }
    }
    return urls;
}

// An address as a harvested link becomes one: decoded, one apostrophe off each end.
std::string AsAdmitted(const std::string& address) {
    std::string link = UrlDecode(address);
    if (!link.empty() && link.front() == '\'') {
        link.erase(0, 1);
    }
    if (!link.empty() && link.back() == '\'') {
        link.pop_back();
    }
    return link;
}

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
            expected.push_back(server.BaseUrl() + AsAdmitted(url.substr(page.ownHost.size())));
        } else {
            expected.push_back(AsAdmitted(url));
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
