/*
 * Drives a result list through appends, blocks, removals, rewrites and clears, and checks what
 * callers can see afterwards: the rows, the notices, the duplicate test and the row ids. One
 * helper makes rows that differ only in address, another turns each notice into a string, so a
 * whole sequence compares in one step. The duplicate test also runs against a plain scan over
 * random changes. The later tests go below the list, to the texts rows share: first as rows hold
 * them, then the shared text and its pool on their own.
 */
#include "common/result_list.h"

#include <gtest/gtest.h>
#include <random>
#include <string_view>
#include <vector>

namespace vestrel {
namespace {

// Records what the list told it, in order.
class RecordingObserver : public ResultListObserver {
public:
    // One string a notice, compared as a whole vector, so a missing, extra or misplaced notice
    // fails the test.
    std::vector<std::string> events;
    void BeforeInsert(size_t f, size_t l) override { Add("before-insert", f, l); }
    void AfterInsert() override { events.push_back("after-insert"); }
    void BeforeRemove(size_t f, size_t l) override { Add("before-remove", f, l); }
    void AfterRemove() override { events.push_back("after-remove"); }
    void BeforeReset() override { events.push_back("before-reset"); }
    void AfterReset() override { events.push_back("after-reset"); }
    void RowChanged(size_t r) override { events.push_back("changed " + std::to_string(r)); }

private:
    // Both ends are inclusive: a single row inserted at 0 reads "before-insert 0-0".
    void Add(const std::string& what, size_t f, size_t l) {
        events.push_back(what + " " + std::to_string(f) + "-" + std::to_string(l));
    }
};

ResultRow Row(const std::string& url) {
    return ResultRow{"Engine", "phrase", url, kStatusPending, kImagePending};
}

TEST(ResultListTest, DuplicateTestIgnoresLetterCaseAndFollowsChanges) {
    ResultList list;
    list.Append(Row("http://A.y/P"));
    list.Append(Row("http://a.y/p"));
    EXPECT_TRUE(list.ContainsUrlIgnoringCase("HTTP://a.Y/p"));
    // Only letter case is ignored; a closing slash makes another address.
    EXPECT_FALSE(list.ContainsUrlIgnoringCase("http://a.y/p/"));

    // Both rows hold one address once case is ignored, so an index that forgot it on the first
    // removal would fail here.
    list.Remove(0);
    EXPECT_TRUE(list.ContainsUrlIgnoringCase("http://a.y/p")); // the second row still holds it
    // A rewrite has to do two things to the duplicate test: let go of the old address and take in
    // the new one.
    list.SetUrl(0, "http://b.z/");
    EXPECT_FALSE(list.ContainsUrlIgnoringCase("http://a.y/p"));
    EXPECT_TRUE(list.ContainsUrlIgnoringCase("http://B.Z/"));
    list.Clear();
    EXPECT_FALSE(list.ContainsUrlIgnoringCase("http://b.z/"));
}

TEST(ResultListTest, EmptyAddressIsADuplicateOnlyWhenARowHoldsOne) {
    ResultList list;
    EXPECT_FALSE(list.ContainsUrlIgnoringCase(""));
    list.Append(Row(""));
    EXPECT_TRUE(list.ContainsUrlIgnoringCase(""));
}

TEST(ResultListTest, RowsThatAreNotThereAreNeverTouched) {
    ResultList list;
    RecordingObserver observer;
    list.AddObserver(&observer);
    // In an empty list row 0 is already past the end. A refused change must send no notice at all,
    // not even the "before" half.
    EXPECT_FALSE(list.Remove(0));
    EXPECT_FALSE(list.SetUrl(3, "x"));
    EXPECT_FALSE(list.SetStatus(1, kStatusPassed, kImagePassed));
    EXPECT_TRUE(observer.events.empty());
}

TEST(ResultListTest, ObserversHearEveryChangeInOrder) {
    ResultList list;
    RecordingObserver observer;
    list.AddObserver(&observer);
    list.Append(Row("a"));
    list.Append(Row("b"));
    list.SetStatus(1, kStatusFailed, kImageFailed);
    list.Remove(0);
    // One row is left here, yet a clear is told as a reset and not as a removal of 0-0.
    list.Clear();
    list.RemoveObserver(&observer);
    list.Append(Row("c"));
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"before-insert 0-0", "after-insert", "before-insert 1-1",
                                        "after-insert", "changed 1", "before-remove 0-0",
                                        "after-remove", "before-reset", "after-reset"}));
    EXPECT_EQ(list.At(0), Row("c"));
}

