/*
 * Builds a JSON array as text lines, one object per row between a "[" line and a "]" line, so rows
 * can be made one at a time given their index and the total.
 */
#include "documents/json_export.h"

#include "common/lossless_utf8.h"

#include <nlohmann/json.hpp>

namespace vestrel {

std::vector<std::string> JsonHeadLines(const std::string&, size_t) {
    return {"["};
}

std::vector<std::string> JsonRowLines(const ResultRow& row, const ResultDetails* details,
                                      size_t index, size_t rowCount) {
    // Keys in the order of the list's columns.
    nlohmann::ordered_json object;
    object["engine"] = ToLosslessUtf8(row.Caption);
    object["phrase"] = ToLosslessUtf8(row.Phrase);
    object["url"] = ToLosslessUtf8(row.Url);
    object["status"] = ToLosslessUtf8(row.Status);
    // A rank or page of 0 or less becomes null, just as for a row with no details.
    const auto number = [](int n) { return n > 0 ? nlohmann::ordered_json(n) : nullptr; };
    object["rank"] = details == nullptr ? nullptr : number(details->Rank);
    object["page"] = details == nullptr ? nullptr : number(details->Page);
    object["title"] = details == nullptr ? std::string() : ToLosslessUtf8(details->Title);
    object["snippet"] = details == nullptr ? std::string() : ToLosslessUtf8(details->Snippet);
    nlohmann::ordered_json found = nlohmann::ordered_json::array();
    if (details != nullptr) {
        for (const EngineRank& engine : details->FoundBy) {
            found.push_back({{"engine", ToLosslessUtf8(engine.Engine)}, {"rank", engine.Rank}});
        }
    }
    object["found_by"] = std::move(found);
    // Without an indent dump() keeps the object on one line; it throws on text that is not UTF-8,
    // hence the conversions above.
    std::string line = object.dump();
    // Of three rows, indexes 0 and 1 get a comma and 2 does not.
    if (index + 1 < rowCount) {
        line += ',';
    }
    return {std::move(line)};
}

std::vector<std::string> JsonFootLines() {
    return {"]"};
}

} // namespace vestrel
