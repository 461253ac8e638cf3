/*
 * Checks the exclusion list as it lies on disk: loading splits the bytes into entries, while
 * saving and appending write each entry followed by CR LF. The tests write raw bytes, call the
 * list functions and compare either the resulting bytes or the entries loaded back. Some also keep
 * an ExclusionFilter open on the same path, to show that a saved or appended change counts at its
 * next question. The failure tests look at the type of the exception and often its text, and
 * several check that a refused file keeps its size or content.
 */
#include "common/errors.h"
#include "common/line_file.h"
#include "common/readable_file.h"
#include "exclusions/exclusion_file.h"
#include "exclusions/exclusion_filter.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vestrel {
namespace {

using Lines = std::vector<std::string>;

// Binary mode keeps CR and LF bytes as given. The stream closes on return, so the bytes are in the
// file before the next step reads it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class ExclusionFileTest : public testing::Test {
protected:
    test::TempDir dir_;
    // Must stay below dir_: members are initialised in order of declaration, and this one calls
    // dir_.File. No file exists yet, which the tests of a missing file rely on.
    const std::string path_ = dir_.File("exclude.lst");
};

TEST_F(ExclusionFileTest, LoadKeepsEveryLineEmptyOnesIncluded) {
    // LF, CR LF and a lone CR each end a line: "a\n" gives "a", "\r\n" gives "", "b\r" gives "b",
    // and "c" counts without a break.
    WriteBytes(path_, "a\n\r\nb\rc");
    EXPECT_EQ(LoadExclusions(path_), (Lines{"a", "", "b", "c"}));
}

TEST_F(ExclusionFileTest, LoadOfAMissingFileThrowsWithThePath) {
    try {
        LoadExclusions(path_);
        FAIL() << "no error";
    } catch (const FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path_);
    }
}

TEST_F(ExclusionFileTest, SaveWritesEveryEntryWithCrLfAndLoadGivesThemBack) {
    // A repeated, an empty and a blank-padded entry show that nothing is merged, dropped or
    // trimmed on the way out or back.
    const Lines entries{"ads", "", "ads", " spaced "};
    SaveExclusions(path_, entries);
    EXPECT_EQ(ReadFileBytes(path_), "ads\r\n\r\nads\r\n spaced \r\n");
    EXPECT_EQ(LoadExclusions(path_), entries);
}

TEST_F(ExclusionFileTest, SavingNoEntriesEmptiesTheFileAndExcludesNothing) {
    WriteBytes(path_, "h.x\r\n");
    // Built before the save, so the last check shows that an open filter notices the emptied file.
    ExclusionFilter filter(path_);
    EXPECT_FALSE(filter.IsAllowed("http://h.x/"));
    SaveExclusions(path_, {});
    EXPECT_EQ(ReadFileBytes(path_), "");
    EXPECT_TRUE(filter.IsAllowed("http://h.x/"));
}

TEST_F(ExclusionFileTest, SaveIntoAMissingFolderThrowsCreateError) {
    const std::string path = dir_.File("no-such-folder/exclude.lst");
    try {
        SaveExclusions(path, {"a"});
        FAIL() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
}

struct AppendCase {
    // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
    // digits or underscores.
    const char* name;
    std::string before; // the file's bytes
    std::string entry;
    std::string after;
};

class AppendExclusionTest : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendExclusionTest, AddsTheEntryAsTheLastLine) {
    test::TempDir dir;
    const std::string path = dir.File("exclude.lst");
    WriteBytes(path, GetParam().before);
    AppendExclusion(path, GetParam().entry);
    EXPECT_EQ(ReadFileBytes(path), GetParam().after);
}