TEST(ResultListTest, AppendRowsAddsTheBlockInOrderWithOneNotice) {
    ResultList list;
    RecordingObserver observer;
    list.AddObserver(&observer);
    list.AppendRows({Row("a"), Row("B")});
    // An empty block has no last row to name, so it must stay silent; the next block still starts
    // at row 2 and reads 2-4.
    list.AppendRows({});
    list.AppendRows({Row("c"), Row("d"), Row("a")});
    EXPECT_EQ(observer.events, (std::vector<std::string>{"before-insert 0-1", "after-insert",
                                                         "before-insert 2-4", "after-insert"}));
    ASSERT_EQ(list.Count(), 5u);
    EXPECT_EQ(list.At(1).Url, "B");
    EXPECT_EQ(list.At(4).Url, "a");
    EXPECT_TRUE(list.ContainsUrlIgnoringCase("b"));
    EXPECT_TRUE(list.ContainsUrlIgnoringCase("D"));
    EXPECT_FALSE(list.ContainsUrlIgnoringCase("e"));
    list.Remove(0);
    EXPECT_TRUE(list.ContainsUrlIgnoringCase("A")); // the last row still holds it
}

// Appends, removals anywhere, rewrites and clears, with addresses that differ only in letter
// case or length: the duplicate test must answer as a scan of every row would.
TEST(ResultListTest, DuplicateTestAgreesWithAScanOfTheRows) {
    // Folds only A to Z, on a copy, so the rows being scanned stay as they are.
    auto lower = [](std::string s) {
        for (char& c : s) {
            if (c >= 'A' && c <= 'Z') {
                c = char(c - 'A' + 'a');
            }
        }
        return s;
    };
    // The fixed seed lets a build repeat the same steps, so the step printed by a failure can be
    // reached again.
    std::mt19937 random(3);
    // Zero to three letters from a and b give 1 + 2 + 4 + 8 = 15 addresses once case is ignored.
    // So few make duplicates, and probes that hit, common.
    auto address = [&random] {
        std::string url = "http://";
        const size_t length = random() % 4;
        for (size_t k = 0; k < length; ++k) {
            url += "aAbB"[random() % 4];
        }
        return url;
    };
    ResultList list;
    for (int step = 0; step < 3000; ++step) {
        // Of 20 draws, 8 append one row, 2 append three, 6 remove and 3 rewrite. That is 0.4 rows
        // gained a step on average, so the list grows between the clears, which come about once in
        // 200 steps.
        const unsigned what = random() % 20;
        if (what < 8) {
            list.Append(Row(address()));
        } else if (what < 10) {
            list.AppendRows({Row(address()), Row(address()), Row(address())});
        } else if (what < 16) {
            // The check for an empty list avoids a modulo by zero; row 0 is then passed on and
            // refused.
            list.Remove(list.Empty() ? 0 : random() % list.Count());
        } else if (what < 19) {
            list.SetUrl(list.Empty() ? 0 : random() % list.Count(), address());
        } else if (random() % 10 == 0) {
            list.Clear();
        }
        const std::string probe = address();
        bool listed = false;
        for (const ResultRow& row : list.Rows()) {
            listed = listed || lower(row.Url) == lower(probe);
        }
        ASSERT_EQ(list.ContainsUrlIgnoringCase(probe), listed) << step << " " << probe;
    }
}

