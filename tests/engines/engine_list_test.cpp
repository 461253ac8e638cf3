/*
 * Checks the engine list file from both sides: how three readers turn its lines into engines, how
 * saving writes rows back, and how an import merges another list into it. The tests work on raw
 * bytes in a temporary folder and compare parsed engines, file bytes or thrown errors, so line
 * ends count as much as fields. The import tests also pass in a recording port, whose single
 * ordered log shows what the import reported while it ran.
 */
#include "common/errors.h"
#include "common/line_file.h"
#include "common/readable_file.h"
#include "common/run_port.h"
#include "engines/engine_list.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vestrel {

// Printed by GoogleTest when a comparison fails.
void PrintTo(const SearchEngine& e, std::ostream* os) {
    *os << "{" << e.Title << " | " << e.BeforeTerm << " | " << e.AfterTerm << "}";
}

namespace {

using Lines = std::vector<std::string>;
using Engines = std::vector<SearchEngine>;

// Binary mode keeps every line end exactly as the test spells it. The stream closes on return, so
// the bytes are flushed before the code under test opens the file.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Records what an import shows through the port, in order.
class RecordingPort : public RunPort {
public:
    void SetStatusText(const std::string& text) override { events.push_back("status " + text); }
    void SetProgressMax(int max) override { events.push_back("max " + std::to_string(max)); }
    void SetProgressPosition(int position) override {
        events.push_back("pos " + std::to_string(position));
    }
    void SetBusy(bool active) override { events.push_back(active ? "busy" : "idle"); }
    void ProcessMessages() override { events.push_back("messages"); }

