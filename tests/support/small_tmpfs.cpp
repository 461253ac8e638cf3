/*
 * Mounts a small tmpfs over a folder and fills it until the kernel answers ENOSPC. The constructor
 * does not throw when the folder or the mount fails: it leaves mounted_ false and the reason in
 * why_, so a test has to ask before it calls Fill. The destructor unmounts only what was mounted.
 */
#include "support/small_tmpfs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

namespace vestrel::test {
namespace {

// Appends to `path` until a write is refused; the errno of that refusal (0 when none came).
int WriteUntilRefused(const std::filesystem::path& path, size_t chunk) {
    // O_APPEND lets a second call with a smaller chunk go on where the first one stopped.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    const std::string bytes(chunk, 'f');
    int refusal = 0;
    for (;;) {
        // A short write is not a refusal: the loop goes on, and the next write reports the error.
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            // Saved at once, because the close below may change errno.
            refusal = errno;
            break;
        }
        if (wrote == 0) {
            break;
        }
    }
    ::close(fd);
    return refusal;
}

} // namespace

SmallTmpfs::SmallTmpfs(std::filesystem::path folder, size_t bytes) : folder_(std::move(folder)) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) {
        why_ = "cannot create " + folder_.string() + ": " + error.message();
        return;
    }
    // The size is in bytes, so the default of 256 * 1024 gives size=262144.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                options.c_str()) != 0) {
        why_ = "a full file system needs a tmpfs, and mounting one is not allowed here (root or "
               "CAP_SYS_ADMIN is needed): " +
               std::string(std::strerror(errno));
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
    if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) {
        // Something still holds a file there: let it go once that ends.
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

std::filesystem::path SmallTmpfs::Fill() const {
    if (!mounted_) {
        throw std::logic_error("SmallTmpfs::Fill without a mounted tmpfs");
    }
    const std::filesystem::path filler = folder_ / "filler";
    // Large writes first, then single bytes for the last partial page.
    for (const size_t chunk : {size_t(64 * 1024), size_t(1)}) {
        // Both passes must end in ENOSPC. The second one shows that not even a single byte fits;
        // any other outcome, 0 included, throws.
        const int refusal = WriteUntilRefused(filler, chunk);
        if (refusal != ENOSPC) {
            throw std::runtime_error("filling the tmpfs: " + std::string(std::strerror(refusal)));
        }
    }
    return filler;
}

} // namespace vestrel::test
