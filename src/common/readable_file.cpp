/*
 * Opens a path without blocking, keeps the descriptor only for a regular file, and closes it on
 * destruction unless Release handed it over.
 */
#include "common/readable_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace vestrel {

ReadableFile::ReadableFile(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    const bool opened = fd_ >= 0 && ::fstat(fd_, &status_) == 0;
    if (!opened || !S_ISREG(status_.st_mode)) {
        // A constructor that throws gets no destructor call, so the descriptor is closed here.
        Close();
        if (opened && !S_ISDIR(status_.st_mode)) {
            throw NotAFileError(path);
        }
        throw FileOpenError(path);
    }
    // Reads of a regular file wait for the disk as usual.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

ReadableFile::~ReadableFile() {
    Close();
}

void ReadableFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

int ReadableFile::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

} // namespace vestrel
