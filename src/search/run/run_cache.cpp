#include "search/run/run_cache.h"

#include "common/errors.h"
#include "common/program_paths.h"
#include "common/tick_count.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vestrel {

namespace {

constexpr std::string_view kRunPrefix = "run-";
constexpr const char* kLockName = ".lock";
// A run folder is locked right after it is made; one still without its lock after this long
// belongs to a run killed in between.
constexpr auto kUnlockedGrace = std::chrono::minutes(1);

// Takes the lock of a run folder without waiting; -1 when it is held or missing.
int TryLock(const std::string& folder) {
    const std::string lock = folder + "/" + kLockName;
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool LongUnlocked(const std::filesystem::path& folder) {
    std::error_code failed;
    if (std::filesystem::exists(folder / kLockName, failed)) {
        return false;
    }
    const auto changed = std::filesystem::last_write_time(folder, failed);
    return !failed && std::filesystem::file_time_type::clock::now() - changed > kUnlockedGrace;
}

} // namespace

RunCache::RunCache(std::string cacheFolder) : cacheFolder_(std::move(cacheFolder)) {}

RunCache::~RunCache() {
    Close();
}

void RunCache::Close() {
    if (!folder_.empty()) {
        // Removed while still locked, so no sweeper takes it half-way.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

void RunCache::SweepLeftovers(const std::string& cacheFolder) {
    std::error_code failed;
    std::vector<std::filesystem::path> gone;
    for (std::filesystem::directory_iterator it(cacheFolder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::filesystem::path& path = it->path();
        std::error_code notFolder;
        if (!path.filename().string().starts_with(kRunPrefix) || !it->is_directory(notFolder) ||
            it->is_symlink(notFolder)) {
            continue;
        }
        if (const int fd = TryLock(path.string()); fd >= 0) {
            std::filesystem::remove_all(path, failed);
            ::close(fd);
            failed.clear();
        } else if (LongUnlocked(path)) {
            gone.push_back(path);
        }
    }
    for (const std::filesystem::path& path : gone) {
        std::filesystem::remove_all(path, failed);
    }
}

std::string RunCache::NewPagePath() {
    if (folder_.empty()) {
        std::error_code ignored;
        // A missing cache folder would fail every search; creating it costs nothing.
        std::filesystem::create_directories(cacheFolder_, ignored);
        SweepLeftovers(cacheFolder_);
        std::string pattern =
            AddTrailingBackslash(cacheFolder_) + std::string(kRunPrefix) + "XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw FileCreateError(pattern);
        }
        // The lock is taken before it gets the name a sweeper looks for, so no sweeper ever
        // finds it free while this run lives.
        const std::string lock = pattern + "/" + kLockName;
        const std::string taking = lock + "-new";
        lockFd_ = ::open(taking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0 ||
            ::rename(taking.c_str(), lock.c_str()) != 0) {
            Close();
            std::filesystem::remove_all(pattern, ignored);
            throw FileCreateError(lock);
        }
        folder_ = pattern;
    }
    const std::string stem = AddTrailingBackslash(folder_) + std::to_string(TickCount());
    std::string path = stem + ".html";
    for (int k = 1;; ++k) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            throw FileCreateError(path);
        }
        path = stem + "_" + std::to_string(k) + ".html";
    }
}

} // namespace vestrel
