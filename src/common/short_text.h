// Texts cut for a status line or a report line: a phrase or an address of megabytes must not
// make a line of megabytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vestrel {

inline constexpr std::size_t kShownTextBytes = 1024;

// The text as it is when it has at most `maxBytes` bytes; otherwise its start, cut where no
// UTF-8 character is split, followed by "…".
std::string ShortText(std::string_view text, std::size_t maxBytes = kShownTextBytes);

} // namespace vestrel
