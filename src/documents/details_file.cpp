#include "documents/details_file.h"

#include "common/errors.h"
#include "common/field_escape.h"
#include "common/line_file.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string_view>
#include <system_error>

namespace vestrel {
namespace {

constexpr std::string_view kFirstLine = "Vestrel details 1";

// FNV-1a over each row's engine and phrase: what ties the file to its saved search.
std::uint64_t RowsCheck(const std::vector<ResultRow>& rows) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](std::string_view text) {
        for (const char c : text) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        hash = (hash ^ 0xFFu) * 1099511628211ull; // a field's end
    };
    for (const ResultRow& row : rows) {
        add(row.Caption);
        add(row.Phrase);
    }
    return hash;
}

std::string SecondLine(const std::vector<ResultRow>& rows) {
    return std::to_string(rows.size()) + "\t" + std::to_string(RowsCheck(rows));
}

bool Number(std::string_view text, int& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

// The tab-separated fields of a line, one at a time, none copied.
class FieldReader {
public:
    explicit FieldReader(std::string_view line) : line_(line) {}
    bool AtEnd() const { return done_; }
    std::string_view Next() {
        const std::size_t tab = line_.find('\t', pos_);
        const std::string_view field = line_.substr(pos_, tab == line_.npos ? tab : tab - pos_);
        done_ = tab == line_.npos;
        pos_ = done_ ? line_.size() : tab + 1;
        return field;
    }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
    bool done_ = false;
};

// A field as its text: itself when it holds no escape (most do), else unescaped into `scratch`.
bool FieldText(std::string_view field, std::string& scratch, std::string_view& text) {
    if (field.find('\\') == std::string_view::npos) {
        text = field;
        return true;
    }
    if (!UnescapeField(field, scratch)) {
        return false;
    }
    text = scratch;
    return true;
}

// Adds the details a row line holds to the store under `id`; false for a line the writer never
// writes.
class LineParser {
public:
    bool Parse(std::string_view line, RowId id, ResultDetailsStore& into) {
        if (line == "-") {
            return true;
        }
        FieldReader fields(line);
        int rank = 0;
        int page = 0;
        std::string_view title;
        std::string_view snippet;
        if (!Number(fields.Next(), rank) || fields.AtEnd() || !Number(fields.Next(), page) ||
            fields.AtEnd() || !FieldText(fields.Next(), title_, title) || fields.AtEnd() ||
            !FieldText(fields.Next(), snippet_, snippet)) {
            return false;
        }
        into.Add(id, rank, page, title, snippet);
        while (!fields.AtEnd()) {
            std::string_view engine;
            int engineRank = 0;
            if (!FieldText(fields.Next(), engine_, engine) || fields.AtEnd() ||
                !Number(fields.Next(), engineRank)) {
                return false;
            }
            into.AddFoundBy(engine, engineRank);
        }
        return true;
    }

private:
    std::string title_;
    std::string snippet_;
    std::string engine_;
};

// One row's line, as the reader takes it back.
void WriteRowLine(LineWriter& writer, int rank, int page, std::string_view title,
                  std::string_view snippet, const std::vector<EngineRank>& foundBy) {
    writer.Text(std::to_string(rank));
    writer.Text("\t");
    writer.Text(std::to_string(page));
    writer.Text("\t");
    writer.Text(EscapeField(title));
    writer.Text("\t");
    writer.Text(EscapeField(snippet));
    for (const EngineRank& engine : foundBy) {
        writer.Text("\t");
        writer.Text(EscapeField(engine.Engine));
        writer.Text("\t");
        writer.Text(std::to_string(engine.Rank));
    }
    writer.End();
}

void RemoveDetailsFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

std::string DetailsFilePath(const std::string& searchPath) {
    return searchPath + ".details";
}

void WriteDetailsFile(const std::string& searchPath, const std::vector<ResultRow>& rows,
                      const std::vector<std::optional<ResultDetails>>& details) {
    const std::string path = DetailsFilePath(searchPath);
    bool any = false;
    for (const std::optional<ResultDetails>& d : details) {
        any = any || d.has_value();
    }
    if (!any) {
        RemoveDetailsFile(path);
        return;
    }
    WriteLinesBy(path, [&](LineWriter& writer) {
        writer.Line(kFirstLine);
        writer.Line(SecondLine(rows));
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (row >= details.size() || !details[row]) {
                writer.Line("-");
                continue;
            }
            const ResultDetails& d = *details[row];
            WriteRowLine(writer, d.Rank, d.Page, d.Title, d.Snippet, d.FoundBy);
        }
    });
}

