/*
 * Carries byte strings into Qt text and back, and builds URLs from them byte by byte. Valid UTF-8
 * becomes ordinary text; a byte that does not fit becomes one byte character, which ToBytes turns
 * back into that byte. The URL functions percent-encode the raw bytes instead of going through
 * ToQString, so byte characters never end up in an address.
 */
#include "gui/common/text_bytes.h"

#include <QByteArray>
#include <algorithm>

namespace vestrel {
namespace {

QChar ByteQChar(unsigned char byte) {
    return QChar(char16_t(ByteChar(byte)));
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void AppendPercent(QByteArray& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    // The byte 0xE9 gives "%E9". It has to be unsigned, as a negative value would index outside
    // the table.
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

QString ToQString(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    QString text;
    // Never more characters than bytes: a surrogate pair stands for four bytes.
    text.reserve(static_cast<qsizetype>(bytes.size()));
    size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            text += QChar(char16_t(lead));
            ++at;
            continue;
        }
        const size_t length = Utf8SequenceLength(bytes, at);
        const char32_t c = length == 0 ? 0 : DecodeUtf8(bytes, at, length);
        // An invalid byte advances by one, so decoding resumes right after it. A valid sequence
        // that decodes to a byte character gives one character per byte; kept as text, it would
        // come back from ToBytes as a single byte.
        if (length == 0 || IsByteChar(c)) {
            // Not text, or text that would read back as bytes: shown byte by byte.
            const size_t count = length == 0 ? 1 : length;
            for (size_t k = 0; k < count; ++k) {
                text += ByteQChar(static_cast<unsigned char>(bytes[at + k]));
            }
            at += count;
            continue;
        }
        if (QChar::requiresSurrogates(c)) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(char16_t(c));
        }
        at += length;
    }
    return text;
}

std::string ToBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80) {
            bytes += char(unit);
        } else if (IsByteChar(unit)) {
            // The character at `kFirstByteChar` + 0x69 gives the byte 0xE9. Without this case it
            // would be encoded as UTF-8 text.
            bytes += char(unit - kFirstByteChar + 0x80);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // Half a surrogate pair has no UTF-8 form, so it becomes U+FFFD and does not survive
            // the round trip.
            AppendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QUrl ToWebUrl(std::string_view address) {
    size_t begin = 0;
    size_t end = address.size();
    while (begin < end && IsBlank(address[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(address[end - 1])) {
        --end;
    }
    QByteArray encoded;
    encoded.reserve(static_cast<qsizetype>(end - begin));
    for (size_t i = begin; i < end; ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (c >= 0x80) {
            AppendPercent(encoded, c);
        } else {
            // ASCII passes unchanged, including "%", so escapes already in the address are kept;
            // tolerant parsing deals with characters such as inner spaces.
            encoded += char(c);
        }
    }
    return QUrl(QString::fromLatin1(encoded), QUrl::TolerantMode);
}

// The path should be absolute, because a first part without a leading slash would be read as the
// host. "/a b#1" is written as "/a%20b%231": "%", "?" and "#" are escaped too, or they would be
// taken as URL syntax.
QUrl ToFileUrl(std::string_view path) {
    QByteArray encoded("file://");
    for (const char byte : path) {
        const auto c = static_cast<unsigned char>(byte);
        if (IsUnreserved(c) || c == '/') {
            encoded += char(c);
        } else {
            AppendPercent(encoded, c);
        }
    }
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace vestrel
