#include "documents/tsv_export.h"

#include "common/field_escape.h"

namespace vestrel {

std::string TsvField(std::string_view text) {
    return EscapeField(text);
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
