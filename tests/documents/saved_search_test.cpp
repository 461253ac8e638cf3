#include "common/errors.h"
#include "common/line_file.h"
#include "common/readable_file.h"
#include "documents/saved_search.h"
#include "support/temp_dir.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vestrel {
namespace {

// The status text and the image are set independently. The default matches what a parsed row
// carries, so expected rows can leave the last argument out.
ResultRow Row(std::string caption, std::string phrase, std::string url, std::string status,
              int image = kImagePending) {
    return ResultRow{std::move(caption), std::move(phrase), std::move(url), std::move(status),
                     image};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller reads it. Binary mode keeps CR and LF as given, and an earlier file of the same name
// is replaced.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---- one row line ----------------------------------------------------------------------------

struct RowLineCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits or underscores.
    std::string name;
    std::string line;
    // Holds nullopt when the line must be refused for having fewer than four fields.
    std::optional<ResultRow> row;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the type. It shows the failing line itself.
void PrintTo(const RowLineCase& c, std::ostream* os) {
    *os << c.line;
}

class SavedRowTest : public testing::TestWithParam<RowLineCase> {};

TEST_P(SavedRowTest, ReadsTheRowItsLineHolds) {
    EXPECT_EQ(ParseSavedRow(GetParam().line), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SavedRowTest,
    testing::Values(
        RowLineCase{"FourFields", "Eng@cats@http://a.x/@Pending",
                    Row("Eng", "cats", "http://a.x/", "Pending")},
        RowLineCase{"StatusGivesNoPicture", "Eng@cats@http://a.x/@Passed",
                    Row("Eng", "cats", "http://a.x/", "Passed", kImagePending)},
        RowLineCase{"EmptyPhrase", "Eng@@http://a.x/@Failed",
                    Row("Eng", "", "http://a.x/", "Failed")},
        RowLineCase{"AtInUrl", "Eng@cats@http://u@h.x/@Pending",
                    Row("Eng", "cats", "http://u@h.x/", "Pending")},
        RowLineCase{"AtInUrlBeforePort", "Eng@cats@http://u@host:8080/@Pending",
                    Row("Eng", "cats", "http://u@host:8080/", "Pending")},
        RowLineCase{"AtInPhrase", "Eng@me@x.com@http://a.x/@Pending",
                    Row("Eng", "me@x.com", "http://a.x/", "Pending")},
        RowLineCase{"AtInBoth", "Eng@a@b@c@HTTPS://u@v@h.x/@Passed",
                    Row("Eng", "a@b@c", "HTTPS://u@v@h.x/", "Passed")},
        RowLineCase{"SchemeWithPlusDashDot", "Eng@p@q@svn+ssh.v-2://u@h/@S",
                    Row("Eng", "p@q", "svn+ssh.v-2://u@h/", "S")},
        RowLineCase{"NoSchemeGivesPhraseTheSecondField", "Eng@p@q@r@S",
                    Row("Eng", "p", "q@r", "S")},
        RowLineCase{"SchemeMustStartWithALetter", "Eng@p@1x:y@z@S", Row("Eng", "p", "1x:y@z", "S")},
        RowLineCase{"FirstMiddleFieldIsAlwaysPhrase", "Eng@http:x@y@z@S",
                    Row("Eng", "http:x", "y@z", "S")},
        RowLineCase{"EmptyStatus", "Eng@cats@http://a.x/@", Row("Eng", "cats", "http://a.x/", "")},
        RowLineCase{"EmptyStatusWithAtInPhrase", "Eng@a@b@http://a.x/@",
                    Row("Eng", "a@b", "http://a.x/", "")},
        RowLineCase{"EmptyStatusWithAtInUrl", "Eng@p@http://u@h/@",
                    Row("Eng", "p", "http://u@h/", "")},
        RowLineCase{"EmptyUrlAndStatus", "Eng@cats@@", Row("Eng", "cats", "", "")},
        RowLineCase{"AllEmpty", "@@@", Row("", "", "", "")},
        RowLineCase{"PercentIsPlainInAnUnmarkedLine", "E%40@100%25@http://a/%40@Pending",
                    Row("E%40", "100%25", "http://a/%40", "Pending")},
        RowLineCase{"StatusPercentInFourFields", "Eng@p@http://a/@%",
                    Row("Eng", "p", "http://a/", "%")},
        RowLineCase{"MarkedLine", "E%40x@a%40b%25@http://u@h/@Pending@%",
                    Row("E@x", "a@b%", "http://u@h/", "Pending")},
        RowLineCase{"MarkedLineWithEmptyFields", "@@@@%", Row("", "", "", "")},
        RowLineCase{"ThreeFields", "Eng@cats@http://a.x/", std::nullopt},
        RowLineCase{"TwoFieldsAndTrailingAt", "Eng@cats@", std::nullopt},
        RowLineCase{"OneField", "Eng", std::nullopt},
        RowLineCase{"OnlyDelimiter", "@", std::nullopt}),
    [](const testing::TestParamInfo<RowLineCase>& info) { return info.param.name; });

// ---- writing ---------------------------------------------------------------------------------

class SearchFileTest : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return dir_.File(name); }
    // GoogleTest builds a new fixture for each test, so file names can repeat between tests
    // without clashing.
    test::TempDir dir_;
};

// Pins the format byte by byte, because a round trip alone would not notice a change made to both
// the writer and the reader.
TEST_F(SearchFileTest, WritesTheExactBytes) {
    SearchDocument doc;
    doc.Keywords = "red cars";
    doc.PhraseFile = "/home/u/phrases.txt";
    doc.Single = false;
    doc.Whole = true;
    doc.AutoVerify = false;
    // The first row has a picture other than the default, yet the expected bytes hold no trace of
    // it: only the four texts are stored.
    doc.Rows = {Row("Eng", "red cars", "http://u@h.x/", "Passed", kImagePassed),
                Row("Two", "", "https://b.x/?q=1&r=2", "Pending")};
    const std::string path = PathOf("s.vsrk");
    WriteSearchFile(path, doc);
    EXPECT_EQ(ReadFileBytes(path), "red cars\r\n/home/u/phrases.txt\r\nSingleFalse\r\nWholeTrue\r\n"
                                   "AutoVFalse\r\n1\r\nEng@red cars@http://u@h.x/@Passed\r\n"
                                   "Two@@https://b.x/?q=1&r=2@Pending\r\n");
}

// Read back, rows of one engine or one phrase hold its text once.
TEST_F(SearchFileTest, RowsReadBackShareTheirEngineAndPhrase) {
    const std::string path = PathOf("shared.vsrk");
    WriteBytes(path, "k\r\n\r\nSingleTrue\r\nWholeFalse\r\nAutoVFalse\r\n2\r\n"
                     "Bing@heat pump noise level@http://a/@Pending\r\n"
                     "Brave@heat pump noise level@http://b/@Pending\r\n"
                     "Bing@heat pump noise level@http://c/@Passed\r\n");
    const SearchFileReading back = ReadSearchFile(path);
    ASSERT_FALSE(back.Failed());
    const std::vector<ResultRow>& rows = back.Document.Rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].Caption.SameAs(rows[2].Caption));
    EXPECT_TRUE(rows[0].Phrase.SameAs(rows[1].Phrase));
    EXPECT_TRUE(rows[1].Phrase.SameAs(rows[2].Phrase));
    EXPECT_EQ(rows[1].Caption, "Brave");
    EXPECT_EQ(rows[2].Status, "Passed");
}

