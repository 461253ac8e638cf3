#include "documents/tsv_export.h"

#include "common/field_escape.h"
#include "documents/detail_fields.h"

namespace vestrel {

std::string TsvField(std::string_view text) {
    return EscapeField(text);
}

std::vector<std::string> TsvHeadLines(const std::string&, size_t) {
    return {"engine\tphrase\turl\tstatus\trank\tpage\ttitle\tsnippet\tfound_by"};
}

std::vector<std::string> TsvRowLines(const ResultRow& row, const ResultDetails* details, size_t,
                                     size_t) {
    std::string line = TsvField(row.Caption) + '\t' + TsvField(row.Phrase) + '\t' +
                       TsvField(row.Url) + '\t' + TsvField(row.Status);
    for (const std::string& field : DetailFields(details)) {
        line += '\t';
        line += TsvField(field);
    }
    return {std::move(line)};
}

std::vector<std::string> TsvFootLines() {
    return {};
}

} // namespace vestrel
