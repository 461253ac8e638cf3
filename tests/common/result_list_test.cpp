#include "common/result_list.h"

#include <gtest/gtest.h>

namespace vestrel {
namespace {

// Records what the list told it, in order.
class RecordingObserver : public ResultListObserver {
public:
    std::vector<std::string> events;
    void BeforeInsert(size_t f, size_t l) override { Add("before-insert", f, l); }
    void AfterInsert() override { events.push_back("after-insert"); }
    void BeforeRemove(size_t f, size_t l) override { Add("before-remove", f, l); }
    void AfterRemove() override { events.push_back("after-remove"); }
    void BeforeReset() override { events.push_back("before-reset"); }
    void AfterReset() override { events.push_back("after-reset"); }
    void RowChanged(size_t r) override { events.push_back("changed " + std::to_string(r)); }

private:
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
    EXPECT_FALSE(list.ContainsUrlIgnoringCase("http://a.y/p/"));

    list.Remove(0);
    EXPECT_TRUE(list.ContainsUrlIgnoringCase("http://a.y/p")); // the second row still holds it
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
    list.Clear();
    list.RemoveObserver(&observer);
    list.Append(Row("c"));
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"before-insert 0-0", "after-insert", "before-insert 1-1",
                                        "after-insert", "changed 1", "before-remove 0-0",
                                        "after-remove", "before-reset", "after-reset"}));
    EXPECT_EQ(list.At(0), Row("c"));
}

TEST(ResultListTest, StatusChangeSetsTextAndPicture) {
    ResultList list;
    list.Append(Row("a"));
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
    const RowId e = list.Append(Row("e"));
    EXPECT_EQ(list.IndexOf(e), 0u);
    EXPECT_NE(e, b);
    EXPECT_EQ(list.IndexOf(d), std::nullopt);
}

} // namespace
} // namespace vestrel
