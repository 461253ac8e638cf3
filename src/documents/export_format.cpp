#include "documents/export_format.h"

#include "common/line_file.h"

#include <iterator>

namespace vestrel {
namespace {

void Append(std::vector<std::string>& lines, std::vector<std::string> more) {
    lines.insert(lines.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
}

const ResultDetails* DetailsOf(const RowDetails& details, size_t row) {
    return row < details.size() && details[row] ? &*details[row] : nullptr;
}

DetailsLookup LookupIn(const RowDetails& details) {
    return [&details](size_t row) -> std::optional<ResultDetails> {
        return row < details.size() ? details[row] : std::nullopt;
    };
}

} // namespace

std::vector<std::string> ExportFileLines(const ExportFormat& format, const std::string& keywords,
                                         const std::vector<ResultRow>& rows,
                                         const RowDetails& details) {
    std::vector<std::string> lines = format.Writer.Head(keywords, rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        Append(lines, format.Writer.Row(rows[i], DetailsOf(details, i), i, rows.size()));
    }
    Append(lines, format.Writer.Foot());
    return lines;
}

std::string ExportFileBytes(const ExportFormat& format, const std::string& keywords,
                            const std::vector<ResultRow>& rows, const RowDetails& details) {
    std::string bytes;
    for (const std::string& line : ExportFileLines(format, keywords, rows, details)) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

void ExportRows(const std::string& path, const ExportFormat& format, const std::string& keywords,
                const std::vector<ResultRow>& rows, RunPort& port, const RowDetails& details) {
    ExportRows(path, format, keywords, rows, port, LookupIn(details));
}

void ExportRows(const std::string& path, const ExportFormat& format, const std::string& keywords,
                const std::vector<ResultRow>& rows, RunPort& port, const DetailsLookup& details) {
    port.SetStatusText(std::string(format.StatusText));
    const int count = static_cast<int>(rows.size());
    WriteLinesBy(path, [&](LineWriter& writer) {
        const auto write = [&writer](const std::vector<std::string>& lines) {
            for (const std::string& line : lines) {
                writer.Line(line);
            }
        };
        write(format.Writer.Head(keywords, rows.size()));
        port.SetProgressMax(count - 1);
        for (int i = 0; i < count; ++i) {
            port.SetProgressPosition(i);
            const auto row = static_cast<size_t>(i);
            const std::optional<ResultDetails> d = details ? details(row) : std::nullopt;
            write(format.Writer.Row(rows[row], d ? &*d : nullptr, row, rows.size()));
            port.ProcessMessages();
        }
        write(format.Writer.Foot());
    });
    port.SetProgressPosition(0);
    port.SetStatusText("");
}

bool ExportToStream(std::FILE* out, const ExportFormat& format, const std::string& keywords,
                    const std::vector<ResultRow>& rows, const RowDetails& details) {
    return ExportToStream(out, format, keywords, rows, LookupIn(details));
}

bool ExportToStream(std::FILE* out, const ExportFormat& format, const std::string& keywords,
                    const std::vector<ResultRow>& rows, const DetailsLookup& details) {
    bool written = true;
    const auto write = [&](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            written = written && std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
                      std::fwrite("\r\n", 1, 2, out) == 2;
        }
    };
    write(format.Writer.Head(keywords, rows.size()));
    for (size_t i = 0; i < rows.size() && written; ++i) {
        const std::optional<ResultDetails> d = details ? details(i) : std::nullopt;
        write(format.Writer.Row(rows[i], d ? &*d : nullptr, i, rows.size()));
    }
    write(format.Writer.Foot());
    return std::fflush(out) == 0 && written;
}

} // namespace vestrel
