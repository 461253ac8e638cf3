#include "session/journal_folder.h"

#include "common/data_folder.h"
#include "common/journal_file.h"
#include "common/program_paths.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vestrel {
namespace {

constexpr int kSlots = 64;
constexpr std::string_view kSuffix = ".journal";

enum class Slot { Busy, NotOurs, Free, HoldsRun };

// What a journal's place holds; `run` gets the run it holds.
Slot Look(const std::string& path, std::optional<JournaledRun>& run) {
    try {
        const JournalFile held(path); // only to learn that no running window holds it
        run = ReadRunJournal(path, JournalRowsKept::All); // the offer counts every row
        return run ? Slot::HoldsRun : Slot::Free;
    } catch (const JournalBusyError&) {
        return Slot::Busy;
    } catch (const Error&) {
        return Slot::NotOurs;
    }
}

} // namespace

std::string DefaultJournalFolder() {
    const std::string data = UserDataFolder();
    return data.empty() ? data : AddTrailingBackslash(data) + "journals";
}

std::string ChooseJournal(const std::string& folder, const std::string& kept) {
    if (!kept.empty()) {
        return kept;
    }
    if (folder.empty()) {
        return {};
    }
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (int n = 1; n <= kSlots; ++n) {
        const std::string path =
            AddTrailingBackslash(folder) + "window-" + std::to_string(n) + std::string(kSuffix);
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) {
            return path;
        }
        std::optional<JournaledRun> run;
        if (Look(path, run) == Slot::Free) {
            return path;
        }
    }
    return {};
}

std::vector<CutRun> FindCutRuns(const std::string& folder) {
    std::vector<std::pair<std::filesystem::file_time_type, CutRun>> found;
    std::error_code failed;
    if (folder.empty()) {
        return {};
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
        const std::string path = entry.path().string();
        if (!entry.is_regular_file(failed) || !path.ends_with(kSuffix)) {
            continue;
        }
        std::optional<JournaledRun> run;
        if (Look(path, run) == Slot::HoldsRun) {
            found.push_back({entry.last_write_time(failed), {path, std::move(*run)}});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<CutRun> runs;
    for (auto& [when, run] : found) {
        runs.push_back(std::move(run));
    }
    return runs;
}

} // namespace vestrel
