// A result's details beside its row: where it ranks, its page, title and snippet, and which
// engines listed the same result.
//
// The record (ResultDetails) is a plain value: what a search fills, an export writes, a
// companion file keeps and a history stores. The store (ResultDetailsStore) holds the records
// of a result list compactly, keyed by the row's lasting id (RowId), so the rows, their order
// and the duplicate test never depend on it. Reading:
//   list.DetailsOf(id) / list.DetailsAt(row)   the whole record (nullopt: the row has none)
//   list.Details().RankOf(id), TitleOf(id), SnippetOf(id), FoundByText(id)
//                                              one field, without building the record
// Texts are bytes, as the rows' are; a rank or page of 0 means not known.
#pragma once

#include "common/row_ids.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

// One engine that listed a result, and where: "Bing 2".
struct EngineRank {
    std::string Engine; // the engine's title, as the rows' "Engine" column holds it
    int Rank = 0;

    bool operator==(const EngineRank&) const = default;
};

// "Bing 2": how tests print one.
void PrintTo(const EngineRank& engine, std::ostream* out);

struct ResultDetails {
    int Rank = 0;        // among the engine's results for the phrase, across its pages; from 1
    int Page = 0;        // the result page it came from, from 1
    std::string Title;   // the title link's text as a person reads it
    std::string Snippet; // the result block's other text; empty when there is none
    // Every engine that listed the same result for the same phrase, in the order they were
    // asked, the row's own engine among them.
    std::vector<EngineRank> FoundBy;

    bool operator==(const ResultDetails&) const = default;
};

// Each row's details of a list, one entry per row (nullopt for a row without); empty when none
// has any.
using RowDetails = std::vector<std::optional<ResultDetails>>;

// "Bing 2, Yahoo 5".
std::string FoundByText(const std::vector<EngineRank>& foundBy);

// The details of a list's rows: one compact slot per row that has details, in id order, the
// texts back to back in one buffer and the engine titles held once.
class ResultDetailsStore {
public:
    // Replaces the row's details. Ids are given in rising order as rows are added; an earlier
    // id may be set again at any time.
    void Set(RowId id, const ResultDetails& details);
    // Replaces the row's "found by" only; nothing when the row has no details.
    void SetFoundBy(RowId id, const std::vector<EngineRank>& foundBy);
    void Forget(RowId id);
    void Clear();
    // Makes room for these records besides those held, so a block of rows set one by one
    // neither copies the store again and again nor leaves it twice the size it needs.
    void Reserve(const std::vector<std::optional<ResultDetails>>& more);
    void Reserve(std::size_t records, std::size_t textBytes, std::size_t foundEntries);

    // A reader's way in: a row's details from the fields as read, no record built on the way.
    // The id comes after every id held; AddFoundBy then adds each engine that found it.
    void Add(RowId id, int rank, int page, std::string_view title, std::string_view snippet);
    void AddFoundBy(std::string_view engine, int rank);
    // Takes over the records of `other`, each id raised by `offset` (they follow every id held).
    void Take(ResultDetailsStore&& other, RowId offset);

    bool Has(RowId id) const { return Find(id) != nullptr; }
    std::optional<ResultDetails> Get(RowId id) const;
    int RankOf(RowId id) const;
    int PageOf(RowId id) const;
    std::string_view TitleOf(RowId id) const;
    std::string_view SnippetOf(RowId id) const;
    std::vector<EngineRank> FoundByOf(RowId id) const;
    // How many engines found it, and their text ("Bing 2, Yahoo 5"), without a list made.
    std::size_t FoundCountOf(RowId id) const;
    std::string FoundByText(RowId id) const;
    // Calls each(engine, rank) for each engine that found it, in order, without a list made.
    template <typename Each> void ForEachFoundBy(RowId id, Each&& each) const;

    // How many rows have details.
    std::size_t size() const { return slots_.size(); }
    // About how much memory the details take.
    std::size_t Bytes() const;

private:
    struct Found {
        std::uint32_t Engine = 0; // in engines_
        std::uint32_t Rank = 0;
    };
    // A row's details; its id is in ids_, at the same place.
    struct Slot {
        std::uint64_t TextAt = 0; // the title, then the snippet, in texts_
        std::uint32_t TitleLength = 0;
        std::uint32_t SnippetLength = 0;
        std::uint32_t Rank = 0;
        std::uint32_t Page = 0;
        std::uint32_t FoundAt = 0; // in found_; with kOneInline the one engine's number
        std::uint32_t FoundCount = 0;
    };
    // A "found by" of one engine at the slot's own rank, held in the slot itself.
    static constexpr std::uint32_t kOneInline = 0xffffffffu;
    static std::uint32_t CountOf(const Slot& slot);
    Found EntryOf(const Slot& slot, std::uint32_t k) const;
    static std::size_t FoundBytes(const Slot& slot);

    const Slot* Find(RowId id) const;
    Slot* Find(RowId id);
    std::uint32_t EngineNumber(std::string_view title);
    void PutFoundBy(Slot& slot, const std::vector<EngineRank>& foundBy);
    // Drops the texts and engines of rows no longer here once they outweigh the living ones.
    void CompactIfWasteful();

    std::vector<Slot> slots_; // in rising id order
    RowIds ids_;              // the id of each slot
    std::string texts_;
    std::vector<Found> found_;
    std::vector<std::string> engines_;
    std::size_t deadBytes_ = 0; // texts and found entries no slot points to any more
};

template <typename Each> void ResultDetailsStore::ForEachFoundBy(RowId id, Each&& each) const {
    if (const Slot* slot = Find(id); slot != nullptr) {
        for (std::uint32_t k = 0; k < CountOf(*slot); ++k) {
            const Found found = EntryOf(*slot, k);
            each(std::string_view(engines_[found.Engine]), static_cast<int>(found.Rank));
        }
    }
}

} // namespace vestrel
