#include "search/link_admission.h"

#include "web/url_tools.h"

namespace vestrel {
namespace {

// One apostrophe off each end, written or escaped: what quoted HREF values leave around an
// address.
std::string_view WithoutApostrophes(std::string_view link) {
    for (const std::string_view mark : {"'", "%27"}) {
        if (link.starts_with(mark)) {
            link.remove_prefix(mark.size());
            break;
        }
    }
    for (const std::string_view mark : {"'", "%27"}) {
        if (link.ends_with(mark)) {
            link.remove_suffix(mark.size());
            break;
        }
    }
    return link;
}

// Follows the link's redirects with a header request; the link becomes where the chain ended.
void FollowRedirects(Workbench& wb, std::string& link, size_t n) {
    wb.RedirectRow = -1;
    // A command started from inside a request's wait must not take over the request under way:
    // the client refuses it and its location would still be the other request's. After Stop no
    // probe is sent: the link stays as harvested, as after a failed probe.
    if (wb.get2.Busy() || wb.StopRequested) {
        wb.Port.SetStatusText("Checking Redirect... Item(" + std::to_string(n) + ")");
    } else {
        BeginProbe(wb, link, n);
        // A failed probe leaves the link as it is, or at the last redirect it reached.
        wb.get2.Send(ProbeRequest(wb, link));
        if (wb.get2.Location() != link) {
            link = AddressWithoutControls(wb.get2.Location());
        }
    }
    wb.Port.SetStatusText("");
}

} // namespace

std::string AdmittedAddress(std::string_view text) {
    // Read as a browser reads it first, so that blanks around the quotes do not hide them; the
    // blanks inside the quotes go with the second reading.
    const std::string address = AddressWithoutControls(text);
    return AddressWithoutControls(UrlDecodeLink(WithoutApostrophes(address)));
}

void BeginProbe(Workbench& wb, const std::string& link, size_t n) {
    wb.Port.SetStatusText("Checking Redirect... Item(" + std::to_string(n) + ")");
    HttpClient& client = wb.get2;
    client.URL = link;
    client.Reference = wb.EngineBaseUrl;
    client.Sender = wb.EngineBaseUrl;
}

HttpRequest ProbeRequest(const Workbench& wb, const std::string& link) {
    return wb.get2.RequestFor(HttpMethod::Head, link);
}

bool FinishAdmission(Workbench& wb, const std::string& link, const std::string& title,
                     const std::string& phrase) {
    if (IsDuplicateLink(wb, link)) {
        return false;
    }
    wb.Port.SetStatusText("Adding " + link);
    wb.Results.Append(ResultRow{title, phrase, link, kStatusPending, kImagePending});
    // Drops both a link excluded from the start and one whose redirect target is excluded.
    if (!IsLinkAllowed(wb, link)) {
        wb.Results.Remove(wb.Results.Count() - 1);
    }
    return true;
}

bool AdmitLink(Workbench& wb, std::string_view text, size_t n, const std::string& title,
               const std::string& phrase) {
    std::string link = AdmittedAddress(text);
    if (link.empty()) {
        // An "A" tag before any link of the page: no address to list.
        return false;
    }
    if (IsLinkAllowed(wb, link)) {
        FollowRedirects(wb, link, n);
    }
    return FinishAdmission(wb, link, title, phrase);
}

bool IsLinkAllowed(Workbench& wb, const std::string& address) {
    return wb.Exclusions.IsAllowed(address);
}

bool IsDuplicateLink(const Workbench& wb, const std::string& address) {
    return wb.Results.ContainsUrlIgnoringCase(address);
}

void get2LocationChange(Workbench& wb) {
    if (wb.RedirectRow < 0) {
        return;
    }
    wb.Results.SetUrl(static_cast<size_t>(wb.RedirectRow),
                      AddressWithoutControls(wb.get2.Location()));
}

} // namespace vestrel
