// What a rule condition's name is worth: a word of the markup's own costs nothing, names that
// will not hold on the engine's next page (generated, utility, place, generic) cost more, and
// the names of advertisements are told.
#include "search/rules/condition_cost.h"

#include <gtest/gtest.h>
#include <string>

namespace vestrel::test {
namespace {

TEST(ConditionCost, NamesThatMayNotHoldElsewhereCostMore) {
    for (const char* own : {"b_algo", "result", "result-header", "algo", "res-title", "r", "g",
                            "mw-search-result-heading", "options-toggle"}) {
        EXPECT_EQ(NameCost(own), 0) << own;
    }
    for (const char* accidental :
         {"2NDle", "Stack-module__VerticalStack___2NDle", "kCrYT", "yuRUbf", "td-hu", "fz-l",
          "va-bot", "first", "lst", "fst", "title", "container", "data-v-3179ee86", "c12"}) {
        EXPECT_GT(NameCost(accidental), 0) << accidental;
    }
    EXPECT_GT(NameCost("td-hu"), NameCost("title"));
}

TEST(ConditionCost, HeadingsAndOwnClassesBeforeGenericTagsAndAttributes) {
    EXPECT_LT(ConditionCost(ConditionKind::InsideTag, "h3", 1),
              ConditionCost(ConditionKind::InsideTag, "div", 1));
    EXPECT_LT(ConditionCost(ConditionKind::LinkAttribute, "data-serp-pos", 0),
              ConditionCost(ConditionKind::LinkAttribute, "class", 0));
    // The nearer of two elements of the same name costs less.
    EXPECT_LT(ConditionCost(ConditionKind::InsideClass, "result", 1),
              ConditionCost(ConditionKind::InsideClass, "result", 5));
}

TEST(ConditionCost, TellsTheNamesOfAdvertisements) {
    for (const char* ad : {"ad", "ads", "ad-result", "b_ad", "sponsored-link", "Commercial",
                           "result--ad", "uddi_ad"}) {
        EXPECT_TRUE(NamesAnAd(ad)) << ad;
    }
    for (const char* none : {"head", "header", "loaded", "adv-search", "shadow", "b_algo", ""}) {
        EXPECT_FALSE(NamesAnAd(none)) << none;
    }
}

TEST(ConditionCost, WhatAnyPageOrLinkHasTellsNothing) {
    for (const char* tag : {"DIV", "LI", "TD", "SPAN", "FOOTER", "div"}) {
        EXPECT_TRUE(GenericTag(tag)) << tag;
    }
    for (const char* tag : {"H2", "ARTICLE", "ASIDE", "G-SCROLLING-CAROUSEL"}) {
        EXPECT_FALSE(GenericTag(tag)) << tag;
    }
    for (const char* attribute : {"href", "class", "target", "HREF"}) {
        EXPECT_TRUE(AnyLinkAttribute(attribute)) << attribute;
    }
    for (const char* attribute : {"data-serp-pos", "data-res", "ping", "h"}) {
        EXPECT_FALSE(AnyLinkAttribute(attribute)) << attribute;
    }
}

TEST(ConditionCost, PageWideTagsAreNoConditions) {
    for (const char* tag : {"HTML", "BODY", "HEAD", "SCRIPT", "STYLE", "NOSCRIPT"}) {
        EXPECT_TRUE(PageWideTag(tag)) << tag;
    }
    for (const char* tag : {"H2", "LI", "DIV", "ARTICLE"}) {
        EXPECT_FALSE(PageWideTag(tag)) << tag;
    }
}

} // namespace
} // namespace vestrel::test
