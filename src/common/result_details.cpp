#include "common/result_details.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <utility>

namespace vestrel {
namespace {

// A text longer than a slot can say is cut; no real title or snippet comes near it.
std::uint32_t ClampedLength(std::size_t length) {
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(length, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t ClampedNumber(int number) {
    return number < 0 ? 0u : static_cast<std::uint32_t>(number);
}

} // namespace

void PrintTo(const EngineRank& engine, std::ostream* out) {
    *out << engine.Engine << ' ' << engine.Rank;
}

std::string FoundByText(const std::vector<EngineRank>& foundBy) {
    std::string text;
    for (const EngineRank& found : foundBy) {
        if (!text.empty()) {
            text += ", ";
        }
        text += found.Engine;
        text += ' ';
        text += std::to_string(found.Rank);
    }
    return text;
}

const ResultDetailsStore::Slot* ResultDetailsStore::Find(RowId id) const {
    const std::optional<std::size_t> at = ids_.IndexOf(id);
    return at ? &slots_[*at] : nullptr;
}

ResultDetailsStore::Slot* ResultDetailsStore::Find(RowId id) {
    return const_cast<Slot*>(std::as_const(*this).Find(id));
}

std::uint32_t ResultDetailsStore::EngineNumber(std::string_view title) {
    // A search asks a handful of engines: a scan is the cheapest index.
    for (std::size_t k = engines_.size(); k-- > 0;) {
        if (engines_[k] == title) {
            return static_cast<std::uint32_t>(k);
        }
    }
    engines_.emplace_back(title);
    return static_cast<std::uint32_t>(engines_.size() - 1);
}

std::uint32_t ResultDetailsStore::CountOf(const Slot& slot) {
    return slot.FoundCount == kOneInline ? 1 : slot.FoundCount;
}

ResultDetailsStore::Found ResultDetailsStore::EntryOf(const Slot& slot, std::uint32_t k) const {
    return slot.FoundCount == kOneInline ? Found{slot.FoundAt, slot.Rank}
                                         : found_[slot.FoundAt + k];
}

std::size_t ResultDetailsStore::FoundBytes(const Slot& slot) {
    return slot.FoundCount == kOneInline ? 0 : std::size_t(slot.FoundCount) * sizeof(Found);
}

void ResultDetailsStore::PutFoundBy(Slot& slot, const std::vector<EngineRank>& foundBy) {
    deadBytes_ += FoundBytes(slot);
    // Most results are listed by their own row's engine alone, at the row's rank.
    if (foundBy.size() == 1 && ClampedNumber(foundBy[0].Rank) == slot.Rank) {
        slot.FoundAt = EngineNumber(foundBy[0].Engine);
        slot.FoundCount = kOneInline;
        return;
    }
    slot.FoundAt = static_cast<std::uint32_t>(found_.size());
    slot.FoundCount = static_cast<std::uint32_t>(foundBy.size());
    for (const EngineRank& engine : foundBy) {
        found_.push_back({EngineNumber(engine.Engine), ClampedNumber(engine.Rank)});
    }
}

void ResultDetailsStore::Set(RowId id, const ResultDetails& details) {
    // A row that joins the list comes after every row held: no search for its place.
    const bool joins = ids_.empty() || ids_.At(ids_.size() - 1) < id;
    Slot* slot = joins ? nullptr : Find(id);
    if (joins) {
        ids_.PushBack(id);
        slot = &slots_.emplace_back();
    } else if (slot == nullptr) {
        const std::size_t at = ids_.Insert(id);
        slot = &*slots_.insert(slots_.begin() + std::ptrdiff_t(at), Slot{});
    } else {
        deadBytes_ += std::size_t(slot->TitleLength) + slot->SnippetLength;
    }
    slot->Rank = ClampedNumber(details.Rank);
    slot->Page = ClampedNumber(details.Page);
    slot->TextAt = texts_.size();
    slot->TitleLength = ClampedLength(details.Title.size());
    slot->SnippetLength = ClampedLength(details.Snippet.size());
    texts_.append(details.Title, 0, slot->TitleLength);
    texts_.append(details.Snippet, 0, slot->SnippetLength);
    PutFoundBy(*slot, details.FoundBy);
    CompactIfWasteful();
}

void ResultDetailsStore::SetFoundBy(RowId id, const std::vector<EngineRank>& foundBy) {
    if (Slot* slot = Find(id); slot != nullptr) {
        PutFoundBy(*slot, foundBy);
        CompactIfWasteful();
    }
}

void ResultDetailsStore::Forget(RowId id) {
    const Slot* slot = Find(id);
    if (slot == nullptr) {
        return;
    }
    deadBytes_ += std::size_t(slot->TitleLength) + slot->SnippetLength + FoundBytes(*slot);
    const std::size_t at = std::size_t(slot - slots_.data());
    slots_.erase(slots_.begin() + std::ptrdiff_t(at));
    ids_.Erase(at);
    CompactIfWasteful();
}

void ResultDetailsStore::Clear() {
    // A large list gives its room back.
    slots_ = std::vector<Slot>();
    ids_.Clear();
    texts_ = std::string();
    found_ = std::vector<Found>();
    engines_.clear();
    deadBytes_ = 0;
}

void ResultDetailsStore::Reserve(const std::vector<std::optional<ResultDetails>>& more) {
    std::size_t records = 0;
    std::size_t text = 0;
    std::size_t found = 0;
    for (const std::optional<ResultDetails>& details : more) {
        if (details) {
            ++records;
            text += details->Title.size() + details->Snippet.size();
            const bool inSlot =
                details->FoundBy.size() == 1 &&
                ClampedNumber(details->FoundBy[0].Rank) == ClampedNumber(details->Rank);
            found += inSlot ? 0 : details->FoundBy.size();
        }
    }
    slots_.reserve(slots_.size() + records);
    texts_.reserve(texts_.size() + text);
    found_.reserve(found_.size() + found);
}

void ResultDetailsStore::Reserve(std::size_t records, std::size_t textBytes,
                                 std::size_t foundEntries) {
    slots_.reserve(slots_.size() + records);
    texts_.reserve(texts_.size() + textBytes);
    found_.reserve(found_.size() + foundEntries);
}

void ResultDetailsStore::Add(RowId id, int rank, int page, std::string_view title,
                             std::string_view snippet) {
    ids_.PushBack(id);
    Slot& slot = slots_.emplace_back();
    slot.Rank = ClampedNumber(rank);
    slot.Page = ClampedNumber(page);
    slot.TextAt = texts_.size();
    slot.TitleLength = ClampedLength(title.size());
    slot.SnippetLength = ClampedLength(snippet.size());
    texts_.append(title.substr(0, slot.TitleLength));
    texts_.append(snippet.substr(0, slot.SnippetLength));
    slot.FoundAt = static_cast<std::uint32_t>(found_.size());
}

void ResultDetailsStore::AddFoundBy(std::string_view engine, int rank) {
    Slot& slot = slots_.back();
    const Found entry{EngineNumber(engine), ClampedNumber(rank)};
    if (slot.FoundCount == 0 && entry.Rank == slot.Rank) {
        slot.FoundAt = entry.Engine;
        slot.FoundCount = kOneInline;
        return;
    }
    if (slot.FoundCount == kOneInline) {
        // A second engine: the first goes out to found_ too, the last slot's entries at its end.
        const Found first{slot.FoundAt, slot.Rank};
        slot.FoundAt = static_cast<std::uint32_t>(found_.size());
        slot.FoundCount = 1;
        found_.push_back(first);
    }
    found_.push_back(entry);
    ++slot.FoundCount;
}

void ResultDetailsStore::Take(ResultDetailsStore&& other, RowId offset) {
    if (slots_.empty()) {
        *this = std::move(other);
        ids_.Shift(offset);
        other.Clear();
        return;
    }
    Reserve(other.slots_.size(), other.texts_.size(), other.found_.size());
    for (std::size_t n = 0; n < other.slots_.size(); ++n) {
        const Slot& slot = other.slots_[n];
        const std::string_view texts(other.texts_);
        Add(other.ids_.At(n) + offset, int(slot.Rank), int(slot.Page),
            texts.substr(slot.TextAt, slot.TitleLength),
            texts.substr(slot.TextAt + slot.TitleLength, slot.SnippetLength));
        for (std::uint32_t k = 0; k < CountOf(slot); ++k) {
            const Found found = other.EntryOf(slot, k);
            AddFoundBy(other.engines_[found.Engine], int(found.Rank));
        }
    }
    other.Clear();
}

void ResultDetailsStore::CompactIfWasteful() {
    const std::size_t held = texts_.size() + found_.size() * sizeof(Found);
    if (deadBytes_ < (std::size_t(1) << 16) || deadBytes_ * 2 < held) {
        return;
    }
    std::string texts;
    std::vector<Found> found;
    texts.reserve(held - deadBytes_);
    for (Slot& slot : slots_) {
        const std::size_t length = std::size_t(slot.TitleLength) + slot.SnippetLength;
        const std::size_t at = texts.size();
        texts.append(texts_, slot.TextAt, length);
        slot.TextAt = at;
        if (slot.FoundCount == kOneInline) {
            continue;
        }
        const auto first = found_.begin() + slot.FoundAt;
        slot.FoundAt = static_cast<std::uint32_t>(found.size());
        found.insert(found.end(), first, first + slot.FoundCount);
    }
    texts_ = std::move(texts);
    found_ = std::move(found);
    deadBytes_ = 0;
}

std::optional<ResultDetails> ResultDetailsStore::Get(RowId id) const {
    const Slot* slot = Find(id);
    if (slot == nullptr) {
        return std::nullopt;
    }
    ResultDetails details;
    details.Rank = static_cast<int>(slot->Rank);
    details.Page = static_cast<int>(slot->Page);
    details.Title = std::string(TitleOf(id));
    details.Snippet = std::string(SnippetOf(id));
    details.FoundBy = FoundByOf(id);
    return details;
}

int ResultDetailsStore::RankOf(RowId id) const {
    const Slot* slot = Find(id);
    return slot == nullptr ? 0 : static_cast<int>(slot->Rank);
}

int ResultDetailsStore::PageOf(RowId id) const {
    const Slot* slot = Find(id);
    return slot == nullptr ? 0 : static_cast<int>(slot->Page);
}

std::string_view ResultDetailsStore::TitleOf(RowId id) const {
    const Slot* slot = Find(id);
    return slot == nullptr ? std::string_view()
                           : std::string_view(texts_).substr(slot->TextAt, slot->TitleLength);
}

std::string_view ResultDetailsStore::SnippetOf(RowId id) const {
    const Slot* slot = Find(id);
    return slot == nullptr ? std::string_view()
                           : std::string_view(texts_).substr(slot->TextAt + slot->TitleLength,
                                                             slot->SnippetLength);
}

std::vector<EngineRank> ResultDetailsStore::FoundByOf(RowId id) const {
    std::vector<EngineRank> foundBy;
    if (const Slot* slot = Find(id); slot != nullptr) {
        for (std::uint32_t k = 0; k < CountOf(*slot); ++k) {
            const Found found = EntryOf(*slot, k);
            foundBy.push_back({engines_[found.Engine], static_cast<int>(found.Rank)});
        }
    }
    return foundBy;
}

std::size_t ResultDetailsStore::FoundCountOf(RowId id) const {
    const Slot* slot = Find(id);
    return slot == nullptr ? 0 : CountOf(*slot);
}

std::string ResultDetailsStore::FoundByText(RowId id) const {
    std::string text;
    if (const Slot* slot = Find(id); slot != nullptr) {
        for (std::uint32_t k = 0; k < CountOf(*slot); ++k) {
            const Found found = EntryOf(*slot, k);
            if (k > 0) {
                text += ", ";
            }
            text += engines_[found.Engine];
            text += ' ';
            text += std::to_string(found.Rank);
        }
    }
    return text;
}

std::size_t ResultDetailsStore::Bytes() const {
    std::size_t engines = 0;
    for (const std::string& engine : engines_) {
        engines += sizeof(std::string) + engine.capacity();
    }
    return slots_.capacity() * sizeof(Slot) + ids_.Runs() * 2 * sizeof(RowId) + texts_.capacity() +
           found_.capacity() * sizeof(Found) + engines;
}

} // namespace vestrel
