#include "documents/details_file.h"

#include "common/errors.h"
#include "common/field_escape.h"
#include "common/line_file.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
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

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t pos = 0;;) {
        const std::size_t tab = line.find('\t', pos);
        fields.push_back(line.substr(pos, tab == std::string_view::npos ? tab : tab - pos));
        if (tab == std::string_view::npos) {
            return fields;
        }
        pos = tab + 1;
    }
}

bool Number(std::string_view text, int& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

std::optional<ResultDetails> ParseLine(std::string_view line, bool& ok) {
    if (line == "-") {
        return std::nullopt;
    }
    const std::vector<std::string_view> fields = Fields(line);
    ResultDetails details;
    ok = fields.size() >= 4 && fields.size() % 2 == 0 && Number(fields[0], details.Rank) &&
         Number(fields[1], details.Page) && UnescapeField(fields[2], details.Title) &&
         UnescapeField(fields[3], details.Snippet);
    for (std::size_t k = 4; ok && k + 1 < fields.size(); k += 2) {
        EngineRank engine;
        ok = UnescapeField(fields[k], engine.Engine) && Number(fields[k + 1], engine.Rank);
        details.FoundBy.push_back(std::move(engine));
    }
    return details;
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
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return;
    }
    std::vector<std::string> lines;
    lines.reserve(rows.size() + 2);
    lines.emplace_back(kFirstLine);
    lines.push_back(std::to_string(rows.size()) + "\t" + std::to_string(RowsCheck(rows)));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (row >= details.size() || !details[row]) {
            lines.emplace_back("-");
            continue;
        }
        const ResultDetails& d = *details[row];
        std::string line = std::to_string(d.Rank) + "\t" + std::to_string(d.Page) + "\t" +
                           EscapeField(d.Title) + "\t" + EscapeField(d.Snippet);
        for (const EngineRank& engine : d.FoundBy) {
            line += "\t" + EscapeField(engine.Engine) + "\t" + std::to_string(engine.Rank);
        }
        lines.push_back(std::move(line));
    }
    WriteLines(path, lines);
}

std::vector<std::optional<ResultDetails>> ReadDetailsFile(const std::string& searchPath,
                                                          const std::vector<ResultRow>& rows) {
    const std::string path = DetailsFilePath(searchPath);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return {};
    }
    std::vector<std::string> lines;
    try {
        lines = ReadLines(path);
    } catch (const Error&) {
        return {}; // the rows open without their details
    }
    if (lines.size() != rows.size() + 2 || lines[0] != kFirstLine ||
        lines[1] != std::to_string(rows.size()) + "\t" + std::to_string(RowsCheck(rows))) {
        return {};
    }
    std::vector<std::optional<ResultDetails>> details;
    details.reserve(rows.size());
    for (std::size_t k = 2; k < lines.size(); ++k) {
        bool ok = true;
        details.push_back(ParseLine(lines[k], ok));
        if (!ok) {
            return {};
        }
    }
    return details;
}

} // namespace vestrel