// Appending also normalises the lines already there: "one\ntwo" plus "three" becomes three lines
// that each end in CR LF, so "two" gains the break it lacked.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendExclusionTest,
    testing::Values(AppendCase{"ToEmptyFile", "", "http://h.x/a", "http://h.x/a\r\n"},
                    AppendCase{"AfterLastLineWithoutBreak", "one\ntwo", "three",
                               "one\r\ntwo\r\nthree\r\n"},
                    AppendCase{"KeepsEmptyLines", "one\n\n", "two", "one\r\n\r\ntwo\r\n"},
                    AppendCase{"RepeatedEntryAgain", "h.x\r\n", "h.x", "h.x\r\nh.x\r\n"},
                    AppendCase{"EmptyEntryAsEmptyLine", "h.x\r\n", "", "h.x\r\n\r\n"}),
    [](const testing::TestParamInfo<AppendCase>& info) { return info.param.name; });

TEST_F(ExclusionFileTest, AppendToAMissingFileThrowsAndCreatesNothing) {
    EXPECT_THROW(AppendExclusion(path_, "http://h.x/"), FileOpenError);
    EXPECT_FALSE(std::filesystem::exists(path_));
    // The whole folder is checked, so a temporary file left beside the list would fail the test
    // too.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(ExclusionFileTest, AppendedEntryExcludesFromTheNextAddress) {
    WriteBytes(path_, "");
    ExclusionFilter filter(path_);
    EXPECT_TRUE(filter.IsAllowed("http://h.x/page"));
    AppendExclusion(path_, "h.x");
    EXPECT_FALSE(filter.IsAllowed("http://h.x/page"));
}

// Neither the editor's load nor the Exclude command takes a file over the limit, and the file
// stays as it was.
TEST_F(ExclusionFileTest, ReadersRefuseAFileOverTheLimitWithItsSize) {
    const struct {
        const char* name;
        std::function<void()> read;
    } readers[] = {{"load", [this] { LoadExclusions(path_); }},
                   {"append", [this] { AppendExclusion(path_, "h.x"); }}};
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        WriteBytes(path_, "");
        // Growing the emptied file by truncate fills it with NUL bytes, one more than the limit,
        // without writing them out.
        ASSERT_EQ(::truncate(path_.c_str(), off_t(kExclusionListLimit) + 1), 0);
        try {
            reader.read();
            // Unlike FAIL, this does not leave the test, so the size check and the other reader
            // still run.
            ADD_FAILURE() << "no error";
        } catch (const FileTooLargeError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The exclusion list " + path_ + " is larger than 64 MB");
        }
        EXPECT_EQ(std::filesystem::file_size(path_), kExclusionListLimit + 1);
    }
    // A file of exactly the limit is accepted. NUL bytes hold no line break, so they come back as
    // one entry.
    ASSERT_EQ(::truncate(path_.c_str(), off_t(kExclusionListLimit)), 0);
    EXPECT_EQ(LoadExclusions(path_), Lines{std::string(kExclusionListLimit, '\0')});
}

// An entry holding a line break would come back as two entries: it is refused, the file kept.
TEST_F(ExclusionFileTest, AnEntryWithALineBreakIsRefused) {
    WriteBytes(path_, "a\r\n");
    for (const std::string entry : {"x\ny", "x\ry", "\r\n"}) {
        try {
            AppendExclusion(path_, entry);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "An exclusion entry cannot hold a line break");
        }
    }
    EXPECT_EQ(LoadExclusions(path_), Lines{"a"});
}

// A pipe in place of the list is refused by every reader at once, saying what it is.
TEST_F(ExclusionFileTest, APipeIsRefusedByEveryReader) {
    // Opening a pipe for reading normally waits for a writer, and none exists here: a reader that
    // simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    EXPECT_THROW(LoadExclusions(path_), NotAFileError);
    EXPECT_THROW(AppendExclusion(path_, "x"), NotAFileError);
    // Building the filter on a pipe does not throw; the refusal comes with the first question.
    ExclusionFilter filter(path_);
    EXPECT_THROW(filter.IsAllowed("http://a.y/"), NotAFileError);
}

} // namespace
} // namespace vestrel
