#include "common/errors.h"
#include "common/line_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vestrel {
namespace {

namespace fs = std::filesystem;

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

class SplitLinesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, EndsLinesAtCrLfAndCrLf) {
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLinesTest,
    testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\nb\r\n", {"a", "b"}},
                    SplitCase{"a\nb", {"a", "b"}}, SplitCase{"a\rb\r", {"a", "b"}},
                    SplitCase{"a\r\rb", {"a", "", "b"}}, SplitCase{"a\n\r\nb", {"a", "", "b"}},
                    SplitCase{"\r\n", {""}}, SplitCase{"\n\n", {"", ""}},
                    SplitCase{"a\n\rb", {"a", "", "b"}},
                    SplitCase{std::string("x\0y\n", 4), {std::string("x\0y", 3)}}));

class LineFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vestrel-linefile-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(LineFileTest, WritesCrLfAfterEveryLineAndReadsItBack) {
    const std::string path = PathOf("a.lst");
    WriteLines(path, {"one", "", "three"});
    EXPECT_EQ(ReadFileBytes(path), "one\r\n\r\nthree\r\n");
    EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"one", "", "three"}));
}

TEST_F(LineFileTest, NoLinesWritesAnEmptyFile) {
    const std::string path = PathOf("empty.lst");
    WriteLines(path, {"old"});
    WriteLines(path, {});
    EXPECT_EQ(ReadFileBytes(path), "");
}

TEST_F(LineFileTest, MissingFileFailsWithItsPath) {
    const std::string path = PathOf("missing.lst");
    try {
        ReadLines(path);
        FAIL() << "no error";
    } catch (const FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
}

TEST_F(LineFileTest, UnwritableTargetFailsAndKeepsTheOldFileWhole) {
    const std::string path = PathOf("keep.lst");
    WriteLines(path, {"kept"});
    // A folder in the way of the target: the write cannot replace it.
    const std::string blocked = PathOf("folder");
    fs::create_directories(blocked);
    try {
        WriteLines(blocked, {"x"});
        FAIL() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + blocked);
    }
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_THROW(WriteLines(PathOf("no/such/folder/x.lst"), {"x"}), FileCreateError);
    EXPECT_EQ(ReadLines(path), std::vector<std::string>{"kept"});
    // No temporary file is left behind by the failed writes.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) {
        ++entries;
    }
    EXPECT_EQ(entries, 2u);
}

} // namespace
} // namespace vestrel
