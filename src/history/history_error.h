// Why the run history could not be used, in the user's words: the run goes on and keeps its
// rows; only the record is lost.
#pragma once

#include "common/errors.h"

#include <string>

namespace vestrel {

// "history FILE: it is locked by another program".
class HistoryError : public Error {
public:
    HistoryError(const std::string& path, const std::string& why)
        : Error("history " + path + ": " + why) {}
};

// A history written by a newer build, whose tables this one does not know.
class HistoryNewerError : public Error {
public:
    explicit HistoryNewerError(int version)
        : Error("it was written by a newer Vestrel (version " + std::to_string(version) + ")") {}
};

// Said before a HistoryError's words when a run could not be recorded: "cannot record the
// run in the history FILE: ...".
inline constexpr const char* kHistoryNotRecorded = "cannot record the run in the ";

} // namespace vestrel
