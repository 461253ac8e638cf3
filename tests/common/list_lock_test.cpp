// The list lock that makes two writers of one list take turns, and the editors' save that does
// not write over another program's change without a question.
#include "common/line_file.h"
#include "common/list_lock.h"
#include "common/short_text.h"
#include "support/temp_dir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vestrel {
namespace {

using namespace std::chrono_literals;

// A lock another process holds makes a writer wait, then fail with a message that says why;
// once it is let go the writer goes on at once.
TEST(ListLockTest, ASecondWriterWaitsThenFailsOrGoesOn) {
    test::TempDir dir;
    const std::string list = dir.File("exclude.lst");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const ListLock lock(list);
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &byte, 1);
        std::this_thread::sleep_for(600ms);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const auto start = std::chrono::steady_clock::now();
    try {
        const ListLock waiting(list, 100ms);
        FAIL() << "the lock was taken twice";
    } catch (const ListBusyError& e) {
        EXPECT_EQ(std::string(e.what()), list + " is being changed by another program; try again");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    {
        // The holder lets go within its 600 ms: a writer that waits long enough goes on.
        const ListLock after(list, 10s);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(std::filesystem::exists(ListLock::LockPath(list)));
    ::close(ready[0]);
    ::close(ready[1]);
}

// The editor's save writes only over the list it read, unless told to overwrite.
TEST(ListLockTest, WriteIfUnchangedWritesOverOnlyWhatWasRead) {
    test::TempDir dir;
    const std::string list = dir.File("Vestrel.lst");
    WriteLines(list, {"read"});
    const FileStamp seen = StampOf(list);
    const auto write = [&list] { WriteLines(list, {"editor"}); };
    WriteLines(list, {"read", "added elsewhere"});

    EXPECT_FALSE(WriteIfUnchanged(list, seen, false, write));
    EXPECT_EQ(ReadLines(list), (std::vector<std::string>{"read", "added elsewhere"}));
    EXPECT_TRUE(WriteIfUnchanged(list, seen, true, write));
    EXPECT_EQ(ReadLines(list), std::vector<std::string>{"editor"});
    EXPECT_TRUE(WriteIfUnchanged(list, StampOf(list), false, write));
    // A list that was missing when the editor opened and still is may be created.
    const std::string fresh = dir.File("new.lst");
    EXPECT_TRUE(WriteIfUnchanged(fresh, StampOf(fresh), false, [&] { WriteLines(fresh, {"x"}); }));
    EXPECT_EQ(ReadLines(fresh), std::vector<std::string>{"x"});
}

struct ShortCase {
    std::string text;
    std::size_t max;
    std::string shown;
};

// Long texts are cut, never inside a UTF-8 character, and say so with "…".
TEST(ShortTextTest, CutsLongTextsAtACharacterBoundary) {
    const ShortCase cases[] = {
        {"", 4, ""},
        {"abcd", 4, "abcd"},
        {"abcde", 4, "abcd\xE2\x80\xA6"},
        {"ab\xC3\xA9z", 3, "ab\xE2\x80\xA6"}, // é would be split
        {"\xE4\xBD\x99\xE4\xBD\x99", 4, "\xE4\xBD\x99\xE2\x80\xA6"},
        {std::string(5000, 'p'), kShownTextBytes,
         std::string(kShownTextBytes, 'p') + "\xE2\x80\xA6"},
    };
    for (const ShortCase& c : cases) {
        EXPECT_EQ(ShortText(c.text, c.max), c.shown) << c.text.substr(0, 20);
    }
}

} // namespace
} // namespace vestrel
