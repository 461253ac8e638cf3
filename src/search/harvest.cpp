#include "search/harvest.h"

#include "common/ascii.h"
#include "common/errors.h"
#include "common/line_file.h"
#include "common/program_paths.h"
#include "web/html_parser.h"
#include "web/http_client.h"
#include "web/url_tools.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <variant>

namespace vestrel {
namespace {

// The characters a file name must not hold: code 31, "!" to "-", "/", ":", "<", ">", "?", "\"
// and everything from "{" up.
bool IsForbiddenInFileName(unsigned char c) {
    return c == 31 || (c >= 33 && c <= 45) || c == 47 || c == 58 || c == 60 || c == 62 || c == 63 ||
           c == 92 || c >= 123;
}

// How long the apostrophe at the front of `text` is, written as "'" or "%27"; 0 when none.
size_t LeadingApostrophe(std::string_view text) {
    if (text.starts_with('\'')) {
        return 1;
    }
    if (text.starts_with("%27")) {
        return 3;
    }
    return 0;
}

size_t TrailingApostrophe(std::string_view text) {
    if (text.ends_with('\'')) {
        return 1;
    }
    if (text.ends_with("%27")) {
        return 3;
    }
    return 0;
}

// An address as the engine's page meant it: absolute ones kept, the rest made absolute against
// the engine's base. Pages quote values with apostrophes that the tokenizer keeps and admission
// strips later, so the value is classified without them and they are put back around it.
std::string JoinLink(std::string_view value, const std::string& base) {
    const size_t lead = LeadingApostrophe(value);
    std::string_view core = value.substr(lead);
    const size_t trail = TrailingApostrophe(core);
    core.remove_suffix(trail);

    std::string joined;
    if (StartsWithUrlScheme(core)) {
        joined = core;
    } else if (core.starts_with("//")) {
        const size_t colon = base.find(':');
        joined = (colon == std::string::npos ? std::string() : base.substr(0, colon + 1));
        joined += core;
    } else if (core.starts_with('/')) {
        joined = base;
        joined += core;
    } else {
        joined = base + "/";
        joined += core;
    }
    return std::string(value.substr(0, lead)) + joined +
           std::string(value.substr(value.size() - trail));
}

// Detaches the file from the client, however the request ended.
class ReceiveStreamGuard {
public:
    ReceiveStreamGuard(HttpClient& client, std::ostream& file) : client_(client) {
        client_.ReceiveStream = &file;
    }
    ~ReceiveStreamGuard() { client_.ReceiveStream = nullptr; }
    ReceiveStreamGuard(const ReceiveStreamGuard&) = delete;
    ReceiveStreamGuard& operator=(const ReceiveStreamGuard&) = delete;

private:
    HttpClient& client_;
};

} // namespace

DownloadResult DownloadToFile(Workbench& wb, const std::string& path, const std::string& address) {
    const std::string name = FileNamePart(path);
    wb.Port.SetStatusText("Downloading " + name + " to cache");
    wb.get2.URL = address;

    const std::string target = SafeFileName(path);
    DownloadResult result;
    {
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        if (!file) {
            throw FileCreateError(target);
        }
        {
            const ReceiveStreamGuard guard(wb.get2, file);
            try {
                wb.get2.Get();
                result.Succeeded = true;
            } catch (const HttpError&) {
                // A failed, refused or aborted download keeps whatever arrived.
            }
        }
        // The stream holds the last part of the body until it is closed: a full disk often
        // shows only here, and a file that did not take every byte is no saved page.
        file.close();
        result.WriteFailed = file.fail();
    }
    if (result.WriteFailed) {
        result.Succeeded = false;
    }
    // A request that failed before anything arrived would otherwise leave an empty file that
    // later looks like a page saved successfully; a file cut short by the disk is worse.
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(target, sizeError);
    const bool received = !sizeError && size > 0;
    std::error_code ignored;
    if (result.WriteFailed || (!result.Succeeded && !received)) {
        std::filesystem::remove(target, ignored);
    }

    result.FileExists = std::filesystem::exists(path, ignored);
    wb.Port.SetStatusText("Finished Downloading " + name);
    return result;
}

std::string SafeFileName(const std::string& path) {
    const size_t sep = path.rfind(kPathSeparator);
    const size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    std::string out = path.substr(0, nameStart);
    for (size_t i = nameStart; i < path.size(); ++i) {
        if (!IsForbiddenInFileName(static_cast<unsigned char>(path[i]))) {
            out += path[i];
        }
    }
    return out;
}

std::vector<std::string> ExtractLinks(Workbench& wb, const std::string& path) {
    THTMLParser& parser = wb.Parser;
    parser.SourceLines.clear();
    parser.Elements.clear();
    parser.SourceLines = ReadLines(path);
    // Every "<" starts a tag and may end a text run: reserving for that spares a multi-MB page
    // the repeated moves of a growing element list.
    size_t opens = 0;
    for (const std::string& line : parser.SourceLines) {
        opens += size_t(std::count(line.begin(), line.end(), '<'));
    }
    parser.Elements.reserve(2 * opens + 1);
    parser.Parse();
    return HarvestLinks(parser.Elements, wb.EngineBaseUrl);
}

std::vector<std::string> HarvestLinks(const std::vector<THTMLElement>& elements,
                                      const std::string& base) {
    std::vector<std::string> links;
    std::string current; // the last non-empty link; a tag without HREF repeats it
    for (const THTMLElement& element : elements) {
        const THTMLTag* tag = std::get_if<THTMLTag>(&element);
        if (tag == nullptr || AsciiUpper(tag->TagName) != "A") {
            continue;
        }
        bool addsEntry = true;
        for (const THTMLParam& param : tag->Params) {
            if (param.Key != "HREF") {
                continue;
            }
            // Attribute values stay raw in the tokenizer; "&amp;" in an address means "&".
            const std::string value = DecodeEntities(param.Value);
            if (value.empty()) {
                // A placeholder link (a button, a logo): nothing to list, the page goes on.
                addsEntry = false;
                break;
            }
            current = JoinLink(value, base);
        }
        if (addsEntry) {
            links.push_back(current);
        }
    }
    return links;
}

} // namespace vestrel
