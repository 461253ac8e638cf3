#include "common/errors.h"
#include "common/line_file.h"
#include "common/readable_file.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path dir_;
};

TEST_F(LineFileTest, WritesCrLfAfterEveryLineAndReadsItBack) {
    const std::string path = PathOf("a.lst");
    WriteLines(path, {"one", "", "three"});
    EXPECT_EQ(ReadFileBytes(path), "one\r\n\r\nthree\r\n");
    EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"one", "", "three"}));
}

// The writer sends its lines out in blocks: lines larger than a block, and many small ones
// across block ends, arrive whole and in order; lines made in pieces are one line.
TEST_F(LineFileTest, LinesWrittenAsTheyAreMadeArriveWholeAcrossBlocks) {
    const std::string path = PathOf("big.lst");
    std::vector<std::string> lines = {std::string(3 << 20, 'x')};
    for (int k = 0; k < 100000; ++k) {
        lines.push_back("line " + std::to_string(k));
    }
    WriteLinesBy(path, [&lines](LineWriter& writer) {
        for (const std::string& line : lines) {
            writer.Text(std::string_view(line).substr(0, 3));
            writer.Text(std::string_view(line).substr(3));
            writer.End();
        }
    });
    EXPECT_EQ(ReadLines(path), lines);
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

// Every failure to read after the open succeeded reads as the open failure, with the path.
TEST_F(LineFileTest, ReadFailuresAfterTheOpenNameThePath) {
    const std::string folder = PathOf("a folder.lst");
    fs::create_directories(folder);
    // Reading the process's own memory from address 0 fails with an I/O error.
    for (const std::string& path : {folder, std::string("/proc/self/mem")}) {
        try {
            ReadLines(path);
            FAIL() << "no error for " << path;
        } catch (const FileOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
        EXPECT_THROW(ReadFileBytes(path), FileOpenError) << path;
    }
}

// A file that does not tell its size is read to its end all the same.
TEST_F(LineFileTest, ReadsFilesThatDoNotTellTheirSize) {
    struct stat st {};
    ASSERT_EQ(::stat("/proc/self/status", &st), 0);
    ASSERT_EQ(st.st_size, 0);
    const std::vector<std::string> lines = ReadLines("/proc/self/status");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("Name:", 0), 0u);
}

// A pipe without a writer would hold the reader for good, a device would feed it for ever: what
// is no regular file is refused at once, saying what it is.
TEST_F(LineFileTest, WhatIsNoFileIsRefusedWithoutWaiting) {
    const std::string pipe = PathOf("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {pipe, std::string("/dev/zero"), std::string("/dev/null")}) {
        try {
            ReadLines(path);
            FAIL() << "no error for " << path;
        } catch (const NotAFileError& e) {
            EXPECT_EQ(std::string(e.what()), path + " is not a file");
        }
        EXPECT_THROW(ReadFileBytes(path), NotAFileError) << path;
        EXPECT_THROW(ReadLines(path, kEngineListLimit), NotAFileError) << path;
    }
}

// Each kind of file with a limit is refused, naming its kind, when it is larger, before a byte
// is read; a file of the limit itself is read.
TEST_F(LineFileTest, AFileOverItsKindsLimitIsRefusedBeforeItIsRead) {
    for (const SizeLimit& limit : {kEngineListLimit, kPhraseFileLimit, kRulesFileLimit}) {
        SCOPED_TRACE(limit.Kind);
        const std::string path = PathOf("big");
        const off_t bytes = off_t(limit.Megabytes) << 20;
        { std::ofstream(path, std::ios::binary) << ""; }
        ASSERT_EQ(::truncate(path.c_str(), bytes + 1), 0); // sparse: nothing is written
        try {
            ReadLines(path, limit);
            FAIL() << "no error";
        } catch (const FileTooLargeError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("The ") + limit.Kind + " " + path +
                                                 " is larger than " +
                                                 std::to_string(limit.Megabytes) + " MB");
        }
    }
    const std::string path = PathOf("at-limit");
    { std::ofstream(path, std::ios::binary) << ""; }
    ASSERT_EQ(::truncate(path.c_str(), off_t(kRulesFileLimit.Megabytes) << 20), 0);
    EXPECT_EQ(ReadLines(path, kRulesFileLimit).size(), 1u);
}

