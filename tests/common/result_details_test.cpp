// The details beside the rows: kept by row id through removals, clears and rewrites, and
// compact.
#include "common/result_details.h"
#include "common/result_list.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel {
namespace {

ResultRow Row(const std::string& url) {
    return {"Bing", "fox", url, kStatusPending, kImagePending};
}

ResultDetails Details(int rank, const std::string& title) {
    return {rank, 1, title, "snippet of " + title, {{"Bing", rank}, {"Yahoo", rank + 3}}};
}

TEST(ResultDetails, StayWithTheirRowThroughRemovalsAndRewrites) {
    ResultList list;
    std::vector<RowId> ids;
    for (int k = 1; k <= 4; ++k) {
        ids.push_back(list.Append(Row("https://e.com/" + std::to_string(k))));
        EXPECT_TRUE(list.SetDetails(ids.back(), Details(k, "T" + std::to_string(k))));
    }
    list.Remove(1);
    EXPECT_EQ(list.DetailsOf(ids[1]), std::nullopt);
    EXPECT_EQ(list.DetailsAt(1), Details(3, "T3"));
    EXPECT_EQ(list.Details().TitleOf(ids[3]), "T4");
    EXPECT_EQ(list.Details().SnippetOf(ids[3]), "snippet of T4");
    EXPECT_EQ(list.Details().RankOf(ids[0]), 1);
    EXPECT_EQ(list.Details().FoundByText(ids[2]), "Bing 3, Yahoo 6");

    // "Found by" grows as more engines list the result; the rest stays.
    EXPECT_TRUE(list.SetFoundBy(ids[0], {{"Bing", 1}, {"Yahoo", 4}, {"Brave Search", 2}}));
    EXPECT_EQ(list.Details().FoundByText(ids[0]), "Bing 1, Yahoo 4, Brave Search 2");
    EXPECT_EQ(list.Details().TitleOf(ids[0]), "T1");

    // A row that is gone takes nothing.
    EXPECT_FALSE(list.SetDetails(ids[1], Details(9, "gone")));
    EXPECT_FALSE(list.SetFoundBy(ids[1], {}));
    list.Clear();
    EXPECT_EQ(list.Details().size(), 0u);
    EXPECT_EQ(list.DetailsOf(ids[0]), std::nullopt);
}

TEST(ResultDetails, AppendedRowsTakeTheirDetailsAndRowsWithoutStayWithout) {
    ResultList list;
    std::vector<std::optional<ResultDetails>> details = {Details(1, "a"), std::nullopt,
                                                         Details(3, "c")};
    list.AppendRows({Row("https://e.com/a"), Row("https://e.com/b"), Row("https://e.com/c")},
                    &details);
    EXPECT_EQ(list.AllDetails(), details);
    ResultList bare;
    bare.AppendRows({Row("https://e.com/a")});
    EXPECT_TRUE(bare.AllDetails().empty());
}

// Rewriting the details of many rows again and again keeps the store near the size of what
// is alive.
TEST(ResultDetails, RewritesDoNotPileUp) {
    ResultDetailsStore store;
    const std::string longTitle(200, 't');
    for (RowId id = 1; id <= 100; ++id) {
        store.Set(id, {1, 1, longTitle, longTitle, {{"Bing", 1}}});
    }
    const std::size_t alive = store.Bytes();
    for (int round = 0; round < 50; ++round) {
        for (RowId id = 1; id <= 100; ++id) {
            store.Set(id, {round, 1, longTitle, longTitle, {{"Bing", round}}});
        }
    }
    EXPECT_LE(store.Bytes(), 4 * alive);
    EXPECT_EQ(store.RankOf(57), 49);
    EXPECT_EQ(store.TitleOf(57), longTitle);
}

// Rows that join in one block (an Open) leave the store the size of their details, not of the
// store's growth; a later block and a row set out of order keep every row's own details.
TEST(ResultDetails, ABlockOfRowsTakesRoomOnce) {
    ResultList list;
    std::vector<ResultRow> rows;
    std::vector<std::optional<ResultDetails>> details;
    std::size_t texts = 0;
    // Just past a doubling of a store grown row by row.
    const int count = 1100;
    for (int k = 0; k < count; ++k) {
        rows.push_back(Row("https://e.com/" + std::to_string(k)));
        details.push_back(ResultDetails{k + 1,
                                        1,
                                        std::string(50, 't'),
                                        std::string(100, 's'),
                                        {{"Bing", k + 1}, {"Yahoo", 2}}});
        texts += 150;
    }
    list.AppendRows(std::move(rows), &details);
    // Each slot of the store: where its texts are and six numbers (its id is the place of the slot
    // in a run of ids); 8 bytes an engine.
    EXPECT_LE(list.Details().Bytes(), texts + count * (32 + 2 * 8) + 1024);
    EXPECT_EQ(list.AllDetails(), details);

    const std::vector<std::optional<ResultDetails>> more = {std::nullopt, Details(7, "late")};
    list.AppendRows({Row("https://e.com/x"), Row("https://e.com/y")}, &more);
    EXPECT_EQ(list.DetailsAt(count + 1), Details(7, "late"));
    EXPECT_EQ(list.DetailsAt(count), std::nullopt);
    EXPECT_TRUE(list.SetDetails(list.IdAt(count), Details(5, "x")));
    EXPECT_EQ(list.DetailsAt(count), Details(5, "x"));
    EXPECT_EQ(list.DetailsAt(count + 1), Details(7, "late"));
    EXPECT_EQ(list.DetailsAt(count - 1), details.back());
}

TEST(ResultDetails, FoundByText) {
    EXPECT_EQ(FoundByText({}), "");
    EXPECT_EQ(FoundByText({{"Bing", 2}, {"Yahoo", 5}}), "Bing 2, Yahoo 5");
}

} // namespace
} // namespace vestrel

