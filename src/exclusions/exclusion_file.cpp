#include "exclusions/exclusion_file.h"

#include "common/list_lock.h"

#include <filesystem>
#include <system_error>

namespace vestrel {

FileTooLargeError ExclusionListTooLarge(const std::string& path) {
    return FileTooLargeError(kExclusionListSizeLimit.Kind, path, kExclusionListSizeLimit.Megabytes);
}

std::vector<std::string> LoadExclusions(const std::string& path) {
    return ReadLines(path, kExclusionListSizeLimit);
}

void SaveExclusions(const std::string& path, const std::vector<std::string>& entries) {
    WriteLines(path, entries);
}

void AppendExclusion(const std::string& path, const std::string& entry) {
    if (HasLineBreak(entry)) {
        throw Error(kEntryLineBreak);
    }
    // A missing list is not created, nor is its lock.
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        throw FileOpenError(path);
    }
    // Another writer's change between the read and the write would be lost.
    const ListLock lock(path);
    std::vector<std::string> entries = ReadLines(path, kExclusionListSizeLimit);
    entries.push_back(entry);
    WriteLines(path, entries);
}

} // namespace vestrel
