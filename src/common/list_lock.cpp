#include "common/list_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace vestrel {
namespace {

// How often a waiting writer tries again.
constexpr std::chrono::milliseconds kRetryEvery{20};

} // namespace

std::string ListLock::LockPath(const std::string& listPath) {
    return listPath + ".lock";
}

ListLock::ListLock(const std::string& listPath, std::chrono::milliseconds wait)
    : fd_(::open(LockPath(listPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666)) {
    if (fd_ < 0) {
        // Where the lock cannot be made, neither can the list's temporary file: the list is
        // what the user knows.
        throw FileCreateError(listPath);
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd_);
            fd_ = -1;
            throw ListBusyError(listPath);
        }
        std::this_thread::sleep_for(kRetryEvery);
    }
}

ListLock::~ListLock() {
    // Closing lets the lock go; the file stays for the next writer (removing it could let two
    // writers lock two different files).
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool WriteIfUnchanged(const std::string& path, const FileStamp& seen, bool overwrite,
                      const std::function<void()>& write) {
    const ListLock lock(path);
    if (!overwrite && !StampOf(path).SameVersion(seen)) {
        return false;
    }
    write();
    return true;
}

} // namespace vestrel
