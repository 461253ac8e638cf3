// The table of export formats: lookups by suffix, path and filter, the choice of file and format
// for a typed name, the exact bytes of small exports, progress and status through the run port,
// and the write that keeps the old file when it fails.
#include "common/errors.h"
#include "common/line_file.h"
#include "documents/export_formats.h"
#include "documents/html_export.h"
#include "support/recording_port.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel {
namespace {

namespace fs = std::filesystem;
using test::PortCall;
using test::RecordingPort;

// Checks the export format table from lookup to finished file. The lookup tests compare addresses
// with the table's own entries, so an equal copy of a format does not pass. ExportBytes pins
// ExportFileBytes against literal bytes for CSV, JSON and TSV, and the ExportRun tests then use
// that same function as the expected content of what ExportRows leaves on disk. HTML has no
// literal case here: the last test compares its entry with ExportLines instead. Row and Format are
// the helpers the cases are built with.
ResultRow Row(std::string caption, std::string phrase, std::string url,
              std::string status = "Pending") {
    return ResultRow{std::move(caption), std::move(phrase), std::move(url), std::move(status),
                     kImagePending};
}

// Turns a failed lookup into an exception that names the suffix, so a mistyped case fails readably
// instead of dereferencing null. It returns a reference to the entry found, which lets callers
// take its address and compare it with what the other lookups return.
const ExportFormat& Format(std::string_view suffix) {
    const ExportFormat* format = FormatForSuffix(suffix);
    if (format == nullptr) {
        throw std::logic_error("no format for " + std::string(suffix));
    }
    return *format;
}

// The order is part of the contract: the first entry is the HTML one and the filter list joins the
// entries as they stand in the table. A reordered table fails here even if every lookup still
// works.
TEST(ExportFormatTable, HtmlFirstThenCsvJsonTsv) {
    std::vector<std::string> names;
    std::vector<std::string> filters;
    std::vector<std::string> statusTexts;
    // Copying each field into a std::string makes the vectors compare by text, and a failure
    // prints the whole list.
    for (const ExportFormat& format : ExportFormats()) {
        names.emplace_back(format.Name);
        filters.emplace_back(format.Filter);
        statusTexts.emplace_back(format.StatusText);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"HTML", "CSV", "JSON", "TSV"}));
    EXPECT_EQ(filters,
              (std::vector<std::string>{"HTML Files (*.html)|*.html", "CSV Files (*.csv)|*.csv",
                                        "JSON Files (*.json)|*.json", "TSV Files (*.tsv)|*.tsv"}));
    EXPECT_EQ(statusTexts, (std::vector<std::string>{"Exporting Results to a HTML file...",
                                                     "Exporting Results to a CSV file...",
                                                     "Exporting Results to a JSON file...",
                                                     "Exporting Results to a TSV file..."}));
    // Compares addresses, not contents: HtmlExportFormat must hand out the table's first entry
    // itself.
    EXPECT_EQ(&HtmlExportFormat(), &ExportFormats().front());
    // Each entry already holds one bar between description and pattern, and one more bar joins the
    // entries, so descriptions and patterns alternate. There is no bar at the end.
    EXPECT_EQ(ExportFilterList(), "HTML Files (*.html)|*.html|CSV Files (*.csv)|*.csv|"
                                  "JSON Files (*.json)|*.json|TSV Files (*.tsv)|*.tsv");
}

// Runs over the table itself, so a format added later is covered without a new case. Two entries
// sharing a suffix or a filter would fail, because a lookup can return only one of them.
TEST(ExportFormatTable, EveryEntryIsFoundByItsSuffixAndItsFilter) {
    for (const ExportFormat& format : ExportFormats()) {
        EXPECT_EQ(FormatForSuffix(format.Suffix), &format) << format.Name;
        EXPECT_EQ(FormatForFilter(format.Filter), &format) << format.Name;
        EXPECT_EQ(FormatForPath("/tmp/out." + std::string(format.Suffix)), &format) << format.Name;
    }
}

// Shared by the suffix and the path suite: text is a bare suffix in the first and a whole path in
// the second.
struct LookupCase {
    std::string text;
    const char* suffix; // the format found, nullptr for none
};

class SuffixLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(SuffixLookup, IgnoresLetterCaseAndTakesNoDot) {
    const ExportFormat* expected =
        GetParam().suffix == nullptr ? nullptr : &Format(GetParam().suffix);
    // The expected entry is looked up by the lower-case suffix, so "HTML" passes only if it leads
    // to the same entry as "html".
    EXPECT_EQ(FormatForSuffix(GetParam().text), expected);
}

