// What the command line's tests share: the program laid out in a test's own folder (as
// `cmake --install` lays it out beside its lists), and the rows of what it wrote.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace vestrel::test {

// Puts the program built at `path`: a hard link, or a copy where none can be made.
inline void PlaceProgram(const std::string& path) {
    std::error_code failed;
    std::filesystem::create_hard_link(VESTREL_CLI_PATH, path, failed);
    if (failed) {
        std::filesystem::copy_file(VESTREL_CLI_PATH, path);
    }
}

// Each CRLF line's first four fields: the rows without the details written after them, as a
// reader of the rows by position sees them.
inline std::string FourColumns(const std::string& text, char separator = '\t') {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        end = end == std::string::npos ? text.size() : end;
        std::size_t cut = at;
        bool four = true;
        for (int k = 0; k < 4 && four; ++k) {
            cut = text.find(separator, k == 0 ? at : cut + 1);
            four = cut != std::string::npos && cut < end;
        }
        out += text.substr(at, (four ? cut : end) - at) + "\r\n";
        at = end + 2;
    }
    return out;
}

} // namespace vestrel::test
