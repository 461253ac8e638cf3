// The proxy: addresses typed, the system's choice read from the environment, and requests sent
// through a real proxy on loopback (tinyproxy, started by the test).
#include "support/recording_port.h"
#include "support/test_server.h"
#include "support/tiny_proxy.h"
#include "support/unresolvable_host.h"
#include "web/failure_words.h"
#include "web/network.h"
#include "web/proxy.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace vestrel {
namespace {

using namespace std::chrono_literals;
using test::TestServer;

struct AddressCase {
    std::string address;
    std::string problemStart; // empty: the address is good
};

TEST(ProxyAddress, OnlyAHostAndPortOfAKnownSchemeIsTaken) {
    const AddressCase cases[] = {
        {"http://proxy.example:3128", ""},
        {"https://proxy.example", ""},
        {"socks5://127.0.0.1:1080", ""},
        {"socks5h://user:pw@proxy.example:1080", ""},
        {"HTTP://proxy.example:8080/", ""},
        {"proxy.example:3128", "A proxy address starts with http://, https://, socks5://"},
        {"ftp://proxy.example", "A proxy address starts with"},
        {"socks4://proxy.example", "A proxy address starts with"},
        {"", "A proxy address starts with"},
        {"http://", "Not a proxy address"},
        {"http://proxy example", "Not a proxy address"},
        {"http://proxy.example:3128/path", "A proxy address names a host and a port"},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string problem = ProxyAddressProblem(c.address);
        if (c.problemStart.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_TRUE(problem.starts_with(c.problemStart)) << problem;
        }
    }
}

TEST(ProxyAddress, ThePasswordIsTakenOutAndPutBack) {
    const ProxyCredentials split = SplitProxyPassword("http://alice:s%40cret@proxy.example:3128");
    EXPECT_EQ(split.Password, "s@cret");
    EXPECT_EQ(split.Address.find("cret"), std::string::npos) << split.Address;
    EXPECT_NE(split.Address.find("alice@proxy.example:3128"), std::string::npos) << split.Address;
    EXPECT_TRUE(ProxyNamesUser(split.Address));
    const std::string whole = WithProxyPassword(split.Address, "s@cret");
    EXPECT_EQ(SplitProxyPassword(whole).Password, "s@cret");

    EXPECT_EQ(SplitProxyPassword("http://proxy.example:3128").Password, "");
    EXPECT_EQ(SplitProxyPassword("http://proxy.example:3128").Address, "http://proxy.example:3128");
    EXPECT_FALSE(ProxyNamesUser("http://proxy.example:3128"));
    // No user, nowhere to put a password.
    EXPECT_EQ(WithProxyPassword("http://proxy.example:3128", "pw"), "http://proxy.example:3128");
}

// An address libcurl cannot read still gives up its password, and no problem names it.
TEST(ProxyAddress, ARefusedAddressGivesUpItsPassword) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://alice:pw@127.0.0.1:99999", "http://alice@127.0.0.1:99999"},
        {"http://alice:pw@proxy example:3128", "http://alice@proxy example:3128"},
        {"alice:pw@p:3128", "alice@p:3128"},
        {"http://alice:p@w@h:99999", "http://alice@h:99999"},
        {"http://alice@h:99999", "http://alice@h:99999"},
        {"http://h:99999", "http://h:99999"},
    };
    for (const auto& [address, shown] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(SplitProxyPassword(address).Address, shown);
        EXPECT_EQ(ProxyAddressProblem(address).find("pw"), std::string::npos)
            << ProxyAddressProblem(address);
        EXPECT_EQ(ProxyAddressProblem(address).find("p@w"), std::string::npos);
    }
    EXPECT_EQ(SplitProxyPassword("http://alice:p@w@h:99999").Password, "p@w");
}

// Sets the proxy variables of a case and puts back what was there.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::map<std::string, std::string>& values) {
        for (const char* name : kNames) {
            if (const char* old = std::getenv(name)) {
                saved_[name] = old;
            }
            ::unsetenv(name);
        }
        for (const auto& [name, value] : values) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ProxyEnvironment() {
        for (const char* name : kNames) {
            ::unsetenv(name);
        }
        for (const auto& [name, value] : saved_) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                             "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                             "no_proxy",    "NO_PROXY"};
    std::map<std::string, std::string> saved_;
};

struct SystemCase {
    std::map<std::string, std::string> environment;
    std::string scheme, host, proxy;
};

