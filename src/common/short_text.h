// The one shortener of texts shown or reported: every message, status line, report reason and
// completion line takes its texts through it, so a phrase, an address or a rule line of megabytes
// never makes a line of megabytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vestrel {

inline constexpr std::size_t kShownTextBytes = 400;

// The text as it is when it has at most `maxBytes` bytes; otherwise its start, cut where no
// UTF-8 character is split, followed by "…".
std::string ShortText(std::string_view text, std::size_t maxBytes = kShownTextBytes);

} // namespace vestrel