void WriteDetailsFile(const std::string& searchPath, const ResultList& list) {
    const std::string path = DetailsFilePath(searchPath);
    const ResultDetailsStore& store = list.Details();
    if (store.size() == 0) {
        RemoveDetailsFile(path);
        return;
    }
    // Each line is made from the store as it is written: no record of all rows is built.
    WriteLinesBy(path, [&](LineWriter& writer) {
        writer.Line(kFirstLine);
        writer.Line(SecondLine(list.Rows()));
        for (std::size_t row = 0; row < list.Count(); ++row) {
            const RowId id = list.IdAt(row);
            if (!store.Has(id)) {
                writer.Line("-");
                continue;
            }
            WriteRowLine(writer, store.RankOf(id), store.PageOf(id), store.TitleOf(id),
                         store.SnippetOf(id), store.FoundByOf(id));
        }
    });
}

namespace {

// What the details file held, before it is held against the rows.
struct DetailsRead {
    ResultDetailsStore Store;
    std::string SecondLine;
    std::size_t Lines = 0;
    bool Ok = false;
};

// Reads every line of the details file into a store; `rows` (0 when not known yet) makes room
// for the records at once.
DetailsRead ReadDetailsLines(const std::string& path, std::size_t rows) {
    DetailsRead read;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return read;
    }
    // Texts are at most the file's bytes: room for them at once, so the store never grows by
    // copies (room not written to costs no memory).
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    read.Store.Reserve(rows, error ? 0 : std::size_t(bytes), 0);
    LineParser parser;
    read.Ok = true;
    try {
        ReadLinesBy(path, [&](std::string_view line) {
            ++read.Lines;
            if (read.Lines == 1) {
                read.Ok = line == kFirstLine;
            } else if (read.Lines == 2) {
                read.SecondLine = line;
            } else {
                read.Ok = parser.Parse(line, read.Lines - 3, read.Store);
            }
            return read.Ok;
        });
    } catch (const Error&) {
        read.Ok = false; // the rows open without their details
    }
    return read;
}

// The store when the file is the rows' own, else an empty one.
bool TakeIfTheRows(DetailsRead& read, const std::vector<ResultRow>& rows,
                   ResultDetailsStore& into) {
    into.Clear();
    if (!read.Ok || read.Lines != rows.size() + 2 || read.SecondLine != SecondLine(rows)) {
        return false;
    }
    into = std::move(read.Store);
    return true;
}

} // namespace

bool ReadDetailsFile(const std::string& searchPath, const std::vector<ResultRow>& rows,
                     ResultDetailsStore& into) {
    DetailsRead read = ReadDetailsLines(DetailsFilePath(searchPath), rows.size());
    return TakeIfTheRows(read, rows, into);
}

SearchWithDetails ReadSearchWithDetails(const std::string& searchPath) {
    // Two files, two readers: the details are read on a thread of their own meanwhile.
    std::future<DetailsRead> details =
        std::async(std::launch::async,
                   [path = DetailsFilePath(searchPath)] { return ReadDetailsLines(path, 0); });
    SearchWithDetails read{ReadSearchFile(searchPath), {}};
    DetailsRead detailsRead = details.get();
    // A saved search read only in part has no details file of its rows.
    if (!read.Reading.Failed()) {
        TakeIfTheRows(detailsRead, read.Reading.Document.Rows, read.Details);
    }
    return read;
}

std::vector<std::optional<ResultDetails>> ReadDetailsFile(const std::string& searchPath,
                                                          const std::vector<ResultRow>& rows) {
    ResultDetailsStore store;
    std::vector<std::optional<ResultDetails>> details;
    if (!ReadDetailsFile(searchPath, rows, store)) {
        return details;
    }
    details.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        details.push_back(store.Get(row));
    }
    return details;
}

} // namespace vestrel
