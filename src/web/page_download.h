// A page on its way into a file: the file exists before the request is sent, the body goes in as
// it arrives, and only a request that succeeded into a file that took every byte counts as saved.
#pragma once

#include "common/run_port.h"
#include "web/http_request.h"
#include "web/network.h"

#include <cstddef>
#include <fstream>
#include <string>

namespace vestrel {

struct DownloadResult {
    bool FileExists = false;  // a file is at the given path after the request
    bool Succeeded = false;   // the request ended with an answer below 400, not aborted, and
                              // every byte of it reached the file
    bool WriteFailed = false; // the file did not take the body (a full disk): it is removed
    HttpResult Http;          // what the request came to
    // The body's first bytes in lower case (ASCII), as many as KeepLoweredStart asked for.
    std::string LoweredStart;
};

class PageDownload {
public:
    // Shows "Downloading <name> to cache" and creates (replaces) the file at SafeFileName(path).
    // Throws FileCreateError when it cannot be created.
    PageDownload(RunPort& port, std::string path);
    PageDownload(const PageDownload&) = delete;
    PageDownload& operator=(const PageDownload&) = delete;

    // Keeps the body's first `bytes` bytes in lower case beside the file, as they arrive, so
    // that the page's start can be searched without reading the file again.
    void KeepLoweredStart(std::size_t bytes) { startBytes_ = bytes; }
    // Where the request's body goes.
    BodySink Sink();
    // The GET of `address` into this file, within the network's download limits, a 429 or 503
    // asked again with each wait shown: what a result page's download sends, alone or beside
    // others.
    HttpRequest Request(const Network& net, const std::string& address);
    // Closes the file and shows "Finished Downloading <name>". A request that failed before
    // anything arrived leaves no file, nor does a file that could not be written or closed;
    // what a failed request did bring stays.
    DownloadResult Finish(bool requestSucceeded);
    // For a request that was never sent: the empty file goes, nothing is shown.
    void Discard();

private:
    RunPort& port_;
    std::string path_;   // as given
    std::string target_; // the cleaned path the file has
    std::string name_;
    std::ofstream file_;
    std::size_t startBytes_ = 0;
    std::string loweredStart_;
};

// The path with the characters a file name must not hold removed from its file name part.
std::string SafeFileName(const std::string& path);

// Fetches the address into the file (named through SafeFileName) with GET, by itself, within
// the network's download limits and retries. Request failures are absorbed; a request that
// received nothing leaves no file, nor does a file that could not be written or closed. Throws
// FileCreateError when the file cannot be created.
DownloadResult DownloadToFile(Network& net, RunPort& port, const std::string& path,
                              const std::string& address);

} // namespace vestrel
