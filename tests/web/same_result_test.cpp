// The same result across engines: the address compared without what does not change the page.
#include "web/same_result.h"

#include <gtest/gtest.h>
#include <string>

namespace vestrel {
namespace {

struct KeyCase {
    const char* address;
    const char* key;
};

class SameResultKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SameResultKeyTest, GivesTheKey) {
    EXPECT_EQ(SameResultKey(GetParam().address), GetParam().key) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameResultKeyTest,
    ::testing::Values(KeyCase{"https://www.Example.COM/a/b", "example.com/a/b"},
                      KeyCase{"http://example.com/a/b/", "example.com/a/b"},
                      KeyCase{"https://example.com:443/a", "example.com/a"},
                      KeyCase{"http://example.com:80/a", "example.com/a"},
                      // Another scheme's default port is a port of its own.
                      KeyCase{"http://example.com:443/a", "example.com:443/a"},
                      KeyCase{"https://example.com:8443/a", "example.com:8443/a"},
                      KeyCase{"https://example.com/a#section", "example.com/a"},
                      KeyCase{"https://example.com/?utm_source=x&utm_Medium=y", "example.com"},
                      KeyCase{"https://example.com/p?id=3&gclid=abc&fbclid=d&msclkid=e&page=2",
                              "example.com/p?id=3&page=2"},
                      KeyCase{"https://example.com/p?UTM_CAMPAIGN=z&q=1#top", "example.com/p?q=1"},
                      // The path keeps its letter case and its other parameters their order.
                      KeyCase{"https://example.com/Wiki/Page?b=2&a=1",
                              "example.com/Wiki/Page?b=2&a=1"},
                      KeyCase{"//www.example.com/x", "example.com/x"},
                      KeyCase{"https://wwwexample.com/", "wwwexample.com"}, KeyCase{"", ""}));

TEST(SameResultKey, TrackingParametersAreOneTable) {
    for (const char* name : {"utm_source", "utm_anything", "gclid", "FBCLID", "msclkid"}) {
        EXPECT_TRUE(IsTrackingParameter(name)) << name;
    }
    for (const char* name : {"q", "id", "page", "utm", "ref"}) {
        EXPECT_FALSE(IsTrackingParameter(name)) << name;
    }
}

} // namespace
} // namespace vestrel
