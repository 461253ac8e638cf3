#include "search/link_admission.h"

#include "web/url_tools.h"

#include <algorithm>

namespace vestrel {
namespace {

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// A row's address holds no control byte: a CR or LF would split its line in a saved search.
// Decoding makes them ("%0D", a cut-off "%" at the end). Those around the address are dropped,
// as the client drops them from its request; those inside become escapes again, which is how
// the client sends them anyway.
void EscapeControlBytes(std::string& link) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto first = std::find_if_not(link.begin(), link.end(), IsControl);
    const auto last = std::find_if_not(link.rbegin(), link.rend(), IsControl).base();
    if (first >= last) {
        link.clear();
        return;
    }
    std::string escaped;
    escaped.reserve(size_t(last - first));
    for (auto it = first; it != last; ++it) {
        if (IsControl(*it)) {
            const auto byte = static_cast<unsigned char>(*it);
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
        } else {
            escaped += *it;
        }
    }
    link = std::move(escaped);
}

// One apostrophe off each end: what quoted HREF values leave around an address.
void StripApostrophes(std::string& link) {
    if (!link.empty() && link.front() == '\'') {
        link.erase(0, 1);
    }
    if (!link.empty() && link.back() == '\'') {
        link.pop_back();
    }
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
            link = wb.get2.Location();
        }
    }
    wb.Port.SetStatusText("");
}

} // namespace

std::string PrepareLink(const std::string& text) {
    std::string link = UrlDecode(text);
    EscapeControlBytes(link);
    StripApostrophes(link);
    return link;
}

void BeginProbe(Workbench& wb, const std::string& link, size_t n) {
    wb.Port.SetStatusText("Checking Redirect... Item(" + std::to_string(n) + ")");
    HttpClient& client = wb.get2;
    client.URL = link;
    client.Reference = wb.EngineBaseUrl;
    client.Sender = wb.EngineBaseUrl;
}

HttpRequest ProbeRequest(const Workbench& wb, const std::string& link) {
    HttpRequest request;
    request.Method = HttpMethod::Head;
    request.Url = link;
    request.Headers = wb.get2.Headers();
    request.Redirects.MaxHops = wb.get2.MaxRedirects;
    request.Timeouts = wb.get2.Timeouts;
    return request;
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

bool AdmitLink(Workbench& wb, const std::string& text, size_t n, const std::string& title,
               const std::string& phrase) {
    std::string link = PrepareLink(text);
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
    wb.Results.SetUrl(static_cast<size_t>(wb.RedirectRow), wb.get2.Location());
}

} // namespace vestrel
