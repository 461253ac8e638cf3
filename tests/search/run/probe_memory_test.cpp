#include "search/run/probe_memory.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unordered_map>

namespace vestrel {
namespace {

// Where an address ended comes back byte for byte however much of it the two share.
TEST(ProbeMemoryTest, AnEndComesBackAsItWasKept) {
    const std::string longPath(300, 'x');
    const struct {
        const char* name;
        std::string address;
        std::string final;
    } cases[] = {
        {"a redirect on its host", "http://h/r/a/b", "http://h/m/r/a/b"},
        {"to itself", "http://h/a", "http://h/a"},
        {"nowhere (a failed probe)", "http://h/b", ""},
        {"to a shorter address", "http://h/abcabc", "http://h/abc"},
        {"to a longer one of the same end", "http://h/abc", "http://h/abcabc"},
        {"another host", "http://a/x", "https://b.example/y?z"},
        {"a long address", "http://h/" + longPath, "http://h/m/" + longPath + "/"},
        {"an empty address", "", "http://h/"},
        {"bytes of every value", std::string("\0\x80\xff/a", 5), std::string("\xff\0/a", 4)},
    };
    ProbeMemory memory;
    for (const auto& c : cases) {
        memory.Emplace(c.address, c.final);
    }
    EXPECT_EQ(memory.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(memory.Find(c.address), c.final);
    }
    EXPECT_EQ(memory.Find("http://h/r/a/"), std::nullopt);
    EXPECT_EQ(memory.Find("HTTP://H/A"), std::nullopt); // addresses are bytes, case counted
}

TEST(ProbeMemoryTest, TheFirstAnswerIsKeptAndOnlyASelfEndIsLetGo) {
    ProbeMemory memory;
    memory.Emplace("http://h/old", "http://h/new");
    memory.Emplace("http://h/old", "http://h/other");
    memory.Emplace("http://h/new", "http://h/new");
    EXPECT_EQ(memory.Find("http://h/old"), "http://h/new");
    memory.ForgetIfSelf("http://h/old"); // it ended elsewhere: kept
    memory.ForgetIfSelf("http://h/new");
    memory.ForgetIfSelf("http://h/unknown");
    EXPECT_EQ(memory, (ProbeMemory{{"http://h/old", "http://h/new"}}));
    memory.Emplace("http://h/new", "http://h/newer"); // let go: a new answer is kept
    EXPECT_EQ(memory.Find("http://h/new"), "http://h/newer");
    EXPECT_NE(memory, (ProbeMemory{{"http://h/old", "http://h/new"}}));
}

// A run's many addresses against a plain map of the same: through the table's growth, the
// entries let go and the moves of the bytes that follow.
TEST(ProbeMemoryTest, ManyEntriesAgreeWithAPlainMap) {
    std::mt19937 random(7);
    ProbeMemory memory;
    std::unordered_map<std::string, std::string> model;
    std::vector<std::string> addresses;
    for (int n = 0; n < 60000; ++n) {
        const std::string address = "http://127.0.2." + std::to_string(random() % 16) + "/r/" +
                                    std::to_string(random() % 40000) + "/" +
                                    std::string(random() % 90, 'p');
        addresses.push_back(address);
        const std::string final =
            random() % 5 == 0 ? "http://127.0.2.1/m" + address.substr(15) : address;
        memory.Emplace(address, final);
        model.emplace(address, final);
        if (random() % 3 != 0) {
            const std::string& gone = addresses[random() % addresses.size()];
            memory.ForgetIfSelf(gone);
            if (const auto it = model.find(gone); it != model.end() && it->second == gone) {
                model.erase(it);
            }
        }
    }
    ASSERT_EQ(memory.size(), model.size());
    for (const std::string& address : addresses) {
        const auto it = model.find(address);
        ASSERT_EQ(memory.Find(address),
                  it == model.end() ? std::nullopt : std::optional<std::string>(it->second))
            << address;
    }
    // Held compactly: the addresses' own bytes and little more.
    std::size_t bytes = 0;
    for (const auto& [address, final] : model) {
        bytes += address.size();
    }
    EXPECT_LT(memory.Bytes(), bytes * 2 + (std::size_t(1) << 20));
}

} // namespace
} // namespace vestrel
