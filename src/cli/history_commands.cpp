/*
 * Reads the run history and prints it as aligned columns, tab-separated fields or JSON, writes one
 * run to a file, or removes old runs. Each command opens the history through OpenHistory; those
 * that print choose a layout with FormatOf, then hand JSON built here to PrintJson and lines of
 * text to PrintTable. A run named by the user is first resolved by RunNamed against the list of
 * runs and only then loaded. The functions share no state, and failures leave as exceptions, so a
 * command that returns at all returns kExitDone.
 */
#include "cli/history_commands.h"

#include "cli/exit_codes.h"
#include "cli/terminal_port.h"
#include "common/field_escape.h"
#include "common/lossless_utf8.h"
#include "documents/export_format.h"
#include "documents/export_formats.h"
#include "documents/saved_search.h"
#include "history/history_error.h"
#include "history/run_diff.h"
#include "history/run_history.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace vestrel {
namespace {

using Json = nlohmann::ordered_json;

// An empty name is settled by where standard output goes: a terminal gets the table, a pipe or
// file gets TSV. A name other than json or tsv falls through to the table, so names must be
// checked before they come here; the command line does that with IsMember.
TableFormat FormatOf(const std::string& named) {
    if (named.empty()) {
        return isatty(fileno(stdout)) != 0 ? TableFormat::Table : TableFormat::Tsv;
    }
    if (named == "json") {
        return TableFormat::Json;
    }
    return named == "tsv" ? TableFormat::Tsv : TableFormat::Table;
}

// Throws UsageError when neither --history nor the default gives a path, which main turns into
// exit status 2. NoHistory is not consulted: it concerns recording, not reading.
RunHistory OpenHistory(const CommonOptions& common) {
    const std::string path = common.History.empty() ? DefaultHistoryPath() : common.History;
    if (path.empty()) {
        throw UsageError("no data folder for the history: name one with --history FILE");
    }
    return RunHistory(path);
}

// The form for scripts, used by JSON and TSV: 0 gives 1970-01-01T00:00:00Z. The Z is literal text
// in the format, so the fields must come from gmtime_r and not from local time.
std::string UtcTime(std::int64_t seconds) {
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&moment, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The form for people, used by the table alone: local time to the minute, with no zone named.
std::string LocalTime(std::int64_t seconds) {
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// For one column of text: "a" and "b" give "a, b". Commas inside a part are not marked, so the
// result cannot be split back reliably; JSON output keeps arrays through TextArray instead.
std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

// A missing number becomes an empty field, which stays distinct from a real 0.
std::string Number(const std::optional<int>& value) {
    return value ? std::to_string(*value) : std::string();
}

// The JSON counterpart of Number: the key stays present with null, so every entry has the same
// keys.
Json NumberOrNull(const std::optional<int>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Characters a terminal shows for the bytes: UTF-8 continuation bytes take no column.
size_t Columns(const std::string& text) {
    // Example: "é" is the bytes C3 A9; C3 masked gives C0 and counts, A9 masked gives 80 and does
    // not, so the width is 1.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The result of fwrite is not looked at here: a failure sets the stream's error flag, which main
// tests after the command returns.
void Write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// A header and its lines, as aligned columns or tab-separated fields.
void PrintTable(TableFormat format, const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& lines) {
    if (format == TableFormat::Tsv) {
        for (const auto* line : {&header}) {
            std::string text;
            for (const std::string& field : *line) {
                text += (text.empty() ? "" : "\t") + field;
            }
            Write(text + "\n");
        }
        for (const auto& line : lines) {
            std::string text;
            for (size_t i = 0; i < line.size(); ++i) {
                // The tab depends on the index, not on whether text is still empty: a line of ""
                // and "x" must give a tab and then x, or its fields would shift one column left.
                // The header can use the simpler test because its first name is never empty.
                text += (i == 0 ? "" : "\t") + EscapeField(line[i]);
            }
            Write(text + "\n");
        }
        return;
    }
    // Each column is as wide as its widest cell, header included. Lines are indexed by the
    // header's positions without a check, so every line must have as many fields as the header.
    std::vector<size_t> widths(header.size(), 0);
    for (size_t i = 0; i < header.size(); ++i) {
        widths[i] = Columns(header[i]);
        for (const auto& line : lines) {
            widths[i] = std::max(widths[i], Columns(line[i]));
        }
    }
    const auto print = [&widths](const std::vector<std::string>& line) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            if (i + 1 < line.size()) {
                // Pads to the column's width plus a gap of two: width 5 and a cell of 3 give 4
                // spaces. The subtraction cannot go below zero because widths holds the maximum
                // over all cells. The last column gets no padding, so lines carry no trailing
                // blanks.
                text += std::string(widths[i] - Columns(line[i]) + 2, ' ');
            }
        }
        Write(text + "\n");
    };
    print(header);
    for (const auto& line : lines) {
        print(line);
    }
}

// dump throws on a string that is not valid UTF-8, which is why recorded phrases, titles and
// addresses go through ToLosslessUtf8 before they are put in.
void PrintJson(const Json& json) {
    Write(json.dump(2) + "\n");
}

std::vector<std::string> EngineTitles(const RunSummary& run) {
    std::vector<std::string> titles;
    for (const RecordedEngine& engine : run.Engines) {
        titles.push_back(engine.Title);
    }
    return titles;
}

Json TextArray(const std::vector<std::string>& texts) {
    Json array = Json::array();
    for (const std::string& text : texts) {
        array.push_back(ToLosslessUtf8(text));
    }
    return array;
}

// Separates a wrong name from a history that fails: HistoryError goes on unchanged, while another
// Error becomes a UsageError and so ends with the usage status.
HistoryRunId RunNamed(const std::vector<RunSummary>& runs, const std::string& name) {
    try {
        return ResolveRunName(runs, name);
    } catch (const HistoryError&) {
        throw;
    } catch (const Error& unknown) {
        throw UsageError(unknown.what());
    }
}

} // namespace

int HistoryListCommand(const CommonOptions& common, const HistoryArguments& options) {
    RunHistory history = OpenHistory(common);
    const std::vector<RunSummary> runs = history.ListRuns();
    const TableFormat format = FormatOf(options.Format);
    if (format == TableFormat::Json) {
        Json list = Json::array();
        for (const RunSummary& run : runs) {
            Json entry;
            // An ordered_json object prints its keys in the order they are set, so the order of
            // these lines is the order in the output.
            entry["id"] = run.Id;
            entry["time"] = UtcTime(run.Started);
            entry["ended"] = UtcTime(run.Ended);
            entry["phrases"] = TextArray(run.Phrases);
            entry["engines"] = TextArray(EngineTitles(run));
            entry["rows"] = run.RowCount;
            entry["outcome"] = run.Outcome;
            entry["pages"] = run.Pages;
            entry["results_only"] = run.ResultsOnly;
            entry["whole"] = run.Whole;
            list.push_back(std::move(entry));
        }
        PrintJson(list);
        return kExitDone;
    }
    std::vector<std::vector<std::string>> lines;
    for (const RunSummary& run : runs) {
        // TSV takes UTC as JSON does, so that piped output does not depend on the machine's time
        // zone.
        lines.push_back({std::to_string(run.Id),
                         format == TableFormat::Tsv ? UtcTime(run.Started) : LocalTime(run.Started),
                         Joined(run.Phrases), Joined(EngineTitles(run)),
                         std::to_string(run.RowCount), run.Outcome});
    }
    PrintTable(format, {"id", "time", "phrases", "engines", "rows", "outcome"}, lines);
    return kExitDone;
}

int HistoryShowCommand(const CommonOptions& common, const HistoryArguments& options) {
    if (!options.Output.empty()) {
        // Checked before the history is opened, so a wrong suffix is refused without any reading.
        CheckOutputFormat(options.Output);
    }
    RunHistory history = OpenHistory(common);
    const RunRecord run = history.Load(RunNamed(history.ListRuns(), options.Run));
    std::vector<ResultRow> rows;
    rows.reserve(run.Rows.size());
    for (const RecordedRow& row : run.Rows) {
        // Copied and not moved: the table below still reads run.Rows, where each row has its rank
        // beside it.
        rows.push_back(row.Row);
    }
    const std::string keywords = Joined(run.Summary.Phrases);
    if (!options.Output.empty()) {
        // Any -o wins over --format, since both branches return before FormatOf. A null format
        // here means a saved search, because CheckOutputFormat has already refused every other
        // suffix.
        if (const ExportFormat* format = FormatForPath(options.Output)) {
            TerminalPort port(TerminalPort::StyleFor(stderr, common.Quiet), stderr);
            ExportRows(options.Output, *format, keywords, std::move(rows), port);
            return kExitDone;
        }
        SearchDocument document;
        document.Keywords = keywords;
        document.Whole = run.Summary.Whole;
        document.AutoVerify = run.Summary.AutoVerify;
        document.Rows = std::move(rows);
        WriteSearchFile(options.Output, document);
        return kExitDone;
    }
    const TableFormat format = FormatOf(options.Format);
    if (format != TableFormat::Table) {
        // JSON and TSV come from the export writers, not from PrintJson and PrintTable. The
        // pointer is dereferenced unchecked, so both suffixes must stay known to FormatForSuffix.
        Write(ExportFileBytes(*FormatForSuffix(format == TableFormat::Json ? "json" : "tsv"),
                              keywords, rows));
        return kExitDone;
    }
    std::vector<std::vector<std::string>> lines;
    for (const RecordedRow& row : run.Rows) {
        lines.push_back(
            {row.Row.Caption, row.Row.Phrase, Number(row.Rank), row.Row.Status, row.Row.Url});
    }
    PrintTable(format, {"engine", "phrase", "rank", "status", "url"}, lines);
    return kExitDone;
}

int HistoryDiffCommand(const CommonOptions& common, const HistoryArguments& options) {
    RunHistory history = OpenHistory(common);
    const std::vector<RunSummary> runs = history.ListRuns();
    // Both names are resolved against the same list, so words such as latest and previous refer to
    // one state of the history. Old and new follow the argument order; the times of the runs are
    // not compared.
    const HistoryRunId older = RunNamed(runs, options.OldRun);
    const HistoryRunId newer = RunNamed(runs, options.NewRun);
    const std::vector<RankDifference> differences =
        DiffRuns(history.Load(older).Rows, history.Load(newer).Rows);
    const TableFormat format = FormatOf(options.Format);
    if (format == TableFormat::Json) {
        Json list = Json::array();
        for (const RankDifference& d : differences) {
            Json entry;
            entry["engine"] = ToLosslessUtf8(d.Engine);
            entry["phrase"] = ToLosslessUtf8(d.Phrase);
            entry["url"] = ToLosslessUtf8(d.Url);
            entry["change"] = RankChangeWords(d.Change);
            entry["old_rank"] = NumberOrNull(d.OldRank);
            entry["new_rank"] = NumberOrNull(d.NewRank);
            list.push_back(std::move(entry));
        }
        PrintJson(list);
        return kExitDone;
    }
    std::vector<std::vector<std::string>> lines;
    for (const RankDifference& d : differences) {
        lines.push_back({d.Engine, d.Phrase, d.Url, RankChangeWords(d.Change), Number(d.OldRank),
                         Number(d.NewRank)});
    }
    PrintTable(format, {"engine", "phrase", "url", "change", "old_rank", "new_rank"}, lines);
    return kExitDone;
}

int HistoryRankCommand(const CommonOptions& common, const HistoryArguments& options) {
    RunHistory history = OpenHistory(common);
    // Phrase and Engine are passed on empty when their options were not given.
    const std::vector<RankPoint> points =
        history.Ranks(options.Target, options.Phrase, options.Engine);
    const TableFormat format = FormatOf(options.Format);
    if (format == TableFormat::Json) {
        Json list = Json::array();
        for (const RankPoint& p : points) {
            Json entry;
            entry["run"] = p.Run;
            entry["time"] = UtcTime(p.Time);
            entry["engine"] = ToLosslessUtf8(p.Engine);
            entry["phrase"] = ToLosslessUtf8(p.Phrase);
            entry["url"] = ToLosslessUtf8(p.Url);
            entry["rank"] = p.Rank;
            list.push_back(std::move(entry));
        }
        PrintJson(list);
        return kExitDone;
    }
    std::vector<std::vector<std::string>> lines;
    for (const RankPoint& p : points) {
        lines.push_back({std::to_string(p.Run),
                         format == TableFormat::Tsv ? UtcTime(p.Time) : LocalTime(p.Time), p.Engine,
                         p.Phrase, p.Url, std::to_string(p.Rank)});
    }
    PrintTable(format, {"run", "time", "engine", "phrase", "url", "rank"}, lines);
    return kExitDone;
}

int HistoryPruneCommand(const CommonOptions& common, const HistoryArguments& options) {
    RunHistory history = OpenHistory(common);
    std::optional<std::int64_t> before;
    if (options.OlderThanDays) {
        // A day is a flat 86400 seconds, so 30 days reach back 2592000 seconds from now. The count
        // is widened to 64 bits before multiplying, as 30000 days already exceed a 32-bit int.
        before = std::int64_t(std::time(nullptr)) - std::int64_t(*options.OlderThanDays) * 86400;
    }
    // Both limits are passed as optionals, so one that was not given stays distinct from 0.
    const int removed = history.Prune(options.Keep, before);
    if (!common.Quiet) {
        std::fprintf(stderr, "vestrel-cli: removed %d run%s from %s\n", removed,
                     removed == 1 ? "" : "s", history.Path().c_str());
    }
    return kExitDone;
}

} // namespace vestrel
