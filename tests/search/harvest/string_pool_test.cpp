// The contexts' string pool: each text once under one number, found again, kept in place while
// more come, and copied or moved whole.
#include "search/harvest/string_pool.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vestrel::test {
namespace {

TEST(StringPool, HoldsEachTextOnceAgainstAPlainMap) {
    StringPool pool;
    std::map<std::string, uint32_t> plain;
    std::vector<std::string_view> seen; // views taken as texts came, read again at the end
    std::mt19937 random(3);
    for (int n = 0; n < 20000; ++n) {
        // Short names mostly, some of every length up to past a block.
        const std::size_t length = random() % 50 == 0 ? random() % 6000 : random() % 12;
        std::string text(length, 'a');
        for (char& c : text) {
            c = static_cast<char>('a' + random() % 3);
        }
        const uint32_t id = pool.Intern(text);
        const auto [at, added] = plain.emplace(text, static_cast<uint32_t>(plain.size()));
        ASSERT_EQ(id, at->second) << text;
        if (added) {
            seen.push_back(pool[id]);
        }
    }
    ASSERT_EQ(pool.size(), plain.size());
    for (const auto& [text, id] : plain) {
        EXPECT_EQ(pool.Find(text), id);
        EXPECT_EQ(pool[id], text);
        EXPECT_EQ(seen[id], text); // never moved
    }
    EXPECT_EQ(pool.Find("not there"), kNoString);
    EXPECT_EQ(StringPool().Find(""), kNoString);
}

TEST(StringPool, CopiesAndMovesWhole) {
    StringPool pool;
    const uint32_t div = pool.Intern("DIV");
    const uint32_t empty = pool.Intern("");
    const uint32_t long_ = pool.Intern(std::string(5000, 'x'));

    StringPool copy(pool);
    pool.Intern("only in the first");
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy.Find("DIV"), div);
    EXPECT_EQ(copy.Find(""), empty);
    EXPECT_EQ(copy[long_], std::string(5000, 'x'));
    EXPECT_EQ(copy.Find("only in the first"), kNoString);
    EXPECT_EQ(copy.Intern("A"), 3u);

    StringPool assigned;
    assigned.Intern("gone");
    assigned = copy;
    EXPECT_EQ(assigned.Find("gone"), kNoString);
    EXPECT_EQ(assigned.Find("A"), 3u);

    const std::string_view kept = copy[div];
    StringPool moved(std::move(copy));
    EXPECT_EQ(moved[div].data(), kept.data()); // the texts stay where they were
    EXPECT_EQ(moved.Find("DIV"), div);
    // What is moved from takes new texts.
    EXPECT_EQ(copy.Intern("SPAN"), 0u); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(copy[0], "SPAN");
    EXPECT_EQ(copy.Find("DIV"), kNoString);
}

} // namespace
} // namespace vestrel::test
