// A benchmark's own folder in the temporary folder, named by its process and removed when the
// benchmark ends, so that its files (hundreds of MB at a million rows) go with it.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vestrel::bench {

// Held at namespace scope: its name is its own, read by no other static at exit. Children a
// benchmark forks leave by _exit and so never remove it.
class ProcessFolder {
public:
    explicit ProcessFolder(const std::string& prefix)
        : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {}
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;
    ~ProcessFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    // The folder, made when first asked for.
    std::string Path() const {
        std::filesystem::create_directories(path_);
        return path_.string();
    }

private:
    std::filesystem::path path_;
};

} // namespace vestrel::bench
