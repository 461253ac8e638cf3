// A file's bytes as they are on the disk, for tests that hold what was written to the byte.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace vestrel::test {

// Empty for a file that cannot be read.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace vestrel::test