namespace vestrel {
namespace {

// Rows with and without details mixed, removed and given details later, in any order: each
// row keeps its own, against a plain vector of what each row should have.
TEST(ResultDetails, MixedRowsKeepTheirOwnThroughChanges) {
    ResultList list;
    std::vector<std::optional<ResultDetails>> model;
    for (int k = 0; k < 300; ++k) {
        const RowId id = list.Append(Row("https://e.com/" + std::to_string(k)));
        model.emplace_back();
        if (k % 3 != 0) {
            model.back() = Details(k, "t" + std::to_string(k));
            list.SetDetails(id, *model.back());
        }
    }
    for (std::size_t row = 0; row < list.Count(); row += 7) {
        list.Remove(row);
        model.erase(model.begin() + std::ptrdiff_t(row));
    }
    // Details given late, from the end back, then again from the start.
    for (std::size_t row = list.Count(); row-- > 0;) {
        if (row % 5 == 0) {
            model[row] = Details(int(row) + 1000, "late");
            list.SetDetails(list.IdAt(row), *model[row]);
        }
    }
    for (std::size_t row = 0; row < list.Count(); row += 11) {
        model[row] = Details(int(row) + 2000, "again");
        list.SetDetails(list.IdAt(row), *model[row]);
    }
    ASSERT_EQ(list.Count(), model.size());
    for (std::size_t row = 0; row < model.size(); ++row) {
        ASSERT_EQ(list.DetailsAt(row), model[row]) << "row " << row;
    }
    EXPECT_EQ(list.AllDetails(), model);
}

} // namespace
} // namespace vestrel

namespace vestrel {
namespace {

// A "found by" of the row's own engine alone at its rank needs no room of its own, and reads
// back the same through every change: more engines, fewer, another rank, a reader's rows and a
// store taken over.
TEST(ResultDetails, AFoundByOfOneEngineTakesNoRoomAndReadsBackTheSame) {
    const ResultDetails alone{3, 1, "t", "s", {{"Bing", 3}}};
    const ResultDetails otherRank{3, 1, "t", "s", {{"Bing", 4}}};
    const ResultDetails two{3, 1, "t", "s", {{"Bing", 3}, {"Yahoo", 1}}};
    const ResultDetails none{3, 1, "t", "s", {}};
    ResultDetailsStore store;
    ResultDetailsStore bare; // the same rows found by none
    for (RowId id = 1; id <= 1000; ++id) {
        store.Set(id, alone);
        bare.Set(id, none);
    }
    EXPECT_LE(store.Bytes(), bare.Bytes() + 64); // the engine's title, no entry a row
    store.SetFoundBy(5, two.FoundBy);
    store.SetFoundBy(6, otherRank.FoundBy);
    store.SetFoundBy(7, none.FoundBy);
    store.Set(8, two);
    store.SetFoundBy(8, alone.FoundBy);
    EXPECT_EQ(store.Get(4), alone);
    EXPECT_EQ(store.Get(5), two);
    EXPECT_EQ(store.Get(6), otherRank);
    EXPECT_EQ(store.Get(7), none);
    EXPECT_EQ(store.Get(8), alone);
    EXPECT_EQ(store.FoundByText(5), "Bing 3, Yahoo 1");
    EXPECT_EQ(store.FoundByText(4), "Bing 3");
    EXPECT_EQ(store.FoundByOf(4), alone.FoundBy);
    EXPECT_EQ(store.FoundCountOf(4), 1u);
    EXPECT_EQ(store.FoundCountOf(5), 2u);
    EXPECT_EQ(store.FoundCountOf(7), 0u);

    // A reader's way: one engine, two, none, another rank.
    ResultDetailsStore read;
    read.Add(1, 3, 1, "t", "s");
    read.AddFoundBy("Bing", 3);
    read.Add(2, 3, 1, "t", "s");
    read.AddFoundBy("Bing", 3);
    read.AddFoundBy("Yahoo", 1);
    read.Add(3, 3, 1, "t", "s");
    read.Add(4, 3, 1, "t", "s");
    read.AddFoundBy("Bing", 4);
    EXPECT_EQ(read.Get(1), alone);
    EXPECT_EQ(read.Get(2), two);
    EXPECT_EQ(read.Get(3), none);
    EXPECT_EQ(read.Get(4), otherRank);

    store.Take(std::move(read), 1000);
    EXPECT_EQ(store.Get(1001), alone);
    EXPECT_EQ(store.Get(1002), two);
    EXPECT_EQ(store.Get(1003), none);
    EXPECT_EQ(store.Get(1004), otherRank);
    EXPECT_EQ(store.Get(5), two);

    // Rewrites until the store compacts keep every row's own.
    for (int round = 0; round < 300; ++round) {
        for (RowId id = 1; id <= 20; ++id) {
            store.Set(id, id % 2 == 0 ? two : alone);
        }
    }
    EXPECT_EQ(store.Get(2), two);
    EXPECT_EQ(store.Get(3), alone);
    EXPECT_EQ(store.Get(1002), two);
    EXPECT_EQ(store.Get(1004), otherRank);
}

} // namespace
} // namespace vestrel
