#include "documents/saved_search.h"

#include "common/errors.h"
#include "common/line_file.h"
#include "web/str_tools.h"
#include "web/url_tools.h"

#include <algorithm>
#include <cstddef>

namespace vestrel {

namespace {

constexpr char kRowDelimiter = '@';
constexpr int kRowFields = 4;

std::string JoinFields(const std::vector<std::string>& fields, size_t first, size_t last) {
    std::string joined;
    for (size_t i = first; i < last; ++i) {
        if (i > first) {
            joined += kRowDelimiter;
        }
        joined += fields[i];
    }
    return joined;
}

std::string ShortFileMessage(const std::string& path, int lineNumber) {
    return "The saved search " + path + " ends before its line " + std::to_string(lineNumber);
}

std::string ShortRowMessage(const std::string& path, size_t lineNumber) {
    return "Line " + std::to_string(lineNumber) + " of the saved search " + path +
           " holds fewer than four fields";
}

} // namespace

std::string FormatSavedRow(const ResultRow& row) {
    std::string line = row.Caption;
    line += kRowDelimiter;
    line += row.Phrase;
    line += kRowDelimiter;
    line += row.Url;
    line += kRowDelimiter;
    line += row.Status;
    return line;
}

std::optional<ResultRow> ParseSavedRow(const std::string& line) {
    std::vector<std::string> fields;
    SplitLine(fields, line, kRowDelimiter);
    // The split drops an empty last field; the writer leaves one only for an empty status,
    // so it is put back to keep the status in the last place.
    if (!line.empty() && line.back() == kRowDelimiter) {
        fields.emplace_back();
    }
    if (fields.size() < kRowFields) {
        return std::nullopt;
    }
    ResultRow row;
    row.Caption = fields.front();
    row.Status = fields.back();
    row.ImageIndex = kImagePending;
    const size_t last = fields.size() - 1; // fields 1 .. last-1 hold phrase and address
    size_t urlStart = 2;
    if (fields.size() > kRowFields) {
        for (size_t i = 2; i < last; ++i) {
            if (StartsWithUrlScheme(fields[i])) {
                urlStart = i;
                break;
            }
        }
    }
    row.Phrase = JoinFields(fields, 1, urlStart);
    row.Url = JoinFields(fields, urlStart, last);
    return row;
}

std::vector<std::string> SearchFileLines(const SearchDocument& document) {
    std::vector<std::string> lines;
    lines.reserve(kSearchFileHeaderLines + document.Rows.size());
    lines.push_back(document.Keywords);
    lines.push_back(document.PhraseFile);
    lines.emplace_back(document.Single ? "SingleTrue" : "SingleFalse");
    lines.emplace_back(document.Whole ? "WholeTrue" : "WholeFalse");
    lines.emplace_back(document.AutoVerify ? "AutoVTrue" : "AutoVFalse");
    lines.push_back(std::to_string(static_cast<long long>(document.Rows.size()) - 1));
    for (const ResultRow& row : document.Rows) {
        lines.push_back(FormatSavedRow(row));
    }
    return lines;
}

void WriteSearchFile(const std::string& path, const SearchDocument& document) {
    WriteLines(path, SearchFileLines(document));
}

void SearchFileReading::ThrowIfFailed() const {
    if (Failed()) {
        throw vestrel::Error(ErrorMessage);
    }
}

SearchFileReading ParseSearchFileLines(const std::vector<std::string>& lines,
                                       const std::string& path) {
    SearchFileReading reading;
    SearchDocument& document = reading.Document;
    const size_t count = lines.size();
    reading.HeaderLinesRead = static_cast<int>(std::min<size_t>(count, kSearchFileHeaderLines));
    if (count >= 1) {
        document.Keywords = lines[0];
    }
    if (count >= 2) {
        document.PhraseFile = lines[1];
    }
    if (count >= 3) {
        document.Single = lines[2] == "SingleTrue";
    }
    if (count >= 4) {
        document.Whole = lines[3] == "WholeTrue";
    }
    if (count >= 5) {
        document.AutoVerify = lines[4] == "AutoVTrue";
    }
    // Line 6 (the row count) is only information, so a file may end after line 5.
    if (count < 5) {
        reading.ErrorMessage = ShortFileMessage(path, static_cast<int>(count) + 1);
        return reading;
    }
    for (size_t i = kSearchFileHeaderLines; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        std::optional<ResultRow> row = ParseSavedRow(lines[i]);
        if (!row) {
            reading.ErrorMessage = ShortRowMessage(path, i + 1);
            return reading;
        }
        document.Rows.push_back(std::move(*row));
    }
    return reading;
}

SearchFileReading ReadSearchFile(const std::string& path) {
    return ParseSearchFileLines(ReadLines(path), path);
}

} // namespace vestrel
