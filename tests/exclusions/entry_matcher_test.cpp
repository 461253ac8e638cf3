#include "exclusions/entry_matcher.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vestrel {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return s;
}

// The rule itself: some non-empty entry, upper-cased, inside the upper-cased address.
bool PlainMatches(const std::vector<std::string>& entries, const std::string& address) {
    const std::string a = Upper(address);
    for (const std::string& e : entries) {
        if (!e.empty() && a.find(Upper(e)) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string Joined(const std::vector<std::string>& entries, const char* lineEnd = "\r\n") {
    std::string text;
    for (const std::string& e : entries) {
        text += e + lineEnd;
    }
    return text;
}

struct MatchCase {
    const char* name;
    std::string text; // the list as the file holds it
    std::string address;
    bool matches;
};

class EntryMatcherCases : public testing::TestWithParam<MatchCase> {};

TEST_P(EntryMatcherCases, AnswersTheRule) {
    const EntryMatcher matcher(GetParam().text);
    EXPECT_EQ(matcher.Matches(GetParam().address), GetParam().matches);
}

const std::string kLong(EntryMatcher::kTrieEntryLimit + 3, 'q');

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryMatcherCases,
    testing::Values(
        // One entry alone is all tail after its first byte.
        MatchCase{"TailFollows", "abcdef\r\n", "xxABCDEFyy", true},
        MatchCase{"TailDiffersAtItsEnd", "abcdef\r\n", "xxabcdeX", false},
        MatchCase{"TailRunsPastTheAddress", "abcdef\r\n", "zzabcde", false},
        MatchCase{"TailAfterAFailedTail", "abcdef\r\n", "abcabcdef", true},
        // The path of "ab9" ends at a node reached only through the failure chain of "qa".
        MatchCase{"TailOnTheFailureChain", Joined({"qabx", "qacx", "ab9"}), "qab9", true},
        MatchCase{"TailOfAnotherEntryAfterALeaf", Joined({"xabq", "abcd"}), "xabcd", true},
        MatchCase{"EntryEndsInsideAnother", Joined({"abc", "ab"}), "-ab-", true},
        MatchCase{"EntryEndsOnlyThroughFailure", Joined({"zzabc", "zab"}), "zzab", true},
        MatchCase{"SiblingTails", Joined({"abx1", "aby2", "abz3"}), "aby1abz2abx3", false},
        MatchCase{"SiblingTailsOneWhole", Joined({"abx1", "aby2", "abz3"}), "aby1abz3", true},
        MatchCase{"Duplicates", Joined({"dup", "dup", "DUP"}), "a-Dup-b", true},
        MatchCase{"DuplicatesNotInAddress", Joined({"dup", "dup"}), "du-p", false},
        MatchCase{"LfAndCrEndLines", "one\ntwo\rthree", "THREE", true},
        MatchCase{"CrLfLeavesNoEmptyEntry", "one\r\n\r\n", "xyz", false},
        MatchCase{"LastLineWithoutBreak", "one\r\nlast", "the-last", true},
        MatchCase{"NulInsideAnEntry", std::string("a\0b\r\n", 5), std::string("xa\0bx", 5), true},
        MatchCase{"HighBytesInTail", "x\xc3\xa9t\xc3\xa9\r\n", "x\xc3\x89T\xc3\x89", false},
        MatchCase{"EntryOverTheTrieLimit", kLong + "\r\nshort\r\n", "x" + Upper(kLong) + "x", true},
        MatchCase{"EntryOverTheTrieLimitAfterAPart", kLong + "\r\n", kLong.substr(1) + "-" + kLong,
                  true},
        MatchCase{"EntryOverTheTrieLimitAbsent", kLong + "\r\n", kLong.substr(1), false},
        MatchCase{"ShortEntryBesideALongOne", kLong + "\r\nshort\r\n", "a-short-address", true}),
    [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

TEST(EntryMatcher, KeepsTheListUpperCased) {
    const EntryMatcher matcher("abc\r\n\xe9z\n");
    EXPECT_EQ(matcher.Text(), "ABC\r\n\xe9Z\n");
}

// Many short entries over a tiny alphabet share beginnings, end inside one another and split
// into tails at every depth: the automaton must agree with the rule on all of them.
TEST(EntryMatcher, AgreesWithThePlainRuleOnManyEntries) {
    std::mt19937 random(11);
    for (int list = 0; list < 60; ++list) {
        // Two to four letters, each in both cases; fewer entries leave more of them as tails.
        const std::string letters = std::string("abcdABCD").substr(0, 2 + list % 3) +
                                    std::string("ABCD").substr(0, 2 + list % 3);
        std::vector<std::string> entries;
        const int count = 1 + int(random() % (list % 2 ? 300 : 30));
        for (int i = 0; i < count; ++i) {
            std::string e;
            const size_t length = random() % 12;
            for (size_t k = 0; k < length; ++k) {
                e += letters[random() % letters.size()];
            }
            entries.push_back(e);
        }
        const EntryMatcher matcher(Joined(entries, list % 4 < 2 ? "\n" : "\r\n"));
        int matched = 0;
        for (int i = 0; i < 400; ++i) {
            std::string address;
            const size_t length = random() % 30;
            for (size_t k = 0; k < length; ++k) {
                address += (letters + "-")[random() % (letters.size() + 1)];
            }
            const bool expected = PlainMatches(entries, address);
            matched += expected ? 1 : 0;
            ASSERT_EQ(matcher.Matches(address), expected) << "list " << list << ": " << address;
        }
        EXPECT_LT(matched, 400) << list;
    }
}

// Entries over the trie's limit, some sharing long beginnings with each other and with short
// entries, against addresses that hold them whole or cut.
TEST(EntryMatcher, AgreesWithThePlainRuleOnLongEntries) {
    const std::string stem(EntryMatcher::kTrieEntryLimit - 2, 'a');
    std::vector<std::string> entries = {stem + "bbbb", stem + "bbbc", stem + "b", "ab", "ba"};
    const EntryMatcher matcher(Joined(entries));
    for (const std::string& address :
         {stem + "bbbb", stem + "bbb", "x" + stem + "bbbcx", stem.substr(1) + "bbbb",
          Upper(stem) + "B", std::string(5000, 'a'), std::string("bab")}) {
        EXPECT_EQ(matcher.Matches(address), PlainMatches(entries, address)) << address.size();
    }
    const std::vector<std::string> longOnly = {stem + "bbbb", stem + "bbbc"};
    const EntryMatcher longMatcher(Joined(longOnly));
    for (const std::string& address :
         {stem + "bbbb", stem + "bbb", "x" + stem + "bbbcx", stem.substr(1) + "bbbb"}) {
        EXPECT_EQ(longMatcher.Matches(address), PlainMatches(longOnly, address)) << address.size();
    }
}

} // namespace
} // namespace vestrel