// A file its owner made read-only is refused, as the write itself would be, and stays whole:
// the folder would let the rename replace it. Run as an ordinary user (as root, in a child
// process that takes the user "nobody").
TEST_F(LineFileTest, AReadOnlyTargetIsRefusedAndKeptWhole) {
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    fs::permissions(dir_, fs::perms::all);
    struct Case {
        const char* name;
        mode_t mode;
        bool refused;
    };
    for (const Case& c : {Case{"read-only", 0444, true}, Case{"read-write", 0644, false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(std::string(c.name) + ".csv");
        WriteFile(path, "old\r\n");
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const auto attempt = [&path] {
            try {
                WriteLines(path, {"new"});
                return 0;
            } catch (const FileCreateError& e) {
                return std::string(e.what()) == "Cannot create file " + path ? 1 : 2;
            }
        };
        int outcome = -1;
        if (root) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                _exit(::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0 ? attempt() : 3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            outcome = WEXITSTATUS(status);
        } else {
            outcome = attempt();
        }
        EXPECT_EQ(outcome, c.refused ? 1 : 0);
        EXPECT_EQ(ReadFileBytes(path), c.refused ? "old\r\n" : "new\r\n");
    }
}

TEST(HasLineBreakTest, FindsCrAndLfAnywhere) {
    for (const std::string& text :
         std::vector<std::string>{"a\nb", "\r", "ab\r\n", std::string("\0\n", 2)}) {
        EXPECT_TRUE(HasLineBreak(text)) << text;
    }
    for (const std::string& text :
         std::vector<std::string>{"", "ab", "a\tb", std::string("a\0b", 3), "\x85"}) {
        EXPECT_FALSE(HasLineBreak(text)) << text;
    }
}

TEST_F(LineFileTest, ReadsLargeFilesWhole) {
    std::vector<std::string> lines;
    for (int i = 0; i < 50'000; ++i) {
        lines.push_back("line " + std::to_string(i) + std::string(size_t(i % 97), 'x'));
    }
    const std::string path = PathOf("large.lst");
    WriteLines(path, lines);
    EXPECT_EQ(ReadLines(path), lines);
}

// The line reader gives the lines ReadLines gives, read in blocks: a CR LF split by a block's
// end is one line end, a line longer than a block comes whole; and it stops when told.
TEST_F(LineFileTest, LinesReadInBlocksAreTheWholeFilesLines) {
    const std::string path = PathOf("blocks.lst");
    std::string bytes =
        std::string((1 << 20) - 1, 'a') + "\r\nb\rc\n" + std::string(3 << 20, 'd') + "\r\n\r\nlast";
    WriteFile(path, bytes);
    std::vector<std::string> read;
    ReadLinesBy(path, [&read](std::string_view line) {
        read.emplace_back(line);
        return true;
    });
    EXPECT_EQ(read, ReadLines(path));
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[1], "b");
    EXPECT_EQ(read[5], "last");
    std::vector<std::string> first;
    ReadLinesBy(path, [&first](std::string_view line) {
        first.emplace_back(line.substr(0, 4));
        return first.size() < 2;
    });
    EXPECT_EQ(first, (std::vector<std::string>{"aaaa", "b"}));
    EXPECT_THROW(ReadLinesBy(PathOf("missing.lst"), [](std::string_view) { return true; }),
                 FileOpenError);
}

struct LinkCase {
    const char* name;
    // Relative to the test folder: the links in order, each pointing at the next, then the file.
    std::vector<std::string> chain;
    bool absolute; // the links hold absolute paths
    bool targetExists;
};

class LineFileLinkTest : public LineFileTest, public testing::WithParamInterface<LinkCase> {};

// A list kept elsewhere and linked into the program folder stays linked: the write goes to the
// file the links lead to, through a temporary file in that file's own folder.
TEST_P(LineFileLinkTest, WritesThroughTheLinkAndKeepsIt) {
    const LinkCase& c = GetParam();
    fs::create_directories(dir_ / "program");
    fs::create_directories(dir_ / "lists" / "deeper");
    const fs::path target = dir_ / c.chain.back();
    if (c.targetExists) {
        WriteLines(target.string(), {"old"});
        fs::permissions(target,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    std::vector<std::string> linkTexts;
    for (size_t i = 0; i + 1 < c.chain.size(); ++i) {
        const fs::path link = dir_ / c.chain[i];
        const fs::path next = dir_ / c.chain[i + 1];
        const fs::path text = c.absolute ? next : next.lexically_relative(link.parent_path());
        fs::create_symlink(text, link);
        linkTexts.push_back(text.string());
    }

    const std::string path = (dir_ / c.chain.front()).string();
    WriteLines(path, {"new", "lines"});

    for (size_t i = 0; i + 1 < c.chain.size(); ++i) {
        const fs::path link = dir_ / c.chain[i];
        ASSERT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(fs::read_symlink(link).string(), linkTexts[i]);
    }
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(ReadFileBytes(target.string()), "new\r\nlines\r\n");
    EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"new", "lines"}));
    if (c.targetExists) {
        EXPECT_EQ(fs::status(target).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    // Nothing else is left in any folder: no temporary file beside a link or the target.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        files += entry.is_directory() ? 0 : 1;
    }
    EXPECT_EQ(files, c.chain.size());
}

INSTANTIATE_TEST_SUITE_P(
    Links, LineFileLinkTest,
    testing::Values(LinkCase{"relative", {"program/exclude.lst", "lists/mine.lst"}, false, true},
                    LinkCase{"absolute", {"program/exclude.lst", "lists/mine.lst"}, true, true},
                    LinkCase{"chain",
                             {"program/exclude.lst", "lists/link.lst", "lists/deeper/mine.lst"},
                             false,
                             true},
                    LinkCase{"dangling", {"program/exclude.lst", "lists/new.lst"}, false, false}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(LineFileTest, ALoopOfLinksCannotBeWritten) {
    const std::string a = PathOf("a.lst");
    const std::string b = PathOf("b.lst");
    fs::create_symlink(b, a);
    fs::create_symlink(a, b);
    try {
        WriteLines(a, {"x"});
        FAIL() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + a);
    }
    EXPECT_TRUE(fs::is_symlink(a));
    EXPECT_TRUE(fs::is_symlink(b));
}

// A save killed before its rename leaves "<name>.XXXXXX" behind (mkstemp's six letters and
// digits, owner-only permissions). The next save of that name removes such files, and nothing
// else.
TEST_F(LineFileTest, ASaveRemovesTheStaleTemporaryFilesOfItsName) {
    const std::string path = PathOf("exclude.lst");
    const auto make = [&](const std::string& name, fs::perms perms) {
        WriteFile(PathOf(name), "partial");
        fs::permissions(PathOf(name), perms);
    };
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms shared = owner | fs::perms::group_read | fs::perms::others_read;
    const std::vector<std::string> stale = {"exclude.lst.a1B2c3", "exclude.lst.ZZZZZZ",
                                            "exclude.lst.000000"};
    const std::vector<std::string> kept = {
        "exclude.lst.a1B2c",    // five places
        "exclude.lst.a1B2c3d",  // seven places
        "exclude.lst.a1-2c3",   // not a letter or digit
        "exclude.lst_a1B2c3",   // no dot
        "Exclude.lst.a1B2c3",   // another name
        "exclude.ls.a1B2c3",    // another name
        "exclude.lst.a1B2c3.x", // something after it
        "other.lst.a1B2c3",     // another file's
    };
    for (const std::string& name : stale) {
        make(name, owner);
    }
    for (const std::string& name : kept) {
        make(name, owner);
    }
    make("exclude.lst.shared", shared);                 // a user's file: wider permissions
    fs::create_directory(PathOf("exclude.lst.Folder")); // a folder
    fs::create_symlink(PathOf("exclude.lst.a1B2c3d"), PathOf("exclude.lst.Linked"));
    // Another save at work holds its temporary file: it is left alone.
    make("exclude.lst.InWork", owner);
    const int held = ::open(PathOf("exclude.lst.InWork").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    WriteLines(path, {"entry"});
    ::close(held);

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        names.insert(entry.path().filename().string());
    }
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({"exclude.lst", "exclude.lst.shared", "exclude.lst.Folder",
                     "exclude.lst.Linked", "exclude.lst.InWork"});
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ReadLines(path), std::vector<std::string>{"entry"});
    EXPECT_EQ(ReadFileBytes(PathOf("exclude.lst.a1B2c3d")), "partial");
}

// A failed save removes nothing: only a save that has replaced its file tidies up after others.
TEST_F(LineFileTest, AFailedSaveLeavesTemporaryFilesAlone) {
    const std::string blocked = PathOf("blocked.lst");
    fs::create_directories(blocked);
    WriteFile(PathOf("blocked.lst.a1B2c3"), "partial");
    fs::permissions(PathOf("blocked.lst.a1B2c3"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THROW(WriteLines(blocked, {"x"}), FileCreateError);
    EXPECT_TRUE(fs::exists(PathOf("blocked.lst.a1B2c3")));
}

} // namespace
} // namespace vestrel
