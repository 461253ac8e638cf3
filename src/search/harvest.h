// From a query address to a list of links: download a page, clean file names, harvest links.
#pragma once

#include "search/workbench.h"
#include "web/html_parser.h"

#include <string>
#include <vector>

namespace vestrel {

struct DownloadResult {
    bool FileExists = false;  // a file is at the given path after the request
    bool Succeeded = false;   // the request ended with an answer below 400, not aborted, and
                              // every byte of it reached the file
    bool WriteFailed = false; // the file did not take the body (a full disk): it is removed
};

// Fetches the address into the file (named through SafeFileName) with GET. Request failures are
// absorbed; a request that received nothing leaves no file, nor does a file that could not be
// written or closed. Throws FileCreateError when the file cannot be created.
DownloadResult DownloadToFile(Workbench& wb, const std::string& path, const std::string& address);

// The path with the characters a file name must not hold removed from its file name part.
std::string SafeFileName(const std::string& path);

// One entry per "A" tag of the saved page, in page order, made absolute against EngineBaseUrl.
std::vector<std::string> ExtractLinks(Workbench& wb, const std::string& path);

// The harvest over a page already tokenized: what ExtractLinks lists, with `base` standing for
// the engine's base address.
std::vector<std::string> HarvestLinks(const std::vector<THTMLElement>& elements,
                                      const std::string& base);

} // namespace vestrel
