// What stat tells of one version of a file, to see whether another program replaced or changed
// it since it was read.
#pragma once

#include <ctime>
#include <string>
#include <sys/stat.h>

namespace vestrel {

struct FileStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};

    bool operator==(const FileStamp& other) const;
    // The same content as far as stat can tell: everything but the change time, which a chmod
    // or a new link moves too.
    bool SameVersion(const FileStamp& other) const;
};

FileStamp StampOf(const struct stat& status);
// The stamp of the file at the path now; one that does not exist has an empty stamp.
FileStamp StampOf(const std::string& path);

} // namespace vestrel
