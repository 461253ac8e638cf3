#include "documents/saved_search.h"

#include "common/block_lines.h"
#include "common/errors.h"
#include "common/line_file.h"
#include "common/readable_file.h"
#include "web/url_tools.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace vestrel {

namespace {

constexpr char kRowDelimiter = '@';
std::string ShortFileMessage(const std::string& path, int lineNumber) {
    return "The saved search " + path + " ends before its line " + std::to_string(lineNumber);
}

std::string ShortRowMessage(const std::string& path, size_t lineNumber) {
    return "Line " + std::to_string(lineNumber) + " of the saved search " + path +
           " holds fewer than four fields";
}

// Takes the lines of a saved search one at a time.
class SearchFileParser {
public:
    explicit SearchFileParser(const std::string& path) : path_(path) {}

    void ReserveRows(size_t rows) { reading_.Document.Rows.reserve(rows); }

    // False once reading has stopped at a short row line.
    bool Line(std::string_view line) {
        SearchDocument& document = reading_.Document;
        switch (++count_) {
        case 1:
            document.Keywords = line;
            return true;
        case 2:
            document.PhraseFile = line;
            return true;
        case 3:
            document.Single = line == "SingleTrue";
            return true;
        case 4:
            document.Whole = line == "WholeTrue";
            return true;
        case 5:
            document.AutoVerify = line == "AutoVTrue";
            return true;
        case 6: // the row count is only information
            return true;
        default:
            break;
        }
        if (line.empty()) {
            return true;
        }
        std::optional<ResultRow> row = ParseSavedRow(line);
        if (!row) {
            reading_.ErrorMessage = ShortRowMessage(path_, count_);
            return false;
        }
        // Equal engine titles and phrases are held once, as the list holds them.
        row->Caption = captions_.Intern(row->Caption);
        row->Phrase = phrases_.Intern(row->Phrase);
        document.Rows.push_back(std::move(*row));
        return true;
    }

    SearchFileReading Finish() {
        reading_.HeaderLinesRead =
            static_cast<int>(std::min<size_t>(count_, kSearchFileHeaderLines));
        // Line 6 (the row count) is only information, so a file may end after line 5.
        if (count_ < 5) {
            reading_.ErrorMessage = ShortFileMessage(path_, static_cast<int>(count_) + 1);
        }
        return std::move(reading_);
    }

private:
    const std::string& path_;
    size_t count_ = 0;
    SearchFileReading reading_;
    TextPool captions_;
    TextPool phrases_;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Hands the file to `block` one block at a time; false when `block` said stop.
template <class BlockFn>
bool ForEachBlock(std::FILE* file, const std::string& path, std::vector<char>& buffer,
                  BlockFn&& block) {
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        if (n == 0) {
            if (std::ferror(file)) {
                throw FileOpenError(path);
            }
            return true;
        }
        if (!block(std::string_view(buffer.data(), n))) {
            return false;
        }
    }
}

} // namespace

namespace {

// A marked row line ends in this field: its caption, phrase and status are percent-escaped.
constexpr std::string_view kMarkedRowEnd = "@%";

std::string PlainRowLine(const ResultRow& row) {
    std::string line = row.Caption;
    line += kRowDelimiter;
    line += row.Phrase;
    line += kRowDelimiter;
    line += row.Url;
    line += kRowDelimiter;
    line += row.Status;
    return line;
}

// "%" and "@" as "%25" and "%40", so the field holds no delimiter.
void AppendEscaped(std::string& line, std::string_view text) {
    for (const char c : text) {
        if (c == '%') {
            line += "%25";
        } else if (c == kRowDelimiter) {
            line += "%40";
        } else {
            line += c;
        }
    }
}

// Only the two escapes the writer makes are read; any other "%" stays as it is.
std::string Unescaped(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '%' && field.substr(i + 1, 2) == "25") {
            text += '%';
            i += 2;
        } else if (field[i] == '%' && field.substr(i + 1, 2) == "40") {
            text += kRowDelimiter;
            i += 2;
        } else {
            text += field[i];
        }
    }
    return text;
}

