#include "documents/csv_export.h"

#include "documents/detail_fields.h"

namespace vestrel {

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        // The field a"b comes out as "a""b".
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
    return out;
}

std::vector<std::string> CsvHeadLines(const std::string&, size_t) {
    return {"engine,phrase,url,status,rank,page,title,snippet,found_by"};
}

std::vector<std::string> CsvRowLines(const ResultRow& row, const ResultDetails* details, size_t,
                                     size_t) {
    std::string record = CsvField(row.Caption) + ',' + CsvField(row.Phrase) + ',' +
                         CsvField(row.Url) + ',' + CsvField(row.Status);
    for (const std::string& field : DetailFields(details)) {
        record += ',';
        record += CsvField(field);
    }
    return {std::move(record)};
}

std::vector<std::string> CsvFootLines() {
    return {};
}

} // namespace vestrel