// Apart from letter case the match is exact: the dot in ".csv", the trailing space in "csv " and
// the shortened "htm" each give no format.
INSTANTIATE_TEST_SUITE_P(Cases, SuffixLookup,
                         testing::Values(LookupCase{"html", "html"}, LookupCase{"HTML", "html"},
                                         LookupCase{"Csv", "csv"}, LookupCase{"JSON", "json"},
                                         LookupCase{"tsv", "tsv"}, LookupCase{".csv", nullptr},
                                         LookupCase{"htm", nullptr}, LookupCase{"csv ", nullptr},
                                         LookupCase{"txt", nullptr}, LookupCase{"", nullptr},
                                         LookupCase{"vsrk", nullptr}));

class PathLookup : public testing::TestWithParam<LookupCase> {};

// Only what follows the last dot of the last path component counts, so "rows.tar.tsv" is TSV and
// "rows.csv.bak" is nothing.
TEST_P(PathLookup, TakesTheSuffixOfTheFileName) {
    const ExportFormat* expected =
        GetParam().suffix == nullptr ? nullptr : &Format(GetParam().suffix);
    EXPECT_EQ(FormatForPath(GetParam().text), expected);
}

// "/a.csv/rows" has its dot in the folder name and must find nothing. "/x/.html" must find HTML
// although the name is nothing but a suffix; std::filesystem's extension() would return an empty
// string for it, so it cannot simply stand in for this lookup.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathLookup,
    testing::Values(LookupCase{"out.csv", "csv"}, LookupCase{"/a/b/OUT.JSON", "json"},
                    LookupCase{"rows.tar.tsv", "tsv"}, LookupCase{"/a.csv/rows", nullptr},
                    LookupCase{"/a.csv/rows.txt", nullptr}, LookupCase{"rows", nullptr},
                    LookupCase{"rows.", nullptr}, LookupCase{"rows.csv.bak", nullptr},
                    LookupCase{"", nullptr}, LookupCase{"/x/.html", "html"}));

// Unlike suffixes, filters are matched with their letter case: the last example differs from the
// CSV entry only in that. The description or the pattern alone is not enough either.
TEST(ExportFormatTable, FilterLookupTakesOnlyAWholeEntry) {
    EXPECT_EQ(FormatForFilter("CSV Files (*.csv)"), nullptr);
    EXPECT_EQ(FormatForFilter("*.csv"), nullptr);
    EXPECT_EQ(FormatForFilter(""), nullptr);
    EXPECT_EQ(FormatForFilter("csv files (*.csv)|*.csv"), nullptr);
}

// The first two fields are the input, the typed name and the suffix of the format picked in the
// filter; the last two are the expected path and the suffix of the expected format.
struct TargetCase {
    std::string typed;
    const char* chosen;
    std::string path;
    const char* format;
};

class ExportTargetChoice : public testing::TestWithParam<TargetCase> {};

// Path and format are checked together because they are decided together: "/d/rows.csv" typed
// under the HTML filter keeps its path and switches to CSV, while "/d/rows" under the CSV filter
// gains ".csv".
TEST_P(ExportTargetChoice, SuffixOfAFormatDecidesElseTheFilter) {
    const TargetCase& c = GetParam();
    const ExportTarget target = ChooseExportTarget(c.typed, Format(c.chosen));
    EXPECT_EQ(target.Path, c.path);
    EXPECT_EQ(target.Format, &Format(c.format));
}

// Two edge cases are easy to break. The dot in "/d.x/rows" belongs to the folder, so ".tsv" is
// still added. The trailing dot in "/d/rows." counts as a suffix of no format, so the name stays
// as typed.
INSTANTIATE_TEST_SUITE_P(Cases, ExportTargetChoice,
                         testing::Values(
                             // The name and the filter agree.
                             TargetCase{"/d/rows.csv", "csv", "/d/rows.csv", "csv"},
                             TargetCase{"/d/page.html", "html", "/d/page.html", "html"},
                             // No suffix: the filter's format, and its suffix added.
                             TargetCase{"/d/rows", "csv", "/d/rows.csv", "csv"},
                             TargetCase{"/d/rows", "json", "/d/rows.json", "json"},
                             TargetCase{"/d.x/rows", "tsv", "/d.x/rows.tsv", "tsv"},
                             TargetCase{"rows", "html", "rows.html", "html"},
                             // A suffix of another format: that format, the name as typed.
                             TargetCase{"/d/rows.csv", "html", "/d/rows.csv", "csv"},
                             TargetCase{"/d/rows.JSON", "csv", "/d/rows.JSON", "json"},
                             TargetCase{"/d/rows.tsv", "json", "/d/rows.tsv", "tsv"},
                             // A suffix of no format: the filter's format, the name as typed.
                             TargetCase{"/d/rows.txt", "json", "/d/rows.txt", "json"},
                             TargetCase{"/d/rows.csv.bak", "tsv", "/d/rows.csv.bak", "tsv"},
                             TargetCase{"/d/rows.", "csv", "/d/rows.", "csv"}));

