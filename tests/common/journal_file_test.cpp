// The journal file: records read back byte for byte, a file cut at any byte read up to its last
// whole record, files that are no journal refused and left alone, one run per journal, and a
// full disk that stops the journal without stopping the run.
#include "common/journal_file.h"
#include "support/file_bytes.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Fields that hold what a line format could trip on.
const std::vector<JournalRecord> kRecords = {
    {"row", {"Bing", "red fox", "http://a.example/?q=1", "Pending", "0"}},
    {"row", {"tab\there", "line\nbreak", "cr\rhere", "back\\slash\\t", ""}},
    {"row", {std::string("nul\0byte", 8), "\xff\xfe latin", "\\n is no break", "\\", "2"}},
    {"page", {}},
    {"phrase", {std::string(70000, 'x')}},
};

std::string JournalOf(const TempDir& dir, const std::vector<JournalRecord>& records) {
    const std::string path = dir.File("run.journal");
    JournalFile file(path);
    file.Begin();
    for (const JournalRecord& record : records) {
        file.Add(record);
    }
    file.Sync();
    return path;
}

TEST(JournalFile, RecordsReadBackByteForByte) {
    TempDir dir;
    const JournalContents contents = ReadJournal(JournalOf(dir, kRecords));
    EXPECT_EQ(contents.Records, kRecords);
    ASSERT_EQ(contents.Ends.size(), kRecords.size());
    EXPECT_EQ(contents.Ends.back(), std::filesystem::file_size(dir.File("run.journal")));
}

// The reader takes the file in blocks: records that span blocks, or are larger than one, and
// records that end exactly where a block does read back the same, each with its end.
TEST(JournalFile, RecordsAcrossTheReadersBlocksReadBackByteForByte) {
    TempDir dir;
    std::vector<JournalRecord> records = {
        {"phrase", {std::string(kJournalReadBlock * 2 + 7, 'y')}}};
    for (int k = 0; k < 40000; ++k) {
        records.push_back({"row", {"E", "p", "http://h/" + std::to_string(k), "Pending", "0"}});
    }
    const std::string path = JournalOf(dir, records);
    const JournalContents contents = ReadJournal(path);
    EXPECT_EQ(contents.Records, records);
    ASSERT_EQ(contents.Ends.size(), records.size());
    const std::string bytes = ReadBytes(path);
    for (size_t k = 0; k < contents.Ends.size(); ++k) {
        ASSERT_EQ(bytes[contents.Ends[k] - 1], '\n') << k;
    }
    EXPECT_EQ(contents.Ends.back(), bytes.size());
}

// A kill may come in the middle of any write: whatever prefix of the file is left reads as the
// records that are whole in it.
TEST(JournalFile, AFileCutAtAnyByteReadsUpToItsLastWholeRecord) {
    TempDir dir;
    const std::vector<JournalRecord> records(kRecords.begin(), kRecords.begin() + 3);
    const std::string bytes = ReadBytes(JournalOf(dir, records));
    const JournalContents whole = ReadJournal(dir.File("run.journal"));
    const std::string cut = dir.File("cut.journal");
    for (size_t size = 0; size <= bytes.size(); ++size) {
        WriteBytes(cut, bytes.substr(0, size));
        const JournalContents contents = ReadJournal(cut);
        size_t wholeRecords = 0;
        while (wholeRecords < whole.Ends.size() && whole.Ends[wholeRecords] <= size) {
            ++wholeRecords;
        }
        ASSERT_EQ(contents.Records.size(), wholeRecords) << "cut at " << size;
        EXPECT_TRUE(std::equal(contents.Records.begin(), contents.Records.end(), records.begin()));
    }
}

// A power cut can leave a block of zeros or another file's bytes where records were: the check
// sum ends the journal there.
TEST(JournalFile, ARecordWhoseBytesChangedEndsTheJournal) {
    TempDir dir;
    const std::string path = JournalOf(dir, kRecords);
    const JournalContents whole = ReadJournal(path);
    std::string bytes = ReadBytes(path);
    for (const size_t at : {whole.Ends[0] + 12, whole.Ends[0] + 2}) {
        std::string changed = bytes;
        changed[at] = changed[at] == 'y' ? 'z' : 'y';
        WriteBytes(path, changed);
        EXPECT_EQ(ReadJournal(path).Records.size(), 1u) << at;
    }
    bytes.replace(whole.Ends[1], 20, std::string(20, '\0'));
    WriteBytes(path, bytes);
    EXPECT_EQ(ReadJournal(path).Records.size(), 2u);
}

