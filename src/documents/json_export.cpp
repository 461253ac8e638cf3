/*
 * Writes the array one line per row, with the brackets as separate head and foot lines.
 */
#include "documents/json_export.h"

#include "common/lossless_utf8.h"

#include <nlohmann/json.hpp>

namespace vestrel {

std::vector<std::string> JsonHeadLines(const std::string&, size_t) {
    return {"["};
}

std::vector<std::string> JsonRowLines(const ResultRow& row, size_t index, size_t rowCount) {
    // Keys in the order of the list's columns.
    nlohmann::ordered_json object;
    object["engine"] = ToLosslessUtf8(row.Caption);
    object["phrase"] = ToLosslessUtf8(row.Phrase);
    object["url"] = ToLosslessUtf8(row.Url);
    object["status"] = ToLosslessUtf8(row.Status);
    // dump() throws on invalid UTF-8, hence the conversions above; without an indent it yields one
    // line, with breaks in the text escaped.
    std::string line = object.dump();
    // Of three rows, indexes 0 and 1 get a comma.
    if (index + 1 < rowCount) {
        line += ',';
    }
    return {std::move(line)};
}

std::vector<std::string> JsonFootLines() {
    return {"]"};
}

} // namespace vestrel
