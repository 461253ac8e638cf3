// Bodies as a server compresses them: gzip (zlib) and brotli, for tests of compressed answers.
#pragma once

#include <string>
#include <string_view>

namespace vestrel::test {

std::string Gzipped(std::string_view bytes);
std::string Brotlied(std::string_view bytes);

} // namespace vestrel::test
