// The one lossless conversion between the core's byte texts and the widgets' QString.
#pragma once

#include "common/lossless_utf8.h"

#include <QString>
#include <QUrl>
#include <limits>
#include <string>
#include <string_view>

namespace vestrel {

// A QLineEdit cuts its text at 32,767 characters unless told otherwise; every field that holds
// the user's data takes this maximum length, so no text is cut.
inline constexpr int kFieldMaxLength = std::numeric_limits<int>::max();

// Valid UTF-8 becomes its text; every other byte becomes its character of the reserved block
// (kFirstByteChar to kLastByteChar, the mapping of ToLosslessUtf8). A valid sequence that itself
// encodes a character of the block is shown byte by byte as well, so that ToBytes gives every
// byte string back unchanged.
QString ToQString(std::string_view bytes);

// The inverse of ToQString: a character of the reserved block becomes the byte it stands for,
// every other character its UTF-8 form (a lone surrogate that Qt may hand over becomes U+FFFD).
std::string ToBytes(const QString& text);

// An address for the desktop opener that carries the address's own bytes: every byte from 0x80
// up is percent-encoded as it stands, the rest is read as Qt reads a typed address.
QUrl ToWebUrl(std::string_view address);

// A local file's address, its path's bytes percent-encoded as they stand.
QUrl ToFileUrl(std::string_view path);

} // namespace vestrel
