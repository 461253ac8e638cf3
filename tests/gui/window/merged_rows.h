// Rows for the merged views' tests: an engine's listed address with the details it was found
// with, added straight to the window's rows.
#pragma once

#include "window_fixture.h"

#include <optional>
#include <string>
#include <vector>

namespace vestrel::test {

struct Listed {
    const char* engine;
    const char* url;
    std::optional<ResultDetails> details; // none: a row without details
};

// A result on the first page with its rank, title and the engines that found it.
inline ResultDetails Found(int rank, const char* title, std::vector<EngineRank> foundBy) {
    return {rank, 1, title, "", std::move(foundBy)};
}

// The window started on a program folder of its own with one engine and, when given, an
// exclusion list.
struct OneEngineWindow : StartedWindow {
    explicit OneEngineWindow(const std::vector<std::string>& exclusions = {})
        : StartedWindow({"Bing,http://bing.example/?q=,@"}, exclusions) {}
};

// Adds the rows for the phrase "fox", pending, and gives their ids.
inline std::vector<RowId> AddRows(WindowUnderTest& w, const std::vector<Listed>& rows) {
    ResultList& list = w.window->Core().Rows();
    std::vector<RowId> ids;
    for (const Listed& row : rows) {
        ids.push_back(list.Append({row.engine, "fox", row.url, "Pending", kImagePending}));
        if (row.details) {
            list.SetDetails(ids.back(), *row.details);
        }
    }
    return ids;
}

} // namespace vestrel::test
