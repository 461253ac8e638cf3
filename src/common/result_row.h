// One row of the result list: engine, phrase, address, status and its picture.
#pragma once

#include "common/shared_text.h"

#include <string>

namespace vestrel {

// Pictures of a row: what its status says at a glance.
enum RowImage : int { kImagePending = 0, kImagePassed = 1, kImageFailed = 2 };

struct ResultRow {
    // Shared between the rows that carry them, not copied per row.
    SharedText Caption; // the engine's title ("Engine" column)
    SharedText Phrase;  // the phrase as searched, neither quoted nor encoded
    std::string Url;    // the link's address
    // "Pending", "Passed", "Failed" (held once for the program), or what a saved search held.
    SharedText Status;
    int ImageIndex = kImagePending;

    bool operator==(const ResultRow&) const = default;
};

inline constexpr const char* kStatusPending = "Pending";
inline constexpr const char* kStatusPassed = "Passed";
inline constexpr const char* kStatusFailed = "Failed";

} // namespace vestrel
