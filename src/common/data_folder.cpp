/*
 * Picks the folder for the lists and the cache by testing the program's own folder first and
 * falling back to one named from the environment. An empty result from ChooseDataFolder stands
 * both for a writable program folder and for no nameable data folder.
 */
#include "common/data_folder.h"

#include "common/program_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace vestrel {
namespace {

bool IsWritableFolder(const std::string& folder) {
    // Creating a file in a folder takes search permission as well as write permission.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace

std::string UserDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return AddTrailingBackslash(dataHome) + "Vestrel";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return AddTrailingBackslash(home) + ".local/share/Vestrel";
    }
    return {};
}

std::string ChooseDataFolder(const std::string& programFile) {
    const ProgramPaths beside(programFile);
    if (IsWritableFolder(beside.Folder())) {
        return {};
    }
    const std::string folder = UserDataFolder();
    if (folder.empty()) {
        return {};
    }
    const ProgramPaths inData(programFile, folder);
    std::error_code ignored;
    // Must come before the copies, which need the folder to exist.
    std::filesystem::create_directories(inData.CacheFolder(), ignored);
    const std::pair<std::string, std::string> seeds[] = {
        {beside.EngineListPath(), inData.EngineListPath()},
        {beside.EditorEngineListPath(), inData.EditorEngineListPath()},
        {beside.ExclusionPath(), inData.ExclusionPath()},
    };
    for (const auto& [installed, own] : seeds) {
        // Checked at each start, so a list missing from the data folder is seeded again, while an
        // existing one is left alone.
        if (!std::filesystem::exists(own, ignored) && std::filesystem::exists(installed, ignored)) {
            std::filesystem::copy_file(installed, own, ignored);
        }
    }
    return folder;
}

} // namespace vestrel
