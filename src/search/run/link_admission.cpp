#include "search/run/link_admission.h"

#include "common/result_row.h"

namespace vestrel {

bool AdmitLink(const SearchContext& context, const std::string& link, const std::string& title,
               const std::string& phrase) {
    ResultList& rows = context.Rows;
    if (rows.ContainsUrlIgnoringCase(link)) {
        return false;
    }
    context.Port.SetStatusText("Adding " + link);
    rows.Append(ResultRow{title, phrase, link, kStatusPending, kImagePending});
    // Drops both a link excluded from the start and one whose redirect target is excluded.
    if (!context.Exclusions.IsAllowed(link)) {
        rows.Remove(rows.Count() - 1);
    }
    return true;
}

} // namespace vestrel
