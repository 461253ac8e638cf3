// profiles.lst: where it lies, what its lines mean, and how saving rules keeps what a person
// wrote into it by hand.
#include "common/errors.h"
#include "common/line_file.h"
#include "engines/result_profiles.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ProfilesPath, LiesBesideTheEngineList) {
    EXPECT_EQ(ProfilesPath("/opt/vestrel/Vestrel.lst"), "/opt/vestrel/profiles.lst");
    EXPECT_EQ(ProfilesPath("/opt/vestrel/other.lst"), "/opt/vestrel/profiles.lst");
    EXPECT_EQ(ProfilesPath("Vestrel.lst"), "profiles.lst");
}

TEST(ReadProfiles, AMissingFileHoldsNone) {
    TempDir dir;
    EXPECT_TRUE(ReadProfiles(dir.File("profiles.lst")).empty());
}

TEST(ReadProfiles, AFolderInItsPlaceCannotBeRead) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("profiles.lst"));
    EXPECT_THROW(ReadProfiles(dir.File("profiles.lst")), FileOpenError);
}

// A hand-edited file: any line end, blanks around the rule, commas inside it, lines that are no
// profile.
TEST(ReadProfiles, TitleBeforeTheFirstCommaRuleAfterIt) {
    TempDir dir;
    const std::string path = dir.File("profiles.lst");
    Write(path, "Bing,.b_algo <h2>\r\n"
                "no comma here\n"
                "Empty,\r"
                "Blank,   \n"
                "\n"
                "My Engine ,  a.r | .x  \r\n"
                "Commas,a.x,y\n"
                ",.untitled\n"
                "Bing,a.newer");
    const std::vector<EngineProfile> profiles = ReadProfiles(path);
    EXPECT_EQ(profiles, (std::vector<EngineProfile>{{"Bing", ".b_algo <h2>"},
                                                    {"My Engine ", "a.r | .x"},
                                                    {"Commas", "a.x,y"},
                                                    {"", ".untitled"},
                                                    {"Bing", "a.newer"}}));
    // The last line of a title wins; titles are compared exactly.
    EXPECT_EQ(RuleTextFor(profiles, "Bing"), "a.newer");
    EXPECT_EQ(RuleTextFor(profiles, "My Engine "), "a.r | .x");
    EXPECT_EQ(RuleTextFor(profiles, "My Engine"), "");
    EXPECT_EQ(RuleTextFor(profiles, "bing"), "");
}

TEST(SaveProfiles, RoundTrip) {
    TempDir dir;
    const std::string path = dir.File("profiles.lst");
    const std::vector<EngineProfile> rules = {{"Bing", ".b_algo <h2>"},
                                              {"Brave Search", "a.result-header"},
                                              {"Wikipedia", "a[data-serp-pos]"}};
    SaveProfiles(path, rules);
    EXPECT_EQ(ReadBytes(path), "Bing,.b_algo <h2>\r\nBrave Search,a.result-header\r\n"
                               "Wikipedia,a[data-serp-pos]\r\n");
    EXPECT_EQ(ReadProfiles(path), rules);
}

// Saving the rules of some titles rewrites their lines in place and leaves every other line as
// it was: other engines, notes, odd lines, their order.
TEST(SaveProfiles, KeepsWhatItWasNotAskedToChange) {
    TempDir dir;
    const std::string path = dir.File("profiles.lst");
    Write(path, "a note without a comma\r\n"
                "Bing,.b_algo\n"
                "Other,a.other\r"
                "Gone,.old\r\n"
                "Bing,.b_algo <h2>\r\n"
                "Kept,   .spaced   \r\n");
    SaveProfiles(path, {{"Bing", "a.title"}, {"Gone", ""}, {"New", " .fresh "}, {"Absent", ""}});
    EXPECT_EQ(ReadBytes(path), "a note without a comma\r\n"
                               "Bing,a.title\r\n"
                               "Other,a.other\r\n"
                               "Kept,   .spaced   \r\n"
                               "New,.fresh\r\n");
    EXPECT_EQ(RuleTextFor(ReadProfiles(path), "Kept"), ".spaced");
}

TEST(SaveProfiles, ALaterRuleOfTheSameTitleWins) {
    TempDir dir;
    const std::string path = dir.File("profiles.lst");
    SaveProfiles(path, {{"T", ".first"}, {"T", ".second"}});
    EXPECT_EQ(ReadBytes(path), "T,.second\r\n");
}

TEST(SaveProfiles, AFolderThatCannotTakeTheFileFails) {
    TempDir dir;
    EXPECT_THROW(SaveProfiles(dir.File("missing/profiles.lst"), {{"T", ".x"}}), FileCreateError);
}

} // namespace
} // namespace vestrel::test
