#include "engines/engine_list.h"

#include <gtest/gtest.h>
#include <string>

namespace vestrel {
namespace {

const std::string kDefaultList = std::string(VESTREL_SOURCE_DIR) + "/data/Vestrel.lst";

// Every shipped engine must survive the editor and give the run an absolute query address.
TEST(DefaultEngines, EveryLineIsAWholeEngineWithAnAbsoluteAddress) {
    const std::vector<SearchEngine> engines = ReadEngineList(kDefaultList);
    EXPECT_GE(engines.size(), 5u);
    EXPECT_EQ(LoadEngines(kDefaultList).size(), engines.size());
    EXPECT_EQ(LoadEngineList(kDefaultList).size(), engines.size());
    for (const SearchEngine& e : engines) {
        EXPECT_FALSE(e.Title.empty());
        EXPECT_EQ(e.BeforeTerm.rfind("https://", 0), 0u) << e.BeforeTerm;
    }
}

} // namespace
} // namespace vestrel
