/*
 * Checks ExclusionFilter against real files in a temporary folder: what it answers, how it fails
 * and how it follows changes to its list. A test writes the list, builds a filter on the path and
 * asks IsAllowed, which returns false when an entry occurs in the address. The filter is never
 * told that the file has changed, so each later IsAllowed call must notice a rewrite, a removal or
 * a new size by itself. Single cases are pinned in a table, and a larger generated set is compared
 * with the plain search in NaiveAllowed.
 */
#include "common/errors.h"
#include "common/line_file.h"
#include "exclusions/exclusion_file.h"
#include "exclusions/exclusion_filter.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vestrel {
namespace {

// Rewrites an existing file in place, so its inode stays the same. The stream is closed when the
// function returns, so the next read by the filter sees the bytes.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// One list and one address. The name becomes part of the test name, so it must be unique and made
// of letters, digits or underscores.
struct FilterCase {
    const char* name;
    // Each entry becomes a line of the file; an empty one must exclude nothing.
    std::vector<std::string> entries;
    std::string address;
    bool allowed;
};

class ExclusionFilterCases : public testing::TestWithParam<FilterCase> {};

// The entries pass through WriteLines and the file, so splitting the list into lines is tested
// along with the matching.
TEST_P(ExclusionFilterCases, AnswersLikeASubstringSearchIgnoringCase) {
    test::TempDir dir;
    const std::string path = dir.File("exclude.lst");
    WriteLines(path, GetParam().entries);
    ExclusionFilter filter(path);
    EXPECT_EQ(filter.IsAllowed(GetParam().address), GetParam().allowed);
}

// Some cases aim at falling back inside the automaton. With "abcx" and "bcd", the address "abcd"
// follows the first entry up to "abc"; then "d" does not fit, and only the fallback to "bc" lets
// it complete "bcd". With "aab", the third "a" of "aaab" must fall back to "aa" and not to the
// start, or the "b" would complete nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExclusionFilterCases,
    testing::Values(
        FilterCase{"EntryInPath", {"ads"}, "http://h.x/ADS/1", false},
        FilterCase{"EntryInHost", {"ads"}, "http://ads.y/", false},
        FilterCase{"UpperEntryLowerAddress",
                   {"BING.COM/SEARCH?"},
                   "https://www.bing.com/search?q=a",
                   false},
        FilterCase{"NoEntryOccurs", {"ads", "bing.com/"}, "http://h.x/page", true},
        FilterCase{"EmptyFile", {}, "http://h.x/", true},
        FilterCase{"OnlyEmptyLines", {"", "", ""}, "http://h.x/", true},
        FilterCase{"EmptyLineBesideAnEntry", {"", "zzz", ""}, "http://h.x/zzz", false},
        FilterCase{"EmptyAddress", {"a"}, "", true},
        FilterCase{"EntryIsWholeAddress", {"http://h.x/"}, "HTTP://H.X/", false},
        FilterCase{"EntryLongerThanAddress", {"http://h.x/long"}, "http://h.x/", true},
        FilterCase{"PrefixOfAnotherEntry", {"abcd", "bc"}, "xxbcxx", false},
        FilterCase{"MatchOnlyThroughFailureLink", {"abcx", "bcd"}, "abcd", false},
        FilterCase{"NestedEntryAtEnd", {"xabcy", "abc"}, "--xabc", false},
        FilterCase{"OverlapNeitherComplete", {"ababa", "babba"}, "ababb", true},
        FilterCase{"RepeatedPrefixRestart", {"aab"}, "aaab", false},
        FilterCase{"BlankInsideEntry", {"a b"}, "x a b y", false},
        FilterCase{"BlankEntryNotTrimmed", {" "}, "http://h.x/", true},
        FilterCase{"HighBytesExact", {"caf\xc3\xa9"}, "http://h.x/CAF\xc3\xa9", false},
        // Only A-Z change case: the upper-case form of a non-ASCII letter is another byte string.
        FilterCase{
            "HighBytesNotCaseFolded", {"\xc3\xa9t\xc3\xa9"}, "http://h.x/\xc3\x89T\xc3\x89", true},
        FilterCase{"ByteAbove127AfterPrefix", {"a\xff"}, "xa\xfe a\xff", false},
        FilterCase{"NonLetterNotFolded", {"["}, "http://h.x/{", true}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// The plain rule, for comparing the automaton with on many entries.
bool NaiveAllowed(const std::vector<std::string>& entries, const std::string& address) {
    // Folds only a to z, byte by byte. The library's toupper would depend on the locale and is
    // undefined for negative char values, which bytes above 127 can be.
    auto upper = [](std::string s) {
        for (char& c : s) {
            if (c >= 'a' && c <= 'z') {
                c = char(c - 'a' + 'A');
            }
        }
        return s;
    };
    const std::string a = upper(address);
    for (const std::string& e : entries) {
        // find reports an empty string at position 0 of any address, so without the first test one
        // empty entry would exclude everything.
        if (!e.empty() && a.find(upper(e)) != std::string::npos) {
            return false;
        }
    }
    return true;
}

TEST(ExclusionFilter, AgreesWithPlainSearchOnManyOverlappingEntries) {
    test::TempDir dir;
    const std::string path = dir.File("exclude.lst");
    // Short entries over a two-letter alphabet overlap in every way the automaton must handle.
    std::vector<std::string> entries;
    // The fixed seed gives the same entries and addresses on every run, so a failure can be
    // repeated.
    unsigned seed = 7;
    // A linear congruential generator: unsigned arithmetic wraps by definition, and the comma
    // makes the lambda return the second expression. The low bits of such a generator repeat
    // quickly, so the result, 0 to 32767, is taken from higher ones.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int i = 0; i < 40; ++i) {
        std::string e;
        // Three to six letters.
        const unsigned length = 3 + next() % 4;
        for (unsigned k = 0; k < length; ++k) {
            e += (next() % 2) ? 'a' : 'B';
        }
        entries.push_back(e);
    }
    WriteLines(path, entries);
    ExclusionFilter filter(path);
    int excluded = 0;
    for (int i = 0; i < 500; ++i) {
        std::string address;
        // Zero to eleven letters, so some addresses are shorter than any entry. Letters come in
        // both cases, while the entries hold "a" and "B", so both sides need folding.
        const unsigned length = next() % 12;
        for (unsigned k = 0; k < length; ++k) {
            address += "aAbB"[next() % 4];
        }
        const bool expected = NaiveAllowed(entries, address);
        excluded += expected ? 0 : 1;
        ASSERT_EQ(filter.IsAllowed(address), expected) << address;
    }
    // If all addresses fell on one side, a filter with a constant answer would pass the comparison
    // too. These two checks rule that out.
    EXPECT_GT(excluded, 0);
    EXPECT_LT(excluded, 500);
}

// Building the filter stands outside the try block, so a missing file must not fail there but at
// the question. The second round shows that the first failure is not turned into an answer.
TEST(ExclusionFilter, MissingFileThrowsWithThePathEveryTime) {
    test::TempDir dir;
    const std::string path = dir.File("exclude.lst");
    ExclusionFilter filter(path);
    for (int i = 0; i < 2; ++i) {
        try {
            filter.IsAllowed("http://h.x/");
            // FAIL records a failure and returns from the test; it throws nothing that the catch
            // below could swallow.
            FAIL() << "no error";
        } catch (const FileOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
    }
}

TEST(ExclusionFilter, FileRemovedAfterAReadThrowsAndCountsAgainWhenBack) {
    test::TempDir dir;
    const std::string path = dir.File("exclude.lst");
    WriteLines(path, {"ads"});
    ExclusionFilter filter(path);
    EXPECT_FALSE(filter.IsAllowed("http://ads.y/"));
    std::filesystem::remove(path);
    // The list read before the removal must not go on answering, neither at the first question nor
    // at the second.
    EXPECT_THROW(filter.IsAllowed("http://ads.y/"), FileOpenError);
    EXPECT_THROW(filter.IsAllowed("http://ads.y/"), FileOpenError);
    WriteLines(path, {"other"});
    // The address refused earlier is now allowed, so nothing of the removed list is left.
    EXPECT_TRUE(filter.IsAllowed("http://ads.y/"));
    EXPECT_FALSE(filter.IsAllowed("http://other.y/"));
}

// The version a caller may keep an answer by: the same while the list says the same (a file written
// again with the same text, or only its letter case changed), another once it says something else.
TEST(ExclusionFilter, TheVersionChangesWithWhatTheListSays) {
    test::TempDir dir;
    const std::string path = dir.File("exclude.lst");
    WriteLines(path, {"ads"});
    ExclusionFilter filter(path);
    EXPECT_FALSE(filter.IsAllowed("http://ads.example/"));
    // Version is asked after IsAllowed at each step, when that call has already had to deal with
    // the file as it now stands.
    const std::uint64_t first = filter.Version();
    WriteLines(path, {"ADS"});
    EXPECT_FALSE(filter.IsAllowed("http://ads.example/"));
    EXPECT_EQ(filter.Version(), first);
    WriteLines(path, {"tracker"});
    EXPECT_TRUE(filter.IsAllowed("http://ads.example/"));
    EXPECT_NE(filter.Version(), first);
}

TEST(ExclusionFilter, FolderInPlaceOfTheFileThrows) {
    test::TempDir dir;
    const std::string path = dir.File("exclude.lst");
    // On Linux a folder can be opened for reading and only the read fails, so a successful open
    // does not yet mean there is a list.
    std::filesystem::create_directory(path);
    ExclusionFilter filter(path);
    EXPECT_THROW(filter.IsAllowed("http://h.x/"), FileOpenError);
}

TEST(ExclusionFilter, UnreadableFileThrows) {
    // Permission bits do not stop root, so mode 0 would cause no error for it.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    test::TempDir dir;
    const std::string path = dir.File("exclude.lst");
    WriteLines(path, {"ads"});
    ::chmod(path.c_str(), 0);
    ExclusionFilter filter(path);
    EXPECT_THROW(filter.IsAllowed("http://h.x/"), FileOpenError);
}

// A file of `size` NUL bytes that takes no room on the disk.
void WriteSparseFile(const std::string& path, off_t size) {
    // truncate does not create a file, so an empty one has to exist first. Extending it then
    // leaves a hole that reads as NUL bytes.
    WriteBytes(path, "");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

TEST(ExclusionFilter, FileOverTheLimitFailsWithItsSizeEveryTime) {
    test::TempDir dir;
    const std::string path = dir.File("exclude.lst");
    // One byte over the limit, the smallest size that must be refused.
    WriteSparseFile(path, off_t(kExclusionListLimit) + 1);
    ExclusionFilter filter(path);
    for (int i = 0; i < 2; ++i) {
        try {
            filter.IsAllowed("http://h.x/");
            FAIL() << "no error";
        } catch (const FileTooLargeError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The exclusion list " + path + " is larger than 64 MB");
        }
    }
    // Cut back to the limit, the file is read again and counts.
    WriteSparseFile(path, off_t(kExclusionListLimit));
    // The file is now a single entry of NUL bytes without a line break, as long as the limit. A
    // short address cannot contain it, but an address of equally many NULs does, which shows that
    // the list was read to its last byte.
    EXPECT_TRUE(filter.IsAllowed("http://h.x/"));
    EXPECT_FALSE(filter.IsAllowed(std::string(kExclusionListLimit, '\0')));
}

class ExclusionFilterChange : public testing::Test {
protected:
    // Must stay declared before path_, whose initialiser uses it: members are initialised in the
    // order of their declaration.
    test::TempDir dir_;
    const std::string path_ = dir_.File("exclude.lst");
};

TEST_F(ExclusionFilterChange, EntryAddedByTheEditorCountsFromTheNextAddress) {
    WriteLines(path_, {"aaa"});
    ExclusionFilter filter(path_);
    EXPECT_TRUE(filter.IsAllowed("http://h.x/bbb"));
    WriteLines(path_, {"aaa", "bbb"});
    EXPECT_FALSE(filter.IsAllowed("http://h.x/bbb"));
    WriteLines(path_, {});
    EXPECT_TRUE(filter.IsAllowed("http://h.x/aaa"));
}

// Rewritten in place with the same length straight after a read: inode, size and (within one
// clock tick) both times can be equal, and the new content must still count.
TEST_F(ExclusionFilterChange, SameSizeRewriteInPlaceRightAfterAReadCounts) {
    WriteBytes(path_, "aaa\r\n");
    ExclusionFilter filter(path_);
    // Even rounds start with "aaa" in the file and odd ones with "bbb", so IsAllowed for "aaa"
    // equals odd. Many rounds make it likely that some rewrites fall into the same clock tick as
    // the read before them.
    for (int round = 0; round < 200; ++round) {
        const bool odd = round % 2 != 0;
        ASSERT_EQ(filter.IsAllowed("http://h.x/aaa"), odd) << round;
        ASSERT_EQ(filter.IsAllowed("http://h.x/bbb"), !odd) << round;
        // Writes the content the next round expects; both texts are five bytes long, so the size
        // never gives the change away.
        WriteBytes(path_, odd ? "aaa\r\n" : "bbb\r\n");
    }
}

TEST_F(ExclusionFilterChange, SameSizeRewriteWithTheOldModificationTimeCounts) {
    WriteBytes(path_, "aaa\r\n");
    struct stat before {};
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);
    ExclusionFilter filter(path_);
    EXPECT_FALSE(filter.IsAllowed("http://h.x/aaa"));
    WriteBytes(path_, "bbb\r\n");
    // utimensat takes the access time first and the modification time second. It cannot set the
    // change time, so after this call inode, size and modification time match the first version,
    // and a filter comparing only those would keep the old list.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
    EXPECT_TRUE(filter.IsAllowed("http://h.x/aaa"));
    EXPECT_FALSE(filter.IsAllowed("http://h.x/bbb"));
}

// The second and third rounds must answer like the first, for a refused address as well as for an
// allowed one.
TEST_F(ExclusionFilterChange, UnchangedFileKeepsAnswering) {
    WriteLines(path_, {"aaa"});
    ExclusionFilter filter(path_);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(filter.IsAllowed("http://h.x/aaa"));
        EXPECT_TRUE(filter.IsAllowed("http://h.x/bbb"));
    }
}

} // namespace
} // namespace vestrel
