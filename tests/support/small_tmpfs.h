// A tmpfs of a few hundred kilobytes mounted over a test's folder, to fill the disk on purpose.
//
//   SmallTmpfs disk(folder);
//   if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
//   disk.Fill();                 // from here no byte more fits; creating empty files still works
//
// Mounting needs root (or CAP_SYS_ADMIN); where that is missing, Why() says so. The folder is
// created when missing and unmounted when the object ends, before the test's folder goes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vestrel::test {

class SmallTmpfs {
public:
    explicit SmallTmpfs(std::filesystem::path folder, size_t bytes = 256 * 1024);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    // Why the tmpfs could not be mounted; empty when it was.
    const std::string& Why() const { return why_; }
    // Writes one file until the disk is full and returns its path. Throws when the disk still
    // takes a byte afterwards.
    std::filesystem::path Fill() const;

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace vestrel::test
