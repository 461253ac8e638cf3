/*
 * Drives a format's three writer functions in the order head, rows, foot, and collects their lines
 * before any output. Two routines return the result, as lines or as bytes; ExportRows builds the
 * same lines while reporting progress through the port and then writes them to disk.
 */
#include "documents/export_format.h"

#include "common/line_file.h"

#include <iterator>

namespace vestrel {
namespace {

void Append(std::vector<std::string>& lines, std::vector<std::string> more) {
    lines.insert(lines.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
}

} // namespace

std::vector<std::string> ExportFileLines(const ExportFormat& format, const std::string& keywords,
                                         const std::vector<ResultRow>& rows) {
    std::vector<std::string> lines = format.Writer.Head(keywords, rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Index and total let a writer tell the last row, as the JSON one does to leave out its
        // comma.
        Append(lines, format.Writer.Row(rows[i], i, rows.size()));
    }
    Append(lines, format.Writer.Foot());
    return lines;
}

std::string ExportFileBytes(const ExportFormat& format, const std::string& keywords,
                            const std::vector<ResultRow>& rows) {
    std::string bytes;
    for (const std::string& line : ExportFileLines(format, keywords, rows)) {
        bytes += line;
        // A line may hold breaks of its own, inside a quoted CSV field, and those stay unchanged.
        bytes += "\r\n";
    }
    return bytes;
}

void ExportRows(const std::string& path, const ExportFormat& format, const std::string& keywords,
                std::vector<ResultRow> rows, RunPort& port) {
    port.SetStatusText(std::string(format.StatusText));
    std::vector<std::string> lines = format.Writer.Head(keywords, rows.size());
    const int count = static_cast<int>(rows.size());
    port.SetProgressMax(count - 1);
    for (int i = 0; i < count; ++i) {
        port.SetProgressPosition(i);
        Append(lines, format.Writer.Row(rows[static_cast<size_t>(i)], static_cast<size_t>(i),
                                        rows.size()));
        port.ProcessMessages();
    }
    Append(lines, format.Writer.Foot());
    // Reached only after every row is formatted, so the messages processed above run before the
    // file is touched.
    WriteLines(path, lines);
    port.SetProgressPosition(0);
    port.SetStatusText("");
}

} // namespace vestrel
