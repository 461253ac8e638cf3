/*
 * Builds the lines of a tab-separated export, passing each row field through one escaper so that
 * data cannot add a column or a line.
 */
#include "documents/tsv_export.h"

namespace vestrel {

std::string TsvField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        // The backslash is doubled so that a typed backslash and "t" stays distinct from an
        // escaped tab.
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::vector<std::string> TsvHeadLines(const std::string&, size_t) {
    return {"engine\tphrase\turl\tstatus"};
}

std::vector<std::string> TsvRowLines(const ResultRow& row, size_t, size_t) {
    return {TsvField(row.Caption) + '\t' + TsvField(row.Phrase) + '\t' + TsvField(row.Url) + '\t' +
            TsvField(row.Status)};
}

std::vector<std::string> TsvFootLines() {
    return {};
}

} // namespace vestrel
