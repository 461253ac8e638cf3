#include "exclusions/exclusion_file.h"

#include "common/line_file.h"
#include "common/list_lock.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace vestrel {

namespace {

// A file that cannot be looked at is left to the reader, which reports it as unreadable.
void CheckSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        uint64_t(st.st_size) > kExclusionListLimit) {
        throw ExclusionListTooLarge(path);
    }
}

} // namespace

FileTooLargeError ExclusionListTooLarge(const std::string& path) {
    return FileTooLargeError("exclusion list", path, kExclusionListMegabytes);
}

std::vector<std::string> LoadExclusions(const std::string& path) {
    CheckSize(path);
    return ReadLines(path);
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
    CheckSize(path);
    std::vector<std::string> entries = ReadLines(path);
    entries.push_back(entry);
    WriteLines(path, entries);
}

} // namespace vestrel
