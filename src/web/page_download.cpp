#include "web/page_download.h"

#include "common/ascii.h"
#include "common/errors.h"
#include "common/program_paths.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace vestrel {
namespace {

// The characters a file name must not hold: code 31, "!" to "-", "/", ":", "<", ">", "?", "\"
// and everything from "{" up.
bool IsForbiddenInFileName(unsigned char c) {
    return c == 31 || (c >= 33 && c <= 45) || c == 47 || c == 58 || c == 60 || c == 62 || c == 63 ||
           c == 92 || c >= 123;
}

} // namespace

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

DownloadResult DownloadToFile(Network& net, RunPort& port, const std::string& path,
                              const std::string& address) {
    PageDownload download(port, path);
    // A failed, refused or aborted download keeps whatever arrived.
    const HttpResult result = net.Fetch(download.Request(net, address));
    DownloadResult saved = download.Finish(result.Succeeded());
    saved.Http = result;
    return saved;
}

PageDownload::PageDownload(RunPort& port, std::string path)
    : port_(port), path_(std::move(path)), target_(SafeFileName(path_)),
      name_(FileNamePart(path_)) {
    port_.SetStatusText("Downloading " + name_ + " to cache");
    file_.open(target_, std::ios::binary | std::ios::trunc);
    if (!file_) {
        throw FileCreateError(target_);
    }
}

BodySink PageDownload::Sink() {
    return [this](std::string_view bytes) {
        if (loweredStart_.size() < startBytes_) {
            const std::string_view taken = bytes.substr(0, startBytes_ - loweredStart_.size());
            const size_t kept = loweredStart_.size();
            loweredStart_.resize(kept + taken.size());
            std::transform(taken.begin(), taken.end(), loweredStart_.begin() + std::ptrdiff_t(kept),
                           [](char c) { return AsciiLower(c); });
        }
        file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(file_);
    };
}

HttpRequest PageDownload::Request(const Network& net, const std::string& address) {
    HttpRequest request = net.Download(address, Sink());
    request.Retries = net.ShownRetries();
    return request;
}

DownloadResult PageDownload::Finish(bool requestSucceeded) {
    DownloadResult result;
    // The stream holds the last part of the body until it is closed: a full disk often shows
    // only here, and a file that did not take every byte is no saved page.
    file_.close();
    result.WriteFailed = file_.fail();
    result.Succeeded = requestSucceeded && !result.WriteFailed;
    // A request that failed before anything arrived would otherwise leave an empty file that
    // later looks like a page saved successfully; a file cut short by the disk is worse.
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(target_, sizeError);
    const bool received = !sizeError && size > 0;
    std::error_code ignored;
    if (result.WriteFailed || (!result.Succeeded && !received)) {
        std::filesystem::remove(target_, ignored);
    }
    result.FileExists = std::filesystem::exists(path_, ignored);
    result.LoweredStart = std::move(loweredStart_);
    port_.SetStatusText("Finished Downloading " + name_);
    return result;
}

void PageDownload::Discard() {
    file_.close();
    std::error_code ignored;
    std::filesystem::remove(target_, ignored);
}

} // namespace vestrel
