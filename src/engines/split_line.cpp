#include "engines/split_line.h"

namespace vestrel {

void SplitLine(std::vector<std::string>& list, const std::string& line, char delimiter) {
    // Callers pass a fresh list; an empty line must not wipe what it holds.
    if (line.empty()) {
        return;
    }
    list.clear();
    size_t start = 0;
    while (true) {
        const size_t found = line.find(delimiter, start);
        if (found == std::string::npos) {
            if (start < line.size()) {
                list.push_back(line.substr(start));
            }
            return;
        }
        list.push_back(line.substr(start, found - start));
        start = found + 1;
    }
}

} // namespace vestrel
