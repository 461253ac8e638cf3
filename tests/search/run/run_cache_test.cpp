#include "search/run/run_cache.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/stat.h>

namespace vestrel {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(RunCache, PagesAreFreshPrivateFilesInAFolderOfTheRunsOwn) {
    test::TempDir dir;
    const std::string cache = dir.File("cache");
    RunCache one(cache);
    RunCache two(cache);
    EXPECT_EQ(one.Folder(), "");
    EXPECT_FALSE(fs::exists(cache)); // nothing is made before a page
    std::set<std::string> paths;
    for (int k = 0; k < 50; ++k) {
        for (RunCache* run : {&one, &two}) {
            const std::string path = run->NewPagePath();
            EXPECT_TRUE(paths.insert(path).second) << path;
            EXPECT_EQ(fs::path(path).parent_path(), fs::path(run->Folder()));
            EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(),
                                         std::regex("[0-9]+(_[0-9]+)?\\.html")))
                << path;
            EXPECT_EQ(ModeOf(path), 0600u);
            EXPECT_EQ(fs::file_size(path), 0u);
        }
    }
    EXPECT_NE(one.Folder(), two.Folder());
    EXPECT_EQ(fs::path(one.Folder()).parent_path(), fs::path(cache));
    EXPECT_EQ(ModeOf(one.Folder()), 0700u);
    const std::string folder = one.Folder();
    one.Close();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(two.Folder())); // another run's folder stays
}

TEST(RunCache, TheSweepRemovesOnlyFoldersNoRunHolds) {
    test::TempDir dir;
    const fs::path cache = dir.File("cache");
    RunCache live(cache.string());
    const std::string held = live.NewPagePath();

    // A run that was killed: its lock file is there, nobody holds it.
    std::string killed;
    {
        RunCache gone(cache.string());
        killed = gone.NewPagePath();
        fs::copy(gone.Folder(), cache / "run-copy", fs::copy_options::recursive);
    }
    const fs::path leftover = cache / "run-copy";
    ASSERT_TRUE(fs::exists(leftover / fs::path(killed).filename()));
    // Killed before its lock was made: old ones go, a fresh one may be a run starting.
    fs::create_directory(cache / "run-old");
    fs::last_write_time(cache / "run-old",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    fs::create_directory(cache / "run-new");
    // What is no run folder stays.
    std::ofstream(cache / "run-file") << "x";
    std::ofstream(cache / "12345.html") << "x";

    RunCache::SweepLeftovers(cache.string());
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_FALSE(fs::exists(cache / "run-old"));
    EXPECT_TRUE(fs::exists(cache / "run-new"));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(cache / "run-file"));
    EXPECT_TRUE(fs::exists(cache / "12345.html"));
}

} // namespace
} // namespace vestrel
