// vestrel-cli history: the recorded runs listed, shown, compared, ranked over time and pruned.
#pragma once

#include "cli/cli_commands.h"

#include <optional>
#include <string>

namespace vestrel {

enum class TableFormat { Table, Json, Tsv };

struct HistoryArguments {
    std::string Format;      // --format: table, json or tsv; empty: table on a terminal, else tsv
    std::string Run;         // show's RUN
    std::string Output;      // show's -o
    std::string OldRun;      // diff's OLD
    std::string NewRun;      // diff's NEW
    std::string Target;      // rank's URL or domain
    std::string Phrase;      // rank's --phrase
    std::string Engine;      // rank's --engine
    std::optional<int> Keep; // prune's --keep
    std::optional<int> OlderThanDays; // prune's --older-than
};

int HistoryListCommand(const CommonOptions& common, const HistoryArguments& options);
int HistoryShowCommand(const CommonOptions& common, const HistoryArguments& options);
int HistoryDiffCommand(const CommonOptions& common, const HistoryArguments& options);
int HistoryRankCommand(const CommonOptions& common, const HistoryArguments& options);
int HistoryPruneCommand(const CommonOptions& common, const HistoryArguments& options);

} // namespace vestrel