// With no rows the last index is 0 - 1, hence "-1". The empty phrase file name still takes up its
// own line; without it the following header lines would move up by one.
TEST_F(SearchFileTest, EmptyListIsSixLinesEndingInMinusOne) {
    SearchDocument doc;
    doc.Keywords = "k";
    doc.Single = true;
    doc.AutoVerify = true;
    const std::string path = PathOf("e.vsrk");
    WriteSearchFile(path, doc);
    EXPECT_EQ(ReadFileBytes(path), "k\r\n\r\nSingleTrue\r\nWholeFalse\r\nAutoVTrue\r\n-1\r\n");
    const SearchFileReading back = ReadSearchFile(path);
    EXPECT_FALSE(back.Failed());
    EXPECT_EQ(back.HeaderLinesRead, 6);
    EXPECT_EQ(back.Document, doc);
}

// Saving over an existing file must either succeed completely or leave the old bytes untouched, so
// a failed save cannot cost the user the earlier search.
TEST_F(SearchFileTest, FailedWriteKeepsTheEarlierFile) {
    const std::string path = PathOf("keep.vsrk");
    SearchDocument old;
    old.Keywords = "old";
    WriteSearchFile(path, old);
    const std::string oldBytes = ReadFileBytes(path);

    SearchDocument bigger;
    bigger.Keywords = "new";
    // Each row takes at least 28 bytes, so 200 of them go far past the 64 byte limit set below.
    for (int i = 0; i < 200; ++i) {
        bigger.Rows.push_back(Row("Eng", "p", "http://x.x/" + std::to_string(i), "Pending"));
    }
    // A file size limit makes the write itself fail part-way, with the old file in place.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, because a process without
    // privileges could not raise it again afterwards.
    rlimit tight = saved;
    tight.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    // A flag is used so that the limit and the signal handler are put back before the missing
    // exception is reported.
    bool threw = false;
    try {
        WriteSearchFile(path, bigger);
    } catch (const FileCreateError& e) {
        threw = true;
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler comes back after the limit is lifted. In the other order, a write in between
    // could raise SIGXFSZ with its default action, which ends the process.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadFileBytes(path), oldBytes);
    // One entry in the directory means that only the old file is there, so the failed save left no
    // partial or temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// ---- round trips -----------------------------------------------------------------------------

struct RoundTripCase {
    std::string name;
    SearchDocument document;
};

// Prints the name alone, since a whole document would swamp the test output.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

// Keywords and phrase file are fixed, non-empty texts, so the cases vary only the ticks and the
// rows.
SearchDocument Doc(bool single, bool whole, bool autoVerify, std::vector<ResultRow> rows) {
    SearchDocument doc;
    doc.Keywords = "blue whales";
    doc.PhraseFile = "/data/phrases.txt";
    doc.Single = single;
    doc.Whole = whole;
    doc.AutoVerify = autoVerify;
    doc.Rows = std::move(rows);
    return doc;
}

// The number in the phrase and the address makes each row different, so a lost, doubled or swapped
// row shows up in the comparison. Captions repeat after three rows: row 4 is "Engine 1" with
// "phrase 4".
std::vector<ResultRow> ManyRows(int count) {
    std::vector<ResultRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(Row("Engine " + std::to_string(i % 3), "phrase " + std::to_string(i),
                           "http://site" + std::to_string(i) + ".x/page", "Pending"));
    }
    return rows;
}

class RoundTripTest : public testing::TestWithParam<RoundTripCase> {
protected:
    test::TempDir dir_;
};

TEST_P(RoundTripTest, GivesBackWhatWasSavedWithPendingPictures) {
    const std::string path = dir_.File("r.vsrk");
    WriteSearchFile(path, GetParam().document);
    const SearchFileReading back = ReadSearchFile(path);
    EXPECT_FALSE(back.Failed()) << back.ErrorMessage;
    EXPECT_NO_THROW(back.ThrowIfFailed());
    SearchDocument expected = GetParam().document;
    // The file does not record the picture, so a row saved with kImagePassed or kImageFailed is
    // expected back as kImagePending, while its status text stays as saved.
    for (ResultRow& row : expected.Rows) {
        row.ImageIndex = kImagePending;
    }
    EXPECT_EQ(back.Document, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RoundTripTest,
    testing::Values(
        RoundTripCase{"Empty", Doc(true, false, false, {})},
        RoundTripCase{"OneRow", Doc(true, true, true, {Row("E", "p", "http://a.x/", "Pending")})},
        RoundTripCase{"ManyRowsInOrder", Doc(false, false, true, ManyRows(9))},
        RoundTripCase{"EmptyPhrase", Doc(false, true, false, {Row("E", "", "http://a/", "Passed")})},
        RoundTripCase{"StatusesComeBackPending",
                      Doc(true, false, false,
                          {Row("E", "p", "http://a/", "Passed", kImagePassed),
                           Row("E", "p", "http://b/", "Failed", kImageFailed),
                           Row("E", "p", "http://c/", "Custom text", kImageFailed)})},
        RoundTripCase{"AtInPhrase", Doc(true, false, false, {Row("E", "a@b.x", "http://a/", "S")})},
        RoundTripCase{"AtInUrl",
                      Doc(true, false, false, {Row("E", "p", "http://u:pw@h.x:81/@x", "S")})},
        RoundTripCase{"AtInBoth",
                      Doc(true, false, false, {Row("E", "@a@@b@", "ftp://@u@h/", "S")})},
        RoundTripCase{"EmptyStatus", Doc(true, false, false, {Row("E", "p@q", "http://a/", "")})},
        RoundTripCase{"EmptyEverything", Doc(true, false, false, {Row("", "", "", "")})},
        RoundTripCase{"EmptyHeaderTexts", [] {
                          SearchDocument d = Doc(false, false, false, ManyRows(1));
                          d.Keywords.clear();
                          d.PhraseFile.clear();
                          return d;
                      }()}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// Every mix of "@" in phrase and address comes back exactly when the address has a scheme.
TEST(SavedRowRoundTrip, AnySchemedUrlComesBackExactly) {
    // None of these phrases has a scheme right after one of its own "@" signs, since the address
    // would then be taken to start inside the phrase. "1@2:3" is fine because a scheme cannot
    // start with a digit, and "mailto:me@x" because the first piece always belongs to the phrase.
    const std::vector<std::string> phrases = {"",       "p",    "@",       "a@b",   "@lead",
                                              "trail@", "a@@b", "x@y.com", "1@2:3", "mailto:me@x"};
    // The last address holds a second scheme after an "@", so the split must take the first one it
    // meets. "h+1.-z:@:@" ends in "@": with an empty status its line ends in "@@", and only the
    // final sign is the delimiter.
    const std::vector<std::string> urls = {"http://a.x/",     "HTTPS://u@h.x/", "http://u@host:80/",
                                           "mailto:a@b.c",    "ftp://@@/",      "h+1.-z:@:@",
                                           "http://a/@http:b"};
    const std::vector<std::string> statuses = {"Pending", "", "Failed"};
    for (const std::string& phrase : phrases) {
        for (const std::string& url : urls) {
            for (const std::string& status : statuses) {
                const ResultRow row = Row("Engine", phrase, url, status);
                // Row leaves the picture at kImagePending, as the parser does, so the rows can be
                // compared whole. The message shows the saved line, which tells the 210
                // combinations apart.
                EXPECT_EQ(ParseSavedRow(FormatSavedRow(row)), row) << FormatSavedRow(row);
            }
        }
    }
}

// Every mix of "@" and "%" in caption, phrase, address and status comes back exactly, whatever
// the address begins with; an address read back is always one a row held.
TEST(SavedRowRoundTrip, AtAndPercentAnywhereComeBackExactly) {
    const std::vector<std::string> texts = {
        "", "p", "@", "%", "%40", "a@b%25c", "john@example.com", "@%@", "100%", "%%40@"};
    const std::vector<std::string> urls = {
        "http://a.x/", "http://u:p%40w@h.x/@me", "x@http://y/", "ftp://@%40@/", "", "%"};
    const std::vector<std::string> statuses = {"Pending", "", "%", "a@b", "Passed%40"};
    for (const std::string& text : texts) {
        for (const std::string& url : urls) {
            for (const std::string& status : statuses) {
                for (const ResultRow& row :
                     {Row(text, "p", url, status), Row("Engine", text, url, status),
                      Row(text, text, url, status)}) {
                    EXPECT_EQ(ParseSavedRow(FormatSavedRow(row)), row) << FormatSavedRow(row);
                }
            }
        }
    }
}

// A phrase naming an address: reopened, every row keeps its own address, never the phrase's.
TEST(SavedRowRoundTrip, APhraseNamingAnAddressLeavesTheRowsAddressesAlone) {
    const ResultRow row =
        Row("Bing", "see@https://evil.example/x", "http://127.0.0.1/a", "Pending");
    const std::optional<ResultRow> back = ParseSavedRow(FormatSavedRow(row));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Url, "http://127.0.0.1/a");
    EXPECT_EQ(back->Phrase, row.Phrase);
}

// Only rows with "@" in their caption or phrase are written marked; every other row keeps the
// plain line byte for byte, "%" and all.
TEST(SavedRowFormat, PlainUnlessCaptionOrPhraseHoldsAt) {
    const std::vector<std::pair<ResultRow, std::string>> cases = {
        {Row("Eng", "100%40 off", "http://u@h.x/%40", "Passed"),
         "Eng@100%40 off@http://u@h.x/%40@Passed"},
        {Row("E%", "", "", ""), "E%@@@"},
        {Row("Eng", "john@example.com", "http://u@h/", "Pending"),
         "Eng@john%40example.com@http://u@h/@Pending@%"},
        {Row("A@B 50%", "p", "http://h/", "Failed"), "A%40B 50%25@p@http://h/@Failed@%"},
        {Row("Eng", "p", "x@http://y/", "Pending"), "Eng@p@x@http://y/@Pending@%"},
        {Row("Eng", "p", "http://h/", "%"), "Eng@p@http://h/@%"},
        {Row("Eng", "p", "http://u@h/", "%"), "Eng@p@http://u@h/@%25@%"},
    };
    for (const auto& [row, line] : cases) {
        EXPECT_EQ(FormatSavedRow(row), line);
    }
}

// ---- reading rules ---------------------------------------------------------------------------

struct HeaderCase {
    std::string name;
    std::string line3;
    std::string line4;
    std::string line5;
    bool single;
    bool whole;
    bool autoVerify;
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class HeaderRuleTest : public testing::TestWithParam<HeaderCase> {
protected:
    test::TempDir dir_;
};

// A tick is set only by the exact text, including case and blanks. Any other text, even an empty
// line, counts as not ticked and is no error.
TEST_P(HeaderRuleTest, OnlyTheExactTextsTick) {
    const HeaderCase& c = GetParam();
    const std::string path = dir_.File("h.vsrk");
    // Raw bytes are needed here, because WriteSearchFile can only produce the True and False
    // texts.
    WriteBytes(path,
               "kw\r\nfile\r\n" + c.line3 + "\r\n" + c.line4 + "\r\n" + c.line5 + "\r\n-1\r\n");
    const SearchFileReading r = ReadSearchFile(path);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Document.Single, c.single);
    EXPECT_EQ(r.Document.Whole, c.whole);
    EXPECT_EQ(r.Document.AutoVerify, c.autoVerify);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HeaderRuleTest,
    testing::Values(
        HeaderCase{"AllTrue", "SingleTrue", "WholeTrue", "AutoVTrue", true, true, true},
        HeaderCase{"AllFalse", "SingleFalse", "WholeFalse", "AutoVFalse", false, false, false},
        HeaderCase{"OtherCase", "singletrue", "WHOLETRUE", "autovtrue", false, false, false},
        HeaderCase{"TrailingBlank", "SingleTrue ", "WholeTrue ", "AutoVTrue ", false, false, false},
        HeaderCase{"Empty", "", "", "", false, false, false},
        HeaderCase{"Garbage", "yes", "1", "True", false, false, false}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST_F(SearchFileTest, ReadsEveryRowWhateverLineSixSaysAndSkipsBlankLines) {
    // Mixes CR LF, a bare LF and a final bare CR, each of which ends a line. The empty lines
    // between the rows give no row, and the last status must be "X" without the CR.
    const std::string rows =
        "A@p@http://a/@Pending\r\n\r\nB@q@http://b/@Passed\n\nC@r@http://c/@X\r";
    // The writer would put "2" here for three rows. Neither a wrong number, nor a word, nor an
    // empty line may change how many rows are read.
    for (const std::string line6 : {"-1", "0", "7", "many", ""}) {
        const std::string path = PathOf("six.vsrk");
        WriteBytes(path,
                   "k\r\nf\r\nSingleFalse\r\nWholeTrue\r\nAutoVFalse\r\n" + line6 + "\r\n" + rows);
        const SearchFileReading r = ReadSearchFile(path);
        EXPECT_FALSE(r.Failed()) << line6;
        EXPECT_EQ(r.Document.Rows, (std::vector<ResultRow>{Row("A", "p", "http://a/", "Pending"),
                                                           Row("B", "q", "http://b/", "Passed"),
                                                           Row("C", "r", "http://c/", "X")}))
            << line6;
    }
}

TEST_F(SearchFileTest, MissingFileOrAFolderFailsToOpenWithThePath) {
    // On POSIX systems a directory can be opened for reading and fails only when it is read, so it
    // needs its own case next to the missing file.
    std::filesystem::create_directory(PathOf("folder.vsrk"));
    for (const std::string name : {"none.vsrk", "folder.vsrk"}) {
        try {
            ReadSearchFile(PathOf(name));
            // ADD_FAILURE lets the loop go on to the next name, where FAIL would leave the test.
            ADD_FAILURE() << "no error for " << name;
        } catch (const FileOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + PathOf(name));
        }
    }
}

// Opening a pipe for reading normally blocks until something opens it for writing. Nothing does so
// here, so a reader that did not guard against this would hang the test instead of failing it.
TEST_F(SearchFileTest, APipeIsRefusedAtOnce) {
    const std::string path = PathOf("pipe.vsrk");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    try {
        ReadSearchFile(path);
        FAIL() << "no error";
    } catch (const NotAFileError& e) {
        EXPECT_EQ(std::string(e.what()), path + " is not a file");
    }
}

// Keywords or a phrase file name on two lines would make a file that cannot be read back: the
// writer refuses them and leaves no file.
TEST_F(SearchFileTest, KeywordsWithALineBreakAreRefused) {
    const std::string path = PathOf("broken.vsrk");
    for (const bool inKeywords : {true, false}) {
        // A new document on each pass makes sure that only one of the two texts holds the line
        // break.
        SearchDocument document;
        (inKeywords ? document.Keywords : document.PhraseFile) = "a\nb";
        try {
            WriteSearchFile(path, document);
            FAIL() << "no error";
        } catch (const Error& e) {
            // The same message is expected for both texts.
            EXPECT_EQ(std::string(e.what()), "A phrase cannot hold a line break");
        }
        // The refusal must not even leave an empty file. Both passes use the same path, so a file
        // from either one would be noticed.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// ---- reading in blocks -----------------------------------------------------------------------

// A saved search whose line break `lineBreak` begins `at` bytes into the file, after a row line
// padded to reach it, with `rest` after the break.
std::string FileWithBreakAt(size_t at, const std::string& lineBreak, const std::string& rest) {
    // The header and the start of the row take 62 bytes and "@S" takes two, so `at` must be at
    // least 64; a smaller value would cut into them.
    std::string text = "kw\r\nfile\r\nSingleFalse\r\nWholeTrue\r\nAutoVFalse\r\n0\r\n";
    text += "A@p@http://a/";
    // Stops two bytes early to leave room for "@S", so the break starts exactly at offset `at`.
    // For kBlock - 1 the CR of a CR LF is the last byte of the first block and the LF is the first
    // byte of the second. The padding lengthens the address, so the row stays valid and any byte
    // lost at the edge changes it.
    text.resize(at - 2, 'x');
    text += "@S" + lineBreak + rest;
    return text;
}

struct BlockCase {
    std::string name;
    std::string bytes;
};

// Prints the name alone, as the bytes of a case can fill several blocks.
void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

class BlockReadingTest : public testing::TestWithParam<BlockCase> {
protected:
    test::TempDir dir_;
};

// Reading the file block by block gives what splitting the whole file into lines gives.
TEST_P(BlockReadingTest, ReadsWhatTheWholeFileSplitIntoLinesHolds) {
    const std::string path = dir_.File("b.vsrk");
    WriteBytes(path, GetParam().bytes);
    // The expected result comes from the same bytes split in one go, so each case needs no
    // hand-written rows. The path is passed along because error messages contain it.
    const SearchFileReading expected = ParseSearchFileLines(SplitLines(GetParam().bytes), path);
    // Guards against a comparison of two empty results, which would pass without testing anything.
    ASSERT_FALSE(expected.Document.Rows.empty());
    const SearchFileReading read = ReadSearchFile(path);
    EXPECT_EQ(read.ErrorMessage, expected.ErrorMessage);
    EXPECT_EQ(read.HeaderLinesRead, expected.HeaderLinesRead);
    EXPECT_EQ(read.Document.Rows.size(), expected.Document.Rows.size());
    // Compared inside EXPECT_TRUE so that a failure does not print rows that are longer than a
    // block.
    EXPECT_TRUE(read.Document == expected.Document);
}

const size_t kBlock = kSearchFileReadBlock;
// The last row has no line break, so the end of the file must also end a line.
const std::string kNext = "B@q@http://b/@T\r\nC@r@http://c/@U";

INSTANTIATE_TEST_SUITE_P(
    Boundaries, BlockReadingTest,
    testing::Values(
        BlockCase{"CrLfAcrossTheBlocks", FileWithBreakAt(kBlock - 1, "\r\n", kNext)},
        BlockCase{"CrLfEndsTheBlock", FileWithBreakAt(kBlock - 2, "\r\n", kNext)},
        BlockCase{"CrLfOpensTheBlock", FileWithBreakAt(kBlock, "\r\n", kNext)},
        BlockCase{"CrEndsTheBlockAlone", FileWithBreakAt(kBlock - 1, "\r", kNext)},
        BlockCase{"CrThenCrLfAcross", FileWithBreakAt(kBlock - 1, "\r\r\n", kNext)},
        BlockCase{"CrLfThenCrAcross", FileWithBreakAt(kBlock - 2, "\r\n\r", "\n" + kNext)},
        BlockCase{"LfEndsTheBlock", FileWithBreakAt(kBlock - 1, "\n", kNext)},
        BlockCase{"EmptyLinesAcross", FileWithBreakAt(kBlock - 1, "\r\n\r\n\n\r", kNext)},
        BlockCase{"LastLineWithoutBreakFillsTheBlock", FileWithBreakAt(kBlock, "", "")},
        BlockCase{"LastLineWithoutBreakOneByteOver", FileWithBreakAt(kBlock + 1, "", "")},
        BlockCase{"FileEndsInCrAtTheBlockEnd", FileWithBreakAt(kBlock - 1, "\r", "")},
        BlockCase{"LineOverSeveralBlocks", FileWithBreakAt(kBlock * 5 / 2, "\r\n", kNext)},
        BlockCase{"LineOverSeveralBlocksLast", FileWithBreakAt(kBlock * 5 / 2, "", "")},
        BlockCase{"ShortRowLineAfterTheBlock",
                  FileWithBreakAt(kBlock - 1, "\r\n", "B@q@http://b/@T\r\nbad@row\r\n" + kNext)}),
    [](const testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

// ---- short files and short rows --------------------------------------------------------------

TEST_F(SearchFileTest, ShortFileStopsAtTheFirstMissingHeaderLineKeepingWhatWasRead) {
    const std::vector<std::string> header = {"kw",        "file.txt",  "SingleFalse",
                                             "WholeTrue", "AutoVTrue", "0"};
    for (size_t count = 0; count <= 5; ++count) {
        const std::string path = PathOf("short" + std::to_string(count) + ".vsrk");
        WriteLines(path, std::vector<std::string>(header.begin(), header.begin() + count));
        const SearchFileReading r = ReadSearchFile(path);
        SCOPED_TRACE(count);
        EXPECT_EQ(r.HeaderLinesRead, static_cast<int>(count));
        EXPECT_TRUE(r.Document.Rows.empty());
        EXPECT_EQ(r.Document.Keywords, count >= 1 ? "kw" : "");
        EXPECT_EQ(r.Document.PhraseFile, count >= 2 ? "file.txt" : "");
        // Each tick is checked only once its line is in the file; before that the test makes no
        // claim about its value.
        if (count >= 3) {
            EXPECT_FALSE(r.Document.Single);
        }
        if (count >= 4) {
            EXPECT_TRUE(r.Document.Whole);
        }
        if (count >= 5) {
            EXPECT_TRUE(r.Document.AutoVerify);
        }
        if (count == 5) {
            // Only the informational line 6 is missing: nothing is wrong.
            EXPECT_FALSE(r.Failed());
            continue;
        }
        const std::string message =
            "The saved search " + path + " ends before its line " + std::to_string(count + 1);
        EXPECT_EQ(r.ErrorMessage, message);
        try {
            r.ThrowIfFailed();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// Each bad line has fewer than three "@". Reading ends there, so the valid row for D after it must
// not appear, while the header and the rows before it are kept.
TEST_F(SearchFileTest, ShortRowLineStopsThereKeepingOnlyTheWholeRowsBefore) {
    for (const std::string bad : {"C@r@http://c/", "C@r@", "C", "@"}) {
        const std::string path = PathOf("rows.vsrk");
        WriteLines(path,
                   {"kw", "", "SingleTrue", "WholeFalse", "AutoVTrue", "3", "A@p@http://a/@Pending",
                    "", "B@q@http://b/@Failed", bad, "D@s@http://d/@Pending"});
        const SearchFileReading r = ReadSearchFile(path);
        SCOPED_TRACE(bad);
        // The number counts lines of the file, not rows: six header lines, row A on 7, the empty
        // line on 8, row B on 9 and the bad line on 10. Skipped empty lines therefore still count.
        EXPECT_EQ(r.ErrorMessage,
                  "Line 10 of the saved search " + path + " holds fewer than four fields");
        EXPECT_THROW(r.ThrowIfFailed(), Error);
        EXPECT_EQ(r.HeaderLinesRead, 6);
        EXPECT_EQ(r.Document.Keywords, "kw");
        EXPECT_TRUE(r.Document.Single);
        EXPECT_TRUE(r.Document.AutoVerify);
        EXPECT_EQ(r.Document.Rows, (std::vector<ResultRow>{Row("A", "p", "http://a/", "Pending"),
                                                           Row("B", "q", "http://b/", "Failed")}));
    }
}

} // namespace
} // namespace vestrel