TEST(JournalFile, AFileThatIsNoJournalOfThisVersionIsRefusedAndLeftInPlace) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"saved search", "Keywords=fox\r\nBing,fox,http://a/,Pending\r\n",
         "is not a Vestrel journal"},
        {"garbage",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         "is not a Vestrel journal"},
        {"another version", "Vestrel journal 7\nabc\n", "is a journal of another version"},
        {"a longer header", "Vestrel journal 12\n", "is a journal of another version"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("other.journal");
        WriteBytes(path, c.bytes);
        try {
            ReadJournal(path);
            ADD_FAILURE() << "read as a journal";
        } catch (const JournalError& e) {
            EXPECT_NE(std::string(e.what()).find(path + " " + c.says), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("left in place"), std::string::npos);
        }
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

// A journal cut while its first line was written is one of no record yet; so is an empty file.
TEST(JournalFile, AHeaderCutShortIsAJournalOfNoRecord) {
    TempDir dir;
    const std::string path = dir.File("new.journal");
    for (const std::string bytes : {"", "Vest", "Vestrel journal ", "Vestrel journal 1"}) {
        WriteBytes(path, bytes);
        EXPECT_TRUE(ReadJournal(path).Records.empty()) << bytes;
    }
}

TEST(JournalFile, TwoRunsNeverShareAJournal) {
    TempDir dir;
    const std::string path = dir.File("run.journal");
    {
        JournalFile first(path);
        try {
            JournalFile second(path);
            ADD_FAILURE() << "a second run took the journal";
        } catch (const JournalBusyError& e) {
            EXPECT_EQ(std::string(e.what()), path + " belongs to another run that is still going");
        }
    }
    // The first run's end lets it go.
    EXPECT_NO_THROW(JournalFile again(path));
}

TEST(JournalFile, TruncateGoesOnFromTheLastStepKept) {
    TempDir dir;
    const std::string path = JournalOf(dir, kRecords);
    const JournalContents before = ReadJournal(path);
    {
        JournalFile file(path);
        file.Truncate(before.Ends[1]);
        file.Add({"mark", {"7"}});
        file.Flush();
    }
    const JournalContents after = ReadJournal(path);
    ASSERT_EQ(after.Records.size(), 3u);
    EXPECT_EQ(after.Records[1], kRecords[1]);
    EXPECT_EQ(after.Records[2], (JournalRecord{"mark", {"7"}}));
}

TEST(JournalFile, RemoveDeletesTheFileAndWritesNoMore) {
    TempDir dir;
    const std::string path = dir.File("run.journal");
    JournalFile file(path);
    file.Begin();
    file.Remove();
    file.Add({"row", {"late"}});
    file.Sync();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The disk fills during the run: the journal says so once and writes no more, so what it holds
// stays whole records; the run that owns it goes on.
TEST(JournalFile, AFullDiskIsToldOnceAndLeavesWholeRecords) {
    TempDir dir;
    SmallTmpfs disk(dir.Path() / "disk");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    const std::string path = (dir.Path() / "disk" / "run.journal").string();
    JournalFile file(path);
    std::vector<std::string> told;
    file.OnProblem([&told](const std::string& problem) { told.push_back(problem); });
    file.Begin();
    file.Add(kRecords[0]);
    file.Flush();
    const std::filesystem::path filler = disk.Fill();
    for (int k = 0; k < 50; ++k) {
        file.Add(kRecords[4]);
        file.Flush();
    }
    EXPECT_TRUE(file.Broken());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "cannot write the journal " + path + ": No space left on device");
    std::filesystem::remove(filler);
    file.Add(kRecords[0]);
    file.Flush();
    EXPECT_EQ(ReadJournal(path).Records, std::vector<JournalRecord>{kRecords[0]});
}

} // namespace
} // namespace vestrel::test
