/*
 * Formats a row as one record of four fields, quoting only those that hold a special character.
 * The signatures match ExportWriter's function pointers, which is why some parameters go unused.
 */
#include "documents/csv_export.h"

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
    return {"engine,phrase,url,status"};
}

std::vector<std::string> CsvRowLines(const ResultRow& row, size_t, size_t) {
    return {CsvField(row.Caption) + ',' + CsvField(row.Phrase) + ',' + CsvField(row.Url) + ',' +
            CsvField(row.Status)};
}

std::vector<std::string> CsvFootLines() {
    return {};
}

} // namespace vestrel