std::string MarkedRowLine(const ResultRow& row) {
    std::string line;
    AppendEscaped(line, row.Caption);
    line += kRowDelimiter;
    AppendEscaped(line, row.Phrase);
    line += kRowDelimiter;
    line += row.Url; // an address keeps its "@" as in a plain line
    line += kRowDelimiter;
    AppendEscaped(line, row.Status);
    line += kMarkedRowEnd;
    return line;
}

bool Holds(std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
}

// A marked line: caption, phrase and status hold no "@", so the address is what lies between
// the second "@" and the one before the status, whatever it holds.
std::optional<ResultRow> ParseMarkedRow(std::string_view line) {
    const std::string_view body = line.substr(0, line.size() - kMarkedRowEnd.size());
    const size_t firstAt = body.find(kRowDelimiter);
    const size_t secondAt = body.find(kRowDelimiter, firstAt + 1);
    const size_t lastAt = body.rfind(kRowDelimiter);
    ResultRow row;
    row.Caption = Unescaped(body.substr(0, firstAt));
    row.Phrase = Unescaped(body.substr(firstAt + 1, secondAt - firstAt - 1));
    row.Url = body.substr(secondAt + 1, lastAt - secondAt - 1);
    row.Status = Unescaped(body.substr(lastAt + 1));
    row.ImageIndex = kImagePending;
    return row;
}

// A marked line has at least the four "@" of its five fields.
bool IsMarkedRow(std::string_view line) {
    return line.ends_with(kMarkedRowEnd) &&
           std::count(line.begin(), line.end(), kRowDelimiter) >= 4;
}

// The plain line of an unmarked row as every earlier build read it.
std::optional<ResultRow> ParsePlainRow(std::string_view line) {
    const size_t firstAt = line.find(kRowDelimiter);
    if (firstAt == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t secondAt = line.find(kRowDelimiter, firstAt + 1);
    const size_t lastAt = line.rfind(kRowDelimiter);
    if (secondAt == std::string_view::npos || secondAt == lastAt) {
        return std::nullopt; // fewer than four fields
    }
    // The phrase begins with field 1, the address with field 2 unless there are more than four
    // fields and a later one (before the status) begins with a scheme.
    size_t urlStart = secondAt + 1;
    if (line.find(kRowDelimiter, secondAt + 1) != lastAt) {
        for (size_t start = secondAt + 1; start <= lastAt;) {
            const size_t end = line.find(kRowDelimiter, start);
            if (StartsWithUrlScheme(line.substr(start, end - start))) {
                urlStart = start;
                break;
            }
            start = end + 1;
        }
    }
    ResultRow row;
    row.Caption = line.substr(0, firstAt);
    row.Phrase = line.substr(firstAt + 1, urlStart - 1 - (firstAt + 1));
    row.Url = line.substr(urlStart, lastAt - urlStart);
    row.Status = line.substr(lastAt + 1);
    row.ImageIndex = kImagePending;
    return row;
}

} // namespace

// A row is written plain unless its caption or phrase holds "@", or its plain line would read
// back as another row (an "@" in the status, a status "%", an address holding "@" and no
// scheme before it).
std::string FormatSavedRow(const ResultRow& row) {
    if (Holds(row.Caption, kRowDelimiter) || Holds(row.Phrase, kRowDelimiter)) {
        return MarkedRowLine(row);
    }
    std::string line = PlainRowLine(row);
    if (Holds(row.Url, kRowDelimiter) || Holds(row.Status, kRowDelimiter) || row.Status == "%") {
        const std::optional<ResultRow> back = ParseSavedRow(line);
        if (!back || back->Caption != row.Caption || back->Phrase != row.Phrase ||
            back->Url != row.Url || back->Status != row.Status) {
            return MarkedRowLine(row);
        }
    }
    return line;
}

