// Where the completion signal goes: the keys of the user's settings store that stand for the
// end of a long operation (the desktop keeps them as its sound events).
#pragma once

#include <string>

namespace vestrel {

class CompletionKeys {
public:
    virtual ~CompletionKeys() = default;
    // Opens the key (creating every missing level) and returns its default value, empty when it
    // has none.
    virtual std::string OpenKey(const std::string& keyPath) = 0;
};

// For a front end that has no such store (the command line): every key is empty.
class NoCompletionKeys : public CompletionKeys {
public:
    std::string OpenKey(const std::string&) override { return {}; }
};

} // namespace vestrel
