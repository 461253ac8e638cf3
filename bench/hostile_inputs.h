// The large files of the size benchmarks: exclusion lists and saved searches of tens of MB,
// written once per run into a folder that goes with the run.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <stdlib.h>
#include <string>

namespace vestrel::bench {

inline constexpr size_t kMegabyte = size_t(1) << 20;

class InputFolder {
public:
    InputFolder() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "vestrel-sizes-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        path_ = tmpl;
    }
    ~InputFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    InputFolder(const InputFolder&) = delete;
    InputFolder& operator=(const InputFolder&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }

    static InputFolder& Shared() {
        static InputFolder folder;
        return folder;
    }

private:
    std::filesystem::path path_;
};

inline double SizeInMb(const std::string& path) {
    return double(std::filesystem::file_size(path)) / double(kMegabyte);
}

// Host names and site sections as blocking lists hold them, random enough that entries share
// only short beginnings; lines are added while the file stays within `bytes`.
inline std::string ExclusionListOf(size_t bytes) {
    const std::string path =
        InputFolder::Shared().File("exclude-" + std::to_string(bytes) + ".lst");
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::ofstream out(path, std::ios::binary);
    std::mt19937 random(17);
    static const char* const kEnds[] = {".com", ".net", ".org", ".info", ".co.uk", ".de"};
    static const char* const kPaths[] = {"", "", "/", "/ads/", "/track?id=", "/sponsored/"};
    size_t written = 0;
    for (;;) {
        std::string entry = random() % 3 == 0 ? "www." : "";
        const size_t length = 5 + random() % 10;
        for (size_t i = 0; i < length; ++i) {
            entry += char('a' + random() % 26);
        }
        entry += random() % 4 == 0 ? "-ads" : "";
        entry += kEnds[random() % 6];
        entry += kPaths[random() % 6];
        entry += "\r\n";
        if (written + entry.size() > bytes) {
            break;
        }
        out << entry;
        written += entry.size();
    }
    return path;
}

// The automaton's worst kind of list: entries in pairs that share all but their last byte, so
// no path ends early in a tail.
inline std::string ExclusionTwinsOf(size_t bytes, size_t entryLength) {
    const std::string path = InputFolder::Shared().File("twins-" + std::to_string(bytes) + "-" +
                                                        std::to_string(entryLength) + ".lst");
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::ofstream out(path, std::ios::binary);
    std::mt19937 random(29);
    size_t written = 0;
    for (;;) {
        std::string stem;
        for (size_t i = 0; i + 1 < entryLength; ++i) {
            stem += char('a' + random() % 26);
        }
        const std::string pair = stem + "1\r\n" + stem + "2\r\n";
        if (written + pair.size() > bytes) {
            break;
        }
        out << pair;
        written += pair.size();
    }
    return path;
}

// One entry of `bytes` letters and digits on one line.
inline std::string ExclusionLineOf(size_t bytes) {
    const std::string path =
        InputFolder::Shared().File("one-line-" + std::to_string(bytes) + ".lst");
    if (!std::filesystem::exists(path)) {
        std::string line(bytes - 2, 'x');
        for (size_t i = 0; i < line.size(); i += 7) {
            line[i] = char('0' + i % 10);
        }
        std::ofstream(path, std::ios::binary) << line << "\r\n";
    }
    return path;
}

inline const char* kSearchHeader = "blue whales\r\n\r\nSingleTrue\r\nWholeFalse\r\nAutoVFalse\r\n";

// A saved search of one row whose address is `bytes` long.
inline std::string SearchWithAddressOf(size_t bytes) {
    const std::string path =
        InputFolder::Shared().File("address-" + std::to_string(bytes) + ".vsrk");
    if (!std::filesystem::exists(path)) {
        std::string address = "https://www.example.com/";
        address.resize(bytes, 'a');
        std::ofstream(path, std::ios::binary)
            << kSearchHeader << "0\r\nGoogle@blue whales@" << address << "@Pending\r\n";
    }
    return path;
}

// A saved search of ordinary rows (about 100 bytes each) filling `bytes`.
inline std::string SearchOfRows(size_t bytes) {
    const std::string path = InputFolder::Shared().File("rows-" + std::to_string(bytes) + ".vsrk");
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::ofstream out(path, std::ios::binary);
    std::string head = std::string(kSearchHeader) + "0\r\n";
    out << head;
    size_t written = head.size();
    std::mt19937 random(23);
    static const char* const kEngines[] = {"Google", "Bing", "DuckDuckGo", "Yahoo", "Brave"};
    static const char* const kStatuses[] = {"Pending", "Passed", "Failed"};
    for (size_t i = 0;; ++i) {
        std::string host;
        const size_t length = 5 + random() % 12;
        for (size_t k = 0; k < length; ++k) {
            host += char('a' + random() % 26);
        }
        std::string line = std::string(kEngines[random() % 5]) + "@blue whales@https://www." +
                           host + ".com/articles/2023/" + std::to_string(i) +
                           "/a-title-of-usual-length?ref=search@" + kStatuses[random() % 3] +
                           "\r\n";
        if (written + line.size() > bytes) {
            break;
        }
        out << line;
        written += line.size();
    }
    return path;
}

} // namespace vestrel::bench