std::optional<ResultRow> ParseSavedRow(std::string_view line) {
    return IsMarkedRow(line) ? ParseMarkedRow(line) : ParsePlainRow(line);
}

namespace {

std::vector<std::string> HeaderLines(const SearchDocument& header, size_t rows) {
    return {header.Keywords,
            header.PhraseFile,
            header.Single ? "SingleTrue" : "SingleFalse",
            header.Whole ? "WholeTrue" : "WholeFalse",
            header.AutoVerify ? "AutoVTrue" : "AutoVFalse",
            std::to_string(static_cast<long long>(rows) - 1)};
}

} // namespace

std::vector<std::string> SearchFileLines(const SearchDocument& document) {
    std::vector<std::string> lines = HeaderLines(document, document.Rows.size());
    lines.reserve(kSearchFileHeaderLines + document.Rows.size());
    for (const ResultRow& row : document.Rows) {
        lines.push_back(FormatSavedRow(row));
    }
    return lines;
}

void WriteSearchFile(const std::string& path, const SearchDocument& document) {
    WriteSearchFile(path, document, document.Rows);
}

void WriteSearchFile(const std::string& path, const SearchDocument& header,
                     const std::vector<ResultRow>& rows) {
    // Each is one line of the file: a line break would make a file that cannot be read back.
    if (HasLineBreak(header.Keywords) || HasLineBreak(header.PhraseFile)) {
        throw Error(kPhraseLineBreak);
    }
    WriteLinesBy(path, [&](LineWriter& writer) {
        for (const std::string& line : HeaderLines(header, rows.size())) {
            writer.Line(line);
        }
        for (const ResultRow& row : rows) {
            writer.Line(FormatSavedRow(row));
        }
    });
}

void SearchFileReading::ThrowIfFailed() const {
    if (Failed()) {
        throw vestrel::Error(ErrorMessage);
    }
}

SearchFileReading ParseSearchFileLines(const std::vector<std::string>& lines,
                                       const std::string& path) {
    SearchFileParser parser(path);
    parser.ReserveRows(
        lines.size() > size_t(kSearchFileHeaderLines) ? lines.size() - kSearchFileHeaderLines : 0);
    for (const std::string& line : lines) {
        if (!parser.Line(line)) {
            break;
        }
    }
    return parser.Finish();
}

SearchFileReading ReadSearchFile(const std::string& path) {
    ReadableFile readable(path);
    const std::unique_ptr<std::FILE, FileCloser> file(::fdopen(readable.Descriptor(), "rb"));
    if (!file) {
        throw FileOpenError(path);
    }
    readable.Release(); // the stream closes it now
    std::vector<char> buffer(kSearchFileReadBlock);

    // A first pass bounds the rows (a row line holds three "@" and ends a line), so the row
    // list is made once at its size instead of growing by copies.
    size_t lineFeeds = 0;
    size_t returns = 0;
    size_t delimiters = 0;
    ForEachBlock(file.get(), path, buffer, [&](std::string_view block) {
        lineFeeds += size_t(std::count(block.begin(), block.end(), '\n'));
        returns += size_t(std::count(block.begin(), block.end(), '\r'));
        delimiters += size_t(std::count(block.begin(), block.end(), kRowDelimiter));
        return true;
    });
    std::rewind(file.get());

    SearchFileParser parser(path);
    parser.ReserveRows(std::min(std::max(lineFeeds, returns) + 1, delimiters / 3));
    BlockLines lines;
    auto line = [&parser](std::string_view text) { return parser.Line(text); };
    if (ForEachBlock(file.get(), path, buffer,
                     [&](std::string_view block) { return lines.Feed(block, line); })) {
        lines.Finish(line);
    }
    return parser.Finish();
}

} // namespace vestrel
