// Tricky rows through every table format and back through a reader that shares no code with the
// writer: an RFC 4180 parser written here (and Python's csv module where python3 is installed)
// for CSV, nlohmann's parser and the inverse byte mapping for JSON, the documented unescape for
// TSV. Every row must come back byte for byte.
#include "common/line_file.h"
#include "common/lossless_utf8.h"
#include "common/result_details.h"
#include "common/result_row.h"
#include "documents/export_formats.h"
#include "support/recording_port.h"
#include "support/temp_dir.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vestrel {
namespace {

using Record = std::vector<std::string>;

ResultRow Row(std::string caption, std::string phrase, std::string url, std::string status) {
    return ResultRow{std::move(caption), std::move(phrase), std::move(url), std::move(status),
                     kImagePending};
}

std::string LongField() {
    std::string text;
    while (text.size() < 1024 * 1024) {
        text += "long, \"quoted\"\r\n\ttext \\ \xe9\xee\xbe\x80 ";
    }
    return text;
}

// One case: its name and its rows.
struct TrickyCase {
    std::string name;
    std::vector<ResultRow> rows;
};

// Test names show the case's name, not its bytes.
void PrintTo(const TrickyCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<TrickyCase> TrickyCases() {
    return {
        {"Plain", {Row("Alpha", "red fox", "http://a.example/", "Pending")}},
        {"Commas", {Row("A,B", "x, y", ",", ",,")}},
        {"Quotes", {Row("\"", "say \"hi\"", "\"\"", "a\"b")}},
        {"LineBreaks", {Row("one\r\ntwo", "cr\ronly", "lf\nonly", "\n")}},
        {"TabsAndBackslashes", {Row("a\tb", "\\", "C:\\t\\n\\r\\\\", "\t\\t")}},
        {"AtSigns", {Row("@", "@home", "http://x.example/@y", "@")}},
        {"EmptyFields", {Row("", "", "", ""), Row("", "x", "", "")}},
        {"EightBitBytes", {Row("Caf\xe9", "\xff\xfe", "http://a.example/caf\xe9", "\x80")}},
        {"BrokenUtf8",
         {Row("\xc3", "\xe2\x82", "\xf0\x9f\x98", "\xc0\xaf"),
          Row("\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc3\xc3\xa9", "x\xe2\x82")}},
        {"ValidUtf8", {Row("Caf\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xef\xbb\xbfx")}},
        {"ReservedBlockItself",
         {Row("\xee\xbe\x80", "\xee\xbf\xbf", "x\xee\xbe\x80y", "\xee\xbd\xbf\xef\x80\x80")}},
        {"ControlBytes", {Row(std::string("a\0b", 3), "\x01\x1f", "\x7f", std::string(1, '\0'))}},
        {"Spaces", {Row(" a ", "  ", " , ", "x ")}},
        {"FormulaLookalikes", {Row("=1+1", "+cmd", "-2", "@SUM(A1)")}},
        {"EveryByte", {[] {
             std::string all;
             for (int b = 0; b < 256; ++b) {
                 all += char(b);
             }
             return Row(all, all, all, all);
         }()}},
        {"VeryLongField", {Row(LongField(), "p", LongField(), "Pending")}},
        {"ManyRows",
         [] {
             std::vector<ResultRow> rows;
             for (int i = 0; i < 200; ++i) {
                 rows.push_back(Row("E" + std::to_string(i), "p,\"" + std::to_string(i) + "\n",
                                    "http://" + std::to_string(i) + ".example/", "Pending"));
             }
             return rows;
         }()},
    };
}

// Each row's details carry its own tricky bytes again: its phrase as the title, its address as
// the snippet, its engine among those that found it; every third row has none.
RowDetails DetailsOf(const std::vector<ResultRow>& rows) {
    RowDetails details;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (k % 3 == 2) {
            details.emplace_back();
            continue;
        }
        details.push_back(ResultDetails{int(k) + 1,
                                        1,
                                        rows[k].Phrase,
                                        rows[k].Url,
                                        {{rows[k].Caption, int(k) + 1}, {"Other", 7}}});
    }
    return details;
}

std::vector<Record> Expected(const std::vector<ResultRow>& rows) {
    std::vector<Record> records = {
        {"engine", "phrase", "url", "status", "rank", "page", "title", "snippet", "found_by"}};
    const RowDetails details = DetailsOf(rows);
    for (size_t k = 0; k < rows.size(); ++k) {
        const ResultRow& row = rows[k];
        const ResultDetails* d = details[k] ? &*details[k] : nullptr;
        records.push_back({row.Caption, row.Phrase, row.Url, row.Status,
                           d ? std::to_string(d->Rank) : "", d ? std::to_string(d->Page) : "",
                           d ? d->Title : "", d ? d->Snippet : "",
                           d ? FoundByText(d->FoundBy) : ""});
    }
    return records;
}

// RFC 4180: records end with CR LF; a field is either plain (no comma, quote, CR or LF) or
// quoted, with a quote inside written twice. Anything else is an error (nullopt).
std::optional<std::vector<Record>> ParseCsv(std::string_view text) {
    std::vector<Record> records;
    size_t at = 0;
    while (at < text.size()) {
        Record record;
        for (;;) {
            std::string field;
            if (at < text.size() && text[at] == '"') {
                ++at;
                for (;;) {
                    if (at >= text.size()) {
                        return std::nullopt; // no closing quote
                    }
                    if (text[at] == '"') {
                        if (at + 1 < text.size() && text[at + 1] == '"') {
                            field += '"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    field += text[at++];
                }
            } else {
                while (at < text.size() && text[at] != ',' && text[at] != '\r') {
                    if (text[at] == '"' || text[at] == '\n') {
                        return std::nullopt; // not allowed in a plain field
                    }
                    field += text[at++];
                }
            }
            record.push_back(std::move(field));
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            if (text.substr(at, 2) == "\r\n") {
                at += 2;
                break;
            }
            return std::nullopt; // a record must end with CR LF
        }
        records.push_back(std::move(record));
    }
    return records;
}

// The documented TSV unescape: "\\", "\t", "\n", "\r"; any other backslash is an error.
std::optional<std::string> TsvUnescape(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size()) {
            return std::nullopt;
        }
        switch (field[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Lines end with CR LF, fields are split at tabs; no raw CR or LF inside a line.
std::optional<std::vector<Record>> ParseTsv(std::string_view text) {
    std::vector<Record> records;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view line = text.substr(at, end - at);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            return std::nullopt;
        }
        Record record;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            std::optional<std::string> field = TsvUnescape(line.substr(start, tab - start));
            if (!field) {
                return std::nullopt;
            }
            record.push_back(std::move(*field));
            if (tab == std::string_view::npos) {
                break;
            }
            start = tab + 1;
        }
        records.push_back(std::move(record));
        at = end + 2;
    }
    return records;
}

// The array of objects, each with exactly the nine keys in column order; texts through the
// inverse byte mapping, a rank or page as its digits (null as nothing), "found by" as the CSV
// export writes it. The parser rejects text that is not valid UTF-8.
std::vector<Record> ParseJson(const std::string& text) {
    const nlohmann::ordered_json array = nlohmann::ordered_json::parse(text);
    EXPECT_TRUE(array.is_array());
    std::vector<Record> records = {
        {"engine", "phrase", "url", "status", "rank", "page", "title", "snippet", "found_by"}};
    for (const nlohmann::ordered_json& object : array) {
        std::vector<std::string> keys;
        Record record;
        for (const auto& [key, value] : object.items()) {
            keys.push_back(key);
            if (value.is_null()) {
                record.emplace_back();
            } else if (value.is_number()) {
                record.push_back(std::to_string(value.get<int>()));
            } else if (value.is_array()) {
                std::vector<EngineRank> found;
                for (const auto& engine : value) {
                    found.push_back({FromLosslessUtf8(engine.at("engine").get<std::string>()),
                                     engine.at("rank").get<int>()});
                }
                record.push_back(FoundByText(found));
            } else {
                record.push_back(FromLosslessUtf8(value.get<std::string>()));
            }
        }
        EXPECT_EQ(keys, records.front());
        records.push_back(std::move(record));
    }
    return records;
}

class ExportRoundTrip : public testing::TestWithParam<TrickyCase> {
protected:
    // The rows written through the writer routine, as the file's bytes.
    std::string Written(std::string_view suffix) {
        const std::string path = dir_.File("rows." + std::string(suffix));
        test::RecordingPort port;
        ExportRows(path, *FormatForSuffix(suffix), "keywords", GetParam().rows, port,
                   DetailsOf(GetParam().rows));
        return ReadFileBytes(path);
    }
    test::TempDir dir_;
};

TEST_P(ExportRoundTrip, CsvReadBackByAnRfc4180Parser) {
    const std::optional<std::vector<Record>> records = ParseCsv(Written("csv"));
    ASSERT_TRUE(records.has_value());
    EXPECT_TRUE(*records == Expected(GetParam().rows));
}

TEST_P(ExportRoundTrip, JsonParsedBackAndMappedToTheBytes) {
    EXPECT_TRUE(ParseJson(Written("json")) == Expected(GetParam().rows));
}

TEST_P(ExportRoundTrip, TsvReadBackByTheDocumentedUnescape) {
    const std::optional<std::vector<Record>> records = ParseTsv(Written("tsv"));
    ASSERT_TRUE(records.has_value());
    EXPECT_TRUE(*records == Expected(GetParam().rows));
}

INSTANTIATE_TEST_SUITE_P(Rows, ExportRoundTrip, testing::ValuesIn(TrickyCases()),
                         [](const testing::TestParamInfo<TrickyCase>& info) {
                             return info.param.name;
                         });

// The test's own parser must refuse what RFC 4180 does not allow, or it would prove nothing.
TEST(CsvParserOfTheTest, RefusesMalformedRecords) {
    for (const char* bad : {"a\"b\r\n", "\"a\r\n", "a\nb\r\n", "\"a\"b\r\n", "a,b", "a\rb\r\n"}) {
        EXPECT_FALSE(ParseCsv(bad).has_value()) << bad;
    }
    EXPECT_TRUE(ParseCsv("a,\"b\"\"c\",\r\n") == (std::vector<Record>{{"a", "b\"c", ""}}));
}

// Python's csv module, where python3 is installed, reads the CSV export to the same fields: the
// file is read as Latin-1 so every byte comes back as the character of its own number.
bool HasPython() {
    return std::system("python3 -c 'import csv' >/dev/null 2>&1") == 0;
}

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

std::string RunCommand(const std::string& command) {
    std::string out;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    if (!pipe) {
        return out;
    }
    std::array<char, 65536> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        out.append(buffer.data(), n);
    }
    return out;
}

TEST(CsvExportPython, ReadBackByPythonsCsvModule) {
    if (!HasPython()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    test::TempDir dir;
    const std::string script = dir.File("read.py");
    // One run for every file: each file's records follow a line "#" and its name.
    WriteLines(script, {"import csv, sys", "csv.field_size_limit(sys.maxsize)",
                        "for name in sys.argv[1:]:", "    print('#' + name)",
                        "    with open(name, newline='', encoding='latin-1') as f:",
                        "        for record in csv.reader(f, strict=True):",
                        "            print(','.join(x.encode('latin-1').hex() for x in record))"});
    std::string command = "python3 '" + script + "'";
    std::string expected;
    for (const TrickyCase& c : TrickyCases()) {
        const std::string path = dir.File(c.name + ".csv");
        test::RecordingPort port;
        ExportRows(path, *FormatForSuffix("csv"), "k", c.rows, port, DetailsOf(c.rows));
        command += " '" + path + "'";
        expected += "#" + path + "\n";
        for (const Record& record : Expected(c.rows)) {
            for (size_t i = 0; i < record.size(); ++i) {
                expected += (i == 0 ? "" : ",") + Hex(record[i]);
            }
            expected += '\n';
        }
    }
    const std::string read = RunCommand(command + " 2>&1");
    // Where they part, in a few characters: the whole text is megabytes long.
    size_t same = 0;
    while (same < read.size() && same < expected.size() && read[same] == expected[same]) {
        ++same;
    }
    EXPECT_TRUE(read == expected) << "they part at " << same << ": "
                                  << read.substr(same > 200 ? same - 200 : 0, 400);
}

} // namespace
} // namespace vestrel