TEST(ProxyFor, TheSystemsProxyComesFromTheEnvironment) {
    const std::string p = "http://proxy:3128";
    const SystemCase cases[] = {
        {{}, "http", "example.com", ""},
        {{{"http_proxy", p}}, "http", "example.com", p},
        {{{"http_proxy", p}}, "https", "example.com", ""},
        // HTTP_PROXY in capitals may come from a request header: never read.
        {{{"HTTP_PROXY", p}}, "http", "example.com", ""},
        {{{"https_proxy", p}}, "https", "example.com", p},
        {{{"HTTPS_PROXY", p}}, "https", "example.com", p},
        {{{"all_proxy", p}}, "https", "example.com", p},
        {{{"ALL_PROXY", p}}, "http", "example.com", p},
        {{{"http_proxy", p}, {"no_proxy", "example.com"}}, "http", "example.com", ""},
        {{{"http_proxy", p}, {"no_proxy", "example.com"}}, "http", "www.example.com", ""},
        {{{"http_proxy", p}, {"no_proxy", ".example.com"}}, "http", "example.com", ""},
        {{{"http_proxy", p}, {"no_proxy", "example.com"}}, "http", "notexample.com", p},
        {{{"http_proxy", p}, {"NO_PROXY", "a.test, example.com"}}, "http", "example.com", ""},
        {{{"http_proxy", p}, {"no_proxy", "*"}}, "http", "anything.test", ""},
        {{{"http_proxy", p}, {"no_proxy", "127.0.0.1"}}, "http", "127.0.0.1", ""},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.scheme + "://" + c.host);
        const ProxyEnvironment environment(c.environment);
        EXPECT_EQ(ProxyFor({ProxyMode::System, {}, {}, {}}, c.scheme, c.host), c.proxy);
        // The other modes do not look at the environment.
        EXPECT_EQ(ProxyFor({ProxyMode::None, "http://x:1", {}, {}}, c.scheme, c.host), "");
        EXPECT_EQ(ProxyFor({ProxyMode::Manual, "http://x:1", {}, {}}, c.scheme, c.host),
                  "http://x:1");
    }
}

class ProxiedNetworkTest : public ::testing::Test {
protected:
    ProxiedNetworkTest() : net(port) { server.Get("/page", TestServer::Text("hello")); }

    HttpResult Get(const std::string& url) {
        body.clear();
        HttpRequest request = net.Request(HttpMethod::Get, url);
        request.Body = [this](std::string_view bytes) {
            body.append(bytes);
            return true;
        };
        return net.Fetch(std::move(request));
    }
    // The Via header of the server's last request: the proxy's mark.
    std::string LastVia() const { return server.Requests().back().Header("Via"); }

    test::RecordingPort port;
    Network net;
    TestServer server;
    std::string body;
};

TEST_F(ProxiedNetworkTest, RequestsGoThroughTheProxyChosen) {
    const test::TinyProxy proxy;
    net.Proxy = {ProxyMode::Manual, proxy.Url(), {}, {}};
    HttpResult result = Get(server.Url("/page"));
    EXPECT_TRUE(result.Succeeded()) << result.Error;
    EXPECT_EQ(body, "hello");
    EXPECT_NE(LastVia().find("tinyproxy"), std::string::npos);

    net.Proxy = {ProxyMode::None, proxy.Url(), {}, {}};
    result = Get(server.Url("/page"));
    EXPECT_TRUE(result.Succeeded()) << result.Error;
    EXPECT_EQ(LastVia(), "");

    {
        const ProxyEnvironment environment({{"http_proxy", proxy.Url()}});
        net.Proxy = {ProxyMode::System, {}, {}, {}};
        result = Get(server.Url("/page"));
        EXPECT_TRUE(result.Succeeded()) << result.Error;
        EXPECT_NE(LastVia().find("tinyproxy"), std::string::npos);
    }
    {
        const ProxyEnvironment environment(
            {{"http_proxy", proxy.Url()}, {"no_proxy", "localhost,127.0.0.1"}});
        result = Get(server.Url("/page"));
        EXPECT_TRUE(result.Succeeded()) << result.Error;
        EXPECT_EQ(LastVia(), "");
    }
}

TEST_F(ProxiedNetworkTest, AProxyThatAsksForALoginSaysSo) {
    const test::TinyProxy proxy("alice", "s3cret");
    net.Proxy = {ProxyMode::Manual, proxy.Url(), {}, {}};
    HttpResult result = Get(server.Url("/page"));
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(FailureWords(result, net.Downloads), "proxy needs a login");
    EXPECT_TRUE(server.Requests().empty());

    net.Proxy = {
        ProxyMode::Manual,
        WithProxyPassword("http://alice@127.0.0.1:" + std::to_string(proxy.Port()), "s3cret"),
        {},
        {}};
    result = Get(server.Url("/page"));
    EXPECT_TRUE(result.Succeeded()) << result.Error;
    EXPECT_EQ(body, "hello");
}

TEST_F(ProxiedNetworkTest, AProxyThatCannotBeReachedIsNamedAndFailsQuickly) {
    struct Case {
        std::string proxy;
        HttpFailure failure;
        std::string words;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(test::ClosedPort()), HttpFailure::ProxyRefused,
         "proxy refused the connection"},
        {"socks5://127.0.0.1:" + std::to_string(test::ClosedPort()), HttpFailure::ProxyRefused,
         "proxy refused the connection"},
        {"http://" + test::kUnresolvableHost + ":3128", HttpFailure::ProxyUnresolved,
         "cannot resolve proxy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proxy);
        net.Proxy = {ProxyMode::Manual, c.proxy, {}, {}};
        const HttpResult result = Get(server.Url("/page"));
        EXPECT_EQ(result.Failure, c.failure) << result.Error;
        EXPECT_EQ(FailureWords(result, net.Downloads), c.words);
    }
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
} // namespace vestrel