// The rows of the exact-bytes examples: a comma, quotes, a line break, a byte that is not UTF-8.
const std::vector<ResultRow> kSmallRows = {
    Row("Alpha", "red fox", "http://a.example/?q=1,2"),
    Row("Be \"ta\"", "x\r\ny", "http://b.example/caf\xe9", "Passed"),
};

// The details come last and default to an empty list, so cases without them can leave them out. An
// empty list beside two rows means that no row has details.
struct BytesCase {
    const char* suffix;
    std::vector<ResultRow> rows;
    std::string bytes;
    RowDetails details = {};
};

class ExportBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(ExportBytes, ExactFile) {
    const BytesCase& c = GetParam();
    // The keywords passed in appear in none of the expected texts, so a table format that started
    // writing them would fail.
    EXPECT_EQ(ExportFileBytes(Format(c.suffix), "ignored keywords", c.rows, c.details), c.bytes);
}

// CSV and TSV pass the byte e9 through unchanged. JSON must be valid UTF-8, so each byte that is
// not becomes U+EF00 plus its value: e9 becomes U+EFE9, written ee bf a9. Text that already holds
// U+EF80 (ee be 80) has its three bytes mapped one by one to U+EFEE, U+EFBE and U+EF80; left
// alone, it could not be told from a mapped byte 80. In TSV a backslash is doubled, which keeps a
// typed "\t" apart from a real tab.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportBytes,
    testing::Values(
        BytesCase{"csv", {}, "engine,phrase,url,status,rank,page,title,snippet,found_by\r\n"},
        BytesCase{"csv", kSmallRows,
                  "engine,phrase,url,status,rank,page,title,snippet,found_by\r\n"
                  "Alpha,red fox,\"http://a.example/?q=1,2\",Pending,,,,,\r\n"
                  "\"Be \"\"ta\"\"\",\"x\r\ny\",http://b.example/caf\xe9,Passed,,,,,\r\n"},
        // The details after the four columns; a row without has them empty.
        BytesCase{"csv",
                  kSmallRows,
                  "engine,phrase,url,status,rank,page,title,snippet,found_by\r\n"
                  "Alpha,red fox,\"http://a.example/?q=1,2\",Pending,3,1,\"A, \"\"b\"\"\",\"s\n"
                  "t\",\"Alpha 3, Be \"\"ta\"\" 9\"\r\n"
                  "\"Be \"\"ta\"\"\",\"x\r\ny\",http://b.example/caf\xe9,Passed,,,,,\r\n",
                  {ResultDetails{3, 1, "A, \"b\"", "s\nt", {{"Alpha", 3}, {"Be \"ta\"", 9}}},
                   std::nullopt}},
        BytesCase{"json", {}, "[\r\n]\r\n"},
        BytesCase{"json", kSmallRows,
                  "[\r\n"
                  "{\"engine\":\"Alpha\",\"phrase\":\"red fox\",\"url\":\"http://a.example/"
                  "?q=1,2\",\"status\":\"Pending\",\"rank\":null,\"page\":null,\"title\":\"\","
                  "\"snippet\":\"\",\"found_by\":[]},\r\n"
                  "{\"engine\":\"Be \\\"ta\\\"\",\"phrase\":\"x\\r\\ny\",\"url\":\"http://"
                  "b.example/"
                  "caf\xee\xbf\xa9\",\"status\":\"Passed\",\"rank\":null,\"page\":null,\"title\":"
                  "\"\",\"snippet\":\"\",\"found_by\":[]}\r\n"
                  "]\r\n"},
        BytesCase{"json",
                  {Row("E", "p", "http://a/")},
                  "[\r\n"
                  "{\"engine\":\"E\",\"phrase\":\"p\",\"url\":\"http://a/\",\"status\":"
                  "\"Pending\",\"rank\":2,\"page\":1,\"title\":\"T\xee\xbf\xa9\",\"snippet\":"
                  "\"s\",\"found_by\":[{\"engine\":\"E\",\"rank\":2}]}\r\n"
                  "]\r\n",
                  {ResultDetails{2, 1, "T\xe9", "s", {{"E", 2}}}}},
        BytesCase{"json",
                  {Row("\t\\/", std::string("\0\x1f\x7f", 3), "\xee\xbe\x80", "\xc3\xa9")},
                  "[\r\n"
                  "{\"engine\":\"\\t\\\\/\",\"phrase\":\"\\u0000\\u001f\x7f\",\"url\":"
                  "\"\xee\xbf\xae\xee\xbe\xbe\xee\xbe\x80\",\"status\":\"\xc3\xa9\",\"rank\":null,"
                  "\"page\":null,\"title\":\"\",\"snippet\":\"\",\"found_by\":[]}\r\n"
                  "]\r\n"},
        BytesCase{
            "tsv", {}, "engine\tphrase\turl\tstatus\trank\tpage\ttitle\tsnippet\tfound_by\r\n"},
        BytesCase{"tsv", kSmallRows,
                  "engine\tphrase\turl\tstatus\trank\tpage\ttitle\tsnippet\tfound_by\r\n"
                  "Alpha\tred fox\thttp://a.example/?q=1,2\tPending\t\t\t\t\t\r\n"
                  "Be \"ta\"\tx\\r\\ny\thttp://b.example/caf\xe9\tPassed\t\t\t\t\t\r\n"},
        BytesCase{"tsv",
                  {Row("a\tb", "C:\\t\\n", "\\", "\n\r")},
                  "engine\tphrase\turl\tstatus\trank\tpage\ttitle\tsnippet\tfound_by\r\n"
                  "a\\tb\tC:\\\\t\\\\n\t\\\\\t\\n\\r\t4\t2\tt\\tx\t\\n\tE 4\r\n",
                  {ResultDetails{4, 2, "t\tx", "\n", {{"E", 4}}}}}));

