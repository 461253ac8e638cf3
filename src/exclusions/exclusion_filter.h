// The exclusion test: is any entry of the exclusion file inside an address?
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vestrel {

// Answers as if the file were read afresh for every address, but reads it again only when it
// has changed on disk, and matches every entry in one pass over the address.
class ExclusionFilter {
public:
    explicit ExclusionFilter(std::string path);
    ~ExclusionFilter();
    ExclusionFilter(const ExclusionFilter&) = delete;
    ExclusionFilter& operator=(const ExclusionFilter&) = delete;

    // False when some entry occurs in the address, letters compared without case; an empty
    // entry excludes nothing. Throws FileOpenError when the file cannot be read, and
    // FileTooLargeError when it is larger than the exclusion list's limit (64 MB).
    bool IsAllowed(const std::string& address);
    // How many lists the filter has taken so far: while it stays the same, so does every answer.
    std::uint64_t Version() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vestrel
