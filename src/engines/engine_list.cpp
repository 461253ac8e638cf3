#include "engines/engine_list.h"

#include "common/ascii.h"
#include "common/errors.h"
#include "common/line_file.h"
#include "common/list_lock.h"
#include "engines/split_line.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

namespace vestrel {

namespace {

constexpr char kFieldDelimiter = ',';
constexpr const char* kEmptyAfterTerm = "@";

std::vector<std::string> FieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    SplitLine(fields, line, kFieldDelimiter);
    return fields;
}

} // namespace

std::string EngineLine(const SearchEngine& engine) {
    return engine.Title + kFieldDelimiter + engine.BeforeTerm + kFieldDelimiter +
           (engine.AfterTerm.empty() ? std::string(kEmptyAfterTerm) : engine.AfterTerm);
}

// Skipping the lines without a field keeps the k-th engine paired with the picker's k-th entry.
std::vector<SearchEngine> ReadEngineList(const std::string& path) {
    std::vector<SearchEngine> engines;
    for (const std::string& line : ReadLines(path, kEngineListLimit)) {
        std::vector<std::string> fields = FieldsOf(line);
        if (fields.empty()) {
            continue;
        }
        fields.resize(std::max<size_t>(fields.size(), 3));
        SearchEngine engine{fields[0], fields[1], fields[2]};
        if (engine.AfterTerm == kEmptyAfterTerm) {
            engine.AfterTerm.clear();
        }
        engines.push_back(std::move(engine));
    }
    return engines;
}

// A line gives a field exactly when it is not empty, and its first field is the text before
// its first delimiter: no line is split further than that.
std::vector<std::string> LoadEngineList(const std::string& path) {
    std::vector<std::string> lines = ReadLines(path, kEngineListLimit);
    std::vector<std::string> titles;
    titles.reserve(lines.size());
    for (std::string& line : lines) {
        if (line.empty()) {
            continue;
        }
        const size_t delimiter = line.find(kFieldDelimiter);
        if (delimiter != std::string::npos) {
            line.resize(delimiter);
        }
        titles.push_back(std::move(line));
    }
    return titles;
}

void ImportEngines(RunPort& port, const std::string& listPath, const std::string& importPath) {
    const std::vector<std::string> imports = ReadLines(importPath, kEngineListLimit);
    // Another writer's change between the read and the write would be lost.
    const ListLock lock(listPath);
    // Only a missing list counts as empty: one that is there but cannot be read (too large, not
    // a file) would be replaced by the imported lines alone.
    std::vector<std::string> working;
    std::error_code missing;
    if (std::filesystem::exists(listPath, missing) || missing) {
        working = ReadLines(listPath, kEngineListLimit);
    }

    // A line is appended exactly when no equal line (letter case aside) is listed yet, which is
    // what a search from the top gives, but in one lookup per line.
    std::unordered_set<std::string> listed;
    listed.reserve(working.size() + imports.size());
    for (const std::string& line : working) {
        listed.insert(AsciiLower(line));
    }

    port.SetProgressMax(int(imports.size()) - 1);
    for (size_t i = 0; i < imports.size(); ++i) {
        port.SetProgressPosition(int(i));
        if (listed.insert(AsciiLower(imports[i])).second) {
            working.push_back(imports[i]);
        }
        port.ProcessMessages();
    }
    WriteLines(listPath, working);
}

std::vector<SearchEngine> LoadEngines(const std::string& path) {
    std::vector<SearchEngine> rows;
    for (const std::string& line : ReadLines(path, kEngineListLimit)) {
        const std::vector<std::string> fields = FieldsOf(line);
        if (fields.size() >= 3) {
            rows.push_back(SearchEngine{fields[0], fields[1], fields[2]});
        }
    }
    return rows;
}

void SaveEngines(const std::string& path, const std::vector<SearchEngine>& rows) {
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    for (const SearchEngine& row : rows) {
        lines.push_back(EngineLine(row));
    }
    WriteLines(path, lines);
}

} // namespace vestrel
