// A field of a tab-separated line: a backslash, tab, LF and CR inside it written as "\\", "\t",
// "\n" and "\r", every other byte as it is, and read back.
#pragma once

#include <string>
#include <string_view>

namespace vestrel {

std::string EscapeField(std::string_view text);
// Reads an escaped field into `out`; false for an escape EscapeField never writes.
bool UnescapeField(std::string_view field, std::string& out);

} // namespace vestrel
