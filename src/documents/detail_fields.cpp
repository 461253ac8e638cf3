#include "documents/detail_fields.h"

namespace vestrel {

std::array<std::string, 5> DetailFields(const ResultDetails* details) {
    if (details == nullptr) {
        return {};
    }
    const auto number = [](int n) { return n > 0 ? std::to_string(n) : std::string(); };
    return {number(details->Rank), number(details->Page), details->Title, details->Snippet,
            FoundByText(details->FoundBy)};
}

} // namespace vestrel
