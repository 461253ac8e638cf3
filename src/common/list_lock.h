// A list's lock for a whole read-change-write: an advisory lock on "<list>.lock" beside it, so
// two programs that change one list at once (the window and the command line, or two command
// lines) take turns instead of one writing over the other's change.
#pragma once

#include "common/errors.h"
#include "common/file_stamp.h"

#include <chrono>
#include <functional>
#include <string>

namespace vestrel {

// "<path> is being changed by another program; try again".
class ListBusyError : public Error {
public:
    explicit ListBusyError(const std::string& path)
        : Error(path + " is being changed by another program; try again") {}
};

// How long a writer waits for another one to finish before it gives up.
inline constexpr std::chrono::milliseconds kListLockWait{10000};

class ListLock {
public:
    // Waits up to `wait` for the lock. Throws ListBusyError when another writer holds it all
    // that time, FileCreateError (naming the list) when the lock file cannot be made beside it.
    explicit ListLock(const std::string& listPath, std::chrono::milliseconds wait = kListLockWait);
    ~ListLock();
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

    // The lock file of a list.
    static std::string LockPath(const std::string& listPath);

private:
    int fd_ = -1;
};

// An editor's save of a list it read when the list stood as `seen`: under the list's lock, runs
// `write` when the list still stands so (or when `overwrite` says to write all the same) and
// returns true; returns false without writing when another program changed it meanwhile.
// `write` must not take the lock itself.
bool WriteIfUnchanged(const std::string& path, const FileStamp& seen, bool overwrite,
                      const std::function<void()>& write);

} // namespace vestrel