TEST(ResultListTest, StatusChangeSetsTextAndPicture) {
    ResultList list;
    list.Append(Row("a"));
    // The checks below use the plain text and number, not the constants, so a changed constant
    // shows here.
    list.SetStatus(0, kStatusPassed, kImagePassed);
    EXPECT_EQ(list.At(0).Status, "Passed");
    EXPECT_EQ(list.At(0).ImageIndex, 1);
}

TEST(ResultListTest, ARowKeepsItsIdWhateverHappensAroundIt) {
    ResultList list;
    const RowId a = list.Append(Row("a"));
    const RowId b = list.Append(Row("b"));
    const RowId c = list.Append(Row("c"));
    EXPECT_EQ(list.IndexOf(c), 2u);

    // Rows behind the removed one move up, b from 1 to 0 and c from 2 to 1, while their ids stay.
    list.Remove(0);
    EXPECT_EQ(list.IndexOf(a), std::nullopt);
    EXPECT_EQ(list.IndexOf(b), 0u);
    EXPECT_EQ(list.IndexOf(c), 1u);
    EXPECT_EQ(list.IdAt(1), c);

    const RowId d = list.Append(Row("d"));
    EXPECT_NE(d, a); // an id is never given to another row
    EXPECT_EQ(list.IndexOf(d), 2u);

    list.Clear();
    EXPECT_EQ(list.IndexOf(b), std::nullopt);
    // Clearing empties the list but must not hand old ids out again, or an id kept from before
    // would find the wrong row.
    const RowId e = list.Append(Row("e"));
    EXPECT_EQ(list.IndexOf(e), 0u);
    EXPECT_NE(e, b);
    EXPECT_EQ(list.IndexOf(d), std::nullopt);
}

} // namespace
} // namespace vestrel

