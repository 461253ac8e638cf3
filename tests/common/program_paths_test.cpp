/*
 * Derives each path from one string, the full path of the program file, so the cases are pure text
 * checks and create no files. They cover ProgramPaths and the free helpers that add a trailing
 * separator or swap an extension.
 */
#include "common/program_paths.h"

#include <gtest/gtest.h>

namespace vestrel {
namespace {

TEST(ProgramPathsTest, FilesLiveBesideTheProgram) {
    const ProgramPaths paths("/opt/vestrel/Vestrel");
    EXPECT_EQ(paths.Folder(), "/opt/vestrel");
    EXPECT_EQ(paths.EngineListPath(), "/opt/vestrel/Vestrel.lst");
    EXPECT_EQ(paths.EditorEngineListPath(), "/opt/vestrel/Vestrel.lst");
    EXPECT_EQ(paths.ExclusionPath(), "/opt/vestrel/exclude.lst");
    EXPECT_EQ(paths.CacheFolder(), "/opt/vestrel/cache");
    EXPECT_EQ(paths.HelpPath(), "/opt/vestrel/Vestrel.html");
}

TEST(ProgramPathsTest, AnotherProgramNameGivesTheWindowAnotherEngineList) {
    // The dot in v.2 belongs to the folder and must not be taken for an extension. EngineListPath
    // follows the program's name, while EditorEngineListPath stays Vestrel.lst.
    const ProgramPaths paths("/opt/v.2/vs.bin");
    EXPECT_EQ(paths.EngineListPath(), "/opt/v.2/vs.lst");
    EXPECT_EQ(paths.EditorEngineListPath(), "/opt/v.2/Vestrel.lst");
}

TEST(ProgramPathsTest, TrailingSeparatorIsAddedOnce) {
    // An empty path stays empty, since a lone separator would turn it into the root.
    EXPECT_EQ(AddTrailingBackslash(""), "");
    EXPECT_EQ(AddTrailingBackslash("/data"), "/data/");
    EXPECT_EQ(AddTrailingBackslash("/data/"), "/data/");
    EXPECT_EQ(AddTrailingBackslash("/"), "/");
}

TEST(ProgramPathsTest, ExtensionChangesOnlyInTheFileName) {
    EXPECT_EQ(ChangeFileExtension("/a.b/c", ".lst"), "/a.b/c.lst");
    EXPECT_EQ(ChangeFileExtension("/a/c.exe", ".lst"), "/a/c.lst");
    EXPECT_EQ(ChangeFileExtension("c.tar.gz", ".lst"), "c.tar.lst");
    EXPECT_EQ(FileNamePart("/a/b/c.vsrk"), "c.vsrk");
    EXPECT_EQ(FileNamePart("c.vsrk"), "c.vsrk");
}

} // namespace
} // namespace vestrel
