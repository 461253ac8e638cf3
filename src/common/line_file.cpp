#include "common/line_file.h"

#include "common/block_lines.h"
#include "common/errors.h"
#include "common/program_paths.h"
#include "common/readable_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vestrel {
namespace {

// More hops than this means a loop of links, as the system itself counts them.
constexpr int kMaxLinkHops = 40;
// mkstemp's six places: the writer's temporary files are "<name>.XXXXXX".
constexpr size_t kTempSuffixLength = 6;
// The size of a read when a file does not tell its size (a pipe, a file of the system's).
constexpr size_t kReadChunk = 64 * 1024;
// The block a line reader takes at a time.
constexpr size_t kLineBlock = size_t(1) << 20;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Removes the temporary file unless the rename took it over.
class TempFileGuard {
public:
    explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
    ~TempFileGuard() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    void Release() { path_.clear(); }

private:
    std::string path_;
};

// The folder part of a path, its last separator included; empty for a bare name.
std::string FolderPart(const std::string& path) {
    const size_t sep = path.rfind(kPathSeparator);
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// The file a write replaces: the path itself, or, for a symbolic link, the file at the end of
// its chain (a relative link read from its own folder), so that the link stays a link.
std::string WriteTarget(const std::string& path) {
    std::string target = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return target;
        }
        std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = 0;
        // A link can change between lstat and readlink: read until the text fits.
        while ((n = ::readlink(target.c_str(), link.data(), link.size())) >= 0 &&
               size_t(n) == link.size()) {
            link.resize(link.size() * 2);
        }
        if (n <= 0) {
            throw FileCreateError(path);
        }
        link.resize(size_t(n));
        target = link.front() == kPathSeparator ? link : FolderPart(target) + link;
    }
    throw FileCreateError(path);
}

bool IsTempSuffixChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A temporary file the writer left when it was killed before its rename: "<name>.XXXXXX" in
// mkstemp's letters and digits, a file of ours that still has the owner-only permissions mkstemp
// gave it (the writer widens them only once every byte is written) and that no writer holds.
// A writer at work holds a lock on its temporary file, so its file is never taken from it.
void RemoveStaleTemporaryFiles(const std::string& target) {
    const std::string folder = FolderPart(target);
    const std::string prefix = FileNamePart(target) + ".";
    const std::string folderPath = folder.empty() ? std::string(".") : folder;
    DIR* dir = ::opendir(folderPath.c_str());
    if (dir == nullptr) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, &::closedir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kTempSuffixLength ||
            name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        bool pattern = true;
        for (size_t i = prefix.size(); i < name.size(); ++i) {
            pattern = pattern && IsTempSuffixChar(name[i]);
        }
        if (!pattern) {
            continue;
        }
        const std::string candidate = folder + name;
        Descriptor file(::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {};
        if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600 ||
            ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        ::unlink(candidate.c_str());
    }
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
        ++i;
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

namespace {

// One read of the file's size; every failure after the open (an I/O error, no memory for the
// text) is reported as the open failure it is to the user.
std::string ReadBytes(const std::string& path, const SizeLimit* limit) {
    // Looked at before the open, so a file over the limit is named as such even where it could
    // not be opened; one that cannot be looked at is left to the open, which reports it.
    struct stat before {};
    if (limit != nullptr && ::stat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode) &&
        std::uint64_t(before.st_size) > std::uint64_t(limit->Megabytes) << 20) {
        throw FileTooLargeError(limit->Kind, path, limit->Megabytes);
    }
    const ReadableFile file(path);
    const struct stat& st = file.Status();
    try {
        std::string bytes;
        // One byte more than the size, so the read that finds the end is the second one.
        const bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
        bytes.resize(sized ? size_t(st.st_size) + 1 : kReadChunk);
        size_t used = 0;
        for (;;) {
            if (used == bytes.size()) {
                bytes.resize(bytes.size() * 2);
            }
            const ssize_t n = ::read(file.Descriptor(), bytes.data() + used, bytes.size() - used);
            if (n == 0) {
                break;
            }
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw FileOpenError(path);
            }
            used += size_t(n);
        }
        bytes.resize(used);
        if (!sized) {
            bytes.shrink_to_fit();
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        throw FileOpenError(path);
    } catch (const std::length_error&) {
        throw FileOpenError(path);
    }
}

} // namespace

void ReadLinesBy(const std::string& path, const std::function<bool(std::string_view)>& line) {
    const ReadableFile file(path);
    std::vector<char> buffer(kLineBlock);
    BlockLines lines;
    for (;;) {
        const ssize_t n = ::read(file.Descriptor(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw FileOpenError(path);
        }
        if (n == 0) {
            lines.Finish(line);
            return;
        }
        if (!lines.Feed(std::string_view(buffer.data(), size_t(n)), line)) {
            return;
        }
    }
}

std::string ReadFileBytes(const std::string& path) {
    return ReadBytes(path, nullptr);
}

std::vector<std::string> ReadLines(const std::string& path) {
    return SplitLines(ReadBytes(path, nullptr));
}

std::vector<std::string> ReadLines(const std::string& path, const SizeLimit& limit) {
    return SplitLines(ReadBytes(path, &limit));
}

bool LineWriter::Flush() {
    if (!failed_ && !pending_.empty()) {
        failed_ = !WriteAll(fd_, pending_);
    }
    pending_.clear();
    return !failed_;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    WriteLinesBy(path, [&lines](LineWriter& writer) {
        for (const std::string& line : lines) {
            writer.Line(line);
        }
    });
}

namespace {

// The temporary file a write goes to, beside its target; -1 (and no file) when the target is
// refused or the file cannot be made.
int OpenTemporary(const std::string& target, std::string& tmpl) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return -1;
    }
    // The rename would replace a file its owner made read-only, as the folder allows it: a
    // target the user may not write is refused as the write itself would be.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        return -1;
    }
    tmpl = target + ".XXXXXX";
    return ::mkstemp(tmpl.data());
}

} // namespace

void WriteLinesBy(const std::string& path, const std::function<void(LineWriter&)>& fill) {
    // A target that cannot be written is told once every line was made, as it was when the lines
    // were gathered first: the caller's progress runs its course either way.
    std::string target;
    std::string tmpl;
    int fd = -1;
    try {
        target = WriteTarget(path);
        fd = OpenTemporary(target, tmpl);
    } catch (const FileCreateError&) {
        fd = -1;
    }
    Descriptor file(fd);
    TempFileGuard guard(file.Get() >= 0 ? tmpl : std::string());
    if (file.Get() >= 0) {
        // Held until the file is closed: the clean-up of another save leaves it alone.
        ::flock(file.Get(), LOCK_EX);
    }
    LineWriter writer(file.Get());
    fill(writer);
    if (file.Get() < 0 || !writer.Flush() || ::fsync(file.Get()) != 0) {
        throw FileCreateError(path);
    }
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(file.Get(), mode);
    if (std::rename(tmpl.c_str(), target.c_str()) != 0) {
        throw FileCreateError(path);
    }
    guard.Release();
    RemoveStaleTemporaryFiles(target);
}

} // namespace vestrel
