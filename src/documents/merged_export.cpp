/*
 * Turns merged results and domain groups into the lines of a CSV, JSON or TSV file. Each view
 * settles the format first, so an unsupported one throws before any line is built. JSON then
 * collects one object per entry and adds the brackets and commas at the end, while CSV and TSV
 * share one record builder for heading and rows. Entries are written in the order they come in;
 * nothing is sorted here.
 */
#include "documents/merged_export.h"

#include "common/errors.h"
#include "common/lossless_utf8.h"
#include "documents/csv_export.h"
#include "documents/tsv_export.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace vestrel {
namespace {

enum class Kind { Csv, Json, Tsv };

// The suffix must match exactly, in small letters; anything else throws.
Kind KindOf(const ExportFormat& format) {
    if (format.Suffix == "csv") {
        return Kind::Csv;
    }
    if (format.Suffix == "json") {
        return Kind::Json;
    }
    if (format.Suffix == "tsv") {
        return Kind::Tsv;
    }
    throw Error(kViewFormats);
}

// A score as a person reads it: "1.5", "0.333333".
std::string ScoreText(double score) {
    // "%g" keeps six significant digits and drops trailing zeros, so 1 + 1/3 is written "1.33333".
    // JSON gets the double itself instead.
    char text[32];
    std::snprintf(text, sizeof text, "%g", score);
    return text;
}

std::string Record(Kind kind, const std::vector<std::string>& fields) {
    std::string line;
    // The separator goes in front of every field but the first, so an empty last field still keeps
    // its column.
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0) {
            line += kind == Kind::Csv ? ',' : '\t';
        }
        line += kind == Kind::Csv ? CsvField(fields[k]) : TsvField(fields[k]);
    }
    return line;
}

// The JSON array's lines: "[", one object a line (a comma after all but the last), "]".
std::vector<std::string> JsonLines(std::vector<nlohmann::ordered_json> objects) {
    std::vector<std::string> lines = {"["};
    // With no objects the loop adds nothing and the result is just "[" and "]".
    for (std::size_t k = 0; k < objects.size(); ++k) {
        lines.push_back(objects[k].dump() + (k + 1 < objects.size() ? "," : ""));
    }
    lines.emplace_back("]");
    return lines;
}

} // namespace

std::vector<std::string> MergedViewLines(const ExportFormat& format,
                                         const std::vector<MergedResult>& merged) {
    const Kind kind = KindOf(format);
    if (kind == Kind::Json) {
        std::vector<nlohmann::ordered_json> objects;
        for (const MergedResult& result : merged) {
            nlohmann::ordered_json object;
            object["title"] = ToLosslessUtf8(result.Title);
            object["url"] = ToLosslessUtf8(result.Url);
            nlohmann::ordered_json found = nlohmann::ordered_json::array();
            for (const EngineRank& engine : result.FoundBy) {
                found.push_back({{"engine", ToLosslessUtf8(engine.Engine)}, {"rank", engine.Rank}});
            }
            object["found_by"] = std::move(found);
            object["engines"] = result.Engines;
            // A best rank that is not known is written as the number 0, not as null.
            object["best_rank"] = result.BestRank;
            object["score"] = result.Score;
            objects.push_back(std::move(object));
        }
        return JsonLines(std::move(objects));
    }
    std::vector<std::string> lines = {
        Record(kind, {"title", "url", "found_by", "engines", "best_rank", "score"})};
    for (const MergedResult& result : merged) {
        // The fields must stay in the order of the heading record above, since nothing else ties a
        // value to its column.
        lines.push_back(Record(kind, {result.Title, result.Url, FoundByText(result.FoundBy),
                                      std::to_string(result.Engines),
                                      std::to_string(result.BestRank), ScoreText(result.Score)}));
    }
    return lines;
}

// The groups hold indexes into `merged`, so it must be the same list, in the same order, that the
// groups were made from.
std::vector<std::string> DomainViewLines(const ExportFormat& format,
                                         const std::vector<MergedResult>& merged,
                                         const std::vector<DomainGroup>& domains) {
    const Kind kind = KindOf(format);
    if (kind == Kind::Json) {
        std::vector<nlohmann::ordered_json> objects;
        for (const DomainGroup& domain : domains) {
            nlohmann::ordered_json object;
            object["domain"] = ToLosslessUtf8(domain.Domain);
            object["results"] = domain.Results.size();
            object["engines"] = domain.Engines;
            nlohmann::ordered_json urls = nlohmann::ordered_json::array();
            for (const std::size_t k : domain.Results) {
                urls.push_back(ToLosslessUtf8(merged[k].Url));
            }
            object["urls"] = std::move(urls);
            objects.push_back(std::move(object));
        }
        return JsonLines(std::move(objects));
    }
    std::vector<std::string> lines = {Record(kind, {"domain", "results", "engines", "urls"})};
    for (const DomainGroup& domain : domains) {
        std::string urls;
        for (const std::size_t k : domain.Results) {
            // The blank goes before each address after the first, so the field has none at its
            // end.
            urls += (urls.empty() ? "" : " ") + merged[k].Url;
        }
        lines.push_back(Record(kind, {domain.Domain, std::to_string(domain.Results.size()),
                                      std::to_string(domain.Engines), urls}));
    }
    return lines;
}

} // namespace vestrel
