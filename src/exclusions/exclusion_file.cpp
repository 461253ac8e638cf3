#include "exclusions/exclusion_file.h"

#include "common/line_file.h"

namespace vestrel {

std::vector<std::string> LoadExclusions(const std::string& path) {
    return ReadLines(path);
}

void SaveExclusions(const std::string& path, const std::vector<std::string>& entries) {
    WriteLines(path, entries);
}

void AppendExclusion(const std::string& path, const std::string& entry) {
    std::vector<std::string> entries = ReadLines(path);
    entries.push_back(entry);
    WriteLines(path, entries);
}

} // namespace vestrel
