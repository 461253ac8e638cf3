// A file opened to be read: only a regular file is read (a pipe or a device without a writer
// would hold the reader for good), and the open itself never waits.
#pragma once

#include "common/errors.h"

#include <string>
#include <sys/stat.h>

namespace vestrel {

// "<path> is not a file": a pipe, a device or a socket where a file was expected.
class NotAFileError : public Error {
public:
    explicit NotAFileError(const std::string& path) : Error(path + " is not a file") {}
};

class ReadableFile {
public:
    // Throws FileOpenError when the path cannot be opened or is a folder, NotAFileError when it
    // is anything else that is not a regular file.
    explicit ReadableFile(const std::string& path);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    int Descriptor() const { return fd_; }
    const struct stat& Status() const { return status_; }
    // Hands the descriptor over (to a stream that closes it).
    int Release();

private:
    void Close();

    int fd_ = -1;
    struct stat status_ {};
};

} // namespace vestrel