// Every format through the writer routine: its status text, one progress step per row with the
// messages processed after each, the file only at the end, then progress 0 and no status.
class ExportRun : public testing::TestWithParam<const char*> {
protected:
    // GoogleTest builds a new fixture for every test and parameter, so each run has its own
    // TempDir object.
    test::TempDir dir_;
};

// Pins the whole call sequence, so an added, dropped or swapped port call fails. The maximum is
// the last row's index, 3 - 1 = 2, and each row sets its position before messages are processed.
TEST_P(ExportRun, ShowsProgressPerRowAndWritesAtTheEnd) {
    const ExportFormat& format = Format(GetParam());
    const std::string path = dir_.File(std::string("p.") + GetParam());
    const std::vector<ResultRow> rows = {Row("A", "p", "http://a/"), Row("B", "p", "http://b/"),
                                         Row("C", "p", "http://c/")};
    RecordingPort port;
    bool fileSeenEarly = false;
    // Looks for the file while messages are being processed, which is when a file created too soon
    // would be visible.
    port.When([](const PortCall& c) { return c.kind == PortCall::ProcessMessages; },
              [&] { fileSeenEarly = fs::exists(path); });
    ExportRows(path, format, "k", rows, port);
    EXPECT_EQ(port.Calls(), (std::vector<PortCall>{
                                {PortCall::Status, std::string(format.StatusText), 0},
                                {PortCall::ProgressMax, {}, 2},
                                {PortCall::ProgressPosition, {}, 0},
                                {PortCall::ProcessMessages, {}, 1},
                                {PortCall::ProgressPosition, {}, 1},
                                {PortCall::ProcessMessages, {}, 2},
                                {PortCall::ProgressPosition, {}, 2},
                                {PortCall::ProcessMessages, {}, 3},
                                {PortCall::ProgressPosition, {}, 0},
                                {PortCall::Status, {}, 0},
                            }));
    EXPECT_FALSE(fileSeenEarly);
    // Read only after ExportRows has returned, when the file must be complete.
    EXPECT_EQ(ReadFileBytes(path), ExportFileBytes(format, "k", rows));
}

