/*
 * Each function compresses a whole body in one call and throws std::runtime_error when the library
 * fails. The output is first sized for the worst case, then cut to the bytes written.
 */
#include "support/compressed.h"

#include <brotli/encode.h>
#include <stdexcept>
#include <zlib.h>

namespace vestrel::test {

std::string Gzipped(std::string_view bytes) {
    z_stream stream{};
    // 16 + 15: a gzip wrapper around the deflate stream.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("no zlib");
    }
    // Asked after deflateInit2, so the bound fits these settings and a single Z_FINISH call has
    // room to complete.
    std::string out(deflateBound(&stream, uLong(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // avail_out is now the unused room: a bound of 100 with 60 left keeps 40 bytes.
    out.resize(out.size() - stream.avail_out);
    // Released before the status check, so the throw below leaks nothing.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("zlib did not finish");
    }
    return out;
}

std::string Brotlied(std::string_view bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    // Goes in as the room available and comes back as the compressed length.
    size_t size = out.size();
    if (BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                              bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_TRUE) {
        throw std::runtime_error("brotli did not compress");
    }
    out.resize(size);
    return out;
}

} // namespace vestrel::test
