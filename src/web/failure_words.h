// Why a request failed, and the sizes and times of the limits, in the user's words.
#pragma once

#include "web/http_request.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace vestrel {

// Why a request failed, in the user's words ("cannot resolve host", "HTTP 429", ...).
std::string FailureWords(const HttpResult& result, const DownloadLimits& limits);
// "10 minutes", "90 seconds", "250 ms"; "100 MB", "64 KB", "900 bytes".
std::string DurationWords(std::chrono::milliseconds duration);
std::string SizeWords(std::uint64_t bytes);

} // namespace vestrel
