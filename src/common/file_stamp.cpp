/*
 * Builds stamps from stat results and compares them at two strengths: equality is SameVersion plus
 * the change time.
 */
#include "common/file_stamp.h"

namespace vestrel {
namespace {

bool SameTime(const timespec& a, const timespec& b) {
    // Nanoseconds count too, so two writes within one second can still differ.
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool FileStamp::operator==(const FileStamp& other) const {
    return SameVersion(other) && SameTime(Changed, other.Changed);
}

bool FileStamp::SameVersion(const FileStamp& other) const {
    return Exists == other.Exists && Device == other.Device && Inode == other.Inode &&
           Size == other.Size && SameTime(Modified, other.Modified);
}

FileStamp StampOf(const struct stat& status) {
    return FileStamp{true,           status.st_dev,  status.st_ino,
                     status.st_size, status.st_mtim, status.st_ctim};
}

FileStamp StampOf(const std::string& path) {
    struct stat status {};
    // Follows symbolic links. Any stat failure gives the empty stamp, so two failed lookups
    // compare equal.
    return ::stat(path.c_str(), &status) == 0 ? StampOf(status) : FileStamp{};
}

} // namespace vestrel
