// Pages that stand between the user and the results: the markers of a challenge page (a
// CAPTCHA, a "we saw unusual traffic" notice), kept in one table.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vestrel {

struct BlockMarker {
    std::string_view Text;   // matched without regard to letter case
    std::string_view Reason; // what the run report says of a page that carries it
};

// Every marker, in the order they are tried.
std::span<const BlockMarker> BlockMarkers();

// How much of the start of a page the markers are looked for in: challenge pages are small,
// and a result page's own links come long before its end.
inline constexpr std::size_t kBlockScanBytes = 256 * 1024;

// The reason of the first marker the page carries, or empty. A marker that the phrase itself
// holds is passed over: a page that only repeats the query is no challenge.
std::string BlockedPageReason(std::string_view page, std::string_view phrase);
// The same for the start of a page already in lower case (its first kBlockScanBytes at most), as
// a result page's download keeps it while the page arrives.
std::string BlockedReasonOfLowered(std::string_view loweredStart, std::string_view phrase);

} // namespace vestrel