    // One log for all kinds of call, so that a comparison also checks how progress and message
    // processing interleave.
    Lines events;
};

// One file's bytes and what each reader makes of them.
struct ReadCase {
    // Becomes the suffix of the test's name, so it must be unique within the suite and made of
    // characters GoogleTest accepts there.
    const char* name;
    std::string bytes;
    Engines run;    // ReadEngineList; LoadEngineList gives their titles
    // Can be shorter than run: a line with fewer than three fields is left out here.
    Engines editor; // LoadEngines
};

class EngineListRead : public testing::TestWithParam<ReadCase> {
protected:
    test::TempDir dir_;
    // Must stay below dir_, because members are initialized in the order of their declaration and
    // this one calls dir_.
    const std::string path_ = dir_.File("Vestrel.lst");
};

// Reads the same bytes three ways. The expected picker titles are taken from the run column, so a
// reader that skipped a line the others keep would shift the entries and fail here.
TEST_P(EngineListRead, RunPickerAndEditorReadTheLines) {
    WriteBytes(path_, GetParam().bytes);
    EXPECT_EQ(ReadEngineList(path_), GetParam().run);
    Lines titles;
    for (const SearchEngine& e : GetParam().run) {
        titles.push_back(e.Title);
    }
    EXPECT_EQ(LoadEngineList(path_), titles) << "picker entry k must pair with engine k";
    EXPECT_EQ(LoadEngines(path_), GetParam().editor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineListRead,
    testing::Values(
        ReadCase{"EmptyFile", "", {}, {}},
        ReadCase{"PlaceholderReadsAsEmptyForTheRunOnly",
                 "A,http://a.y/?q=,@\r\n",
                 {{"A", "http://a.y/?q=", ""}},
                 {{"A", "http://a.y/?q=", "@"}}},
        ReadCase{"AfterTermKept",
                 "A,http://a.y/?q=,&n=10\n",
                 {{"A", "http://a.y/?q=", "&n=10"}},
                 {{"A", "http://a.y/?q=", "&n=10"}}},
        ReadCase{"OnlyExactPlaceholderIsEmpty", "A,b,@@", {{"A", "b", "@@"}}, {{"A", "b", "@@"}}},
        ReadCase{"CommaInBeforeTermCutsIt",
                 "A,http://a.y/?s=1,2&q=,@",
                 {{"A", "http://a.y/?s=1", "2&q="}},
                 {{"A", "http://a.y/?s=1", "2&q="}}},
        ReadCase{"TwoFieldsPickerAndRunButNotEditor",
                 "A,http://a.y/?q=",
                 {{"A", "http://a.y/?q=", ""}},
                 {}},
        ReadCase{"OneField", "A\r\n", {{"A", "", ""}}, {}},
        ReadCase{"TrailingCommaAddsNoField", "A,b,", {{"A", "b", ""}}, {}},
        ReadCase{"OnlyTheDelimiterGivesAnEmptyTitle", ",", {{"", "", ""}}, {}},
        ReadCase{"InnerEmptyFieldsKept", ",,c", {{"", "", "c"}}, {{"", "", "c"}}},
        ReadCase{"FourFieldsReadAsThree", "A,b,c,d", {{"A", "b", "c"}}, {{"A", "b", "c"}}},
        ReadCase{"EmptyLinesSkipped",
                 "\r\nA,a,@\n\nB,b\rC,c,x\r\n\r\n",
                 {{"A", "a", ""}, {"B", "b", ""}, {"C", "c", "x"}},
                 {{"A", "a", "@"}, {"C", "c", "x"}}},
        ReadCase{"BlanksNotTrimmed", " A , b ,@ ", {{" A ", " b ", "@ "}}, {{" A ", " b ", "@ "}}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(EngineListFile, EveryReaderOfAMissingFileThrowsWithThePath) {
    test::TempDir dir;
    const std::string path = dir.File("Vestrel.lst");
    // A std::string, so that comparing it with the char pointer from what() compares the text and
    // not two pointers.
    const std::string message = "Cannot open file " + path;
    try {
        ReadEngineList(path);
        // Reached only if the call returned without throwing. An exception of another type passes
        // the catch below and fails the test as well.
        FAIL();
    } catch (const FileOpenError& e) {
        EXPECT_EQ(e.what(), message);
    }
    try {
        LoadEngineList(path);
        FAIL();
    } catch (const FileOpenError& e) {
        EXPECT_EQ(e.what(), message);
    }
    try {
        LoadEngines(path);
        FAIL();
    } catch (const FileOpenError& e) {
        EXPECT_EQ(e.what(), message);
    }
}

struct SaveCase {
    const char* name;
    Engines rows;
    std::string bytes;
};

class EngineListSave : public testing::TestWithParam<SaveCase> {};

TEST_P(EngineListSave, WritesThreeFieldsPerRow) {
    test::TempDir dir;
    const std::string path = dir.File("Vestrel.lst");
    // Old content shows that saving replaces the file: with no rows the result must be zero bytes,
    // not this line.
    WriteBytes(path, "old,line,@\r\n");
    SaveEngines(path, GetParam().rows);
    EXPECT_EQ(ReadFileBytes(path), GetParam().bytes);
}

// An empty AfterTerm is written as "@" because "A,b," would read back as two fields and the editor
// would drop the row. An AfterTerm of "" and one of "@" therefore give the same line.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineListSave,
    testing::Values(
        SaveCase{"NoRowsEmptiesTheFile", {}, ""},
        SaveCase{
            "EmptyAfterTermAsPlaceholder", {{"A", "http://a.y/?q=", ""}}, "A,http://a.y/?q=,@\r\n"},
        SaveCase{"PlaceholderWrittenUnchanged", {{"A", "b", "@"}}, "A,b,@\r\n"},
        SaveCase{"RowsInOrder", {{"A", "a", "x"}, {"B", "b", ""}}, "A,a,x\r\nB,b,@\r\n"}),
    [](const testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

// Of the five lines only "A,a,@" and "Four,b,c,d" reach the editor. The empty line and the two
// with two fields, "Two,fields" and "E,e,", are gone after the save, and the fourth field "d" is
// cut.
TEST(EngineListFile, EditorRoundTripKeepsThePlaceholderAndDropsWhatItDidNotShow) {
    test::TempDir dir;
    const std::string path = dir.File("Vestrel.lst");
    WriteBytes(path, "A,a,@\nTwo,fields\n\nFour,b,c,d\nE,e,\r\n");
    SaveEngines(path, LoadEngines(path));
    EXPECT_EQ(ReadFileBytes(path), "A,a,@\r\nFour,b,c\r\n");
    // The run reads the saved "@" of the first row as an empty AfterTerm.
    EXPECT_EQ(ReadEngineList(path), (Engines{{"A", "a", ""}, {"Four", "b", "c"}}));
}

// The line carries no line end; the "\r\n" seen in saved files is added outside EngineLine.
TEST(EngineListFile, EngineLineIsTheWrittenForm) {
    EXPECT_EQ(EngineLine({"A", "http://a.y/?q=", ""}), "A,http://a.y/?q=,@");
    EXPECT_EQ(EngineLine({"A", "http://a.y/?q=", "&x"}), "A,http://a.y/?q=,&x");
}

// The folder "none" is not created first, and saving must not create it either.
TEST(EngineListFile, SaveIntoAMissingFolderThrowsCreateError) {
    test::TempDir dir;
    const std::string path = dir.File("none/Vestrel.lst");
    try {
        SaveEngines(path, {{"A", "a", ""}});
        FAIL();
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
}

// The import merge: list bytes before, import bytes, list bytes after.
struct ImportCase {
    const char* name;
    std::string list;
    std::string import;
    // Exact bytes, with "\r\n" after each line whatever line ends the two inputs had.
    std::string after;
};

class EngineImport : public testing::TestWithParam<ImportCase> {};

TEST_P(EngineImport, MergesWholeLinesIgnoringCase) {
    test::TempDir dir;
    const std::string listPath = dir.File("Vestrel.lst");
    const std::string importPath = dir.File("more.vsri");
    WriteBytes(listPath, GetParam().list);
    WriteBytes(importPath, GetParam().import);
    RecordingPort port;
    ImportEngines(port, listPath, importPath);
    EXPECT_EQ(ReadFileBytes(listPath), GetParam().after);
}

// An import line is compared with the list as it grows: "N,n,@" is added the first time, and both
// its repeat and "n,N,@" then match the line just added. Only imports are checked this way, so
// duplicates already in the list stay. Lines are not parsed, which is why "odd line" and an empty
// line are copied too.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineImport,
    testing::Values(
        ImportCase{"AllPresentRewritesOnlyLineEnds", "A,a,@\nB,b,x\rC,c,@", "b,B,X\nA,a,@\n",
                   "A,a,@\r\nB,b,x\r\nC,c,@\r\n"},
        ImportCase{"CaseOnlyDifferenceAddsNothing", "Web,http://a.y/?q=,@\r\n",
                   "WEB,HTTP://A.Y/?Q=,@\r\n", "Web,http://a.y/?q=,@\r\n"},
        ImportCase{"SameTitleOtherBeforeTermAdds", "Web,http://a.y/?q=,@\r\n",
                   "Web,http://b.y/?q=,@\r\n", "Web,http://a.y/?q=,@\r\nWeb,http://b.y/?q=,@\r\n"},
        ImportCase{"LineThreeTimesAddsOnce", "A,a,@\r\n", "N,n,@\nN,n,@\nn,N,@\n",
                   "A,a,@\r\nN,n,@\r\n"},
        ImportCase{"NewLinesAppendedInImportOrder", "A,a,@\r\n", "C,c,@\nB,b,@\n",
                   "A,a,@\r\nC,c,@\r\nB,b,@\r\n"},
        ImportCase{"DuplicatesAlreadyListedStay", "A,a,@\na,A,@\n", "B,b,@",
                   "A,a,@\r\na,A,@\r\nB,b,@\r\n"},
        ImportCase{"LinesCopiedAsTheyStand", "", "odd line\nX,y,z,w\n", "odd line\r\nX,y,z,w\r\n"},
        ImportCase{"EmptyImportLineAddedOnce", "A,a,@\r\n", "\n\nB,b,@\n",
                   "A,a,@\r\n\r\nB,b,@\r\n"},
        ImportCase{"EmptyLineAlreadyListed", "A,a,@\r\n\r\n", "\n", "A,a,@\r\n\r\n"},
        ImportCase{"EmptyImportFile", "A,a,@\n", "", "A,a,@\r\n"},
        // Only A-Z fold: bytes above 127 must match exactly.
        ImportCase{"HighBytesNotFolded", "Caf\xc3\xa9,a,@\r\n",
                   "CAF\xc3\x89,a,@\r\ncaf\xc3\xa9,A,@\r\n",
                   "Caf\xc3\xa9,a,@\r\nCAF\xc3\x89,a,@\r\n"}),
    [](const testing::TestParamInfo<ImportCase>& info) { return info.param.name; });

// Sets up paths only, not files, so each test decides which of the two exist.
class EngineImportFiles : public testing::Test {
protected:
    test::TempDir dir_;
    const std::string listPath_ = dir_.File("Vestrel.lst");
    const std::string importPath_ = dir_.File("more.vsri");
    RecordingPort port_;
};

// The maximum is the index of the last line, 2 for three lines. The line already listed, "A,a,@",
// moves the progress like the new ones.
TEST_F(EngineImportFiles, MovesProgressAndProcessesMessagesPerLine) {
    WriteBytes(listPath_, "A,a,@\r\n");
    WriteBytes(importPath_, "A,a,@\nB,b,@\nC,c,@\n");
    ImportEngines(port_, listPath_, importPath_);
    EXPECT_EQ(port_.events,
              (Lines{"max 2", "pos 0", "messages", "pos 1", "messages", "pos 2", "messages"}));
}

// With no lines the last index is 0 - 1, and no position or message call follows.
TEST_F(EngineImportFiles, EmptyImportSetsMaximumMinusOne) {
    WriteBytes(listPath_, "");
    WriteBytes(importPath_, "");
    ImportEngines(port_, listPath_, importPath_);
    EXPECT_EQ(port_.events, (Lines{"max -1"}));
}

// "a,a,@" is dropped although the list started empty, because it matches the "A,a,@" added just
// before it.
TEST_F(EngineImportFiles, MissingListCountsAsEmptyAndIsCreated) {
    WriteBytes(importPath_, "A,a,@\na,a,@\nB,b,@");
    ImportEngines(port_, listPath_, importPath_);
    EXPECT_EQ(ReadFileBytes(listPath_), "A,a,@\r\nB,b,@\r\n");
}

TEST_F(EngineImportFiles, MissingImportFileThrowsAndWritesNothing) {
    const std::string missing = dir_.File("none.vsri");
    WriteBytes(listPath_, "A,a,@\n");
    try {
        ImportEngines(port_, listPath_, missing);
        FAIL();
    } catch (const FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
    }
    // The lone "\n" is the proof: even a rewrite that added nothing would have turned it into
    // "\r\n".
    EXPECT_EQ(ReadFileBytes(listPath_), "A,a,@\n");
    EXPECT_TRUE(port_.events.empty());
}

// The import file has to be read before the list is written, or a failed import would leave an
// empty list behind.
TEST_F(EngineImportFiles, MissingImportFileCreatesNoList) {
    EXPECT_THROW(ImportEngines(port_, listPath_, dir_.File("none.vsri")), FileOpenError);
    EXPECT_FALSE(std::filesystem::exists(listPath_));
}

// Reading the list counts as a missing file and passes; the error comes from the write at the end.
TEST_F(EngineImportFiles, ListThatCannotBeWrittenThrowsCreateError) {
    const std::string listPath = dir_.File("none/Vestrel.lst");
    WriteBytes(importPath_, "A,a,@\n");
    try {
        ImportEngines(port_, listPath, importPath_);
        FAIL();
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + listPath);
    }
}

// Only a missing list counts as empty: a list that is there but cannot be read (over its size
// limit, a pipe) makes the import fail and stays as it was, never replaced by the imports alone.
TEST_F(EngineImportFiles, AListThatCannotBeReadIsLeftAlone) {
    WriteBytes(importPath_, "B,b,@\n");
    WriteBytes(listPath_, "");
    // Grows the empty file to one byte over the limit without writing any data. Shifting by 20
    // turns megabytes into bytes.
    ASSERT_EQ(::truncate(listPath_.c_str(), (off_t(kEngineListLimit.Megabytes) << 20) + 1), 0);
    EXPECT_THROW(ImportEngines(port_, listPath_, importPath_), FileTooLargeError);
    EXPECT_EQ(std::filesystem::file_size(listPath_), (kEngineListLimit.Megabytes << 20) + 1);

    // Nothing holds this pipe open for writing, so an ordinary blocking open for reading would
    // hang the test instead of failing it.
    const std::string pipe = dir_.File("pipe.lst");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_THROW(ImportEngines(port_, pipe, importPath_), NotAFileError);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

} // namespace
} // namespace vestrel
