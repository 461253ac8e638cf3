/*
 * Converts between raw bytes and Qt strings so that bytes which are not UTF-8 survive the round
 * trip, and builds URLs from bytes. ToQString decodes well-formed UTF-8 and maps the other bytes
 * to characters of a reserved range; ToBytes turns those back into bytes and encodes the rest as
 * UTF-8. SequenceLength must accept a position before Decode reads it, since Decode checks
 * nothing. The URL builders percent-encode the original bytes directly, so a path or address that
 * is not UTF-8 keeps them.
 */
#include "app/text_bytes.h"

#include <QByteArray>
#include <algorithm>

namespace vestrel {
namespace {

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there does not
// start one. Overlong forms, encoded surrogates, code points above U+10FFFF and cut-off
// sequences are not well formed.
size_t SequenceLength(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
    const size_t left = bytes.size() - at;
    const unsigned char lead = byte(0);
    const auto tail = [&](size_t from, size_t count) {
        // Reads without a bounds check; callers compare left with the length first.
        for (size_t k = from; k < count; ++k) {
            if (!InRange(byte(k), 0x80, 0xBF)) {
                return false;
            }
        }
        return true;
    };
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (InRange(lead, 0xC2, 0xDF)) {
        return left >= 2 && tail(1, 2) ? 2 : 0;
    }
    if (InRange(lead, 0xE0, 0xEF)) {
        if (left < 3) {
            return 0;
        }
        // E0 80 80 would be an overlong zero, so after E0 the second byte starts at A0; ED A0 80
        // would be the surrogate U+D800, so after ED it ends at 9F.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return InRange(byte(1), low, high) && tail(2, 3) ? 3 : 0;
    }
    if (InRange(lead, 0xF0, 0xF4)) {
        if (left < 4) {
            return 0;
        }
        // F0 80 would be overlong, and F4 90 would begin U+110000, just past the last code point.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return InRange(byte(1), low, high) && tail(2, 4) ? 4 : 0;
    }
    return 0;
}

// Masks off the marker bits and joins the rest: E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC. The
// length must be a nonzero result of SequenceLength.
char32_t Decode(std::string_view bytes, size_t at, size_t length) {
    const auto byte = [&](size_t k) { return char32_t(static_cast<unsigned char>(bytes[at + k])); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
               (byte(3) & 0x3F);
    }
}

bool IsByteChar(char32_t c) {
    return c >= kFirstByteChar && c <= kLastByteChar;
}

// Maps 0x80 to kFirstByteChar and each higher byte to the next character, so it takes bytes from
// 0x80 up only. ToBytes does the reverse.
QChar ByteChar(unsigned char byte) {
    return QChar(char16_t(kFirstByteChar - 0x80 + byte));
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void AppendPercent(QByteArray& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

QString ToQString(std::string_view bytes) {
    // Pure ASCII, an empty input included, reads the same in Latin-1 and needs no decoding.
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
        // A byte that starts no sequence is passed alone and decoding resumes right after it: C3
        // 41 gives one byte character, then A.
        const size_t length = SequenceLength(bytes, at);
        const char32_t c = length == 0 ? 0 : Decode(bytes, at, length);
        if (length == 0 || IsByteChar(c)) {
            // Not text, or text that would read back as bytes: shown byte by byte.
            const size_t count = length == 0 ? 1 : length;
            for (size_t k = 0; k < count; ++k) {
                text += ByteChar(static_cast<unsigned char>(bytes[at + k]));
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

// Takes strings from elsewhere too: a surrogate without its partner has no UTF-8 form and becomes
// U+FFFD.
std::string ToBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80) {
            bytes += char(unit);
        } else if (IsByteChar(unit)) {
            bytes += char(unit - kFirstByteChar + 0x80);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            AppendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

// Only blanks at the ends and bytes from 0x80 up are changed here; other ASCII passes as it is, so
// an existing %20 is not encoded twice. Bytes C3 A9 become %C3%A9.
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
            encoded += char(c);
        }
    }
    return QUrl(QString::fromLatin1(encoded), QUrl::TolerantMode);
}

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
