/*
 * Checks that signalling a completed action opens the one key named after that event and leaves
 * its contents alone. The tests that signal hand SignalCompletion an in-memory port of their own,
 * then compare the port's call log and stored keys with what is expected, so no key carries over
 * between them.
 */
#include "session/completion_signal.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace vestrel {
namespace {

// Keeps keys in memory and records every call, so a test sees everything the signal does.
class KeyStorePort : public CompletionKeys {
public:
    std::string OpenKey(const std::string& keyPath) override {
        calls.push_back("OpenKey " + keyPath);
        return keys[keyPath]; // creates the key, empty, when it is missing
    }

    std::vector<std::string> calls;
    std::map<std::string, std::string> keys;
};

TEST(CompletionSignalTest, KeyPathNamesTheEventUnderTheProgramsSounds) {
    EXPECT_EQ(CompletionKeyPath("Search Complete"),
              "AppEvents/Schemes/Apps/Skelder/Search Complete/.current");
    EXPECT_EQ(CompletionKeyPath("Check Complete"),
              "AppEvents/Schemes/Apps/Skelder/Check Complete/.current");
    EXPECT_EQ(CompletionKeyPath("Get All Complete"),
              "AppEvents/Schemes/Apps/Skelder/Get All Complete/.current");
}

TEST(CompletionSignalTest, MissingKeyIsCreatedAndNothingElseHappens) {
    KeyStorePort port;
    SignalCompletion(port, "Search Complete");
    EXPECT_EQ(port.calls, std::vector<std::string>{
                              "OpenKey AppEvents/Schemes/Apps/Skelder/Search Complete/.current"});
    // OpenKey inserts a missing key through the map's operator[], so a size of 1 together with the
    // count below shows that this key was created and no other.
    EXPECT_EQ(port.keys.size(), 1u);
    EXPECT_EQ(port.keys.count("AppEvents/Schemes/Apps/Skelder/Search Complete/.current"), 1u);
}

TEST(CompletionSignalTest, ExistingValueIsReadAndLeftAsItWas) {
    KeyStorePort port;
    const std::string key = CompletionKeyPath("Check Complete");
    // Put straight into the map rather than through OpenKey, so the log holds only the signal's
    // own calls.
    port.keys[key] = "ding.wav";
    SignalCompletion(port, "Check Complete");
    SignalCompletion(port, "Check Complete");
    EXPECT_EQ(port.calls, (std::vector<std::string>{"OpenKey " + key, "OpenKey " + key}));
    EXPECT_EQ(port.keys, (std::map<std::string, std::string>{{key, "ding.wav"}}));
}

} // namespace
} // namespace vestrel