namespace vestrel {
namespace {

// Rows that carry the same engine title or phrase hold it once, however they joined the list;
// the texts still read and compare as their own.
TEST(ResultListSharing, EqualTitlesAndPhrasesAreHeldOnce) {
    // Each text below starts as its own std::string, so sameness can come only from the list
    // joining equal texts.
    ResultList list;
    list.Append({std::string("Engine A"), std::string("a long phrase of many words"), "http://a/1",
                 kStatusPending, kImagePending});
    list.Append({std::string("Engine B"), std::string("a long phrase of many words"), "http://a/2",
                 kStatusPending, kImagePending});
    list.AppendRows(
        {{std::string("Engine A"), std::string("another phrase, just as long"), "http://a/3",
          kStatusPending, kImagePending},
         {std::string("Engine A"), std::string(""), "http://a/4", kStatusPending, kImagePending}});
    // Row 0 came by Append and row 2 in a block, so both ways must share their texts. SameAs asks
    // whether the text is held once, not merely whether it reads equal.
    EXPECT_TRUE(list.At(0).Caption.SameAs(list.At(2).Caption));
    EXPECT_TRUE(list.At(0).Phrase.SameAs(list.At(1).Phrase));
    EXPECT_FALSE(list.At(0).Caption.SameAs(list.At(1).Caption));
    EXPECT_EQ(list.At(1).Caption, "Engine B");
    EXPECT_EQ(list.At(2).Phrase, "another phrase, just as long");
    EXPECT_TRUE(list.At(3).Phrase.empty());
    EXPECT_EQ(list.At(2).Caption + " / " + list.At(2).Phrase,
              "Engine A / another phrase, just as long");
}

// A custom status (what a saved search held) is held once however many rows carry it, set by
// SetStatus or brought by a row; the three statuses of a search are the program's own.
TEST(ResultListSharing, StatusesAreHeldOnce) {
    ResultList list;
    list.Append({std::string("E"), std::string("p"), "http://a/1", "Dead link", kImageFailed});
    list.Append({std::string("E"), std::string("p"), "http://a/2", kStatusPending, kImagePending});
    list.AppendRows({{std::string("E"), std::string("p"), "http://a/3", std::string("Dead link"),
                      kImageFailed}});
    ASSERT_TRUE(list.SetStatus(1, std::string("Dead link"), kImageFailed));
    EXPECT_TRUE(list.At(0).Status.SameAs(list.At(1).Status));
    EXPECT_TRUE(list.At(0).Status.SameAs(list.At(2).Status));
    EXPECT_EQ(list.At(1).Status, "Dead link");
    EXPECT_EQ(list.At(1).ImageIndex, kImageFailed);

    ASSERT_TRUE(list.SetStatus(1, kStatusPassed, kImagePassed));
    // The text compared with is made here, outside the list, and still has to be the same one.
    EXPECT_TRUE(list.At(1).Status.SameAs(SharedText(std::string(kStatusPassed))));
    EXPECT_EQ(list.At(1).Status, kStatusPassed);
    EXPECT_NE(list.At(1).Status, kStatusFailed);
    EXPECT_EQ(list.At(0).Status, "Dead link"); // the others keep theirs
    EXPECT_EQ(list.At(2).Status.Text(), "Dead link");
}

// A shared text is one pointer, and every copy, move and assignment keeps the text readable until
// its last holder lets go (the sanitizer build sees a block freed early or never).
TEST(SharedTextTest, CopiesMovesAndAssignmentsKeepTheText) {
    static_assert(sizeof(SharedText) == sizeof(void*));
    SharedText a(std::string("a text longer than the short string buffer"));
    SharedText b = a;
    EXPECT_TRUE(b.SameAs(a));
    SharedText c(std::move(b));
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b, SharedText());
    // Until now a and c shared one text; giving a another must leave c's readable.
    a = SharedText("another");
    EXPECT_EQ(c, "a text longer than the short string buffer");
    // By now c is the only holder of its text. An assignment that let go of the old text before
    // taking the new one would free what it is about to copy.
    SharedText& alias = c;
    c = alias; // to itself
    EXPECT_EQ(c.size(), 42u);
    // Moving to itself must keep the text too, not leave c empty as the move above left b.
    c = std::move(alias);
    EXPECT_EQ(c, "a text longer than the short string buffer");
    b = a;
    a = SharedText();
    EXPECT_EQ(b, "another");
    std::vector<SharedText> many(1000, c);
    // The thousand copies are now the only holders, so the clear below lets go of the last one.
    c = SharedText(kStatusFailed);
    many.clear();
    EXPECT_EQ(c, kStatusFailed);
    // The program's own texts are equal to themselves however made, and never let go.
    EXPECT_TRUE(SharedText(std::string_view("Passed")).SameAs(SharedText(std::string("Passed"))));
    // "Passe" is not one of the program's own texts, so two made apart are equal but held
    // separately.
    EXPECT_FALSE(SharedText("Passe").SameAs(SharedText("Passe")));
    EXPECT_EQ(SharedText(""), SharedText());
}

TEST(TextPoolTest, PastItsBoundATextIsKeptAsItComes) {
    TextPool pool;
    // Every text is different, so the loop fills the pool exactly to its bound.
    for (size_t k = 0; k < TextPool::kMaxTexts; ++k) {
        pool.Intern(SharedText("text " + std::to_string(k)));
    }
    const SharedText first("text 0");
    // A full pool still finds what it holds, and returns its own copy rather than the one passed
    // in.
    EXPECT_TRUE(pool.Intern(first).SameAs(pool.Intern(SharedText("text 0"))));
    EXPECT_FALSE(first.SameAs(pool.Intern(first)));
    const SharedText late("one more");
    // A new text past the bound comes back as given and is not remembered, which is why the later
    // "one more" does not find this one.
    EXPECT_TRUE(pool.Intern(late).SameAs(late));
    pool.Intern(SharedText("another"));
    const SharedText again = pool.Intern(SharedText("one more"));
    EXPECT_EQ(again, late);
    EXPECT_FALSE(again.SameAs(late)); // the same text, held twice
}

} // namespace
} // namespace vestrel
