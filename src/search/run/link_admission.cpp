#include "search/run/link_admission.h"

#include "common/result_row.h"

namespace vestrel {

bool AdmitLink(const SearchContext& context, const std::string& link, const std::string& title,
               const std::string& phrase, RowId* added, std::optional<bool> allowed) {
    ResultList& rows = context.Rows;
    if (added != nullptr) {
        *added = 0;
    }
    if (rows.ContainsUrlIgnoringCase(link)) {
        return false;
    }
    context.Port.SetStatusText("Adding " + link);
    // A link excluded from the start, or one whose redirect target is excluded, never becomes a
    // row: a row listed and taken away at once would cost the journal and the window two steps
    // for nothing.
    if (allowed.has_value() ? *allowed : context.Exclusions.IsAllowed(link)) {
        const RowId id = rows.Append(ResultRow{title, phrase, link, kStatusPending, kImagePending});
        if (added != nullptr) {
            *added = id;
        }
    }
    return true;
}

} // namespace vestrel