// With no rows the maximum is 0 - 1 = -1, so the count has to be signed before the subtraction. No
// messages are processed, and the status is still set and cleared.
TEST_P(ExportRun, EmptyListShowsNoRowSteps) {
    const ExportFormat& format = Format(GetParam());
    // The name has no suffix: ExportRows writes the format it is given and does not choose one
    // from the path.
    const std::string path = dir_.File("empty");
    RecordingPort port;
    ExportRows(path, format, "k", {}, port);
    EXPECT_EQ(port.Calls(), (std::vector<PortCall>{
                                {PortCall::Status, std::string(format.StatusText), 0},
                                {PortCall::ProgressMax, {}, -1},
                                {PortCall::ProgressPosition, {}, 0},
                                {PortCall::Status, {}, 0},
                            }));
    EXPECT_EQ(ReadFileBytes(path), ExportFileBytes(format, "k", {}));
}

TEST_P(ExportRun, ReplacesAnExistingFile) {
    const ExportFormat& format = Format(GetParam());
    const std::string path = dir_.File("again");
    // A hundred lines of old text, so that bytes left over behind a shorter new export would show
    // in the comparison.
    WriteLines(path, std::vector<std::string>(100, "old old old old old old old old"));
    RecordingPort port;
    ExportRows(path, format, "k", {Row("E", "p", "http://a/")}, port);
    EXPECT_EQ(ReadFileBytes(path), ExportFileBytes(format, "k", {Row("E", "p", "http://a/")}));
}

// The one processed message shows that the row was handled before the file failed to open. The
// status is not cleared on this way out, so whoever catches the error still finds the export's
// text there.
TEST_P(ExportRun, MissingFolderThrowsAndLeavesTheStatus) {
    const ExportFormat& format = Format(GetParam());
    const std::string path = dir_.File("no/such/folder/x");
    RecordingPort port;
    EXPECT_THROW(ExportRows(path, format, "k", {Row("A", "p", "http://a/")}, port),
                 FileCreateError);
    EXPECT_EQ(port.StatusText(), format.StatusText);
    EXPECT_EQ(port.ProgressPosition(), 0);
    EXPECT_EQ(port.CountOf(PortCall::ProcessMessages), 1u);
    EXPECT_FALSE(fs::exists(path));
}

// A disk that takes no byte more: the write fails, the old export stays whole, and no
// temporary file is left beside it.
TEST_P(ExportRun, FailedWriteKeepsTheOldFile) {
    const ExportFormat& format = Format(GetParam());
    const fs::path folder = dir_.Path() / "disk";
    test::SmallTmpfs disk(folder);
    // Where the small disk cannot be mounted the test is skipped with the reason, since without it
    // there is no full disk to write to.
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    const std::string path = (folder / "rows").string();
    const std::vector<ResultRow> old = {Row("Old", "kept", "http://old.example/")};
    RecordingPort port;
    // The old export has to be written before Fill, while there is still room for it.
    ExportRows(path, format, "k", old, port);
    const std::string oldBytes = ReadFileBytes(path);
    // The filler's path is kept because that file stays in the folder and must be allowed for in
    // the listing below.
    const fs::path filler = disk.Fill();

    port.ClearCalls();
    // The phrases alone come to 50 * 4096 = 204,800 bytes, so the export cannot slip into a little
    // space left over.
    const std::vector<ResultRow> bigger(50, Row("New", std::string(4096, 'n'), "http://new/"));
    // The same error type as for a missing folder, so one handler covers both failures.
    EXPECT_THROW(ExportRows(path, format, "k", bigger, port), FileCreateError);
    EXPECT_EQ(port.StatusText(), format.StatusText);
    EXPECT_EQ(ReadFileBytes(path), oldBytes);
    std::vector<std::string> names;
    // Lists the whole folder instead of testing for one name, so a leftover temporary file is
    // caught whatever it is called.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so both lists are sorted before they are compared.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"rows", filler.filename().string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// These suffixes are written out by hand: unlike the loops over the table, a new format runs
// through these tests only once it is added here.
INSTANTIATE_TEST_SUITE_P(EveryFormat, ExportRun, testing::Values("html", "csv", "json", "tsv"));

// The HTML entry is the HTML export itself, line for line.
TEST(ExportFormatTable, HtmlEntryWritesTheHtmlExport) {
    // Markup characters in the engine, phrase, address and keywords, and a javascript: address,
    // make any difference in treatment between the two routes visible. The expected lines come
    // from ExportLines itself, so this proves that the entry hands over the same input, not how
    // the escaping looks.
    const std::vector<ResultRow> rows = {Row("E<1>", "a & b", "http://x/?a=1&b=\"2\""),
                                         Row("F", "p", "javascript:alert(1)")};
    EXPECT_EQ(ExportFileLines(HtmlExportFormat(), "k & <w>", rows), ExportLines("k & <w>", rows));
}

} // namespace
} // namespace vestrel
